#!/usr/bin/python3
"""Draws every picture of the program's theme into this folder.

    /usr/bin/python3 resources/draw_pictures.py [output folder] [--sheet sheet.png]

Needs python3-pil and python3-numpy (Debian packages). The pictures are drawn
four times larger and scaled down, which gives smooth edges. Icons are 48 x 48
RGBA; the amplifier pictures are front-panel drawings of a 19-inch unit.
The program refers to each picture by its id, the position in PICTURES; the
16 x 16 icons of the object-tree browser are loaded by their names.
"""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

SS = 4                     # supersampling factor
ICON = 48                  # icon side in pixels
C = ICON * SS              # icon canvas side while drawing

# Theme colours (same values as the program's palette).
INK = (52, 57, 62, 255)          # Grey ultra dark: main strokes
INK_SOFT = (75, 75, 85, 255)     # Grey very dark
GREY = (135, 130, 140, 255)
LIGHT = (235, 237, 237, 255)
WHITE = (255, 255, 255, 255)
BLUE = (0, 163, 224, 255)
BLUE_DARK = (0, 120, 171, 255)
RED = (255, 60, 30, 255)
RED_DARK = (180, 45, 20, 255)
GREEN = (0, 190, 105, 255)
GREEN_LIGHT = (113, 255, 188, 255)
ORANGE = (254, 142, 0, 255)
ORANGE_DARK = (170, 110, 10, 255)
YELLOW = (255, 220, 60, 255)
TOLM = (156, 143, 201, 255)

FONT_DIR = "/usr/share/fonts/truetype/liberation2"


def font(size, bold=True):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    try:
        return ImageFont.truetype(os.path.join(FONT_DIR, name), size)
    except OSError:
        return ImageFont.load_default()


