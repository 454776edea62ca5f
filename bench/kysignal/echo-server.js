#!/usr/bin/env node
// A socket.io 2.5.1 server over wss that only echoes, for bench_kysignal: no request
// log, no room relay, nothing but the event "echo" on "/teko" (its acknowledgement,
// or without one the same event back), so that the clients, not the server, set the
// pace. Prints one JSON line {"port":N} once listening.
//   node echo-server.js KEY_FILE CERT_FILE
'use strict';
const https = require('https');
const fs = require('fs');
const path = require('path');
const socketio = require(path.join(__dirname, '../../tests/service/node_modules/socket.io'));

const [keyFile, certFile] = process.argv.slice(2);
const server = https.createServer({ key: fs.readFileSync(keyFile), cert: fs.readFileSync(certFile) });
const io = socketio(server, { serveClient: false });
io.of('/teko').on('connection', (socket) => {
  socket.on('echo', (...args) => {
    const ack = args[args.length - 1];
    if (typeof ack === 'function') ack(...args.slice(0, -1));
    else socket.emit('echo', ...args);
  });
});
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');
});
// Ends with the bench: its standard input closes.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
