'use strict';
// Room tokens of the service double: who a signaling connection is (its id, user type
// and room), signed with the double's room key, so that only the holder of that key
// makes one. The double hands them out (the control route, the lesson lists) and takes
// a connection's identity from nothing else; the demo script makes the ones of its
// launch links with the key file it gives the double.
//
//   node tests/service/roomtoken.js KEY_FILE PPID TYPE CLASS_ID    prints a token
//
// A key file holds at least 32 hexadecimal digits (what `od -An -tx1 -N32
// /dev/urandom` prints, blanks and line ends aside).
const crypto = require('crypto');
const fs = require('fs');

const b64url = (buf) => buf.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

function mac(key, body) {
  return b64url(crypto.createHmac('sha256', key).update(body).digest());
}

// A token naming the member: "room.<identity>.<signature>" (URL- and link-safe).
function make(key, who) {
  const identity = { ppId: String(who.ppId || ''), type: Number(who.type) || 0,
    classId: who.classId !== undefined ? String(who.classId) : '' };
  const body = b64url(Buffer.from(JSON.stringify(identity), 'utf8'));
  return 'room.' + body + '.' + mac(key, body);
}

// The member a token names, or null when the key did not sign it.
function read(key, token) {
  const parts = String(token || '').split('.');
  if (parts.length !== 3 || parts[0] !== 'room') return null;
  const expected = Buffer.from(mac(key, parts[1]));
  const given = Buffer.from(parts[2]);
  if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
  try {
    const who = JSON.parse(Buffer.from(parts[1].replace(/-/g, '+').replace(/_/g, '/'), 'base64').toString('utf8'));
    if (!who || typeof who.ppId !== 'string' || typeof who.type !== 'number' || typeof who.classId !== 'string') {
      return null;
    }
    return { ppId: who.ppId, type: who.type, classId: who.classId };
  } catch (e) {
    return null;
  }
}

function loadKey(file) {
  const hex = fs.readFileSync(file, 'utf8').replace(/\s+/g, '');
  if (!/^[0-9a-fA-F]{32,}$/.test(hex) || hex.length % 2) throw new Error('no room key in ' + file);
  return Buffer.from(hex, 'hex');
}

module.exports = { make, read, loadKey };

if (require.main === module) {
  const [file, ppId, type, classId] = process.argv.slice(2);
  if (!file || ppId === undefined || !/^[0-9]+$/.test(type || '') || classId === undefined) {
    process.stderr.write('usage: roomtoken.js KEY_FILE PPID TYPE CLASS_ID\n');
    process.exit(2);
  }
  process.stdout.write(make(loadKey(file), { ppId, type: Number(type), classId }) + '\n');
}