class Pic:
    """A supersampled RGBA canvas; coordinates are in final pixels (floats)."""

    def __init__(self, w=ICON, h=ICON):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    @staticmethod
    def s(v):
        return v * SS

    def pts(self, points):
        return [(x * SS, y * SS) for x, y in points]

    def line(self, points, colour=INK, width=3.0, round_caps=True):
        p = self.pts(points)
        wpx = max(1, int(round(width * SS)))
        self.d.line(p, fill=colour, width=wpx, joint="curve")
        if round_caps:
            r = width * SS / 2
            for x, y in (p[0], p[-1]):
                self.d.ellipse((x - r, y - r, x + r, y + r), fill=colour)

    def poly(self, points, fill=INK, outline=None, width=0):
        self.d.polygon(self.pts(points), fill=fill)
        if outline:
            self.line(list(points) + [points[0]], outline, width)

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=2.0, radius=0):
        box = (x0 * SS, y0 * SS, x1 * SS, y1 * SS)
        self.d.rounded_rectangle(box, radius=radius * SS, fill=fill, outline=outline,
                                 width=int(round(width * SS)) if outline else 0)

    def circle(self, cx, cy, r, fill=None, outline=None, width=2.0):
        box = ((cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS)
        self.d.ellipse(box, fill=fill, outline=outline, width=int(round(width * SS)) if outline else 0)

    def arc(self, cx, cy, r, start, end, colour=INK, width=3.0):
        box = ((cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS)
        self.d.arc(box, start, end, fill=colour, width=int(round(width * SS)))

    def text(self, x, y, txt, size, colour=INK, bold=True, anchor="mm"):
        self.d.text((x * SS, y * SS), txt, fill=colour, font=font(int(size * SS), bold), anchor=anchor)

    def radial(self, cx, cy, r, inner, outer, hx=None, hy=None):
        """A disk shaded from `inner` at the highlight to `outer` at the rim."""
        hx = cx if hx is None else hx
        hy = cy if hy is None else hy
        W, H = self.img.size
        yy, xx = np.mgrid[0:H, 0:W].astype(np.float64) / SS
        dist = np.hypot(xx - cx, yy - cy)
        t = np.clip(np.hypot(xx - hx, yy - hy) / (r * 1.6), 0, 1)[..., None]
        col = np.array(inner, float) * (1 - t) + np.array(outer, float) * t
        mask = dist <= r
        arr = np.array(self.img, dtype=np.float64)
        arr[mask] = col[mask]
        self.img = Image.fromarray(arr.astype(np.uint8), "RGBA")
        self.d = ImageDraw.Draw(self.img)

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


# ---------------------------------------------------------------- helpers

def arrow(direction):
    p = Pic()
    tri = [(24, 9), (41, 36), (7, 36)]  # pointing up
    rot = {"up": 0, "right": 90, "down": 180, "left": 270}[direction]
    a = math.radians(rot)
    out = []
    for x, y in tri:
        dx, dy = x - 24, y - 26.5
        out.append((24 + dx * math.cos(a) - dy * math.sin(a), 24 + dx * math.sin(a) + dy * math.cos(a)))
    p.poly(out, fill=INK)
    return p.result()


def small_lock(p, x, y, s, colour=INK, locked=True):
    """Padlock of width s with its top-left corner at (x, y)."""
    bw = s
    bh = s * 0.72
    sh = s * 0.58  # shackle height
    lw = s * 0.14
    cx = x + bw / 2
    r = bw * 0.30
    p.arc(cx, y + r + lw / 2, r, 180, 360, colour, lw)
    p.line([(cx - r, y + r + lw / 2), (cx - r, y + sh)], colour, lw, False)
    if locked:
        p.line([(cx + r, y + r + lw / 2), (cx + r, y + sh)], colour, lw, False)
    p.rect(x, y + sh, x + bw, y + sh + bh, fill=colour, radius=s * 0.1)


def axis_frame(p):
    p.line([(6, 6), (6, 42), (43, 42)], GREY, 2.0)


def curve_icon(fn, colour=BLUE, lo=-18.0, hi=18.0, fill=True, extra=None):
    """Magnitude curve of a filter shape over a log frequency axis."""
    p = Pic()
    axis_frame(p)
    xs = np.linspace(0, 1, 160)
    f = 10 ** (xs * 2.4 - 1.2)  # 2.4 decades around the corner frequency 1
    db = fn(f)
    x0, x1, y0, y1 = 8, 43, 8, 40
    px = x0 + xs * (x1 - x0)
    py = y0 + (hi - np.clip(db, lo, hi)) / (hi - lo) * (y1 - y0)
    pts = list(zip(px, py))
    if fill:
        poly = [(x0, y1 + 1)] + pts + [(x1, y1 + 1)]
        p.poly(poly, fill=(BLUE[0], BLUE[1], BLUE[2], 70))
    p.line(pts, colour, 2.6)
    if extra:
        extra(p)
    return p.result()


def biquad_db(num, den, f):
    s = 1j * f
    return 20 * np.log10(np.abs(np.polyval(num, s) / np.polyval(den, s)))


def bell(g, q):
    A = 10 ** (g / 40)
    return lambda f: biquad_db([1, A / q, 1], [1, 1 / (A * q), 1], f)


# ---------------------------------------------------------------- icons

def lock_mag():
    p = Pic()
    p.line([(16, 7), (16, 41)], INK, 3)
    p.poly([(16, 3), (23, 12), (9, 12)], INK)
    p.poly([(16, 45), (23, 36), (9, 36)], INK)
    small_lock(p, 26, 19, 17, BLUE_DARK)
    return p.result()


def lock_freq():
    p = Pic()
    p.line([(7, 14), (41, 14)], INK, 3)
    p.poly([(3, 14), (12, 7), (12, 21)], INK)
    p.poly([(45, 14), (36, 7), (36, 21)], INK)
    small_lock(p, 15, 23, 17, BLUE_DARK)
    return p.result()


def lock_q():
    p = Pic()
    p.text(16, 22, "Q", 30, INK)
    small_lock(p, 27, 24, 16, BLUE_DARK)
    return p.result()


def eye(p, cx=24, cy=24, s=1.0, colour=INK):
    w, h = 19 * s, 11 * s
    top = [(cx - w + 2 * w * t, cy - h * math.sin(math.pi * t)) for t in np.linspace(0, 1, 30)]
    bot = [(cx - w + 2 * w * t, cy + h * math.sin(math.pi * t)) for t in np.linspace(0, 1, 30)]
    p.line(top, colour, 3 * s)
    p.line(bot, colour, 3 * s)
    p.circle(cx, cy, 6.5 * s, fill=BLUE)
    p.circle(cx, cy, 3 * s, fill=INK)


def view():
    p = Pic()
    eye(p)
    return p.result()


def view_groups():
    p = Pic()
    for i, c in enumerate((GREY, INK_SOFT, INK)):
        o = i * 6
        p.rect(4 + o, 4 + o, 28 + o, 22 + o, fill=LIGHT, outline=c, width=2.2, radius=3)
    eye(p, 30, 32, 0.62)
    return p.result()


def rta():
    p = Pic()
    axis_frame(p)
    heights = [14, 20, 26, 30, 24, 28, 18, 22, 12]
    for i, hgt in enumerate(heights):
        x = 9 + i * 3.8
        p.rect(x, 41 - hgt, x + 2.8, 41, fill=BLUE if i % 2 else BLUE_DARK)
    return p.result()


def preset():
    p = Pic()
    p.rect(10, 4, 38, 44, fill=LIGHT, outline=INK, width=2.5, radius=3)
    for y in (13, 19, 25):
        p.line([(15, y), (33, y)], GREY, 2)
    star = []
    for k in range(10):
        r = 9 if k % 2 == 0 else 4
        a = math.radians(-90 + k * 36)
        star.append((30 + r * math.cos(a), 34 + r * math.sin(a)))
    p.poly(star, fill=ORANGE, outline=ORANGE_DARK, width=1.2)
    return p.result()


def settings():
    p = Pic()
    teeth = []
    for k in range(32):
        a = math.radians(k * 360 / 32)
        r = 20 if (k // 2) % 2 == 0 else 15
        teeth.append((24 + r * math.cos(a), 24 + r * math.sin(a)))
    p.poly(teeth, fill=INK)
    p.circle(24, 24, 7, fill=(0, 0, 0, 0))
    # clear the hole
    p.d.ellipse(((24 - 7) * SS, (24 - 7) * SS, (24 + 7) * SS, (24 + 7) * SS), fill=(0, 0, 0, 0))
    p.circle(24, 24, 7, outline=BLUE, width=2.5)
    return p.result()


def shield(p, colour=INK):
    pts = [(24, 3), (42, 10), (40, 28), (24, 45), (8, 28), (6, 10)]
    p.poly(pts, fill=colour)


def security():
    p = Pic()
    shield(p)
    p.circle(24, 20, 5, fill=LIGHT)
    p.poly([(21, 22), (27, 22), (29, 34), (19, 34)], fill=LIGHT)
    return p.result()


def gang():
    p = Pic()
    for cx, cy in ((17, 29), (31, 19)):
        p.rect(cx - 12, cy - 6, cx + 12, cy + 6, outline=INK, width=4, radius=6)
    p.line([(16, 30), (32, 18)], BLUE, 3.5)
    return p.result()


def polarity():
    p = Pic()
    p.circle(24, 24, 14, outline=INK, width=3.5)
    p.line([(10, 40), (38, 8)], INK, 3.5)
    return p.result()


def play():
    p = Pic()
    p.poly([(14, 7), (40, 24), (14, 41)], fill=GREEN, outline=(0, 120, 60, 255), width=2)
    return p.result()


def freeze():
    p = Pic()
    for k in range(3):
        a = math.radians(90 + k * 60)
        dx, dy = 19 * math.cos(a), 19 * math.sin(a)
        p.line([(24 - dx, 24 - dy), (24 + dx, 24 + dy)], BLUE_DARK, 3)
        for sgn in (-1, 1):
            bx, by = 24 + sgn * dx * 0.62, 24 + sgn * dy * 0.62
            for side in (-1, 1):
                b = a + side * math.radians(40) + (0 if sgn > 0 else math.pi)
                p.line([(bx, by), (bx + 7 * math.cos(b), by + 7 * math.sin(b))], BLUE_DARK, 2.5)
    return p.result()


def audio_sync():
    p = Pic()
    p.arc(24, 24, 17, 200, 340, INK, 3)
    p.arc(24, 24, 17, 20, 160, INK, 3)
    p.poly([(40, 13), (41, 23), (33, 19)], INK)
    p.poly([(8, 35), (7, 25), (15, 29)], INK)
    wave = [(12 + t * 24, 24 - 7 * math.sin(t * 2 * math.pi)) for t in np.linspace(0, 1, 40)]
    p.line(wave, BLUE, 2.8)
    return p.result()


def local_io():
    p = Pic()
    p.circle(24, 24, 19, fill=INK)
    p.circle(24, 24, 14, fill=GREY)
    for a in (150, 30, 270):
        x, y = 24 + 7 * math.cos(math.radians(a)), 24 - 7 * math.sin(math.radians(a))
        p.circle(x, y, 3, fill=LIGHT)
    p.rect(21, 3, 27, 8, fill=GREY)
    return p.result()


def gain():
    p = Pic()
    p.poly([(8, 8), (40, 24), (8, 40)], fill=LIGHT, outline=INK, width=3)
    p.line([(14, 24), (24, 24)], BLUE, 3)
    p.line([(19, 19), (19, 29)], BLUE, 3)
    return p.result()


def delay():
    p = Pic()
    p.circle(24, 27, 17, fill=LIGHT, outline=INK, width=3)
    p.rect(20, 3, 28, 8, fill=INK)
    p.line([(24, 8), (24, 10)], INK, 3)
    p.line([(24, 27), (24, 16)], INK, 3)
    p.line([(24, 27), (32, 31)], BLUE, 3)
    p.circle(24, 27, 2.5, fill=INK)
    return p.result()


def speaker(p, x, y, s, colour=INK):
    p.rect(x, y + 0.3 * s, x + 0.3 * s, y + 0.7 * s, fill=colour)
    p.poly([(x + 0.3 * s, y + 0.3 * s), (x + 0.7 * s, y), (x + 0.7 * s, y + s), (x + 0.3 * s, y + 0.7 * s)],
           fill=colour)


def drv_align():
    p = Pic()
    speaker(p, 4, 5, 16)
    speaker(p, 12, 26, 16)
    p.line([(28, 13), (43, 13)], BLUE, 2.5)
    p.line([(36, 34), (43, 34)], BLUE, 2.5)
    p.line([(43, 8), (43, 40)], INK, 2.5)
    return p.result()


def geq():
    p = Pic()
    levels = [0.3, 0.55, 0.7, 0.45, 0.25, 0.5, 0.75]
    for i, lv in enumerate(levels):
        x = 6 + i * 6
        p.line([(x, 6), (x, 42)], GREY, 1.6)
        y = 42 - lv * 36
        p.rect(x - 2.5, y - 2, x + 2.5, y + 2, fill=INK)
    return p.result()


def peq():
    return curve_icon(lambda f: bell(12, 1.2)(f) + bell(-8, 3)(f / 4) - 0.0, fill=False,
                      extra=lambda p: None)


def comp():
    p = Pic()
    axis_frame(p)
    p.line([(6, 42), (43, 5)], GREY, 1.2)
    p.line([(7, 41), (24, 24), (43, 17)], BLUE, 3)
    p.circle(24, 24, 3, fill=INK)
    return p.result()


def mix_mtx():
    p = Pic()
    for i in range(4):
        for j in range(4):
            on = (i == j) or (i, j) in ((0, 2), (3, 1))
            p.circle(9 + i * 10, 9 + j * 10, 3.6 if on else 2.4, fill=BLUE if on else GREY)
    return p.result()


def routing():
    p = Pic()
    ys = (10, 20, 30, 40)
    for y in ys:
        p.circle(6, y - 1, 3, fill=INK)
        p.circle(42, y - 1, 3, fill=INK)
    for a, b in ((0, 2), (1, 0), (2, 3), (3, 1)):
        y0, y1 = ys[a] - 1, ys[b] - 1
        p.line([(9, y0), (18, y0), (30, y1), (39, y1)], BLUE if a % 2 else BLUE_DARK, 2.2)
    return p.result()


def xover():
    def extra(p):
        xs = np.linspace(0, 1, 160)
        f = 10 ** (xs * 3 - 1.5)
        for num, den in (([1, 0, 0], [1, 1.414, 1]), ([1], [1, 1.414, 1])):
            db = biquad_db(num, den, f)
            db = np.maximum(db * 2, -40)
            py = 8 + (6 - np.clip(db, -30, 6)) / 36 * 32
            col = BLUE if num[0] == 1 and len(num) == 3 else ORANGE
            p.line(list(zip(8 + xs * 35, py)), col, 2.6)
    p = Pic()
    axis_frame(p)
    extra(p)
    return p.result()


def limiter():
    p = Pic()
    axis_frame(p)
    p.line([(6, 42), (43, 5)], GREY, 1.2)
    p.line([(7, 41), (26, 22), (43, 22)], RED, 3)
    p.line([(26, 8), (26, 40)], INK_SOFT, 1.5)
    return p.result()


def fir():
    p = Pic()
    p.line([(4, 30), (44, 30)], GREY, 1.6)
    for k in range(-6, 7):
        x = 24 + k * 3.2
        v = 1.0 if k == 0 else math.sin(k * 1.3) / (k * 1.3)
        y = 30 - v * 22
        p.line([(x, 30), (x, y)], INK_SOFT, 1.4)
        p.circle(x, y, 1.8, fill=BLUE)
    return p.result()


def filter_shapes():
    sh6 = lambda g: (lambda f: 20 * np.log10(np.abs((1j * f + 10 ** (g / 20)) / (1j * f + 1))))
    A6 = 10 ** (12 / 40)

    def lo_shelf12(f):
        A = A6
        return biquad_db([1, math.sqrt(A) * 1.414, A], [1, 1.414 / math.sqrt(A), 1 / A], f)

    def hi_shelf12(f):
        A = A6
        return biquad_db([A, math.sqrt(A) * 1.414, 1], [1 / A, 1.414 / math.sqrt(A), 1], f) - 0.0

    def phase_extra(deg):
        def extra(p):
            xs = np.linspace(0, 1, 120)
            f = 10 ** (xs * 2.4 - 1.2)
            # first order: 0 to -180 degrees; second order: 0 to -360 degrees
            if deg == 90:
                ph = -2 * np.arctan(f)
            else:
                ph = -2 * np.arctan2(1.414 * f, 1 - f * f)
            ph = ph / (2 * math.pi)  # full height = 360 degrees
            py = 9 + ph * -30
            p.line(list(zip(8 + xs * 35, py)), ORANGE, 2.2)
        return extra

    shapes = [
        curve_icon(bell(14, 1.0)),
        curve_icon(lambda f: np.where(f < 1, bell(14, 0.45)(f), bell(14, 3)(f))),
        curve_icon(lambda f: biquad_db([1, 0, 1], [1, 1 / 1.2, 1], f), lo=-30, hi=6),
        curve_icon(sh6(12)),
        curve_icon(lo_shelf12),
        curve_icon(lambda f: sh6(12)(1 / f)),
        curve_icon(hi_shelf12),
        curve_icon(lambda f: f * 0, lo=-18, hi=18, fill=False, extra=phase_extra(90)),
        curve_icon(lambda f: f * 0, lo=-18, hi=18, fill=False, extra=phase_extra(180)),
        curve_icon(lambda f: biquad_db([1, 0], [1, 1], f), lo=-30, hi=6),
        curve_icon(lambda f: biquad_db([1, 0, 0], [1, 1.414, 1], f), lo=-30, hi=6),
        curve_icon(lambda f: biquad_db([1, 0, 0], [1, 0.35, 1], f), lo=-30, hi=12),
        curve_icon(lambda f: biquad_db([1], [1, 1], f), lo=-30, hi=6),
        curve_icon(lambda f: biquad_db([1], [1, 1.414, 1], f), lo=-30, hi=6),
        curve_icon(lambda f: biquad_db([1], [1, 0.35, 1], f), lo=-30, hi=12),
        curve_icon(lambda f: biquad_db([1, 0], [1, 1, 1], f) + 0.0, lo=-30, hi=6),
    ]
    return shapes


# ---------------------------------------------------------------- status marks

def led(inner, outer):
    p = Pic()
    p.circle(24, 24, 19, fill=INK)
    p.radial(24, 24, 17, inner, outer, 19, 17)
    p.circle(19, 17, 4, fill=(255, 255, 255, 110))
    return p.result()


def battery(level, colour, mark=None):
    p = Pic()
    p.rect(4, 14, 40, 36, outline=INK, width=3, radius=3)
    p.rect(40, 20, 45, 30, fill=INK, radius=1)
    if level > 0:
        p.rect(7.5, 17.5, 7.5 + 29 * level, 32.5, fill=colour, radius=1.5)
    if mark:
        p.text(22, 25, mark, 18, colour)
    return p.result()


def mains():
    p = Pic()
    p.rect(12, 16, 36, 32, fill=INK, radius=5)
    p.rect(16, 6, 20, 17, fill=INK)
    p.rect(28, 6, 32, 17, fill=INK)
    p.line([(24, 32), (24, 38), (24, 38)], INK, 4)
    p.line([(24, 38), (24, 44)], INK, 3)
    p.poly([(26, 19), (20, 26), (24, 26), (22, 31), (28, 23), (24, 23)], fill=YELLOW)
    return p.result()


def app_icon():
    """The program's window icon: a level meter in a blue tile."""
    p = Pic()
    p.rect(3, 3, 45, 45, fill=BLUE_DARK, outline=INK, width=2, radius=9)
    p.rect(6, 6, 42, 24, fill=BLUE, radius=7)
    heights = [14, 22, 30, 24, 17]
    for i, h in enumerate(heights):
        x = 9 + i * 6.4
        p.rect(x, 39 - h, x + 4.4, 39, fill=WHITE, radius=1)
        p.rect(x, 39 - h, x + 4.4, 39 - h + 3, fill=GREEN_LIGHT if h < 28 else ORANGE, radius=1)
    p.line([(8, 42), (40, 42)], LIGHT, 1.5)
    return p.result()


def sign_critical():
    p = Pic()
    octa = [(24 + 20 * math.cos(math.radians(22.5 + 45 * k)), 24 + 20 * math.sin(math.radians(22.5 + 45 * k)))
            for k in range(8)]
    p.poly(octa, fill=RED, outline=RED_DARK, width=2)
    p.line([(16, 16), (32, 32)], WHITE, 4.5)
    p.line([(32, 16), (16, 32)], WHITE, 4.5)
    return p.result()


def sign_warning():
    p = Pic()
    p.poly([(24, 4), (45, 42), (3, 42)], fill=YELLOW, outline=ORANGE_DARK, width=3)
    p.line([(24, 16), (24, 31)], INK, 4.5)
    p.circle(24, 37, 2.6, fill=INK)
    return p.result()


def padlock(colour, dark, locked):
    p = Pic()
    cx, r, lw = 24, 10, 5
    top = 5
    if locked:
        p.arc(cx, top + r, r, 180, 360, GREY, lw)
        p.line([(cx - r, top + r), (cx - r, 24)], GREY, lw, False)
        p.line([(cx + r, top + r), (cx + r, 24)], GREY, lw, False)
    else:
        p.arc(cx + 2 * r - 2, top + r - 2, r, 180, 360, GREY, lw)
        p.line([(cx + r - 2, top + r - 2), (cx + r - 2, 24)], GREY, lw, False)
        p.line([(cx + 3 * r - 2, top + r - 2), (cx + 3 * r - 2, 16)], GREY, lw, False)
    p.rect(8, 22, 40, 44, fill=dark, radius=4)
    p.rect(10, 24, 38, 42, fill=colour, radius=3)
    p.circle(24, 31, 3.5, fill=dark)
    p.rect(22.5, 31, 25.5, 38, fill=dark)
    return p.result()


# ---------------------------------------------------------------- amplifiers

def amplifier(name, units, inputs, outputs, accent, display_text):
    """Front panel of a 19-inch amplifier: rack ears, display, meters, logo."""
    W = 480
    H = 44 * units + 6
    p = Pic(W, H)
    face = (58, 62, 68, 255)
    p.rect(0, 0, W, H, fill=(40, 42, 46, 255), radius=3)
    # rack ears with their screw slots
    for x0 in (0, W - 22):
        p.rect(x0, 0, x0 + 22, H, fill=(150, 152, 158, 255), radius=3)
        for y in (8, H - 12) if units > 1 else (H / 2 - 2,):
            p.rect(x0 + 6, y, x0 + 16, y + 5, fill=(60, 60, 64, 255), radius=2.5)
    p.rect(24, 2, W - 24, H - 2, fill=face, radius=2)
    # ventilation grille at the left
    for k in range(6 if units > 1 else 4):
        x = 34 + k * 9
        p.rect(x, 8, x + 5, H - 8, fill=(28, 30, 33, 255), radius=2.5)
    # name plate
    mid = H / 2
    p.text(100 if units > 1 else 84, mid - (10 if units > 1 else 0), name, 15 if units > 1 else 12, LIGHT,
           anchor="lm")
    if units > 1:
        p.rect(100, mid + 4, 100 + 88, mid + 7, fill=accent)
    # display
    dx = 238 if units > 1 else 212
    dw, dh = (96, 30) if units > 1 else (80, 22)
    p.rect(dx, mid - dh / 2, dx + dw, mid + dh / 2, fill=(20, 40, 62, 255), outline=(10, 12, 14, 255), width=1.5,
           radius=2)
    p.text(dx + dw / 2, mid, display_text, 10 if units > 1 else 8, (127, 209, 239, 255), bold=False)
    # one signal and one clip LED per channel, inputs then outputs
    lx = dx + dw + 14
    ch = inputs + outputs
    step = min(11, (W - 60 - lx) / max(ch, 1))
    for k in range(ch):
        x = lx + k * step
        is_in = k < inputs
        p.circle(x, mid - 7, 2.8, fill=GREEN if k % 3 else (30, 90, 60, 255))
        p.circle(x, mid + 5, 2.8, fill=(120, 40, 30, 255) if is_in else (90, 30, 24, 255))
        if k == inputs - 1:
            p.line([(x + step / 2, mid - 12), (x + step / 2, mid + 10)], (90, 95, 100, 255), 1)
    # power switch
    px = W - 44
    p.circle(px, mid, 8 if units > 1 else 6.5, fill=(28, 30, 33, 255), outline=(150, 152, 158, 255), width=1.5)
    p.circle(px, mid, 2.5, fill=accent)
    return p.result()


def models():
    k2 = "K\u00b2"
    return [
        amplifier("Sorvani-" + k2 + " 26", 2, 2, 6, TOLM, "K2 26  2x6"),
        amplifier("Sorvani-" + k2 + " 48", 2, 4, 8, TOLM, "K2 48  4x8"),
        amplifier("Sorvani-K\u00b3 48", 2, 4, 8, BLUE, "K3 48  4x8"),
        amplifier("Sorvani-M\u00b2", 2, 4, 8, ORANGE, "M2  4x8"),
        amplifier("Sorvani-T\u00b3 10", 1, 4, 4, GREEN, "T3 10"),
        amplifier("Pellan W44", 1, 4, 4, RED, "W44"),
    ]



# ---------------------------------------------------------------- About box

def about():
    """The picture at the top of the About box: 410 x 140, fading into the
    box's background (the window background's light shade) at the bottom."""
    W, H = 410, 140
    p = Pic(W, H)
    top = np.array((4, 10, 18), np.float64)
    bottom = np.array((12, 30, 46), np.float64)
    rows = np.linspace(0.0, 1.0, H * SS)[:, None, None]
    shade = top + (bottom - top) * rows
    bg = np.concatenate([np.repeat(shade, W * SS, axis=1), np.full((H * SS, W * SS, 1), 255.0)], axis=2)
    p.img = Image.fromarray(bg.astype(np.uint8), "RGBA")
    p.d = ImageDraw.Draw(p.img)
    # a frequency response drawn over a faint grid
    for k in range(0, 9):
        x = 20 + k * 36
        p.line([(x, 18), (x, 112)], (30, 52, 72, 255), 1, round_caps=False)
    for y in (18, 42, 66, 90, 112):
        p.line([(20, y), (308, y)], (30, 52, 72, 255), 1, round_caps=False)
    pts = []
    for i in range(0, 289):
        f = i / 288.0
        g = 10 * math.exp(-((f - 0.18) / 0.08) ** 2) - 7 * math.exp(-((f - 0.55) / 0.12) ** 2) \
            + 5 * math.exp(-((f - 0.86) / 0.05) ** 2)
        pts.append((20 + i, 66 - g * 2.6))
    p.line(pts, (0, 120, 171, 255), 5)
    p.line(pts, BLUE, 2.2)
    # the maker's mark: a ring with a wave through it
    cx, cy = 358, 52
    p.circle(cx, cy, 20, outline=LIGHT, width=3)
    wave = [(cx - 14 + t, cy - 7 * math.sin(t / 28 * 2 * math.pi)) for t in range(0, 29)]
    p.line(wave, ORANGE, 3)
    p.text(cx, cy + 34, "MORVEK", 10, LIGHT, bold=True)
    p.text(cx, cy + 47, "ACOUSTICS", 7, (135, 150, 165, 255), bold=False)
    return p.result()


# ---------------------------------------------------------------- browser icons

BOX = (214, 160, 92, 255)
BOX_DARK = (140, 92, 40, 255)
BOX_SHADE = (184, 128, 64, 255)


def box_closed():
    p = Pic(16, 16)
    p.rect(1.5, 5, 14.5, 14.5, fill=BOX, outline=BOX_DARK, width=1.0, radius=0.8)
    p.rect(1, 3, 15, 6, fill=BOX_SHADE, outline=BOX_DARK, width=1.0, radius=0.8)
    p.rect(6.5, 7.5, 9.5, 9, fill=BOX_DARK)
    return p.result()


def box_open():
    p = Pic(16, 16)
    # flaps folded out, the inside dark
    p.poly([(1.5, 7), (0.5, 3.5), (5, 3.5), (6, 7)], fill=BOX_SHADE, outline=BOX_DARK, width=0.8)
    p.poly([(14.5, 7), (15.5, 3.5), (11, 3.5), (10, 7)], fill=BOX_SHADE, outline=BOX_DARK, width=0.8)
    p.rect(2, 5.5, 14, 8, fill=(96, 62, 28, 255))
    p.rect(1.5, 7, 14.5, 14.5, fill=BOX, outline=BOX_DARK, width=1.0, radius=0.8)
    return p.result()


def apple():
    p = Pic(16, 16)
    p.circle(5.9, 9.6, 4.6, fill=RED)
    p.circle(10.1, 9.6, 4.6, fill=RED)
    p.circle(8, 11.8, 3.6, fill=RED)
    p.circle(5.6, 8.3, 1.4, fill=(255, 150, 130, 255))
    p.line([(8, 5.8), (8.6, 2.2)], BOX_DARK, 1.1)
    p.poly([(8.8, 3.6), (12.6, 1.6), (11.6, 4.6)], fill=GREEN)
    return p.result()


def browser_icons():
    """16 x 16 icons of the object-tree browser, loaded by name."""
    return [("icon_box_closed", box_closed()), ("icon_box_open", box_open()), ("icon_apple", apple())]


# ---------------------------------------------------------------- the list

def pictures():
    shapes = filter_shapes()
    amps = models()
    pics = [
        ("Up", arrow("up")), ("Down", arrow("down")), ("Left", arrow("left")), ("Right", arrow("right")),
        ("LockMag", lock_mag()), ("LockFreq", lock_freq()), ("LockQ", lock_q()),
        ("View", view()), ("ViewGroups", view_groups()), ("RTA", rta()), ("Preset", preset()),
        ("Settings", settings()), ("Security", security()), ("Gang", gang()), ("Polarity", polarity()),
        ("Play", play()), ("Freeze", freeze()), ("AudioSync", audio_sync()),
        ("LocalIO", local_io()), ("Gain", gain()), ("Delay", delay()), ("DrvAlign", drv_align()),
        ("GEQ", geq()), ("PEQ", peq()), ("Comp", comp()), ("MixMtx", mix_mtx()), ("Routing", routing()),
        ("XOver", xover()), ("Limiter", limiter()), ("FIR", fir()),
    ]
    names = ["BellSym", "BellAsym", "Notch", "LoShelv6", "LoShelv12", "HiShelv6", "HiShelv12", "AllPass90",
             "AllPass180", "HiPass6", "HiPass12", "HiPassVariQ", "LoPass6", "LoPass12", "LoPassVariQ", "BandPass"]
    pics += list(zip(names, shapes))
    pics += list(zip(["SorvaniK26", "SorvaniK48", "SorvaniK348", "SorvaniM48", "SorvaniT10", "PellanW44"], amps))
    pics += [
        ("LedOff", led((140, 140, 150, 255), (50, 52, 58, 255))),
        ("LedRed", led((255, 170, 150, 255), (180, 30, 10, 255))),
        ("LedGreen", led((170, 255, 200, 255), (0, 140, 70, 255))),
        ("LedOrange", led((255, 220, 150, 255), (200, 100, 0, 255))),
        ("BatteryMains", mains()),
        ("BatteryGood", battery(1.0, GREEN)),
        ("BatteryLow", battery(0.3, ORANGE)),
        ("BatteryCritical", battery(0.0, RED, "!")),
        ("SignCritical", sign_critical()),
        ("SignWarning", sign_warning()),
        ("PadLockGreen", padlock(GREEN, (0, 120, 60, 255), False)),
        ("PadLockOr", padlock(ORANGE, ORANGE_DARK, True)),
        ("PadLockRed", padlock(RED, RED_DARK, True)),
        ("PadLockGray", padlock((155, 155, 162, 255), (75, 75, 85, 255), True)),
    ]
    assert len(pics) == 66, len(pics)
    return pics


def contact_sheet(pics, path):
    cols = 11
    cell_w, cell_h = 96, 78
    icons = [p for p in pics if p[1].size == (ICON, ICON)]
    amps = [p for p in pics if p[1].size != (ICON, ICON)]
    rows = (len(icons) + cols - 1) // cols
    amp_h = sum(a[1].size[1] + 22 for a in amps)
    sheet = Image.new("RGB", (cols * cell_w, rows * cell_h + amp_h + 10), (155, 155, 162))
    d = ImageDraw.Draw(sheet)
    f = font(10, False)
    for i, (name, img) in enumerate(icons):
        x, y = (i % cols) * cell_w, (i // cols) * cell_h
        # left half on the widget body colour, right half on the dark window colour
        d.rectangle((x + 4, y + 4, x + 47, y + 57), fill=(184, 186, 191))
        d.rectangle((x + 48, y + 4, x + 91, y + 57), fill=(12, 30, 46))
        sheet.paste(img, (x + 24, y + 6), img)
        d.text((x + 48, y + 66), f"{pics.index((name, img))} {name}", fill=(0, 0, 0), font=f, anchor="mm")
    y = rows * cell_h + 6
    for name, img in amps:
        sheet.paste(img, (8, y), img)
        d.text((img.size[0] + 16, y + img.size[1] // 2), f"{pics.index((name, img))} {name}", fill=(0, 0, 0),
               font=f, anchor="lm")
        y += img.size[1] + 22
    sheet.save(path)


def main(argv):
    out = os.path.dirname(os.path.abspath(__file__))
    sheet = None
    args = list(argv[1:])
    if "--sheet" in args:
        i = args.index("--sheet")
        sheet = args[i + 1]
        del args[i:i + 2]
    if args:
        out = args[0]
    os.makedirs(out, exist_ok=True)
    pics = pictures()
    for name, img in pics + browser_icons():
        img.save(os.path.join(out, name + ".png"), optimize=True)
    # Not a theme picture: the About box loads it by name.
    about().save(os.path.join(out, "About.png"), optimize=True)
    # Nor is the window icon "ICON_APP" of the main window.
    app_icon().save(os.path.join(out, "ICON_APP.png"), optimize=True)
    if sheet:
        contact_sheet(pics, sheet)
    print(f"wrote {len(pics) + 2 + len(browser_icons())} pictures to {out}")


if __name__ == "__main__":
    main(sys.argv)
