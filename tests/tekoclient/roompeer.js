#!/usr/bin/env node
// Another member of a lesson room, as a raw socket.io client: it joins with the
// given role, sends the given events in order, leaves the group and disconnects.
//   node roompeer.js URL CA_FILE CLASS_ID PPID TYPE EVENTS_JSON TOKEN
// EVENTS_JSON is an array of [name, payload]; TOKEN, the room token the double
// handed out, goes with the connection query (without one the double lets no one in).
// Prints "done" once its exit has come back from the room.
'use strict';
const path = require('path');
const fs = require('fs');
const io = require(path.join(__dirname, '../service/node_modules/socket.io-client'));

const [url, caFile, classId, ppId, type, eventsJson, token] = process.argv.slice(2);
const events = JSON.parse(eventsJson);
const socket = io(url + '/teko', {
  transports: ['websocket'], ca: fs.readFileSync(caFile), reconnection: false,
  query: Object.assign({ classId, ppId, type, classType: '2', live: '1' }, token ? { token } : {}),
});
const fail = (why) => { process.stderr.write(why + '\n'); process.exit(1); };
setTimeout(() => fail('timed out'), 20000).unref();
socket.on('connect_error', (e) => fail('connect_error ' + e));
socket.on('connect', () => socket.emit('join_group_event', { ppId, nickNameExt: 'Peer', type: Number(type) }));
socket.once('join_group_event', () => {
  for (const [name, payload] of events) socket.emit(name, payload);
  socket.emit('exit_group_event', { ppId });
});
socket.on('exit_group_event', (msg) => {
  if (msg && msg.content && msg.content.ppId !== ppId) return;
  process.stdout.write('done\n');
  socket.close();
  process.exit(0);
});
