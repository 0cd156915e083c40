#!/usr/bin/python3
"""Times the response of an output chain (12 parametric bands, high-pass,
low-pass and a 1,024-tap FIR over the 500-point Bode grid) in scipy and in
the C++ filter models, and prints both and their ratio. scipy evaluates
sections designed once outside its timing; the C++ figure includes designing
every filter again (a grid change does that). Both sides run in alternating
rounds and are given as medians.

    /usr/bin/python3 bench/dsp/chain_bench.py [path/to/dsp_bench]

Build the C++ benchmark optimised first, for example:
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSD_TESTS=OFF
    cmake --build build/release --target dsp_bench
"""
import json
import statistics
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


def design_sections(taps):
    """The chain's filters as scipy sections, designed once before any timing."""
    sections = [section(t, f / RATE, g, q) for t, f, g, q in BANDS]
    sos = [xover_sos(3, True, 60.0 / RATE), xover_sos(9, False, 12000.0 / RATE)]
    return sections, sos, taps


def scipy_chain(w, designed):
    """Multiplies the responses of the pre-designed sections over the grid."""
    sections, sos, taps = designed
    h = np.ones(len(w), complex)
    for b, a in sections:
        h *= signal.freqz(b, a, worN=w)[1]
    for s in sos:
        h *= signal.sosfreqz(s, worN=w)[1]
    h *= signal.freqz(taps, [1.0], worN=w)[1]
    return h


def time_scipy(w, designed):
    """Median time of one evaluation over a batch of about 0.2 s."""
    timer = timeit.Timer(lambda: scipy_chain(w, designed))
    loops, _ = timer.autorange()
    runs = timer.repeat(repeat=3, number=loops)
    return statistics.median(runs) / loops * 1e6


def time_cpp(exe):
    """Median times of the C++ benchmarks (us), one short run of each."""
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    times = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        times[b["run_name"].replace("BM_", "")] = b["real_time"] * scale
    return times


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "bench", "dsp", "dsp_bench")
    if not os.path.exists(exe):
        print(f"C++ benchmark not found at {exe}; build dsp_bench first")
        return 1
    w = 2 * np.pi * np.minimum(GRID, RATE / 2) / RATE
    designed = design_sections(fir_taps())
    # Interleaved rounds, so that both sides see the same load on the machine;
    # each side's figure is the median over the rounds.
    rounds = 5
    scipy_times, cpp_times = [], {}
    for _ in range(rounds):
        scipy_times.append(time_scipy(w, designed))
        for name, t in time_cpp(exe).items():
            cpp_times.setdefault(name, []).append(t)
    scipy_us = statistics.median(scipy_times)
    print(f"scipy  output chain response, 500 points (sections designed once): {scipy_us:10.1f} us (median of {rounds})")
    for name, times in cpp_times.items():
        t = statistics.median(times)
        print(f"C++    {name:<45} {t:10.1f} us (median of {rounds})")
    chain = statistics.median(cpp_times["OutputChainResponse"])
    print(f"ratio  scipy / C++ for the whole chain response: {scipy_us / chain:.1f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
