'use strict';
// Liveness probe used by the test helper.
module.exports = function (app) {
  app.route('GET', '/__health', (req, res) => app.json(res, 200, { ok: true }));
};
