#!/usr/bin/env python3
"""Draws the shipped emoticons (24 x 24, two frames each) as animated GIF files.

Run from the repository root: python3 resources/artwork/faces/make-faces.py
It writes resources/faces/0/fNNN.gif and resources/faces/emotion.xml.
"""
import math
import os
import struct

SIZE = 24
PALETTE = [
    (0, 0, 0),          # 0 transparent
    (255, 204, 51),     # 1 face
    (176, 118, 0),      # 2 outline
    (74, 48, 0),        # 3 eyes, mouth
    (229, 57, 53),      # 4 red
    (255, 255, 255),    # 5 white
    (66, 165, 245),     # 6 tear
    (255, 138, 128),    # 7 cheeks
    (3, 195, 134),      # 8 green
    (33, 33, 33),       # 9 glasses
    (255, 112, 67),     # 10 angry face
    (120, 120, 120),    # 11 grey
    (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0),
]


class Canvas:
    def __init__(self):
        self.px = [[0] * SIZE for _ in range(SIZE)]

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def ring(self, cx, cy, r, c, width=1.0):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width < d <= r:
                    self.px[y][x] = c

    def arc(self, cx, cy, r, a0, a1, c, width=1.2):
        """Angles in degrees, 0 to the right, growing downwards (screen y)."""
        for y in range(SIZE):
            for x in range(SIZE):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                d = math.hypot(dx, dy)
                a = math.degrees(math.atan2(dy, dx)) % 360
                if abs(d - r) <= width / 2 and a0 <= a <= a1:
                    self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.put(int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), c)

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)


def face(colour=1):
    cv = Canvas()
    cv.disc(12, 12, 11, colour)
    cv.ring(12, 12, 11, 2)
    return cv


def eyes(cv, closed=False):
    if closed:
        cv.line(6.5, 9.5, 9.5, 9.5, 3)
        cv.line(14.5, 9.5, 17.5, 9.5, 3)
    else:
        cv.disc(8, 9, 1.6, 3)
        cv.disc(16, 9, 1.6, 3)


def smile(cv):
    cv.arc(12, 12, 6, 20, 160, 3)


def draw(name, frame):
    blink = frame == 1
    if name == 'smile':
        cv = face(); eyes(cv, blink); smile(cv)
    elif name == 'laugh':
        cv = face()
        cv.arc(8, 10, 2, 190, 350, 3); cv.arc(16, 10, 2, 190, 350, 3)
        for y in range(13, 19):
            for x in range(6, 19):
                if (x + 0.5 - 12) ** 2 / 36 + (y + 0.5 - 13) ** 2 / 30 <= 1 and y >= 13:
                    cv.put(x, y, 3)
        cv.disc(12, 17 if not blink else 16.5, 2.6, 4)
    elif name == 'sad':
        cv = face(); eyes(cv, False)
        cv.arc(12, 21, 6, 220, 320, 3)
        if blink:
            cv.disc(7, 14, 1.5, 6)
    elif name == 'wink':
        cv = face()
        cv.disc(8, 9, 1.6, 3)
        cv.line(14.5, 9.5, 17.5, 8.5 if blink else 9.5, 3)
        smile(cv)
    elif name == 'surprise':
        cv = face()
        cv.disc(8, 9, 2.2, 5); cv.disc(8, 9, 1.1, 3)
        cv.disc(16, 9, 2.2, 5); cv.disc(16, 9, 1.1, 3)
        cv.disc(12, 16.5, 3 if not blink else 2.2, 3)
    elif name == 'heart':
        cv = Canvas()
        s = 1.0 if not blink else 0.8
        for y in range(SIZE):
            for x in range(SIZE):
                X = (x + 0.5 - 12) / (10 * s)
                Y = -(y + 0.5 - 12) / (10 * s) + 0.15
                if (X * X + Y * Y - 0.5) ** 3 - X * X * Y ** 3 * 0.9 <= 0:
                    cv.put(x, y, 4)
        cv.disc(8.5, 8.5, 1.3 * s, 5)
    elif name == 'cool':
        cv = face()
        cv.rect(4, 7, 20, 9, 9)
        cv.disc(8, 10, 3, 9); cv.disc(16, 10, 3, 9)
        cv.put(6 if not blink else 14, 9, 5)
        cv.arc(12, 12, 6, 30, 150, 3)
    elif name == 'angry':
        cv = face(10)
        cv.line(5.5, 6.5, 10.5, 8.5, 3); cv.line(13.5, 8.5, 18.5, 6.5, 3)
        eyes(cv, False)
        cv.arc(12, 21, 5, 225, 315, 3)
        if blink:
            cv.line(19, 2, 22, 5, 4); cv.line(22, 2, 19, 5, 4)
    elif name == 'tongue':
        cv = face(); eyes(cv, blink); smile(cv)
        cv.disc(13, 19 if not blink else 19.5, 2.2, 4)
    elif name == 'sleep':
        cv = face(); eyes(cv, True)
        cv.disc(12, 16.5, 1.4, 3)
        z = 0 if not blink else 1
        cv.line(16, 1 + z, 19, 1 + z, 11); cv.line(19, 1 + z, 16, 4 + z, 11); cv.line(16, 4 + z, 19, 4 + z, 11)
    elif name == 'blush':
        cv = face(); eyes(cv, blink); smile(cv)
        cv.disc(6, 14, 2, 7); cv.disc(18, 14, 2, 7)
    elif name == 'cry':
        cv = face(); eyes(cv, True)
        cv.arc(12, 21, 5, 225, 315, 3)
        off = 0 if not blink else 2
        cv.rect(7, 11 + off, 9, 15 + off, 6); cv.rect(15, 11 + off, 17, 15 + off, 6)
    else:
        raise ValueError(name)
    return cv


