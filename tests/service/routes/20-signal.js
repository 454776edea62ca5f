'use strict';
// The signaling peer: the real socket.io 2.5.1 server (Engine.IO 3) over wss on its
// own port, with the namespaces "/" and "/teko". Every handshake, namespace change
// and received packet goes to the request log (paths "/signal/..."), tests emit
// scripted events, drop clients, and stop and start the server again.
//
// Start arguments (after server.js): --signal-port N, --signal-ping-interval MS,
// --signal-ping-timeout MS, --signal-no-packet-log (received packets and events are
// not written to the request log: a benchmark's server that is not the bottleneck;
// handshakes, connects and relay answers still are), --room-key FILE (the key that
// signs the room tokens, see roomtoken.js; without it a new key each start, so the
// tokens hold for as long as the double runs). Start line keys: "signal"
// (https://localhost:P) and "signalPort".
//
// Every client needs a room token the double handed out (its query "token"): the
// connection is that member of that room, with that one identity, whatever its query
// and its joins say; a connection without one is refused at the handshake (logged as
// "/signal/refused" {event "connection", reason "no room token"}).
//
// Control (POST /__control/signal/<name>, JSON body):
//   emit    {"nsp":"/teko","event":"x","args":[...],"to":"all"|"<sid>"|"ppId:<id>"}
//           or {"raw":"2/teko,[\"x\",{...}]"} to send one socket.io packet as it is:
//           the text goes out as an Engine.IO message, which adds the leading "4"
//           itself ("42/teko,..." would arrive as "442/teko,...", an error packet)
//   drop    {"to":"all"|"<sid>","mode":"close"|"destroy"}   (destroy: cut the TCP link)
//   stop    {}                                               every client is cut off
//   start   {"cert":"good"|"wrongname"|"untrusted"}          same port again
//   config  {"relay":true}   behave like the lesson service's room relay (see below)
//   clients {}               -> {"clients":[{"sid","query","nsps"}]}
// Every namespace answers the event "echo": its acknowledgement (or, without one,
// the same event back) carries the values it came with.
//
// The room relay (config relay:true) answers on "/teko" like the lesson service and
// keeps each room's lesson (status, start time, line), its documents, current page,
// drawing, chat and permissions for as long as the double runs, across stop/start:
//   join_group_event        answer to the sender, other_join_group_event to the others,
//                           then to the sender the room's whiteboard_init_event and,
//                           once a lesson was started, its lesson_status_event; once
//                           the room's lesson is over (stopped), status 3 to the sender
//                           and nothing else (logged as refused, "lesson over")
//   get_group_members_event the joined members
//   start/pause/recover/stop_lesson_event
//                           answer to the sender, lesson_status_event to the others
//                           with lessonStatus 1/2/1/4, startTime (seconds) and
//                           vendorLine (text) as the room has them
//   whiteboard_doc_create_event / _delete_event, whiteboard_paint_event
//                           to the others (delete carries the document id as content)
//   chat_event              answer to the sender, receive_message_event to the others
//   history_message_event, history_whiteboard_event   answer with the room's history
//   grant_perm_event        to every member: content {ppId, enabled}
//   open_record_event, stop_record_event   answer to the sender
//   general_event           to every member, the sender included
//   The room broadcast (general_event), the lesson control (start/pause/recover/
//   stop_lesson_event, lesson_status_event) and the document and whiteboard creation
//   (whiteboard_doc_create_event) are taken only from a connection that has joined
//   the room; the lesson control, the creation and the switch requests (broadcast
//   codes 28, 32) only from the room's teacher (a token of user type 6 for that room),
//   the switch results (29, 30, 33) only from a student (7, and an assistant's 33); a
//   join under another id than the token's is refused too. Anything refused is
//   dropped and logged as "/signal/refused" {sid, room, event, reason}.
//   exit_group_event        to every member; a joined member whose link drops is
//                           announced the same way
// Every relay answer is logged as "/signal/answer" {event, to, args}.
//   rooms   {}              -> {"rooms":{"<classId>":{lesson, currentDoc, page, docs, ...}}}
//   config  {"resetRooms":true} forgets every room's state
//   token   {"ppId","type","classId"} -> {"token"}   a room token naming that member (the
//           same one each time for the same member while the key is the same)
const https = require('https');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const socketio = require('socket.io');
const roomToken = require('../roomtoken');

