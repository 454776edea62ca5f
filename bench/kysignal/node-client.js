#!/usr/bin/env node
// The reference of bench_kysignal: socket.io-client 2.5.0 (Node) against the same
// server, the same measurements. Prints one JSON line {"throughput":..,"p50Ms":..,
// "cpuUs":..}, cpuUs being the client's CPU time (user and system) over both parts.
//   node node-client.js URL CA_FILE MESSAGES ROUNDTRIPS TOKEN
// TOKEN: the room token the connection query carries (the double lets in no other).
'use strict';
const path = require('path');
const fs = require('fs');
const io = require(path.join(__dirname, '../../tests/service/node_modules/socket.io-client'));

const [url, caFile, messagesArg, roundsArg, token] = process.argv.slice(2);
const messages = parseInt(messagesArg, 10);
const rounds = parseInt(roundsArg, 10);
const payload = { status: 0, sysTime: 1600000000000, content: { docId: 'd1', currentPage: 3, data: 'x'.repeat(64) } };

const socket = io(url + '/teko', { transports: ['websocket'], ca: fs.readFileSync(caFile), reconnection: false,
  query: { token } });
socket.on('connect', async () => {
  // Throughput: every event comes back from the server as the same event.
  let got = 0;
  const cpu0 = process.cpuUsage();
  const t0 = process.hrtime.bigint();
  const done = new Promise((resolve) => socket.on('echo', () => { if (++got === messages) resolve(); }));
  for (let i = 0; i < messages; i++) socket.emit('echo', payload);
  await done;
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  // Acknowledged round trips, one at a time.
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const s = process.hrtime.bigint();
    await new Promise((resolve) => socket.emit('echo', payload, resolve));
    times.push(Number(process.hrtime.bigint() - s) / 1e6);
  }
  const cpu = process.cpuUsage(cpu0);
  times.sort((a, b) => a - b);
  process.stdout.write(JSON.stringify({ throughput: messages / seconds, p50Ms: times[Math.floor(times.length / 2)],
    cpuUs: cpu.user + cpu.system }) + '\n');
  socket.close();
  process.exit(0);
});
socket.on('connect_error', (e) => { process.stderr.write('connect_error ' + e + '\n'); process.exit(1); });
