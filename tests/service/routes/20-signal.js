'use strict';
// The signaling peer: the real socket.io 2.5.1 server (Engine.IO 3) over wss on its
// own port, with the namespaces "/" and "/teko". Every handshake, namespace change
// and received packet goes to the request log (paths "/signal/..."), tests emit
// scripted events, drop clients, and stop and start the server again.
//
// Start arguments (after server.js): --signal-port N, --signal-ping-interval MS,
// --signal-ping-timeout MS. Start line keys: "signal" (https://localhost:P) and
// "signalPort".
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
// The room relay (config relay:true) answers on "/teko" like the lesson service:
// joins, member lists, time sync, lesson start (lesson_status_event to the others),
// page turns and drawing (relayed as they came), chat (chat_event to the sender,
// receive_message_event to the others), room broadcasts (general_event to all).
const https = require('https');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const socketio = require('socket.io');

module.exports = function (app) {
  const argv = process.argv.slice(2);
  const arg = (name, def) => {
    const i = argv.indexOf('--' + name);
    return i >= 0 && i + 1 < argv.length ? argv[i + 1] : def;
  };
  const pingInterval = parseInt(arg('signal-ping-interval', '25000'), 10);
  const pingTimeout = parseInt(arg('signal-ping-timeout', '5000'), 10);
  let port = parseInt(arg('signal-port', '0'), 10);

  const state = { server: null, io: null, sockets: new Set(), relay: false, cert: 'good' };
  const conns = new Map(); // sid -> { conn, query, nsps: Set, nick, type }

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

  function members(room) {
    return [...conns.values()].filter((c) => c.room === room && c.joined)
      .map((c) => ({ ppId: c.ppId, nickNameExt: c.nick, type: c.type, onlineStatus: '1' }));
  }

  function relay(nsp, socket, event, args) {
    const c = conns.get(socket.client.conn.id);
    if (!c) return;
    const data = args[0] && typeof args[0] === 'object' ? args[0] : {};
    const now = Date.now();
    const room = c.room;
    switch (event) {
      case 'sync_time_event':
        socket.emit('sync_time_event', { status: 0, sysTime: now });
        break;
      case 'join_group_event': {
        socket.join(room);
        c.joined = true;
        c.ppId = data.ppId || '';
        try { c.nick = decodeURIComponent(data.nickNameExt || ''); } catch (e) { c.nick = ''; }
        socket.emit('join_group_event', { status: 0, sysTime: now, content: '' });
        socket.to(room).emit('other_join_group_event',
          { status: 0, sysTime: now, content: { ppId: c.ppId, nickNameExt: c.nick, type: c.type } });
        break;
      }
      case 'get_group_members_event':
        socket.emit('get_group_members_event', { status: 0, sysTime: now, content: members(room) });
        break;
      case 'exit_group_event':
        nsp.to(room).emit('exit_group_event',
          { status: 0, sysTime: now, content: { ppId: c.ppId, nickNameExt: c.nick, type: c.type } });
        c.joined = false;
        socket.leave(room);
        break;
      case 'start_lesson_event':
        socket.emit('start_lesson_event', { status: 0, sysTime: now, content: '' });
        socket.to(room).emit('lesson_status_event', { status: 0, sysTime: now,
          content: { lessonStatus: 1, startTime: data.startTime, vendorLine: data.vendorLine } });
        break;
      case 'whiteboard_paint_event':
        socket.to(room).emit('whiteboard_paint_event', { status: 0, sysTime: now, content: data });
        break;
      case 'chat_event':
        socket.emit('chat_event', { status: 0, sysTime: now, content: '' });
        socket.to(room).emit('receive_message_event', { status: 0, sysTime: now,
          content: { ppId: data.from, nickNameExt: c.nick, type: c.type, createTime: data.createTime,
            content: data.content } });
        break;
      case 'general_event':
        nsp.to(room).emit('general_event', { status: 0, sysTime: now, content: data.content });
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
        rec('/signal/event', { sid, nsp: nsp.name, event: packet[0], args: packet.slice(1) });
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
      const io = socketio(server, { pingInterval, pingTimeout, serveClient: false });
      io.engine.on('connection', (conn) => {
        const query = Object.assign({}, conn.request._query || {});
        const u = new URL(conn.request.url, 'https://x');
        const c = { conn, query, nsps: new Set(), room: String(query.classId || ''),
          type: Number(query.type || 0), ppId: '', nick: '', joined: false };
        conns.set(conn.id, c);
        rec('/signal/handshake', { sid: conn.id, pathname: u.pathname, query,
          transport: conn.transport.name });
        conn.on('packet', (p) => rec('/signal/packet', { sid: conn.id, type: p.type,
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
    app.json(res, 200, { ok: true, relay: state.relay });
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
