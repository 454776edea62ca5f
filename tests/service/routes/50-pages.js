'use strict';
// The lesson web pages the classroom shows: the whiteboard page, the before-class
// tips page and the pages of converted documents (the addresses the conversion
// route hands out). They behave towards the client like the service's pages: they
// open the web channel object "pomi", report that they are ready, take the "pomi*"
// page functions and the "JUMP_ANIM" page jump, and report their page (once ready
// and after every turn).
//
//   GET /js/Whiteboard.html      the whiteboard page (setting Url/PPTUrl)
//   GET /tekotips/               the tips shown before class (Url/BeforeclassTipsUrl)
//   GET /docs/<id>/index.html    a converted document of two pages; 1.html and 2.html
//                                are its page links
//   GET /js/board.js             the drawing layer every page loads (pages/board.js)
// Every page lists the page functions it was given in window.calls; its drawing
// layer draws what the tool functions and the mouse make, and what the others drew.

const fs = require('fs');
const path = require('path');

const BOARD_SCRIPT = fs.readFileSync(path.join(__dirname, '..', 'pages', 'board.js'));

const PAGE_FUNCTIONS = ['pomiCanvasInit', 'pomiPaging', 'pomiFilp', 'pomiWinResize', 'pomiPageCount', 'pomiPage',
  'pomiPen', 'FluorescentPen', 'pomiPointer', 'pomiLineWidth', 'pomiColor', 'pomiEraser', 'pomiAddfont',
  'pomiFontBold', 'pomiFontUnderline', 'pomiFontItalic', 'pomiLine', 'pomiRect', 'pomiCircle', 'pomiWipe',
  'pomiEdit', 'pomiClose', 'pomiClear', 'pomiBack', 'pomiMinimal', 'pomiAction', 'pomiActionLive'];

function page(title, body, ready, lastSlide) {
  return `<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>${title}</title>
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
window.calls = [];
${JSON.stringify(PAGE_FUNCTIONS)}.forEach(function (n) {
  window[n] = function () { calls.push([n].concat(Array.prototype.slice.call(arguments))); };
});
window.slide = 1;
window.lastSlide = ${lastSlide};
function show() {
  var n = document.getElementById('n');
  if (n) n.textContent = window.slide;
}
function report() {
  if (window.pomi) pomi.pptChanged(JSON.stringify({slide: window.slide, step: 0, lastSlideIndex: window.lastSlide}));
}
// A page turn, made on this page or asked for by the client, is reported to the
// client like the service's pages do.
window.turnTo = function (slide) {
  if (slide < 1 || slide > window.lastSlide) return;
  window.slide = slide;
  show();
  report();
};
window.addEventListener('message', function (e) {
  var m = /^JUMP_ANIM:(\\d+):(\\d+)$/.exec(String(e.data));
  if (m) turnTo(parseInt(m[2], 10));
});
window.addEventListener('load', function () {
  show();
  if (typeof QWebChannel === 'undefined' || typeof qt === 'undefined') return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    window.pomi = channel.objects.pomi;
    pomi.pptChanged(${JSON.stringify(ready)});
    // A paged document tells where it stands once it is ready.
    if (window.lastSlide > 1) report();
  });
});
</script>
<script src="/js/board.js"></script>
<style>
body { margin: 0; font: 28px sans-serif; color: #424242; background: #ffffff; }
.page { padding: 48px; }
.nav { position: fixed; bottom: 24px; right: 24px; }
.nav button { font: 20px sans-serif; margin-left: 8px; }
</style>
</head>
<body>
${body}
</body>
</html>
`;
}

module.exports = function (app) {
  const html = (res, text) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(text);
  };

  app.route('GET', '/js/board.js', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/javascript; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(BOARD_SCRIPT);
  });

  app.route('GET', '/js/Whiteboard.html', (req, res) =>
    html(res, page('whiteboard', '<div class="page" style="color:#bdbdbd">白板</div>', 'pomiPrepared', 1)));

  app.route('GET', '/tekotips/*', (req, res) =>
    html(res, page('tips', '<div class="page"><h2>上课前请检查设备</h2>' +
      '<p>请在上课前检查麦克风、扬声器和摄像头。</p></div>', 'pomiPrepared', 1)));

  app.route('GET', '/docs/*', (req, res) => {
    const body = '<div class="page"><h1>Lesson document</h1><p>Page <span id="n">1</span> of 2</p></div>' +
      '<div class="nav"><button id="prev" onclick="turnTo(slide - 1)">&lt;</button>' +
      '<button id="next" onclick="turnTo(slide + 1)">&gt;</button></div>';
    html(res, page('document', body, 'loadingEnd', 2));
  });
};
