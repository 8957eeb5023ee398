"""Helpers shared by the benchmark scripts: whole-process measurement and the verdict rows."""

import os
import statistics
import subprocess


def cache_value(build, name):
    """A value from the build's CMakeCache.txt, or the empty text."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def measure(build, argv, env=None, cwd=None):
    """Runs argv once as a whole process through bench_measure (a small C parent, so the child's
    peak memory is its own) and gives the kernel's figures: wall, user, sys, cpu (s), maxrss_kib,
    nvcsw, nivcsw, status."""
    tool = os.path.join(build, "bench", "common", "bench_measure")
    line = subprocess.run([tool] + list(argv), env=env, cwd=cwd, capture_output=True, text=True,
                          check=True).stdout.strip()
    figures = {}
    for item in line.split():
        name, _, value = item.partition("=")
        figures[name] = float(value)
    figures["cpu"] = figures["user"] + figures["sys"]
    return figures


def alternate(runs, sides):
    """Runs each side's callable `runs` times, alternating and swapping who goes first in each
    pair, so a drift of the machine's speed falls on both alike. Gives {name: [result, ...]}."""
    names = list(sides)
    results = {name: [] for name in names}
    for run in range(runs):
        order = names if run % 2 == 0 else list(reversed(names))
        for name in order:
            results[name].append(sides[name]())
    return results


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def header(title, ours="ours", peer="peer"):
    print(title)
    print("  %-46s %12s %12s %7s  %s" % ("", ours, peer, "ratio", "verdict"))


def row(label, ours, peer, goal, unit_format="%12.4f"):
    """One figure: ours, the peer's, ours/peer and whether the ratio is at most `goal` (None: shown
    for information, no verdict). Gives True/False/None."""
    ratio = ours / peer if peer else float("nan")
    if goal is None:
        verdict, met = "(no goal)", None
    else:
        met = ratio == ratio and ratio <= goal
        verdict = ("met" if met else "not met") + " (goal <= %g)" % goal
    print(("  %-46s " + unit_format + " " + unit_format + " %7.2f  %s") % (label, ours, peer, ratio, verdict))
    return met
