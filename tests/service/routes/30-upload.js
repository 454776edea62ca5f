'use strict';
// Log upload service: POST /classLog/upload/log takes a multipart upload of one zip
// (headers "fileName" and "folder") and accepts it. Scripted answers replace the
// acceptance; the request log keeps the whole body (bodyBase64) for the tests.
module.exports = function (app) {
  app.route('POST', '/classLog/upload/log', (req, res) => {
    app.json(res, 200, { head: { resCode: 'SUCCESS', resMsg: 'ok' }, body: {} });
  });
};
