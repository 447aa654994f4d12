#!/usr/bin/env python3
"""Draws the game's icon: a small planet with a car on it and an orbit around it.

The same list of shapes becomes an SVG and PNGs at the sizes asked for, so every icon the
desktop and the page show is one picture. Shapes are drawn by their signed distance, which gives
smooth edges at one sample a pixel.

    icon.py OUT_DIR NAME SIZE...   writes OUT_DIR/NAME.svg and OUT_DIR/SIZExSIZE/NAME.png
"""
import math
import os
import struct
import sys
import zlib

# Coordinates are in 0..1 with y down, as in SVG.
BACKGROUND_TOP = (0x22, 0x36, 0x5e)
BACKGROUND_BOTTOM = (0x0c, 0x13, 0x26)
CORNER = 0.18
STARS = [(0.16, 0.2, 0.012), (0.82, 0.14, 0.014), (0.9, 0.36, 0.01), (0.1, 0.9, 0.01),
         (0.3, 0.1, 0.008)]
PLANET = (0.5, 0.6, 0.28)
PLANET_COLOUR = (0x5c, 0xbf, 0x5a)
PATCH = (0.42, 0.66, 0.09)
PATCH_COLOUR = (0x3f, 0x97, 0x4a)
ORBIT = (0.5, 0.6, 0.42, 0.13, -18.0, 0.035)  # centre, radii, tilt in degrees, stroke width
ORBIT_COLOUR = (0xff, 0xcc, 0x33)
CAR = (0.5, 0.255, 0.22, 0.09, 0.03)  # centre, width, height, corner radius
CAR_COLOUR = (0xe8, 0x4a, 0x3c)
WINDOW = (0.525, 0.24, 0.085, 0.035, 0.01)
WINDOW_COLOUR = (0xbf, 0xe6, 0xff)
WHEELS = [(0.43, 0.305, 0.034), (0.57, 0.305, 0.034)]
WHEEL_COLOUR = (0x22, 0x22, 0x28)


def rounded_box(px, py, cx, cy, w, h, r):
    qx = abs(px - cx) - (w / 2 - r)
    qy = abs(py - cy) - (h / 2 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def ring(px, py, cx, cy, rx, ry, tilt, width):
    a = math.radians(tilt)
    dx, dy = px - cx, py - cy
    x = dx * math.cos(a) + dy * math.sin(a)
    y = -dx * math.sin(a) + dy * math.cos(a)
    k = math.hypot(x / rx, y / ry)
    # Distance to the ellipse, to first order: exact enough for a stroke this thin.
    grad = math.hypot(x / (rx * rx), y / (ry * ry)) / max(k, 1e-9)
    return abs(k - 1.0) / max(grad, 1e-9) - width / 2


def layers():
    """The shapes from back to front: (signed distance function, colour function)."""
    def gradient(px, py):
        t = min(max(py, 0.0), 1.0)
        return tuple(round(a + (b - a) * t) for a, b in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM))
    out = [(lambda px, py: rounded_box(px, py, 0.5, 0.5, 1.0, 1.0, CORNER), gradient)]
    for (sx, sy, sr) in STARS:
        out.append((lambda px, py, sx=sx, sy=sy, sr=sr: circle(px, py, sx, sy, sr),
                    lambda px, py: (0xff, 0xf4, 0xd6)))
    # The orbit's far half (above its long axis) passes behind the planet, its near half in front.
    def side(px, py):
        return (py - ORBIT[1]) - (px - ORBIT[0]) * math.tan(math.radians(ORBIT[4]))
    far = lambda px, py: max(ring(px, py, *ORBIT), side(px, py))
    near = lambda px, py: max(ring(px, py, *ORBIT), -side(px, py))
    out.append((far, lambda px, py: ORBIT_COLOUR))
    out.append((lambda px, py: circle(px, py, *PLANET), lambda px, py: PLANET_COLOUR))
    out.append((lambda px, py: max(circle(px, py, *PATCH), circle(px, py, *PLANET)),
                lambda px, py: PATCH_COLOUR))
    out.append((near, lambda px, py: ORBIT_COLOUR))
    out.append((lambda px, py: rounded_box(px, py, *CAR), lambda px, py: CAR_COLOUR))
    out.append((lambda px, py: rounded_box(px, py, *WINDOW), lambda px, py: WINDOW_COLOUR))
    for (wx, wy, wr) in WHEELS:
        out.append((lambda px, py, wx=wx, wy=wy, wr=wr: circle(px, py, wx, wy, wr),
                    lambda px, py: WHEEL_COLOUR))
    return out


def render(size):
    shapes = layers()
    rows = []
    for j in range(size):
        row = bytearray(b"\0")  # the PNG filter byte of the row
        py = (j + 0.5) / size
        for i in range(size):
            px = (i + 0.5) / size
            r = g = b = a = 0.0
            for dist, colour in shapes:
                cover = min(max(0.5 - dist(px, py) * size, 0.0), 1.0)
                if cover <= 0.0:
                    continue
                cr, cg, cb = colour(px, py)
                # "Over" in premultiplied form.
                r = cr * cover + r * (1 - cover)
                g = cg * cover + g * (1 - cover)
                b = cb * cover + b * (1 - cover)
                a = 255 * cover + a * (1 - cover)
            if a > 0:
                row += bytes((round(r * 255 / a), round(g * 255 / a), round(b * 255 / a),
                              round(a)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def hex_colour(c):
    return "#%02x%02x%02x" % c


def svg():
    cx, cy, rx, ry, tilt, width = ORBIT
    stars = "".join('  <circle cx="%g" cy="%g" r="%g" fill="#fff4d6"/>\n' % s for s in STARS)
    wheels = "".join('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>\n' % (x, y, r,
                     hex_colour(WHEEL_COLOUR)) for (x, y, r) in WHEELS)

    def box(b, colour):
        x, y, w, h, r = b
        return ('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>\n' %
                (x - w / 2, y - h / 2, w, h, r, hex_colour(colour)))

    orbit = ('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" transform="rotate(%g %g %g)" '
             'fill="none" stroke="%s" stroke-width="%g"' %
             (cx, cy, rx, ry, tilt, cx, cy, hex_colour(ORBIT_COLOUR), width))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1 1">\n'
        '  <defs>\n'
        '    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">\n'
        '      <stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>\n'
        '    </linearGradient>\n'
        '    <clipPath id="front"><rect x="-1" y="%g" width="3" height="2" '
        'transform="rotate(%g %g %g)"/></clipPath>\n'
        '  </defs>\n'
        '  <rect width="1" height="1" rx="%g" fill="url(#sky)"/>\n'
        '%s'
        '  %s/>\n'
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>\n'
        '  <circle cx="%g" cy="%g" r="%g" fill="%s"/>\n'
        '  %s clip-path="url(#front)"/>\n'
        '%s%s%s'
        '</svg>\n' % (hex_colour(BACKGROUND_TOP), hex_colour(BACKGROUND_BOTTOM), cy, tilt, cx, cy,
                      CORNER, stars, orbit, *PLANET, hex_colour(PLANET_COLOUR), *PATCH,
                      hex_colour(PATCH_COLOUR), orbit, box(CAR, CAR_COLOUR),
                      box(WINDOW, WINDOW_COLOUR), wheels))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out, name, sizes = argv[0], argv[1], [int(s) for s in argv[2:]]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name + ".svg"), "w") as f:
        f.write(svg())
    for size in sizes:
        folder = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, name + ".png"), size, render(size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
