#!/usr/bin/env node
// Local double of the lesson service: scripted HTTP and HTTPS answers for every
// service path, a request log of JSON lines, and (from routes/) further peers such
// as the signaling server. Listens on 127.0.0.1 only.
//
//   node server.js --log FILE [--dir DIR] [--http-port N] [--https-port N] [--keep]
//                  [--log-secrets]
// Without --keep it ends when its standard input closes (its parent is gone).
// The request log holds no password, client secret, token or credential of an
// Authorization header (each written as "***") unless --log-secrets asks for them:
// the tests do, to check what the client sends, in a folder of their own.
//
// Prints one JSON line on stdout once listening:
//   {"http":"http://127.0.0.1:P","https":"https://localhost:Q","ca":"DIR/ca.pem", ...}
// Control (on either port):
//   POST /__control/script   {"POST /token": [answer, ...], ...}  queue answers per route
//   POST /__control/reset    forget every queued answer
//   POST /__control/keepAlive {"ms": N}  close a kept-alive connection N ms after its
//                            last answer (0: Node's own time, 5 s and a second)
// Every logged request says which request on its connection it was ("onConnection", 1
// for the first).
//   GET  /__control/requests the request log as a JSON array
// An answer is {"status":200,"json":{...}} or {"body":"text"} or {"bodyBase64":"..."},
// with optional "headers", "delayMs", "noAnswer":true (never answers), "sticky":true
// (stays queued), "destroy":true (drops the connection), "padTo":N (the body padded
// with blanks to N bytes; "chunked":true sends it without a length).
'use strict';
const http = require('http');
const https = require('https');
const fs = require('fs');
const path = require('path');
const os = require('os');
const { execFileSync } = require('child_process');

const args = process.argv.slice(2);
function arg(name, def) {
  const i = args.indexOf('--' + name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : def;
}
// A folder of its own only when none is given; that one goes away at the end.
const ownDir = !args.includes('--dir');
const dir = ownDir ? fs.mkdtempSync(path.join(os.tmpdir(), 'kyservice.')) : arg('dir');
fs.mkdirSync(dir, { recursive: true });
if (ownDir && !args.includes('--keep')) {
  process.on('exit', () => { try { fs.rmSync(dir, { recursive: true, force: true }); } catch (e) { /* gone */ } });
}
const logFile = arg('log', path.join(dir, 'requests.jsonl'));
const httpPort = parseInt(arg('http-port', '0'), 10);
const httpsPort = parseInt(arg('https-port', '0'), 10);

// --- TLS material: a test CA and a certificate for localhost / 127.0.0.1 -------
function makeTls(d) {
  const ca = path.join(d, 'ca.pem'), caKey = path.join(d, 'ca.key');
  const key = path.join(d, 'server.key'), csr = path.join(d, 'server.csr');
  const crt = path.join(d, 'server.pem'), ext = path.join(d, 'server.ext');
  if (!fs.existsSync(crt)) {
    const q = { stdio: ['ignore', 'ignore', 'pipe'] };
    execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
      '-subj', '/CN=TekoClient Test CA', '-keyout', caKey, '-out', ca], q);
    execFileSync('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=localhost',
      '-keyout', key, '-out', csr], q);
    fs.writeFileSync(ext, 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' +
      'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n');
    execFileSync('openssl', ['x509', '-req', '-in', csr, '-CA', ca, '-CAkey', caKey,
      '-CAcreateserial', '-days', '2', '-extfile', ext, '-out', crt], q);
  }
  return { ca, key: fs.readFileSync(key), cert: fs.readFileSync(crt) };
}
const tls = makeTls(dir);

