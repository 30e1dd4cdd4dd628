#!/usr/bin/env python3
"""Turns math_bench's JSON output into a table of median time per call.

Usage:
  build/release/libs/math/bench/math_bench --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_format=json > bench.json
  python3 tools/math/bench_ratios.py bench.json
"""
import json
import sys


def main():
    data = json.load(open(sys.argv[1]))
    median = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        # run_name looks like "unary_d/erf_tarvik"
        case = b["run_name"].split("/")[1]
        name, who = case.rsplit("_", 1)
        ns_per_call = 1e9 / b["items_per_second"]
        median[(name, who)] = ns_per_call
    print("| function | tarvik ns/call | libm ns/call | ratio |")
    print("|---|---|---|---|")
    for (name, who) in sorted(k for k in median if k[1] == "tarvik"):
        ours = median[(name, "tarvik")]
        peer = median.get((name, "libm"))
        if peer:
            print("| %s | %.2f | %.2f | %.2f |" % (name, ours, peer, ours / peer))
    ctx = data.get("context", {})
    print("\nMachine: %s CPUs at %s MHz, load average %s." % (
        ctx.get("num_cpus"), ctx.get("mhz_per_cpu"), ctx.get("load_avg")))


if __name__ == "__main__":
    main()
