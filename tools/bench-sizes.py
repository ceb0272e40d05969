#!/usr/bin/env python3
"""Runs the benchmarks at 10k, 100k and 300k transactions and prints each
program figure beside its floor: program / floor / ratio, measured in the same run,
in wall time and in the CPU time of the whole process (every thread: the embedded
engine works on threads of its own; bench/BenchMain.h has every benchmark measure
the process's CPU, not the main thread's; a benchmark that also counts its child
processes' CPU, as the restore's gbak floor, gives it as the counter cpu_ms).

    tools/bench-sizes.py [BUILD] [--sizes 10000,100000,300000] [--only NAME,...]

The generated books are made once and kept in $TALLIVO_BENCH_CACHE (default
BUILD/bench-books); later runs start from a copy.
"""
import json
import os
import subprocess
import sys

# (label, program, benchmark, floor benchmark)
PAIRS = [
    ("June 30 report computed", "bench_period_report", "BM_PeriodReportComputed",
     "BM_PeriodReportFloor"),
    ("June 30 report to PDF", "bench_report_print", "BM_PeriodReportPdf",
     "BM_PeriodReportPdfFloor"),
    ("register", "bench_register", "BM_RegisterOpen", "BM_RegisterFloor"),
    ("post, register open", "bench_register", "BM_PostWithRegisterOpen", "BM_PostAlone"),
    ("check-up scan", "bench_backup", "BM_BareScanFloor", "BM_ScanFloor"),
    ("check-up window", "bench_backup", "BM_CheckupWindow", "BM_BareScanFloor"),
    ("backup", "bench_backup", "BM_Backup", "BM_BackupFloor"),
    ("restore / gbak -c", "bench_restore", "BM_Restore", "BM_RestoreFloor"),
    ("1-transaction load / gbak", "bench_restore", "BM_RestoreOneTransaction",
     "BM_RestoreFloor"),
    ("names export", "bench_exports", "BM_NamesExport", "BM_NamesFloor"),
    ("contributors export", "bench_exports", "BM_ContributorsExport", "BM_ContributorsFloor"),
    ("$5 export", "bench_exports", "BM_CCECExport", "BM_CCECFloor"),
    ("filtered export", "bench_exports", "BM_FilteredExport", "BM_FilteredFloor"),
    ("typed window open", "bench_entry", "BM_TypedWindowOpen", "BM_TypedWindowBareFetch"),
    ("general window open", "bench_entry", "BM_GeneralWindowOpen", "BM_GeneralWindowBareFetch"),
    ("contribution saved", "bench_entry", "BM_SaveContributionWithLimit",
     "BM_SaveContributionBare"),
    ("limit violation scan", "bench_limits", "BM_ScanLimitViolations", "BM_GroupedSumFloor"),
    ("record set load", "bench_recordset", "BM_RegisterLoad", "BM_RegisterFetchFloor"),
    ("record set sort", "bench_recordset", "BM_SortByDate", "BM_SortFloor"),
    ("record set locates", "bench_recordset", "BM_LocateThousand", "BM_LocateFloor"),
    ("names list open", "bench_names_list", "BM_OpenAllNames", "BM_OpenAllNamesFloor"),
    ("post", "bench_posting", "BM_PostTransaction", "BM_PostFloor"),
    ("post, windows open", "bench_posting", "BM_PostWithOpenWindows", "BM_PostTransaction"),
]


def main():
    args = sys.argv[1:]
    build = "build"
    sizes = [10000, 100000, 300000]
    only = None
    while args:
        a = args.pop(0)
        if a == "--sizes":
            sizes = [int(x) for x in args.pop(0).split(",")]
        elif a == "--only":
            only = set(args.pop(0).split(","))
        else:
            build = a
    env = dict(os.environ)
    env.setdefault("TALLIVO_BENCH_CACHE", os.path.abspath(os.path.join(build, "bench-books")))
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    programs = sorted({p for _, p, _, _ in PAIRS if only is None or p in only})
    times = {}
    for size in sizes:
        env["TALLIVO_BENCH_TRANSACTIONS"] = str(size)
        for program in programs:
            names = sorted({n for _, p, b, f in PAIRS if p == program for n in (b, f)})
            out = subprocess.run(
                [os.path.join(build, "bench", program), "--benchmark_format=json",
                 "--benchmark_filter=^(" + "|".join(names) + ")(/|$)"],
                env=env, capture_output=True, text=True)
            sys.stderr.write(out.stderr[-2000:])
            if out.returncode != 0:
                sys.stderr.write("%s failed at %d\n" % (program, size))
                continue
            for b in json.loads(out.stdout)["benchmarks"]:
                if b.get("run_type") == "aggregate":
                    continue
                unit = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
                # a benchmark whose work runs in a child process (gbak) gives its CPU
                # with the children's as the counter cpu_ms
                cpu = b["cpu_ms"] if "cpu_ms" in b else b["cpu_time"] * unit
                times[(size, program, b["name"].split("/")[0])] = (b["real_time"] * unit, cpu)
    # wall time, and the process's CPU time (all its threads): on a machine others
    # share, the CPU figures are the steadier ones; where the program waits (the
    # disk, the display) only the wall time shows it
    print("%-26s %8s %12s %12s %7s %12s %12s %7s" % ("work", "size", "wall ms", "floor wall",
                                                     "ratio", "cpu ms", "floor cpu",
                                                     "ratio"))
    for label, program, bench, floor in PAIRS:
        if only is not None and program not in only:
            continue
        for size in sizes:
            p = times.get((size, program, bench))
            f = times.get((size, program, floor))
            if p is None or f is None:
                print("%-26s %8d %12s" % (label, size, "-"))
                continue
            print("%-26s %8d %12.1f %12.1f %7.2f %12.1f %12.1f %7.2f" %
                  (label, size, p[0], f[0], p[0] / f[0] if f[0] else 0, p[1], f[1],
                   p[1] / f[1] if f[1] else 0))


if __name__ == "__main__":
    main()