// --- request log ---------------------------------------------------------------
const log = fs.openSync(logFile, 'a');
const logSecrets = args.includes('--log-secrets');
const MASK = '***';
// Names of fields, query items, JSON keys and headers whose values are secrets.
const SECRET_NAME = /passw|pwd|secret|token|authoriz|cookie/i;
function maskText(text) {
  return text
    // "name": "value" of JSON text (a body, a signaling packet)
    .replace(/("(?:[^"\\]|\\.)*"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|-?\d[\d.eE+-]*)/g,
      (m, name) => (SECRET_NAME.test(name) ? name + '"' + MASK + '"' : m))
    // name=value of a query or a form body
    .replace(/(^|[?&\s])([^=&\s?]+)=([^&\s]*)/g, (m, lead, name, value) =>
      (SECRET_NAME.test(name) && value ? lead + name + '=' + MASK : m));
}
function masked(value, name) {
  if (name !== undefined && SECRET_NAME.test(name) && value !== null && typeof value !== 'object') {
    // An Authorization header keeps its scheme ("bearer ***"; the word alone stays).
    if (/^authoriz/i.test(name)) return String(value).replace(/^(\s*\S+)\s+\S[\s\S]*$/, '$1 ' + MASK);
    return value === '' ? value : MASK;
  }
  if (typeof value === 'string') return maskText(value);
  if (Array.isArray(value)) return value.map((v) => masked(v));
  if (value && typeof value === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = masked(v, k);
    return out;
  }
  return value;
}
function withoutSecrets(entry) {
  const out = masked(Object.assign({}, entry, { bodyBase64: undefined }));
  if (entry.bodyBase64 !== undefined) {
    out.bodyBase64 = out.body === entry.body ? entry.bodyBase64 : Buffer.from(out.body, 'utf8').toString('base64');
  }
  return out;
}
function record(entry) {
  const kept = logSecrets ? entry : withoutSecrets(entry);
  fs.writeSync(log, JSON.stringify(Object.assign({ time: Date.now() }, kept)) + '\n');
}

// --- routes and scripted answers -------------------------------------------------
const routes = new Map();          // "METHOD /path" -> handler(req, res, body)
const prefixRoutes = [];           // [prefix, method, handler] for "/path/*"
const scripts = new Map();         // "METHOD /path" -> [answer, ...]
const app = {
  dir, tls, record,
  // options.maxBody: the most body bytes the route takes in; a longer body is not kept
  // (nor logged), and the handler is called with body null and {tooLarge, size}.
  route(method, p, handler, options) {
    if (options && options.maxBody) handler.maxBody = options.maxBody;
    if (p.endsWith('/*')) prefixRoutes.push([p.slice(0, -1), method, handler]);
    else routes.set(method + ' ' + p, handler);
  },
  json(res, status, obj, headers) {
    const text = JSON.stringify(obj);
    res.writeHead(status, Object.assign({ 'Content-Type': 'application/json; charset=utf-8' }, headers || {}));
    res.end(text);
  },
  servers: [],
  ready: [],                      // functions(info) adding keys to the start line
};

function sendAnswer(req, res, a) {
  if (a.noAnswer) return;                       // keep the socket open, never answer
  if (a.destroy) { req.socket.destroy(); return; }
  const go = () => {
    const headers = Object.assign({}, a.headers || {});
    let body;
    if (a.json !== undefined) {
      body = Buffer.from(JSON.stringify(a.json));
      headers['Content-Type'] = headers['Content-Type'] || 'application/json; charset=utf-8';
    } else if (a.bodyBase64 !== undefined) {
      body = Buffer.from(a.bodyBase64, 'base64');
    } else {
      body = Buffer.from(a.body !== undefined ? String(a.body) : '');
    }
    if (a.padTo > body.length) return sendPadded(req, res, a, headers, body);
    res.writeHead(a.status || 200, headers);
    res.end(body);
  };
  if (a.delayMs) setTimeout(go, a.delayMs); else go();
}

// The body followed by blanks up to padTo bytes (still the same JSON), a MiB every few
// milliseconds (as fast as the client reads, at most); with "chunked" without a length.
// A client that ends the connection before the end is logged with the bytes written
// until then.
function sendPadded(req, res, a, headers, body) {
  const total = a.padTo;
  if (!a.chunked) headers['Content-Length'] = total;
  res.writeHead(a.status || 200, headers);
  const blanks = Buffer.alloc(1024 * 1024, 0x20);
  let sent = 0;
  res.on('close', () => {
    if (!res.writableFinished) record({ kind: 'answerCut', method: req.method, path: new URL(req.url, 'http://x').pathname, sent });
  });
  const more = () => {
    if (res.destroyed) return;
    if (sent >= total) return res.end();
    const piece = sent === 0 ? body : blanks.subarray(0, Math.min(blanks.length, total - sent));
    sent += piece.length;
    if (res.write(piece)) setTimeout(more, 4); else res.once('drain', () => setTimeout(more, 4));
  };
  more();
}

function findRoute(method, p) {
  return routes.get(method + ' ' + p) || routes.get('* ' + p) ||
    (prefixRoutes.find(([pre, m]) => p.startsWith(pre) && (m === method || m === '*')) || [])[2];
}

