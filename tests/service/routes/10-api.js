'use strict';
// Default answers of the lesson service's HTTP interfaces, as on a plausible lesson
// day: a token, a teacher and a student who can log in, three lessons in the coming
// week, the class and recording calls succeeding, two selectable media lines.
// Tests replace any of them per call with scripted answers (see server.js).
//
// Paths (the settings point every address at this server):
//   POST /token                                   OAuth2 client credentials
//   POST /Pomi/Login, /Pomi/LoginByPPId           main-API logins
//   POST /Pomi/GetLessonRoomPage                  lesson page of the coming week
//   POST /Pomi/CheckPoMiUpdate, /Pomi/AddPomiRoomIdLog
//   GET  /PoMi/GetErpParameter, /Pomi/GetLastLessonAndLessonAppraiseInfo?roomId=N
//   POST /login                                   user-centre login
//   POST /teachingcenter/api/teaching-admin/timetable/list4Teacher, .../list
//   POST /classApi/initClassInfo and the eleven /classApi/<step> calls
//   POST /teko/agora-adapter/createchannel[4HWL], /teko/agora-adapter/leavechannel[4HWL]
//   GET  /teko_pc/teko_client/online/config/appconfig.cfg
//   GET  /service/getIpInfo2.php?ip=myip          IP lookup
//   GET  /download/<size>[/<pauseMs>]/<name>      <size> bytes of a fixed pattern, in
//                                                 64 KiB pieces <pauseMs> apart;
//        ?dropAfter=N / ?stallAfter=N            cut the connection / stop sending after N bytes
module.exports = function (app) {
  const pad = (n) => String(n).padStart(2, '0');
  // "yyyy-MM-dd hh:mm:ss" in local time.
  function stamp(d) {
    return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + ' ' +
      pad(d.getHours()) + ':' + pad(d.getMinutes()) + ':' + pad(d.getSeconds());
  }
  const now = () => stamp(new Date());
  const bodyJson = (body) => { try { return JSON.parse(body.toString('utf8') || '{}'); } catch (e) { return {}; } };
  const main = (data) => ({ Code: 0, Message: '', Data: data, ServerTime: now() });
  const classOk = (body) => ({ head: { resCode: 'SUCCESS', resMessage: 'ok' }, body: body || {} });

  // The room token of the signaling server (routes/20-signal.js) naming the user who
  // asks in the given user type for the room: what the service hands out with its
  // lessons, so every user enters a room as itself.
  const roomToken = (ppId, type, classId) =>
    (app.roomToken ? app.roomToken({ ppId: String(ppId || ''), type, classId: String(classId) }) : '');

  // Three lessons: one that started five minutes ago, one this evening, one tomorrow,
  // with the room tokens of the user `who` {ppId, type} asking for them.
  function lessons(who) {
    const t = Date.now();
    const mk = (i, startOffsetMin, minutes) => {
      const start = new Date(t + startOffsetMin * 60000);
      const end = new Date(start.getTime() + minutes * 60000);
      const token = roomToken(who.ppId, who.type, 880001 + i);
      return {
        room_id: 880001 + i, room_alias: 'Room ' + (i + 1), room_name: 'Speaking practice ' + (i + 1),
        room_type: 1, room_screen_type: 1, room_encryption: false, room_password: '',
        room_callback_url: '', token, token2: token,
        LessonId: 5500 + i, Type: 1, StartTime: stamp(start), EndTime: stamp(end),
        StudentGuid: '20001', StudentName: 'Demo Student', TeacherId: 10001,
        TeacherRealName: 'Demo Teacher', ContractHours: 1,
      };
    };
    return [mk(0, -5, 55), mk(1, 240, 55), mk(2, 24 * 60, 55)];
  }

  app.route('POST', '/token', (req, res) =>
    app.json(res, 200, { access_token: 'demo-access-token', token_type: 'bearer', expires_in: 7200 }));

  // The demo accounts (README): their passwords are checked as the service checks
  // them, MD5 for the main login, the demo text-encryption key for the one-stop login,
  // plain text for the user centre. Other account names log in with any password, as
  // the tests script them.
  const crypto = require('crypto');
  const demoKey = { key: 'TekoDemoKey-0001', iv: 'TekoDemoIv--0001' };
  const demoAccounts = { 'demo.teacher': 'teko-demo', 'demo.student': 'teko-demo', '13800138000': 'teko-demo' };
  const md5 = (t) => crypto.createHash('md5').update(t, 'utf8').digest('hex');
  function decrypt(base64) {
    try {
      const d = crypto.createDecipheriv('aes-128-cbc', Buffer.from(demoKey.key), Buffer.from(demoKey.iv));
      return Buffer.concat([d.update(Buffer.from(String(base64), 'base64')), d.final()]).toString('utf8');
    } catch (e) { return null; }
  }
  const wrongPassword = '账号或密码错误';
  function passwordFits(name, sent, form) {
    if (!Object.prototype.hasOwnProperty.call(demoAccounts, name)) return true;
    const expected = demoAccounts[name];
    if (form === 'md5') return String(sent || '').toLowerCase() === md5(expected);
    if (form === 'aes') return decrypt(sent) === expected;
    return String(sent || '') === expected;
  }
  app.demoKey = demoKey;
  app.decryptDemo = decrypt;

  function mainLogin(req, res, body, form) {
    const q = bodyJson(body);
    const name = String(q.LoginName || 'demo');
    if (!passwordFits(name, q.PassWord, form)) {
      return app.json(res, 200, { Code: 0, Message: wrongPassword, Data: { LoginResult: false }, ServerTime: now() });
    }
    const teacher = /teacher/i.test(name);
    app.json(res, 200, main({
      LoginResult: true, LoginId: teacher ? '10001' : '20001', LoginName: name,
      RealName: teacher ? 'Demo Teacher' : 'Demo Student', LoginRole: teacher ? 1 : 2,
    }));
  }
  app.route('POST', '/Pomi/Login', (req, res, body) => mainLogin(req, res, body, 'md5'));
  app.route('POST', '/Pomi/LoginByPPId', (req, res, body) => mainLogin(req, res, body, 'aes'));

  app.route('POST', '/Pomi/GetLessonRoomPage', (req, res, body) => {
    const q = bodyJson(body);
    const where = q.Where || {};
    // The client's user role (1 teacher, 2 student, 4 assistant) plus 5 is its user type.
    const all = lessons({ ppId: where.LoginId, type: (Number(where.LoginRole) || 0) + 5 });
    const size = Number(q.PageSize) > 0 ? Number(q.PageSize) : all.length;
    const index = Number(q.PageIndex) > 0 ? Number(q.PageIndex) : 1;
    app.json(res, 200, main({ Count: all.length, Body: all.slice((index - 1) * size, index * size) }));
  });
  app.route('POST', '/Pomi/CheckPoMiUpdate', (req, res) => app.json(res, 200, main({ HasUpdate: false })));
  app.route('POST', '/Pomi/AddPomiRoomIdLog', (req, res) => app.json(res, 200, main(null)));
  app.route('GET', '/PoMi/GetErpParameter', (req, res) =>
    app.json(res, 200, main({ Id: 1, PoMi_ForceStudentAppraise: false })));
  app.route('GET', '/Pomi/GetLastLessonAndLessonAppraiseInfo', (req, res, body, query) => {
    const end = new Date(Date.now() + 50 * 60000);
    app.json(res, 200, main({
      LastLessonAppraiseInfo: { LessonHasAppraise: true, LessonIsOnLine: 2, RoomId: 879999 },
      LessonAppraiseInfo: { AppraiseUrl: 'http://127.0.0.1/appraise.html?roomId=' + (query.roomId || ''),
        EndTime: stamp(end) },
      LessonType: 1, IsFirstLesson: false,
    }));
  });

  app.route('POST', '/login', (req, res, body) => {
    const q = bodyJson(body);
    const phone = String(q.phone || '');
    if (!passwordFits(phone, q.password, 'plain')) return app.json(res, 200, { code: 'FAIL', msg: wrongPassword });
    app.json(res, 200, { code: 'SUCCESS', msg: '', data: {
      ppid: '30001', name: 'Demo Learner', nickname: 'Learner', username: phone } });
  });
  // The same lessons as the teaching centre lists them: classes with their own entry
  // link per kind of user, each carrying the room token of the user who asks.
  function classes(who) {
    return lessons(who).map((l) => {
      const link = (kind) => 'http://127.0.0.1/class/' + kind.toLowerCase() + '?token=' + l.token2 +
        '&lessonId=' + l.LessonId;
      return {
        classId: l.room_id, className: l.room_name, startTime: l.StartTime, endTime: l.EndTime,
        teacherTekoId: l.TeacherId,
        classLinks: [{ type: 'TEACHER', link: link('TEACHER') }, { type: 'STUDENT', link: link('STUDENT') }],
        groupNames: ['Demo class ' + (l.room_id - 880000)],
        teachers: [{ nameCn: '', nameEn: l.TeacherRealName }],
      };
    });
  }
  app.route('POST', '/teachingcenter/api/teaching-admin/timetable/list4Teacher', (req, res, body) =>
    app.json(res, 200, { code: 'SUCCESS', msg: '', data: classes({ ppId: bodyJson(body).teacherTekoId, type: 6 }) }));
  app.route('POST', '/teachingcenter/api/teaching-admin/timetable/list', (req, res, body) => {
    const all = classes({ ppId: (bodyJson(body).data || {}).ppid, type: 7 });
    app.json(res, 200, { code: 'SUCCESS', msg: '', data: { data: all, total: all.length, pageNum: 1 } });
  });

  // The more-courses pages: the credentials arrive encrypted in "secret".
  function moreCourses(req, res, body, query) {
    const plain = decrypt(query.secret || '');
    let who = null;
    try { who = plain ? JSON.parse(plain) : null; } catch (e) { who = null; }
    const esc = (t) => String(t).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
    const ok = who && passwordFits(String(who.UserName || ''), who.Password, 'plain');
    res.writeHead(ok ? 200 : 403, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end('<!DOCTYPE html><html><head><meta charset="utf-8"><title>更多课程</title></head><body>' +
      (ok ? '<h1>' + esc(who.UserName) + ' 的课程</h1><p>演示服务：本周的三节课。</p>'
        : '<h1>无法识别的登录信息</h1>') + '</body></html>');
  }
  app.route('GET', '/base/login.html', moreCourses);
  app.route('GET', '/student/standalone/auto_login.html', moreCourses);

  app.route('POST', '/classApi/initClassInfo', (req, res) => app.json(res, 200, classOk({
    ucloudToken: 'demo-cloud-token', ucloudAppId: 'demo-cloud-app', bucket: 'demo-bucket', region: 'local' })));
  for (const step of ['preStartLive', 'startRecord', 'updateLiveInfo', 'finStartLive', 'preStopLive',
    'stopRecord', 'finStopLive', 'prePauseLive', 'finPauseLive', 'preRecoverLive', 'finRecoverLive']) {
    app.route('POST', '/classApi/' + step, (req, res) => app.json(res, 200, classOk({})));
  }

  function recordStart(req, res, body) {
    const channel = String((bodyJson(body).body || {}).channelName || 'room');
    app.json(res, 200, classOk({ fileName: channel + '_' + Date.now() + '.mp4' }));
  }
  app.route('POST', '/teko/agora-adapter/createchannel', recordStart);
  app.route('POST', '/teko/agora-adapter/createchannel4HWL', recordStart);
  app.route('POST', '/teko/agora-adapter/leavechannel', (req, res) => app.json(res, 200, classOk({})));
  app.route('POST', '/teko/agora-adapter/leavechannel4HWL', (req, res) => app.json(res, 200, classOk({})));

  app.route('GET', '/teko_pc/teko_client/online/config/appconfig.cfg', (req, res) => app.json(res, 200, {
    vendorInfo: [
      { index: 2, name: '线路一', alias: 'agora', used: true },
      { index: 4, name: '线路二', alias: 'tal', used: true },
      { index: 1, name: '线路三', alias: 'pomi', used: false },
    ] }));

  app.route('GET', '/service/getIpInfo2.php', (req, res) =>
    app.json(res, 200, { code: 0, data: { ip: '127.0.0.1', country: 'Local', region: '', city: '' } }));

  // Bytes i % 251 for i in [0, size), sent in pieces, optionally paced so that a
  // client sees the transfer progress.
  app.route('GET', '/download/*', (req, res) => {
    const u = new URL(req.url, 'http://x');
    const segs = u.pathname.split('/').slice(2);
    // ?dropAfter=N cuts the connection, ?stallAfter=N stops sending (and keeps the
    // connection open) once N bytes are out; with ?reset=1 the cut is a TCP reset.
    // ?length=chunked sends the body chunked, ?length=close without a length, ended by
    // closing the connection.
    const limit = (k) => (/^[0-9]+$/.test(u.searchParams.get(k) || '') ? parseInt(u.searchParams.get(k), 10) : -1);
    const dropAfter = limit('dropAfter');
    const stallAfter = limit('stallAfter');
    const lengthMode = u.searchParams.get('length') || 'header';
    const num = (i) => (/^[0-9]+$/.test(segs[i] || '') && i < segs.length - 1 ? parseInt(segs[i], 10) : -1);
    const size = num(0) >= 0 ? Math.min(num(0), 256 * 1024 * 1024) : 4096;
    const pauseMs = num(0) >= 0 && num(1) >= 0 ? Math.min(num(1), 1000) : 0;
    const piece = 64 * 1024;
    const headers = { 'Content-Type': 'application/octet-stream' };
    if (lengthMode === 'header') headers['Content-Length'] = size;
    if (lengthMode === 'close') res.useChunkedEncodingByDefault = false;
    res.writeHead(200, headers);
    const cut = () => (u.searchParams.get('reset') === '1' ? req.socket.resetAndDestroy() : req.socket.destroy());
    let sent = 0;
    const more = () => {
      if (sent >= size) return res.end();
      if (dropAfter >= 0 && sent >= dropAfter) return cut();
      if (stallAfter >= 0 && sent >= stallAfter) return;
      let n = Math.min(piece, size - sent);
      for (const cut of [dropAfter, stallAfter]) if (cut > sent) n = Math.min(n, cut - sent);
      const b = Buffer.alloc(n);
      for (let i = 0; i < n; i++) b[i] = (sent + i) % 251;
      sent += n;
      if (res.write(b)) setTimeout(more, pauseMs); else res.once('drain', () => setTimeout(more, pauseMs));
    };
    more();
  });
};
