#!/usr/bin/python3
"""Writes dsp_golden.csv: reference responses of the filter models.

Run with /usr/bin/python3 (it needs scipy):  /usr/bin/python3 make_golden.py

Sources, independent of the C++ code:
  - Butterworth and Bessel crossovers: scipy.signal.butter / bessel as SOS,
    Linkwitz-Riley as a Butterworth SOS used twice; responses by sosfreqz.
  - Single sections: the device's design formulas written again here, with
    responses by scipy.signal.freqz. The fixed-Q pass kinds are checked
    against scipy.signal.butter before anything is written.
  - FIR filters: freqz and group_delay of the taps.
  - Group delays: scipy.signal.group_delay, for the IIR models at the middle
    of two neighbouring grid points (the models use forward differences).
  - Sample processing: scipy.signal.lfilter / sosfilt of a unit impulse.

Lines (comma separated):
  grid,<i>,<f Hz>                         the 500-point Bode grid
  case,<name>,<fs>                        a filter chain on that grid
  iir,<name>,<type id>,<f/fs>,<gain dB>,<Q>
  xover,<name>,<type index>,<high-pass 0/1>,<f/fs>
  fir,<name>                              then tap,<name>,<value> per tap
  geq,<name>,<q mode>,<30 gains separated by ;>
  point,<name>,<i>,<Re H>,<Im H>,<group delay at mid i..i+1 or nan>,<group delay at i or nan>
  impulse,<name>,<k>,<y[k]>               response of the chain to a unit impulse
"""
import math
import os
import warnings

import numpy as np
from scipy import signal

PI = 3.141592653589793
SQRT2 = 1.4142135623730951
GRID = np.array([10.0 * 2400.0 ** (i / 499.0) for i in range(500)])
STEP = 10  # every 10th grid point is written, plus the last ones


def section(type_id, nf, gain, q):
    """b, a of one section by the device's formulas (coefficients of z^0, z^-1, z^-2)."""
    th = PI * nf
    A = math.pow(10.0, gain / 20.0)
    c2 = math.cos(2 * th)
    s, c = math.sin(th), math.cos(th)
    k = s * s / (th * q) if q else float("nan")
    kS = 2 * s * s / (th * SQRT2)
    res = lambda kk: [1 + kk, -2 * c2, 1 - kk]
    lp = [s * s, 2 * s * s, s * s]
    hp = [(1 + c2) / 2, -(1 + c2), (1 + c2) / 2]
    if type_id == 15:
        return [k, 0, -k], res(k)
    if type_id == 2:
        return [1, -2 * c2, 1], res(k)
    if type_id == 8:
        return [1 - k, -2 * c2, 1 + k], res(k)
    if type_id == 1:
        return [1 + k * A, -2 * c2, 1 - k * A], res(k)
    if type_id == 0:
        if A >= 1:
            return [1 + k * A, -2 * c2, 1 - k * A], res(k)
        return res(k), res(k / A)
    if type_id in (14, 13):
        alpha = math.sin(2 * th) / (2 * q) if type_id == 14 else math.sin(2 * th) / SQRT2
        return lp, res(alpha)
    if type_id in (11, 10):
        alpha = math.sin(2 * th) / (2 * q) if type_id == 11 else math.sin(2 * th) / SQRT2
        return hp, res(alpha)
    if type_id == 12:
        return [s, s, 0], [s + c, s - c, 0]
    if type_id == 9:
        return [c, -c, 0], [s + c, s - c, 0]
    if type_id == 7:
        g = -c2 / (1 + math.sin(2 * th))
        return [g, 1, 0], [1, g, 0]
    if type_id == 3:
        if A >= 1:
            return [c + A * s, A * s - c, 0], [s + c, s - c, 0]
        return [s + c, s - c, 0], [c + s / A, s / A - c, 0]
    if type_id == 5:
        if A >= 1:
            return [s + A * c, s - A * c, 0], [s + c, s - c, 0]
        return [s + c, s - c, 0], [s + c / A, s - c / A, 0]
    if type_id in (4, 6):
        G = A if A >= 1 else 1 / A
        r = math.sqrt(G) * kS
        if type_id == 4:
            w = 2 * s * s
            m = 1 + w * (G - 1) * 0.5
            shelf = [m + r, w * (G + 1) - 2, m - r]
        else:
            e = 1 + c2
            m = 1 + e * (G - 1) * 0.5
            shelf = [m + r, 2 - e * (G + 1), m - r]
        flat = res(kS)
        return (shelf, flat) if A >= 1 else (flat, shelf)
    raise ValueError(type_id)


