'use strict';
// Document conversion and room verification.
//
//   POST /document/upload  the conversion service's upload (setting Url/TransferUrl);
//   POST /convert          the same, under its older name.
//                       multipart/form-data with "outputFormat" and "file": answers
//                       {"head":{"resCode":"SUCCESS"},"body":{htmlHref, docId, pageSize,
//                       docLinks, docName}} for the uploaded file and logs the parsed
//                       parts as {kind:"multipart", route:"POST <path>", parts:[{name, filename, contentType,
//                       size, text?}]}; a form-encoded body (the form call) is answered
//                       with SUCCESS and an empty body. Without a "file" part: resCode
//                       "FAILED". The document's pages are handed out on the HTTPS port
//                       (the client shows every document page over https), under the
//                       host name the upload was sent to.
//                       A file over 40 MiB (what the document library announces) is
//                       refused with HTTP 413 and resCode "FILE_TOO_LARGE"; a body
//                       beyond the limit is neither kept nor logged (the log has its size).
//   GET  /room/verify   answers {"errorcode":0,"room_name":"Room <roomId>"} (query roomId).
// Scripted answers for the same routes take precedence (see server.js).
const crypto = require('crypto');

function boundaryOf(contentType) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType || '');
  return m ? (m[1] || m[2]).trim() : null;
}

// Splits a multipart body (Buffer) into parts with their headers; binary safe.
function parseMultipart(body, boundary) {
  const parts = [];
  const delimiter = Buffer.from('--' + boundary);
  let pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.length;
    if (body.slice(pos, pos + 2).toString() === '--') break;
    pos += 2; // CRLF after the delimiter
    const headerEnd = body.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0) break;
    const headers = {};
    for (const line of body.slice(pos, headerEnd).toString('utf8').split('\r\n')) {
      const i = line.indexOf(':');
      if (i > 0) headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
    }
    const next = body.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), headerEnd + 4);
    if (next < 0) break;
    const data = body.slice(headerEnd + 4, next);
    const disposition = headers['content-disposition'] || '';
    const name = (/\bname="([^"]*)"/.exec(disposition) || [])[1];
    const filename = (/\bfilename="([^"]*)"/.exec(disposition) || [])[1];
    parts.push({ name, filename, contentType: headers['content-type'], headers, data });
    pos = next + 2;
  }
  return parts;
}

// The conversion service takes documents of up to 40 MiB.
const kMaxFile = 40 * 1024 * 1024;
// Room for the multipart framing and the "outputFormat" part around the file.
const kMaxBody = kMaxFile + 64 * 1024;

function tooLarge(app, res, size) {
  app.json(res, 413, { head: { resCode: 'FILE_TOO_LARGE', resMessage: '文件超过40MB' },
    body: { size, limit: kMaxFile } });
}

module.exports = function (app) {
  const upload = (route) => (req, res, body, query, received) => {
    if (received && received.tooLarge) return tooLarge(app, res, received.size);
    const type = req.headers['content-type'] || '';
    if (/application\/x-www-form-urlencoded/i.test(type)) {
      return app.json(res, 200, { head: { resCode: 'SUCCESS' }, body: {} });
    }
    const boundary = boundaryOf(type);
    const parts = boundary ? parseMultipart(body, boundary) : [];
    app.record({
      kind: 'multipart', route, boundary,
      parts: parts.map((p) => ({
        name: p.name, filename: p.filename, contentType: p.contentType, size: p.data.length,
        text: p.filename === undefined ? p.data.toString('utf8') : undefined,
      })),
    });
    const file = parts.find((p) => p.name === 'file');
    if (!file) return app.json(res, 200, { head: { resCode: 'FAILED', resMessage: 'no file' }, body: {} });
    if (file.data.length > kMaxFile) return tooLarge(app, res, file.data.length);
    const docId = crypto.createHash('md5').update(file.data).digest('hex');
    const host = new URL('http://' + (req.headers.host || '127.0.0.1')).hostname;
    const base = 'https://' + host + ':' + app.httpsServer.address().port + '/docs/' + docId;
    app.json(res, 200, {
      head: { resCode: 'SUCCESS' },
      body: {
        htmlHref: base + '/index.html', docId, pageSize: 2,
        docLinks: [base + '/1.html', base + '/2.html'], docName: file.filename,
      },
    });
  };
  app.route('POST', '/document/upload', upload('POST /document/upload'), { maxBody: kMaxBody });
  app.route('POST', '/convert', upload('POST /convert'), { maxBody: kMaxBody });

  app.route('GET', '/room/verify', (req, res, body, query) => {
    app.json(res, 200, { errorcode: 0, room_name: 'Room ' + ((query && query.roomId) || '') });
  });
};
