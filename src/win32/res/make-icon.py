#!/usr/bin/env python3
"""Writes tillbridge.ico: the console's window icon (src/gui/AppIcon.cpp draws the same pad)
at 16, 32 and 48 pixels, 32-bit with alpha. Run it again after the picture changes:
    src/win32/res/make-icon.py src/win32/res/tillbridge.ico
"""
import struct
import sys

# The pad on a 16-unit grid: (x, y, width, height, corner radius, fill RGBA), drawn in order.
BODY_EDGE = (0x1F, 0x3A, 0x4D, 255)
BODY = (0x2E, 0x86, 0x8C, 255)
DISPLAY = (0xE8, 0xF6, 0xD0, 255)
WHITE = (255, 255, 255, 255)
KEY_ROW = [(0xD3, 0x3B, 0x2F, 255), (0xF2, 0xB1, 0x34, 255), (0x3F, 0xA3, 0x4D, 255)]


def shapes():
    edge = 0.75 / 2
    yield (2.5 - edge, 0.75 - edge, 11 + 2 * edge, 14.5 + 2 * edge, 2 + edge, BODY_EDGE)
    yield (2.5 + edge, 0.75 + edge, 11 - 2 * edge, 14.5 - 2 * edge, 2 - edge, BODY)
    yield (4.25, 2.5, 7.5, 3.5, 0, DISPLAY)
    for row in range(3):
        for col in range(3):
            fill = KEY_ROW[col] if row == 2 else WHITE
            yield (4.25 + col * 2.75, 7.25 + row * 2.5, 2, 1.6, 0, fill)


def inside(px, py, shape):
    x, y, w, h, r, _ = shape
    if px < x or py < y or px > x + w or py > y + h:
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def render(size, samples=4):
    unit = size / 16.0
    pixels = []
    for row in range(size):
        for col in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    px = (col + (sx + 0.5) / samples) / unit
                    py = (row + (sy + 0.5) / samples) / unit
                    colour = (0, 0, 0, 0)
                    for shape in shapes():
                        if inside(px, py, shape):
                            colour = shape[5]
                    alpha = colour[3] / 255.0
                    for i in range(3):
                        acc[i] += colour[i] * alpha
                    acc[3] += alpha
            n = samples * samples
            a = acc[3] / n
            rgb = [int(round(acc[i] / acc[3])) if acc[3] else 0 for i in range(3)]
            pixels.append((rgb[0], rgb[1], rgb[2], int(round(a * 255))))
    return pixels


def icon_image(size):
    pixels = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for row in reversed(range(size)):  # bottom-up
        line = b"".join(struct.pack("BBBB", b, g, r, a)
                        for (r, g, b, a) in pixels[row * size:(row + 1) * size])
        rows.append(line)
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)  # the alpha channel decides; the AND mask lets all through
    return header + b"".join(rows) + mask


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "tillbridge.ico"
    sizes = [16, 32, 48]
    images = [icon_image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main()
