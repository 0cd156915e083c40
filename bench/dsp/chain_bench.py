#!/usr/bin/python3
"""Times the response of an output chain (12 parametric bands, high-pass,
low-pass and a 1,024-tap FIR over the 500-point Bode grid) in scipy and in
the C++ filter models, and prints both.

    /usr/bin/python3 bench/dsp/chain_bench.py [path/to/dsp_bench]

Build the C++ benchmark optimised first, for example:
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSD_TESTS=OFF
    cmake --build build/release --target dsp_bench
"""
import json
import os
import subprocess
import sys
import timeit

import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "dsp"))
from make_golden import GRID, section, xover_sos  # noqa: E402  (the same design formulas)

RATE = 48000.0
BANDS = [(0, 63, 4, 2), (1, 125, -3, 1), (2, 180, 0, 8), (3, 250, 3, 0), (4, 400, -4, 0), (5, 6300, 2, 0),
         (6, 10000, -5, 0), (7, 800, 0, 0), (8, 1600, 0, 0.8), (0, 2500, -8, 5), (15, 3150, 0, 0.5), (1, 5000, 6, 3)]


def fir_taps():
    n = 1024
    m = np.arange(n) - (n - 1) / 2.0
    fc = 15000.0 / RATE
    return 2 * fc * np.sinc(2 * fc * m) * (0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / (n - 1)))


def scipy_chain(w, taps):
    """Designs every filter and multiplies their responses, as the C++ system does after a grid change."""
    h = np.ones(len(w), complex)
    for t, f, g, q in BANDS:
        b, a = section(t, f / RATE, g, q)
        h *= signal.freqz(b, a, worN=w)[1]
    h *= signal.sosfreqz(xover_sos(3, True, 60.0 / RATE), worN=w)[1]
    h *= signal.sosfreqz(xover_sos(9, False, 12000.0 / RATE), worN=w)[1]
    h *= signal.freqz(taps, [1.0], worN=w)[1]
    return h


def main():
    w = 2 * np.pi * np.minimum(GRID, RATE / 2) / RATE
    taps = fir_taps()
    timer = timeit.Timer(lambda: scipy_chain(w, taps))
    loops, _ = timer.autorange()
    best = min(timer.repeat(repeat=5, number=loops)) / loops
    print(f"scipy  output chain response, 500 points: {best * 1e6:10.1f} us per evaluation")

    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "bench", "dsp", "dsp_bench")
    if not os.path.exists(exe):
        print(f"C++    benchmark not found at {exe}; build dsp_bench first")
        return 1
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        name = b["run_name"].replace("BM_", "")
        print(f"C++    {name:<45} {b['real_time'] * scale:10.1f} us per evaluation (median of 5)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
