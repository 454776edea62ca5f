'use strict';
// Report servers and the crash dump upload of the logging library. Every request is
// in the request log already; these give the default answers.
module.exports = function (app) {
  for (const p of ['/monitor/addWorkorder', '/monitor/addMonitorLogEquipment',
    '/v1/error/report', '/v1/uploadreconnect']) {
    app.route('POST', p, (req, res) => app.json(res, 200, { code: 0, msg: 'ok' }));
  }
  app.route('POST', '/crash/upload', (req, res) => {
    const type = req.headers['content-type'] || '';
    if (!type.startsWith('multipart/form-data')) return app.json(res, 400, { error: 'not a form' });
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    res.end('CrashID=bp-1');
  });
};