module.exports = function (app) {
  const argv = process.argv.slice(2);
  const arg = (name, def) => {
    const i = argv.indexOf('--' + name);
    return i >= 0 && i + 1 < argv.length ? argv[i + 1] : def;
  };
  const pingInterval = parseInt(arg('signal-ping-interval', '25000'), 10);
  const pingTimeout = parseInt(arg('signal-ping-timeout', '5000'), 10);
  let port = parseInt(arg('signal-port', '0'), 10);
  const packetLog = !argv.includes('--signal-no-packet-log');

  const state = { server: null, io: null, sockets: new Set(), relay: false, cert: 'good' };
  const conns = new Map(); // sid -> { conn, query, nsps: Set, room, ppId, type, nick, joined }

  // The key of the room tokens; the tokens it signed outlive server restarts.
  const roomKeyFile = arg('room-key', '');
  const roomKey = roomKeyFile ? roomToken.loadKey(roomKeyFile) : require('crypto').randomBytes(32);
  // A room token naming the member {ppId, type, classId}, for the other routes (the
  // lesson lists hand out the logged-in user's).
  app.roomToken = (who) => roomToken.make(roomKey, who);

  // Certificates for the failure cases, made once on demand.
  function certFor(kind) {
    if (kind === 'good') return { key: app.tls.key, cert: app.tls.cert };
    const d = app.dir;
    const q = { stdio: ['ignore', 'ignore', 'pipe'] };
    const key = path.join(d, kind + '.key');
    const crt = path.join(d, kind + '.pem');
    if (!fs.existsSync(crt)) {
      if (kind === 'wrongname') {
        const csr = path.join(d, 'wrongname.csr');
        const ext = path.join(d, 'wrongname.ext');
        execFileSync('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=wrong.invalid',
          '-keyout', key, '-out', csr], q);
        fs.writeFileSync(ext, 'subjectAltName=DNS:wrong.invalid\nbasicConstraints=CA:FALSE\n' +
          'keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n');
        execFileSync('openssl', ['x509', '-req', '-in', csr, '-CA', app.tls.ca, '-CAkey',
          path.join(d, 'ca.key'), '-CAcreateserial', '-days', '2', '-extfile', ext, '-out', crt], q);
      } else {
        execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
          '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost,IP:127.0.0.1',
          '-keyout', key, '-out', crt], q);
      }
    }
    return { key: fs.readFileSync(key), cert: fs.readFileSync(crt) };
  }

  const rec = (p, entry) => app.record(Object.assign({ kind: 'signal', path: p }, entry));

  // The user types of a teacher, a student and an assistant; what the relay accepts
  // from whom.
  const TEACHER = 6;
  const STUDENT = 7;
  const ASSISTANT = 9;
  // The room broadcast codes of the line switch and who may send them.
  const BROADCAST_SENDERS = { 28: [TEACHER], 32: [TEACHER], 29: [STUDENT], 30: [STUDENT],
    33: [STUDENT, ASSISTANT] };
  const ROOM_BROADCAST = new Set(['general_event']);
  // What only the room's teacher does: the lesson control and what the room shows.
  const TEACHER_ONLY = new Set(['start_lesson_event', 'pause_lesson_event', 'recover_lesson_event',
    'stop_lesson_event', 'lesson_status_event', 'whiteboard_doc_create_event']);

  function members(room) {
    return [...conns.values()].filter((c) => c.room === room && c.joined)
      .map((c) => ({ ppId: c.ppId, nickNameExt: c.nick, type: c.type, onlineStatus: '1' }));
  }

  // What the lesson service remembers of a room; outlives connections and restarts.
  const rooms = new Map();
  function roomOf(id) {
    if (!rooms.has(id)) {
      rooms.set(id, { lesson: null, docs: new Map(), currentDoc: '', page: 0, paints: new Map(),
        chats: [], grants: {} });
    }
    return rooms.get(id);
  }
  function whiteboardOf(r) {
    return {
      currentPageInfo: { docId: r.currentDoc, page: r.page },
      currentPagePaint: (r.paints.get(r.currentDoc + '#' + r.page) || []).map((content) => ({ content })),
      docInfoList: [...r.docs.values()],
    };
  }
  function lessonStatus(r) {
    return { lessonStatus: r.lesson.status, startTime: r.lesson.startTime, vendorLine: r.lesson.line };
  }

  // Sends one event to a socket, to the others of its room or to the whole room.
  function answer(nsp, socket, to, room, event, content) {
    const msg = { status: 0, sysTime: Date.now(), content };
    if (to === 'self') socket.emit(event, msg);
    else if (to === 'others') socket.to(room).emit(event, msg);
    else nsp.to(room).emit(event, msg);
    rec('/signal/answer', { sid: socket.client.conn.id, room, to, event, args: [msg] });
  }

  // The code of a room broadcast text "code:text"; NaN for anything else.
  function broadcastCode(content) {
    const m = /^(-?\d+):/.exec(typeof content === 'string' ? content : '');
    return m ? Number(m[1]) : NaN;
  }

  function relay(nsp, socket, event, args) {
    const c = conns.get(socket.client.conn.id);
    if (!c) return;
    const data = args[0] && typeof args[0] === 'object' ? args[0] : {};
    const room = c.room;
    const r = roomOf(room);
    const self = (ev, content) => answer(nsp, socket, 'self', room, ev, content);
    const others = (ev, content) => answer(nsp, socket, 'others', room, ev, content);
    const all = (ev, content) => answer(nsp, socket, 'all', room, ev, content);
    // The lesson service takes the room broadcast only from a member of the room and
    // the lesson control and the documents only from the room's teacher (as its room
    // token names it): the protocol carries no sender, so the room is where a stranger
    // stops. The switch messages name no sender either: each code only from the role
    // that sends it. One connection is one member: a join under another id is refused.
    let reason = '';
    if (ROOM_BROADCAST.has(event) || TEACHER_ONLY.has(event)) {
      reason = !c.joined ? 'not joined'
        : TEACHER_ONLY.has(event) && c.type !== TEACHER ? 'not the teacher' : '';
      const code = ROOM_BROADCAST.has(event) ? broadcastCode(data.content) : NaN;
      if (!reason && BROADCAST_SENDERS[code] && !BROADCAST_SENDERS[code].includes(c.type))
        reason = 'not the sender of ' + code;
    } else if (event === 'join_group_event' && String(data.ppId || '') !== c.ppId) {
      reason = 'another identity';
    }
    if (reason) {
      rec('/signal/refused', { sid: socket.client.conn.id, room, event, reason });
      return;
    }
    const lesson = (status, startTime, line) => {
      const prev = r.lesson || { startTime: 0, line: '2' };
      r.lesson = { status,
        startTime: typeof startTime === 'number' ? startTime : prev.startTime,
        line: line !== undefined && line !== '' ? String(line) : prev.line };
      self(event, '');
      others('lesson_status_event', lessonStatus(r));
    };
    switch (event) {
      case 'sync_time_event':
        socket.emit('sync_time_event', { status: 0, sysTime: Date.now() });
        break;
      case 'join_group_event': {
        // Like the lesson service: the classroom of a lesson that is over cannot be
        // entered again (join status 3), by its link or otherwise.
        if (r.lesson && r.lesson.status === 4) {
          const msg = { status: 3, sysTime: Date.now(), content: '' };
          socket.emit('join_group_event', msg);
          rec('/signal/answer', { sid: socket.client.conn.id, room, to: 'self', event, args: [msg] });
          rec('/signal/refused', { sid: socket.client.conn.id, room, event, reason: 'lesson over' });
          break;
        }
        socket.join(room);
        c.joined = true;
        try { c.nick = decodeURIComponent(data.nickNameExt || ''); } catch (e) { c.nick = ''; }
        self('join_group_event', '');
        others('other_join_group_event', { ppId: c.ppId, nickNameExt: c.nick, type: c.type });
        self('whiteboard_init_event', whiteboardOf(r));
        if (r.lesson) self('lesson_status_event', lessonStatus(r));
        break;
      }
      case 'get_group_members_event':
        self('get_group_members_event', members(room));
        break;
      case 'exit_group_event':
        all('exit_group_event', { ppId: c.ppId, nickNameExt: c.nick, type: c.type });
        c.joined = false;
        socket.leave(room);
        break;
      case 'start_lesson_event':
        lesson(1, data.startTime, data.vendorLine);
        break;
      case 'pause_lesson_event':
        lesson(2, data.startTime);
        break;
      case 'recover_lesson_event':
        lesson(1, data.startTime);
        break;
      case 'stop_lesson_event':
        // The stop carries the clock in milliseconds: the lesson keeps its start.
        lesson(4);
        break;
      case 'open_record_event':
      case 'stop_record_event':
        self(event, '');
        break;
      case 'whiteboard_doc_create_event': {
        const doc = { docId: String(data.docId || ''), docName: data.docName || '',
          docLinkPath: data.docLinkPath || '', docLinkSuffix: data.docLinkSuffix || '',
          docLinks: Array.isArray(data.docLinks) ? data.docLinks : [], docType: data.docType || 0,
          createTime: data.createTime || 0 };
        r.docs.set(doc.docId, doc);
        r.currentDoc = doc.docId;
        r.page = 1;
        others('whiteboard_doc_create_event', Object.assign({ fromId: data.fromId || '' }, doc));
        break;
      }
      case 'whiteboard_doc_delete_event': {
        const id = String(data.docId || '');
        r.docs.delete(id);
        if (r.currentDoc === id) { r.currentDoc = ''; r.page = 0; }
        others('whiteboard_doc_delete_event', id);
        break;
      }
      case 'whiteboard_paint_event': {
        const page = Number(data.currentPage) || 0;
        const doc = String(data.currentDoc || '');
        if (Number(data.operationType) === 2) {
          r.currentDoc = doc;
          r.page = page;
        } else {
          const key = doc + '#' + page;
          r.paints.set(key, (r.paints.get(key) || []).concat([String(data.content || '')]));
        }
        others('whiteboard_paint_event', data);
        break;
      }
      case 'chat_event': {
        const msg = { ppId: data.from, nickNameExt: c.nick, type: c.type, createTime: data.createTime,
          content: data.content };
        r.chats.push(msg);
        self('chat_event', '');
        others('receive_message_event', msg);
        break;
      }
      case 'history_message_event':
        self('history_message_event', r.chats);
        break;
      case 'history_whiteboard_event':
        self('history_whiteboard_event', whiteboardOf(r));
        break;
      case 'grant_perm_event': {
        const toId = String(data.toId || '');
        r.grants[toId] = !!data.enabled;
        all('grant_perm_event', { ppId: toId, enabled: !!data.enabled });
        break;
      }
      case 'general_event':
        all('general_event', data.content);
        break;
      default:
        break;
    }
  }

  function attach(nsp) {
    nsp.on('connection', (socket) => {
      const sid = socket.client.conn.id;
      const c = conns.get(sid);
      if (c) c.nsps.add(nsp.name);
      rec('/signal/connect', { sid, nsp: nsp.name });
      socket.use((packet, next) => {
        if (packetLog) rec('/signal/event', { sid, nsp: nsp.name, event: packet[0], args: packet.slice(1) });
        if (state.relay && nsp.name === '/teko') relay(nsp, socket, packet[0], packet.slice(1));
        next();
      });
      // Acknowledged echo, for round trips.
      socket.on('echo', (...args) => {
        const ack = args[args.length - 1];
        if (typeof ack === 'function') ack(...args.slice(0, -1));
        else socket.emit('echo', ...args);
      });
      socket.on('disconnect', (reason) => {
        if (c) c.nsps.delete(nsp.name);
        // A member that drops without leaving has left the room for the others.
        if (c && c.joined && nsp.name === '/teko' && state.relay && state.server) {
          c.joined = false;
          answer(nsp, socket, 'others', c.room, 'exit_group_event',
            { ppId: c.ppId, nickNameExt: c.nick, type: c.type });
        }
        rec('/signal/disconnect', { sid, nsp: nsp.name, reason });
      });
    });
  }

  function start(cert) {
    return new Promise((resolve, reject) => {
      state.cert = cert || 'good';
      const server = https.createServer(certFor(state.cert));
      server.on('connection', (s) => {
        state.sockets.add(s);
        s.on('close', () => state.sockets.delete(s));
      });
      server.on('secureConnection', (s) => rec('/signal/tls', { servername: s.servername || '' }));
      server.on('tlsClientError', (err) => rec('/signal/tlserror', { error: String(err && err.message) }));
      // Like the service, the server lets in only a client with a room token it handed
      // out: the handshake of any other is refused.
      const allowRequest = (req, fn) => {
        if (roomToken.read(roomKey, (req._query || {}).token)) return fn(null, true);
        rec('/signal/refused', { room: '', event: 'connection', reason: 'no room token' });
        fn(4, false); // engine.io's "Forbidden"
      };
      const io = socketio(server, { pingInterval, pingTimeout, serveClient: false, allowRequest });
      io.engine.on('connection', (conn) => {
        const query = Object.assign({}, conn.request._query || {});
        const u = new URL(conn.request.url, 'https://x');
        // Who the connection is: the member its room token names, nothing else.
        const who = roomToken.read(roomKey, query.token);
        const c = { conn, query, nsps: new Set(), room: who.classId, type: who.type, ppId: who.ppId, nick: '',
          joined: false };
        conns.set(conn.id, c);
        rec('/signal/handshake', { sid: conn.id, pathname: u.pathname, query,
          transport: conn.transport.name });
        if (packetLog) conn.on('packet', (p) => rec('/signal/packet', { sid: conn.id, type: p.type,
          data: typeof p.data === 'string' ? p.data : (p.data ? '<binary>' : undefined) }));
        conn.on('close', (reason) => {
          conns.delete(conn.id);
          rec('/signal/close', { sid: conn.id, reason });
        });
      });
      attach(io.of('/'));
      attach(io.of('/teko'));
      server.once('error', reject);
      server.listen(port, '127.0.0.1', () => {
        port = server.address().port;
        state.server = server;
        state.io = io;
        resolve();
      });
    });
  }

  function stop() {
    return new Promise((resolve) => {
      if (!state.server) return resolve();
      const server = state.server;
      state.server = null;
      for (const c of conns.values()) {
        try { c.conn.transport.socket._socket.destroy(); } catch (e) { /* already gone */ }
      }
      conns.clear();
      for (const s of state.sockets) s.destroy();
      state.sockets.clear();
      try { state.io.close(); } catch (e) { /* closed */ }
      state.io = null;
      server.close(() => resolve());
      setTimeout(resolve, 500);
    });
  }

  function targets(to) {
    const all = [...conns.values()];
    if (!to || to === 'all') return all;
    if (to.startsWith('ppId:')) return all.filter((c) => c.ppId === to.slice(5));
    return all.filter((c) => c.conn.id === to);
  }

  function body(b) {
    try { return JSON.parse(b.toString('utf8') || '{}'); } catch (e) { return {}; }
  }

  app.route('POST', '/__control/signal/emit', (req, res, b) => {
    const o = body(b);
    const nspName = o.nsp || '/teko';
    let sent = 0;
    for (const c of targets(o.to)) {
      if (o.raw !== undefined) {
        c.conn.send(o.raw);
        sent++;
        continue;
      }
      if (!state.io) break;
      const socket = state.io.of(nspName).connected[(nspName === '/' ? '' : nspName + '#') + c.conn.id];
      if (!socket) continue;
      socket.emit(o.event, ...(Array.isArray(o.args) ? o.args : []));
      sent++;
    }
    app.json(res, 200, { ok: true, sent });
  });

  app.route('POST', '/__control/signal/drop', (req, res, b) => {
    const o = body(b);
    let dropped = 0;
    for (const c of targets(o.to)) {
      if (o.mode === 'destroy') {
        try { c.conn.transport.socket._socket.destroy(); } catch (e) { /* gone */ }
      } else {
        c.conn.close();
      }
      dropped++;
    }
    app.json(res, 200, { ok: true, dropped });
  });

  app.route('POST', '/__control/signal/stop', (req, res) => {
    stop().then(() => app.json(res, 200, { ok: true }));
  });

  app.route('POST', '/__control/signal/start', (req, res, b) => {
    const o = body(b);
    stop().then(() => start(o.cert)).then(() => app.json(res, 200, { ok: true, port }),
      (e) => app.json(res, 500, { ok: false, error: String(e) }));
  });

  app.route('POST', '/__control/signal/config', (req, res, b) => {
    const o = body(b);
    if (o.relay !== undefined) state.relay = !!o.relay;
    if (o.resetRooms) rooms.clear();
    app.json(res, 200, { ok: true, relay: state.relay });
  });

  app.route('POST', '/__control/signal/token', (req, res, b) => {
    const o = body(b);
    app.json(res, 200, { ok: true, token: app.roomToken({ ppId: o.ppId, type: o.type, classId: o.classId }) });
  });

  app.route('POST', '/__control/signal/rooms', (req, res) => {
    const out = {};
    for (const [id, r] of rooms) {
      out[id] = { lesson: r.lesson, currentDoc: r.currentDoc, page: r.page, docs: [...r.docs.values()],
        chats: r.chats.length, grants: r.grants };
    }
    app.json(res, 200, { ok: true, rooms: out });
  });

  app.route('POST', '/__control/signal/clients', (req, res) => {
    app.json(res, 200, { ok: true, clients: [...conns.values()].map((c) => ({
      sid: c.conn.id, query: c.query, nsps: [...c.nsps] })) });
  });

  app.ready.push((info) => start('good').then(() => {
    info.signal = 'https://localhost:' + port;
    info.signalPort = port;
  }));
};