def lzw(indices, min_size):
    clear = 1 << min_size
    eoi = clear + 1
    table = {(i,): i for i in range(clear)}
    next_code = eoi + 1
    size = min_size + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code):
        nonlocal acc, nbits, size
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
        if next_code >= (1 << size) and size < 12:
            size += 1

    emit(clear)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w])
        if next_code < 4096:
            table[wk] = next_code
            next_code += 1
        w = (k,)
    emit(table[w])
    emit(eoi)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(frames, delays):
    data = bytearray(b'GIF89a')
    data += struct.pack('<HHBBB', SIZE, SIZE, 0xF3, 0, 0)  # global table of 16 colours
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'  # loop for ever
    for cv, delay in zip(frames, delays):
        data += b'\x21\xF9\x04' + struct.pack('<BHBB', 0x09, delay, 0, 0)  # restore bg, transparent 0
        data += b'\x2C' + struct.pack('<HHHHB', 0, 0, SIZE, SIZE, 0)
        data += b'\x04'
        stream = lzw([c for row in cv.px for c in row], 4)
        for i in range(0, len(stream), 255):
            block = stream[i:i + 255]
            data += bytes((len(block),)) + block
        data += b'\x00'
    data += b'\x3B'
    return bytes(data)


FACES = [
    ('smile', 'Smile', '[smile]'),
    ('laugh', 'Laugh', '[laugh]'),
    ('sad', 'Sad', '[sad]'),
    ('wink', 'Wink', '[wink]'),
    ('surprise', 'Surprise', '[wow]'),
    ('heart', 'Heart', '[heart]'),
    ('cool', 'Cool', '[cool]'),
    ('angry', 'Angry', '[angry]'),
    ('tongue', 'Tongue', '[tongue]'),
    ('sleep', 'Sleepy', '[sleep]'),
    ('blush', 'Shy', '[shy]'),
    ('cry', 'Cry', '[cry]'),
]


def main():
    out = os.path.join('resources', 'faces')
    os.makedirs(os.path.join(out, '0'), exist_ok=True)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Faces>', '  <Group GroupId="0" key="f">']
    for n, (name, tip, shortcut) in enumerate(FACES, start=1):
        frames = [draw(name, 0), draw(name, 1)]
        with open(os.path.join(out, '0', 'f%03d.gif' % n), 'wb') as f:
            f.write(gif(frames, [90, 25]))
        lines.append('    <Face id="%d" tip="%s" shortcut="%s"/>' % (n, tip, shortcut))
    lines += ['  </Group>', '</Faces>', '']
    with open(os.path.join(out, 'emotion.xml'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
