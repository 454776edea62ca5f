// The drawing layer of the double's lesson pages (the whiteboard and the pages of
// converted documents): a canvas over the page that takes the tool calls the client
// makes (pen, highlighter, pointer, eraser, text, line, rectangle, ellipse, wipe,
// edit, clear, undo), draws what the mouse does with them, and talks to the client
// like the service's pages:
//   - every finished change goes to the client as live drawing data
//     (pomi.pptPaintLive), which the classroom sends to the other participants; the
//     page's whole drawing follows as drawing data (pomi.pptPaint);
//   - live drawing data from the others comes back through pomiActionLive, a page's
//     whole drawing through pomiAction.
// The data are JSON texts of this page's own, in coordinates relative to the page
// (0..1), so a drawing shows the same on windows of any size:
//   {"op":"add","page":n,"item":{id,user,tool,color,width,points:[[x,y],...],text,font}}
//   {"op":"remove","page":n,"id":...}          (wipe)
//   {"op":"move","page":n,"id":...,"dx":..,"dy":..}  (edit)
//   {"op":"clear","page":n,"user":id|""}       (everything, or one user's items)
//   {"op":"back","page":n,"user":id}           (that user's last item)
//   {"op":"pointer","page":n,"x":..,"y":..}    (the pointer's place, not kept)
// window.board holds the state for tests: board.items[page] lists the items drawn.
// An item the layer cannot read (points that are not a list of [x, y] numbers, a
// text that is not a text) is skipped, wherever it comes from; what the layer keeps
// is bounded like a service's page: board.limits.pages pages with drawing,
// board.limits.items items and board.limits.bytes characters of item data in all
// (an item beyond them is not kept), and board.limits.points points per item.
(function () {
  'use strict';
  var board = window.board = {
    user: '', tool: '', width: 3, color: '#000000',
    font: { size: 16, family: 'sans-serif', bold: 0, underline: 0, italic: 0 },
    items: {}, seq: 0, pointer: null, canvas: null,
    limits: { pages: 300, items: 20000, bytes: 16 * 1024 * 1024, points: 60000, text: 10000 },
  };
  var limits = board.limits;
  // What each kept item weighs (the length of its data), and the sums over the board.
  var weights = new WeakMap();
  var kept = { items: 0, bytes: 0 };

  function page() { return window.slide || 1; }
  // A page number as the data give it (the current page when it is none).
  function pageOf(v) {
    var n = Number(v);
    return Number.isInteger(n) && n > 0 ? n : page();
  }
  // The items of a page (a page without drawing has none and no list).
  function listOf(p) { return board.items[p] || []; }
  function roomFor(p) { return !!board.items[p] || Object.keys(board.items).length < limits.pages; }

  function finite(v) { return typeof v === 'number' && isFinite(v); }
  // Whether an item can be drawn and kept: an object whose points are [x, y] numbers.
  function readable(it) {
    if (!it || typeof it !== 'object' || Array.isArray(it)) return false;
    if (!Array.isArray(it.points) || !it.points.length || it.points.length > limits.points) return false;
    for (var i = 0; i < it.points.length; ++i) {
      var q = it.points[i];
      if (!Array.isArray(q) || q.length !== 2 || !finite(q[0]) || !finite(q[1])) return false;
    }
    if (it.text !== undefined && (typeof it.text !== 'string' || it.text.length > limits.text)) return false;
    if (it.font !== undefined && (!it.font || typeof it.font !== 'object')) return false;
    return true;
  }
  function weigh(it) {
    var w = weights.get(it);
    if (w === undefined) { w = JSON.stringify(it).length; weights.set(it, w); }
    return w;
  }
  // Takes an item into a page when it is readable and the board has room for it.
  function keep(list, it) {
    if (!readable(it) || kept.items >= limits.items) return false;
    var w = weigh(it);
    if (kept.bytes + w > limits.bytes) return false;
    list.push(it);
    kept.items += 1;
    kept.bytes += w;
    return true;
  }
  function forget(items) {
    items.forEach(function (it) { kept.items -= 1; kept.bytes -= weigh(it); });
  }
  // Replaces a page's items by those of the list that are kept.
  function setPage(p, items) {
    var room = roomFor(p);
    forget(listOf(p));
    var list = [];
    if (room) items.forEach(function (it) { keep(list, it); });
    if (list.length) board.items[p] = list;
    else delete board.items[p];
  }
  function send(op) {
    if (!window.pomi) return;
    pomi.pptPaintLive(JSON.stringify(op));
    pomi.pptPaint(JSON.stringify({ page: op.page, items: listOf(op.page) }));
  }

  // --- drawing ---------------------------------------------------------------
  function size() { return { w: board.canvas.width, h: board.canvas.height }; }
  function px(pt) { var s = size(); return [pt[0] * s.w, pt[1] * s.h]; }

  function drawItem(ctx, it) {
    var s = size();
    ctx.save();
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = ctx.fillStyle = it.color || '#000000';
    ctx.lineWidth = Math.max(1, it.width || 1) * (window.devicePixelRatio || 1);
    var pts = (it.points || []).map(px);
    if (it.tool === 'highlighter') { ctx.globalAlpha = 0.4; ctx.lineWidth *= 3; }
    if (it.tool === 'eraser') { ctx.globalCompositeOperation = 'destination-out'; ctx.lineWidth *= 4; }
    if (it.tool === 'pen' || it.tool === 'highlighter' || it.tool === 'eraser') {
      ctx.beginPath();
      pts.forEach(function (p, i) { if (i) ctx.lineTo(p[0], p[1]); else ctx.moveTo(p[0], p[1]); });
      if (pts.length === 1) ctx.lineTo(pts[0][0] + 0.1, pts[0][1]);
      ctx.stroke();
    } else if (pts.length >= 2 && (it.tool === 'line' || it.tool === 'rect' || it.tool === 'circle')) {
      var a = pts[0], b = pts[pts.length - 1];
      ctx.beginPath();
      if (it.tool === 'line') { ctx.moveTo(a[0], a[1]); ctx.lineTo(b[0], b[1]); }
      else if (it.tool === 'rect') ctx.rect(Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.abs(b[0] - a[0]), Math.abs(b[1] - a[1]));
      else ctx.ellipse((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, Math.abs(b[0] - a[0]) / 2, Math.abs(b[1] - a[1]) / 2, 0, 0, 2 * Math.PI);
      ctx.stroke();
    } else if (it.tool === 'text' && pts.length) {
      var f = it.font || board.font;
      var height = (f.size || 16) * 4 / 3 * (window.devicePixelRatio || 1);
      ctx.font = (f.italic ? 'italic ' : '') + (f.bold ? 'bold ' : '') + height + 'px ' + JSON.stringify(f.family || 'sans-serif');
      ctx.textBaseline = 'top';
      ctx.fillText(it.text || '', pts[0][0], pts[0][1]);
      if (f.underline) {
        var w = ctx.measureText(it.text || '').width;
        ctx.fillRect(pts[0][0], pts[0][1] + height, w, Math.max(1, height / 14));
      }
    }
    ctx.restore();
  }

  function redraw() {
    if (!board.canvas) return;
    var ctx = board.canvas.getContext('2d');
    ctx.clearRect(0, 0, board.canvas.width, board.canvas.height);
    // An item that fails to draw leaves the others as they are.
    listOf(page()).forEach(function (it) {
      try { drawItem(ctx, it); } catch (e) { ctx.restore(); }
    });
    if (board.pointer && board.pointer.page === page()) {
      var p = px([board.pointer.x, board.pointer.y]);
      ctx.save();
      ctx.fillStyle = 'rgba(229,57,53,0.85)';
      ctx.beginPath();
      ctx.arc(p[0], p[1], 6 * (window.devicePixelRatio || 1), 0, 2 * Math.PI);
      ctx.fill();
      ctx.restore();
    }
  }
  board.redraw = redraw;

  function fit() {
    if (!board.canvas) return;
    var r = window.devicePixelRatio || 1;
    board.canvas.width = Math.max(1, Math.round(window.innerWidth * r));
    board.canvas.height = Math.max(1, Math.round(window.innerHeight * r));
    redraw();
  }

  // --- applying changes, own or the others' -----------------------------------
  function apply(op) {
    if (!op || typeof op !== 'object') return false;
    var p = pageOf(op.page);
    var list = listOf(p);
    switch (op.op) {
      case 'add':
        if (!roomFor(p) || !keep(list, op.item)) return false;
        board.items[p] = list;
        break;
      case 'remove':
        setPage(p, list.filter(function (it) { return it.id !== op.id; }));
        break;
      case 'move':
        var dx = Number(op.dx || 0), dy = Number(op.dy || 0);
        if (!isFinite(dx) || !isFinite(dy)) return false;
        list.forEach(function (it) {
          if (it.id !== op.id) return;
          it.points = it.points.map(function (q) { return [q[0] + dx, q[1] + dy]; });
        });
        break;
      case 'clear':
        setPage(p, op.user ? list.filter(function (it) { return it.user !== op.user; }) : []);
        break;
      case 'back':
        for (var i = list.length - 1; i >= 0; --i)
          if (list[i].user === op.user) { forget(list.splice(i, 1)); break; }
        if (!list.length) delete board.items[p];
        break;
      case 'pointer':
        var x = Number(op.x), y = Number(op.y);
        if (!isFinite(x) || !isFinite(y)) return false;
        board.pointer = { page: p, x: x, y: y };
        break;
      default:
        return false;
    }
    if (p === page()) redraw();
    return true;
  }
  function own(op) {
    op.page = op.page || page();
    if (apply(op)) send(op);
  }

  function parse(text) {
    try { return JSON.parse(String(text)); } catch (e) { return null; }
  }

  // --- the tool calls ---------------------------------------------------------
  var tools = {
    pomiCanvasInit: function (user) { board.user = String(user || ''); },
    pomiPen: function () { board.tool = 'pen'; },
    FluorescentPen: function () { board.tool = 'highlighter'; },
    pomiPointer: function () { board.tool = 'pointer'; },
    pomiEraser: function () { board.tool = 'eraser'; },
    pomiLine: function () { board.tool = 'line'; },
    pomiRect: function () { board.tool = 'rect'; },
    pomiCircle: function () { board.tool = 'circle'; },
    pomiWipe: function () { board.tool = 'wipe'; },
    pomiEdit: function () { board.tool = 'edit'; },
    pomiClose: function () { board.tool = ''; },
    pomiAddfont: function (size, family) {
      board.tool = 'text';
      board.font.size = Number(size) || 16;
      board.font.family = String(family || 'sans-serif');
    },
    pomiFontBold: function (on) { board.font.bold = Number(on) ? 1 : 0; },
    pomiFontUnderline: function (on) { board.font.underline = Number(on) ? 1 : 0; },
    pomiFontItalic: function (on) { board.font.italic = Number(on) ? 1 : 0; },
    pomiLineWidth: function (w) { board.width = Math.max(1, Math.min(100, Number(w) || 1)); },
    pomiColor: function (c) { if (/^#[0-9a-fA-F]{6}$/.test(String(c))) board.color = String(c); },
    pomiClear: function (user) { own({ op: 'clear', user: user === undefined ? '' : String(user) }); },
    pomiBack: function (user) { own({ op: 'back', user: String(user === undefined ? board.user : user) }); },
    pomiWinResize: function () { fit(); },
    pomiPage: function () { redraw(); },
    pomiActionLive: function (data) { apply(parse(data)); },
    pomiAction: function (data) {
      var d = parse(data);
      if (!d || typeof d !== 'object' || !Array.isArray(d.items)) return;
      setPage(pageOf(d.page), d.items);
      redraw();
    },
  };
  Object.keys(tools).forEach(function (name) {
    var recorded = window[name];
    window[name] = function () {
      if (typeof recorded === 'function') recorded.apply(this, arguments);
      var r = tools[name].apply(this, arguments);
      letMouseThrough();
      return r;
    };
  });
  var turn = window.turnTo;
  if (typeof turn === 'function') {
    window.turnTo = function () {
      var r = turn.apply(this, arguments);
      redraw();
      return r;
    };
  }

  // --- the mouse ----------------------------------------------------------------
  var drag = null;
  function rel(e) {
    var w = window.innerWidth || 1, h = window.innerHeight || 1;
    var x = Math.max(0, Math.min(1, e.clientX / w)), y = Math.max(0, Math.min(1, e.clientY / h));
    return [Math.round(x * 10000) / 10000, Math.round(y * 10000) / 10000];
  }
  function hit(pt) {
    var list = listOf(page());
    var s = size();
    for (var i = list.length - 1; i >= 0; --i) {
      var it = list[i];
      if (it.tool === 'eraser') continue;
      var pts = it.points || [];
      var reach = ((it.width || 1) + 8) * (window.devicePixelRatio || 1);
      var xs = pts.map(function (q) { return q[0]; }), ys = pts.map(function (q) { return q[1]; });
      if (it.tool === 'rect' || it.tool === 'circle' || it.tool === 'text') {
        var extra = it.tool === 'text' ? 0.05 : 0;
        if (pt[0] >= Math.min.apply(null, xs) - 0.01 && pt[0] <= Math.max.apply(null, xs) + 0.01 + extra * 4
            && pt[1] >= Math.min.apply(null, ys) - 0.01 && pt[1] <= Math.max.apply(null, ys) + 0.01 + extra)
          return it;
        continue;
      }
      for (var j = 0; j < pts.length; ++j)
        if (Math.hypot((pts[j][0] - pt[0]) * s.w, (pts[j][1] - pt[1]) * s.h) <= reach) return it;
    }
    return null;
  }
  function newItem(tool, pt) {
    board.seq += 1;
    return { id: (board.user || 'user') + '-' + Date.now().toString(36) + '-' + board.seq, user: board.user,
      tool: tool, color: board.color, width: board.width, points: [pt] };
  }

  function placeText(pt, e) {
    var input = document.createElement('input');
    input.id = 'board-text';
    input.style.cssText = 'position:fixed;z-index:30;font:' + board.font.size * 4 / 3 + 'px sans-serif;left:'
      + e.clientX + 'px;top:' + e.clientY + 'px;min-width:120px;';
    document.body.appendChild(input);
    var done = false;
    function commit() {
      if (done) return;
      done = true;
      var text = input.value;
      input.remove();
      if (!text) return;
      var it = newItem('text', pt);
      it.text = text.slice(0, limits.text);
      it.font = JSON.parse(JSON.stringify(board.font));
      own({ op: 'add', item: it });
    }
    input.addEventListener('keydown', function (k) {
      if (k.key === 'Enter') commit();
      if (k.key === 'Escape') { input.value = ''; commit(); }
    });
    input.addEventListener('blur', commit);
    setTimeout(function () { input.focus(); }, 0);
  }

  function down(e) {
    if (!board.tool || e.button !== 0) return;
    var pt = rel(e);
    e.preventDefault();
    if (board.tool === 'text') { placeText(pt, e); return; }
    if (board.tool === 'wipe') {
      var gone = hit(pt);
      if (gone) own({ op: 'remove', id: gone.id });
      return;
    }
    if (board.tool === 'edit') {
      var picked = hit(pt);
      if (picked) drag = { edit: picked, from: pt, last: pt };
      return;
    }
    if (board.tool === 'pointer') {
      drag = { pointer: true, sent: 0 };
      own({ op: 'pointer', x: pt[0], y: pt[1] });
      return;
    }
    drag = { item: newItem(board.tool, pt) };
  }
  function move(e) {
    if (!drag) return;
    var pt = rel(e);
    if (drag.pointer) {
      board.pointer = { page: page(), x: pt[0], y: pt[1] };
      redraw();
      if (Date.now() - drag.sent > 100) { drag.sent = Date.now(); send({ op: 'pointer', page: page(), x: pt[0], y: pt[1] }); }
      return;
    }
    if (drag.edit) {
      var dx = pt[0] - drag.last[0], dy = pt[1] - drag.last[1];
      drag.last = pt;
      drag.edit.points = drag.edit.points.map(function (q) { return [q[0] + dx, q[1] + dy]; });
      redraw();
      return;
    }
    var it = drag.item;
    if (it.tool === 'line' || it.tool === 'rect' || it.tool === 'circle') it.points[1] = pt;
    else if (it.points.length < limits.points) it.points.push(pt);
    redraw();
    drawItem(board.canvas.getContext('2d'), it);
  }
  function up(e) {
    if (!drag) return;
    var d = drag;
    drag = null;
    var pt = rel(e);
    if (d.pointer) { send({ op: 'pointer', page: page(), x: pt[0], y: pt[1] }); return; }
    if (d.edit) {
      var dx = pt[0] - d.from[0], dy = pt[1] - d.from[1];
      // Back to where it was, then moved as one change for both sides.
      d.edit.points = d.edit.points.map(function (q) { return [q[0] - (d.last[0] - d.from[0]), q[1] - (d.last[1] - d.from[1])]; });
      if (dx || dy) own({ op: 'move', id: d.edit.id, dx: dx, dy: dy });
      else redraw();
      return;
    }
    var it = d.item;
    if (it.tool === 'line' || it.tool === 'rect' || it.tool === 'circle') it.points[1] = pt;
    else if (it.points[it.points.length - 1][0] !== pt[0] || it.points[it.points.length - 1][1] !== pt[1]) it.points.push(pt);
    own({ op: 'add', item: it });
  }

  // Without a tool the drawing lets the mouse through to the page.
  function letMouseThrough() {
    if (board.canvas) board.canvas.style.pointerEvents = board.tool ? 'auto' : 'none';
  }

  function install() {
    var c = board.canvas = document.createElement('canvas');
    c.id = 'board';
    c.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;z-index:10;';
    document.body.appendChild(c);
    c.addEventListener('mousedown', down);
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    window.addEventListener('resize', fit);
    // The page's own controls (a document's arrows) stay clickable above the drawing.
    var nav = document.querySelector('.nav');
    if (nav) { nav.style.position = 'fixed'; nav.style.zIndex = '20'; }
    letMouseThrough();
    fit();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
  else install();
})();