function control(req, res, p, body) {
  if (p === '/__control/script') {
    const s = JSON.parse(body.toString('utf8') || '{}');
    for (const [k, list] of Object.entries(s)) {
      const key = k.includes(' ') ? k : 'POST ' + k;
      scripts.set(key, (scripts.get(key) || []).concat(Array.isArray(list) ? list : [list]));
    }
    return app.json(res, 200, { ok: true });
  }
  if (p === '/__control/reset') { scripts.clear(); return app.json(res, 200, { ok: true }); }
  if (p === '/__control/keepAlive') {
    idleCloseMs = JSON.parse(body.toString('utf8') || '{}').ms || 0;
    return app.json(res, 200, { ok: true, ms: idleCloseMs });
  }
  if (p === '/__control/requests') {
    const lines = fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map(JSON.parse);
    return app.json(res, 200, lines);
  }
  const h = findRoute(req.method, p);
  if (h) return h(req, res, body);
  app.json(res, 404, { error: 'unknown control' });
}

// A kept-alive connection idle this long after an answer is closed (0: Node's own time,
// keepAliveTimeout plus a second). Node's idle close itself, only sooner: the next
// request on the connection stops it.
let idleCloseMs = 0;

function handler(proto) {
  return (req, res) => {
    const socket = req.socket;
    socket.requestsServed = (socket.requestsServed || 0) + 1;
    const onConnection = socket.requestsServed;
    res.on('finish', () => { if (idleCloseMs && !socket.destroyed) socket.setTimeout(idleCloseMs); });
    const chunks = [];
    const u = new URL(req.url, 'http://x');
    const p = u.pathname;
    const limited = p.startsWith('/__control/') ? null : findRoute(req.method, p);
    const maxBody = (limited && limited.maxBody) || Infinity;
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size <= maxBody) chunks.push(c);
    });
    req.on('end', () => {
      const tooLarge = size > maxBody;
      const body = tooLarge ? null : Buffer.concat(chunks);
      if (p.startsWith('/__control/')) return control(req, res, p, body);
      const query = {};
      for (const [k, v] of u.searchParams) query[k] = v;
      if (tooLarge) {
        record({ kind: 'http', proto, method: req.method, path: p, url: req.url, query, onConnection,
          headers: req.headers, bodySize: size, tooLarge: true });
      } else {
        record({ kind: 'http', proto, method: req.method, path: p, url: req.url, query, onConnection,
          headers: req.headers, body: body.toString('utf8'), bodyBase64: body.toString('base64') });
      }
      const key = req.method + ' ' + p;
      const queue = scripts.get(key) || scripts.get('* ' + p);
      if (queue && queue.length) {
        const a = queue[0];
        if (!a.sticky) queue.shift();
        return sendAnswer(req, res, a);
      }
      const h = findRoute(req.method, p);
      if (h) return h(req, res, body, query, { tooLarge, size });
      app.json(res, 404, { error: 'no such path', path: p });
    });
  };
}

// Route modules: each exports function(app).
const routeDir = path.join(__dirname, 'routes');
for (const f of fs.readdirSync(routeDir).filter((f) => f.endsWith('.js')).sort()) {
  require(path.join(routeDir, f))(app);
}

const httpServer = http.createServer(handler('http'));
const httpsServer = https.createServer({ key: tls.key, cert: tls.cert }, handler('https'));
app.servers.push(httpServer, httpsServer);
let pending = 2;
function started() {
  if (--pending) return;
  const info = {
    http: 'http://127.0.0.1:' + httpServer.address().port,
    https: 'https://localhost:' + httpsServer.address().port,
    httpPort: httpServer.address().port,
    httpsPort: httpsServer.address().port,
    ca: tls.ca, dir, log: logFile,
  };
  Promise.all(app.ready.map((f) => f(info))).then(() => {
    process.stdout.write(JSON.stringify(info) + '\n');
  });
}
app.httpServer = httpServer;
app.httpsServer = httpsServer;
httpServer.listen(httpPort, '127.0.0.1', started);
httpsServer.listen(httpsPort, '127.0.0.1', started);

process.on('SIGTERM', () => process.exit(0));
process.on('SIGINT', () => process.exit(0));
// End with the parent: a test that dies must not leave the double running.
if (!args.includes('--keep')) process.stdin.on('end', () => process.exit(0));
process.stdin.on('error', () => {});
process.stdin.resume();
