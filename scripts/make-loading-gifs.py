#!/usr/bin/env python3
"""Draws the loading animations of the lobby windows as GIF files.

Our own artwork, generated: a ring of dots whose brightness runs round, and for the
login button's closing animation the ring settling into a check mark. Run from the
repository root; writes below resources/artwork/.
"""
import math
import struct


def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = []
    bit_buffer = 0
    bit_count = 0
    code_size = min_code_size + 1

    def emit(code):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += code_size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    table = {bytes([i]): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    current = b""
    for value in indices:
        candidate = current + bytes([value])
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code = end + 1
            code_size = min_code_size + 1
        current = bytes([value])
    if current:
        emit(table[current])
    emit(end)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def write_gif(path, width, height, palette, frames, delay_cs, loop=True):
    size_bits = max(1, math.ceil(math.log2(len(palette))))
    colours = 1 << size_bits
    pal = list(palette) + [(0, 0, 0)] * (colours - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | ((size_bits - 1) << 4) | (size_bits - 1), 0, 0)
    for r, g, b in pal:
        data += bytes([r, g, b])
    if loop:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    min_code = max(2, size_bits)
    for frame in frames:
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x04, delay_cs, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        encoded = lzw_encode(frame, min_code)
        data += bytes([min_code])
        for i in range(0, len(encoded), 255):
            chunk = encoded[i:i + 255]
            data += bytes([len(chunk)]) + chunk
        data += b"\x00"
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


def blend(bg, fg, a):
    return tuple(int(round(bg[i] + (fg[i] - bg[i]) * a)) for i in range(3))


class Canvas:
    """Coverage canvas: each pixel holds (level index) of fg over bg, 0..LEVELS-1."""
    LEVELS = 16

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cov = [0.0] * (w * h)

    def disc(self, cx, cy, r, alpha):
        x0, x1 = int(cx - r - 1), int(cx + r + 2)
        y0, y1 = int(cy - r - 1), int(cy + r + 2)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                c = max(0.0, min(1.0, r - d + 0.5)) * alpha
                i = y * self.w + x
                self.cov[i] = max(self.cov[i], c)

    def segment(self, ax, ay, bx, by, half, alpha):
        x0, x1 = int(min(ax, bx) - half - 1), int(max(ax, bx) + half + 2)
        y0, y1 = int(min(ay, by) - half - 1), int(max(ay, by) + half + 2)
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1.0
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                px, py = x + 0.5, y + 0.5
                t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
                d = math.hypot(px - (ax + t * dx), py - (ay + t * dy))
                c = max(0.0, min(1.0, half - d + 0.5)) * alpha
                i = y * self.w + x
                self.cov[i] = max(self.cov[i], c)

    def indices(self):
        top = self.LEVELS - 1
        return [int(round(c * top)) for c in self.cov]


def palette(bg, fg):
    top = Canvas.LEVELS - 1
    return [blend(bg, fg, i / top) for i in range(Canvas.LEVELS)]


def ring_frame(w, h, step, steps, dots, radius, dot_r, fade=1.0, shrink=0.0):
    c = Canvas(w, h)
    cx, cy = w / 2.0, h / 2.0
    for k in range(dots):
        ang = 2 * math.pi * k / dots - math.pi / 2
        age = ((step * dots / steps) - k) % dots
        alpha = 0.25 + 0.75 * max(0.0, 1.0 - age / (dots * 0.75))
        rr = radius * (1.0 - shrink)
        c.disc(cx + rr * math.cos(ang), cy + rr * math.sin(ang), dot_r * (0.7 + 0.3 * alpha), alpha * fade)
    return c


def spinner(path, w, h, bg, fg, radius, dot_r, steps=12, delay=8):
    frames = [ring_frame(w, h, s, steps, 8, radius, dot_r).indices() for s in range(steps)]
    write_gif(path, w, h, palette(bg, fg), frames, delay)


def closing(path, w, h, bg, fg):
    frames = []
    steps = 8
    for s in range(steps):
        frames.append(ring_frame(w, h, s, steps, 8, 16, 3.2).indices())
    for s in range(6):
        t = (s + 1) / 6.0
        frames.append(ring_frame(w, h, steps, steps, 8, 16, 3.2, fade=1.0 - t, shrink=0.6 * t).indices())
    cx, cy = w / 2.0, h / 2.0
    a, b, e = (cx - 11, cy + 1), (cx - 3, cy + 9), (cx + 12, cy - 8)
    for s in range(8):
        t = (s + 1) / 8.0
        c = Canvas(w, h)
        first = min(1.0, t * 2)
        c.segment(a[0], a[1], a[0] + (b[0] - a[0]) * first, a[1] + (b[1] - a[1]) * first, 2.2, 1.0)
        if t > 0.5:
            second = (t - 0.5) * 2
            c.segment(b[0], b[1], b[0] + (e[0] - b[0]) * second, b[1] + (e[1] - b[1]) * second, 2.2, 1.0)
        frames.append(c.indices())
    write_gif(path, w, h, palette(bg, fg), frames, 5, loop=False)


if __name__ == "__main__":
    green = (0x02, 0xC3, 0x86)
    white = (0xFF, 0xFF, 0xFF)
    base = "resources/artwork/"
    spinner(base + "image/loading_1.gif", 70, 61, green, white, 16, 3.2)
    closing(base + "image/loading_2.gif", 70, 61, green, white)
    spinner(base + "widgetsimage/loading.gif", 80, 69, white, (0x03, 0xC3, 0x86), 22, 4.2)
    spinner(base + "gif/loading.gif", 82, 82, white, (0x03, 0xC3, 0x86), 26, 4.8)