def xover_sos(index, high, nf):
    btype = "highpass" if high else "lowpass"
    wn = 2 * nf  # scipy: 1 is Nyquist
    if 0 <= index <= 7:
        return signal.butter(index + 1, wn, btype, output="sos")
    if 8 <= index <= 11:
        half = signal.butter(index - 7, wn, btype, output="sos")
        return np.vstack([half, half])
    if 12 <= index <= 18:
        return signal.bessel(index - 10, wn, btype, norm="mag", output="sos")
    return signal.butter(1, wn, btype, output="sos")


def gd_of(b, a, w):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zeros on the unit circle: scipy reports 0 there
        _, gd = signal.group_delay((np.asarray(b, float), np.asarray(a, float)), w=w)
    return gd


class Chain:
    def __init__(self, name, fs):
        self.name, self.fs, self.lines = name, fs, [f"case,{name},{fs!r}"]
        self.parts = []  # (b, a, is_fir)

    def iir(self, type_id, f, gain=0.0, q=0.0):
        nf = f / self.fs
        self.lines.append(f"iir,{self.name},{type_id},{nf!r},{gain!r},{q!r}")
        b, a = section(type_id, nf, gain, q)
        self.parts.append((b, a, False))

    def xover(self, index, high, f):
        nf = f / self.fs
        self.lines.append(f"xover,{self.name},{index},{int(high)},{nf!r}")
        for row in xover_sos(index, high, nf):
            self.parts.append((row[:3], row[3:], False))

    def fir(self, taps):
        self.lines.append(f"fir,{self.name}")
        self.lines += [f"tap,{self.name},{float(t)!r}" for t in taps]
        self.parts.append((list(taps), [1.0], True))

    def geq(self, mode, gains):
        self.lines.append(f"geq,{self.name},{mode},{';'.join(repr(float(g)) for g in gains)}")
        centres = [float(np.float32(1000.0 * 2.0 ** ((i - 16) / 3.0))) for i in range(30)]
        for centre, g in zip(centres, gains):
            q = 4.3184728622 if mode == 0 else (0.0361805533 * g * g + 0.51073409271177 if mode == 1 else 1.0)
            b, a = section(0, centre / self.fs, g, q)
            self.parts.append((b, a, False))

    def write(self, out, impulse=0):
        out += self.lines
        below = GRID < self.fs / 2
        idx = [i for i in range(500) if below[i] and (i % STEP == 0 or not below[min(i + 2, 499)])]
        w = 2 * PI * GRID / self.fs
        h = np.ones(500, complex)
        gd_mid = np.zeros(499)
        gd_at = np.zeros(500)
        has_fir = any(p[2] for p in self.parts)
        has_iir = any(not p[2] for p in self.parts)
        mid = 0.5 * (w[:-1] + w[1:])
        for b, a, fir in self.parts:
            _, hp = signal.freqz(b, a, worN=w)
            h *= hp
            if fir:
                gd_at += gd_of(b, a, w)
            else:
                gd_mid += gd_of(b, a, mid)
        for i in idx:
            gm = gd_mid[i] if (has_iir and not has_fir and i + 1 < 500 and below[i + 1]) else float("nan")
            ga = gd_at[i] if (has_fir and not has_iir) else float("nan")
            out.append(f"point,{self.name},{i},{h[i].real!r},{h[i].imag!r},{gm!r},{ga!r}")
        if impulse:
            x = np.zeros(impulse)
            x[0] = 1.0
            y = x
            for b, a, _ in self.parts:
                y = signal.lfilter(b, a, y)
            out += [f"impulse,{self.name},{k},{v!r}" for k, v in enumerate(y)]


