'use strict';
// The client program's own peers: the update description file of the
// configuration host and the analytics collector. Every request is in the request
// log already; these give the default answers.
module.exports = function (app) {
  // The shipped client is the newest one: no offer.
  app.route('GET', '/teko_pc/teko_client/online/config/packages.cfg', (req, res) => app.json(res, 200, {
    latestVersion: '3.2.0',
    default: {
      silentInstall: false, forcedToUpdate: false, updateAll: true,
      updateContent: 'Fixes and improvements.',
      macSetupPackage: 'https://www.teko.example.invalid/download/TekoClient-3.2.0.pkg',
      packageName: 'TekoClient-3.2.0.pkg', setupPackage: '', packageHash: '', packageSize: 0,
    },
  }));
  // The analytics collector answers every event with an empty success.
  app.route('GET', '/sa', (req, res) => app.json(res, 200, {}));
};