def check_fixed_q_against_butter():
    """The fixed-Q pass kinds are the pre-warped bilinear Butterworth designs."""
    for type_id, order, btype in ((13, 2, "lowpass"), (10, 2, "highpass"), (12, 1, "lowpass"), (9, 1, "highpass")):
        for nf in (0.001, 0.02, 0.2, 0.45):
            b, a = section(type_id, nf, 0.0, 0.0)
            bz, az = signal.butter(order, 2 * nf, btype)
            w = np.linspace(0.01, 3.1, 50)
            _, h1 = signal.freqz(b, a, worN=w)
            _, h2 = signal.freqz(bz, az, worN=w)
            assert np.max(np.abs(h1 - h2) / np.abs(h2)) < 1e-10, (type_id, nf)


def main():
    check_fixed_q_against_butter()
    out = [f"grid,{i},{f!r}" for i, f in enumerate(GRID)]
    singles = [
        ("bell_boost", 0, 1000, 6, 2), ("bell_cut", 0, 1000, -6, 2), ("bell_high", 0, 15000, 9, 0.7),
        ("bell_flat", 0, 440, 0, 1), ("bellasym_cut", 1, 1000, -6, 2), ("bellasym_boost", 1, 250, 10, 4),
        ("notch", 2, 3000, 0, 5), ("lowshelf1_boost", 3, 200, 6, 0), ("lowshelf1_cut", 3, 200, -9, 0),
        ("lowshelf2_boost", 4, 100, 6, 0), ("lowshelf2_cut", 4, 100, -12, 0),
        ("highshelf1_boost", 5, 5000, 6, 0), ("highshelf1_cut", 5, 5000, -3, 0),
        ("highshelf2_boost", 6, 8000, 9, 0), ("highshelf2_cut", 6, 8000, -6, 0),
        ("allpass1", 7, 1000, 0, 0), ("allpass2", 8, 1000, 0, 1.5), ("highpass1", 9, 80, 0, 0),
        ("highpass2", 10, 80, 0, 0), ("highpass2q", 11, 80, 0, 0.9), ("lowpass1", 12, 5000, 0, 0),
        ("lowpass2", 13, 5000, 0, 0), ("lowpass2q", 14, 5000, 0, 2), ("bandpass", 15, 1000, 0, 3),
    ]
    for name, t, f, g, q in singles:
        c = Chain(name, 48000.0)
        c.iir(t, f, g, q)
        c.write(out, impulse=48 if name in ("bell_boost", "lowpass2q", "allpass1", "highshelf2_cut") else 0)
    c = Chain("bell_96k", 96000.0)
    c.iir(0, 18000, 12, 8)
    c.write(out)
    c = Chain("lowpass2_44k", 44100.0)
    c.iir(13, 10000)
    c.write(out)

    for index in range(19):
        for high in (False, True):
            c = Chain(f"xover{index}_{'hp' if high else 'lp'}", 48000.0)
            c.xover(index, high, 1000.0)
            c.write(out, impulse=48 if index in (9, 15) else 0)

    rng = np.random.default_rng(17)
    c = Chain("fir32", 48000.0)
    c.fir(rng.uniform(-0.5, 0.5, 32))
    c.write(out)

    c = Chain("geq_prop", 48000.0)
    c.geq(1, [round(24 * math.sin(i * 0.7)) / 2 for i in range(30)])
    c.write(out)

    c = Chain("chain", 48000.0)
    peq = [(0, 63, 4, 2), (1, 125, -3, 1), (2, 180, 0, 8), (3, 250, 3, 0), (4, 400, -4, 0), (5, 6300, 2, 0),
           (6, 10000, -5, 0), (7, 800, 0, 0), (8, 1600, 0, 0.8), (0, 2500, -8, 5), (15, 3150, 0, 0.5), (1, 5000, 6, 3)]
    for t, f, g, q in peq:
        c.iir(t, f, g, q)
    c.xover(3, True, 60.0)
    c.xover(9, False, 12000.0)
    c.fir(signal.firwin(1024, 15000.0, fs=48000.0))
    c.write(out)

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dsp_golden.csv")
    with open(path, "w") as f:
        f.write("# Reference responses of the filter models, written by make_golden.py (scipy "
                + __import__("scipy").__version__ + "). Do not edit.\n")
        f.write("\n".join(out) + "\n")
    print(f"wrote {path}: {len(out)} lines")


if __name__ == "__main__":
    main()
