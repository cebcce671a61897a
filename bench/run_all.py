#!/usr/bin/env python3
"""Runs every figure of the door's benchmark table and prints one table: each figure beside its
floor measured in the same run, the target, what was measured and whether the target was met.
Writes the table, with the machine it ran on and every program's own output, to bench/RESULTS.md.

    bench/run_all.py [BUILD_DIR]        (make bench-all)

BENCH_QUICK=1 runs shorter idle windows and fewer keys, screens and starts: a check that every
figure still runs, not a record to keep.
"""
import datetime
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
BENCH = os.path.join(BUILD, "bench")
QUICK = os.environ.get("BENCH_QUICK", "") not in ("", "0")

IDLE_SECONDS = 10 if QUICK else 90
ECHO_KEYS = 1000 if QUICK else 10000
SCREEN_ROUNDS = 5 if QUICK else 30
START_RUNS = 10 if QUICK else 50
REPETITIONS = 3 if QUICK else 10

rows = []  # (figure, floor, target, measured, met)
outputs = []  # (command, output)


def run(*args):
    """Runs a bench program; its output is kept for RESULTS.md."""
    command = [os.path.join(BENCH, args[0])] + list(args[1:])
    result = subprocess.run(command, capture_output=True, text=True)
    text = result.stdout + result.stderr
    outputs.append((" ".join([args[0]] + list(args[1:])), text))
    if result.returncode != 0:
        print(f"{args[0]} failed ({result.returncode}):\n{text}", file=sys.stderr)
    return text


def start(*args):
    command = [os.path.join(BENCH, args[0])] + list(args[1:])
    return " ".join([args[0]] + list(args[1:])), subprocess.Popen(
        command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def finish(started):
    name, process = started
    text = process.communicate()[0]
    outputs.append((name, text))
    return text


def number(pattern, text, group=1):
    match = re.search(pattern, text)
    return float(match.group(group)) if match else None


def row(figure, floor, target, measured, met):
    verdict = "-" if met is None else ("yes" if met else "NO")
    rows.append((figure, floor, target, measured, verdict))


def within(value, test):
    return None if value is None else test(value)


def show(value, unit, digits=3):
    return "failed" if value is None else f"{value:.{digits}f} {unit}"


def signed(value, unit, digits):
    return "failed" if value is None else f"{value:+.{digits}f} {unit}"


def idle():
    # The three windows run side by side: each door's CPU is its own count.
    windows = [start("qpool_idle_bench", "--doors", "1", "--seconds", str(IDLE_SECONDS),
                     "--line", "socket"),
               start("qpool_idle_bench", "--doors", "1", "--seconds", str(IDLE_SECONDS),
                     "--line", "pty"),
               start("qpool_idle_bench", "--doors", "64", "--seconds", str(IDLE_SECONDS))]
    socket, pty, many = (finish(w) for w in windows)
    most = r"([\d.]+) at most"
    for name, text in (("socket, FOSSIL", socket), ("pty as COM1, UART", pty)):
        value = number(most, text)
        row(f"idle CPU, one door at the main menu, {IDLE_SECONDS} s ({name})", "-",
            "<= 0.1 ms/s", show(value, "ms/s", 4), within(value, lambda v: v <= 0.1))
    share = number(r"together ([\d.]+)% of one core", many)
    row(f"64 idle doors, {IDLE_SECONDS} s", "-", "< 1% of one core", show(share, "%"),
        within(share, lambda v: v < 1))


def echo():
    text = run("qpool_echo_bench", "--keys", str(ECHO_KEYS))
    plain = number(r"plain echo.*median\s+([\d.]+) us", text)
    door = number(r"door, make selections.*median\s+([\d.]+) us", text)
    p99 = number(r"door, make selections.*p99\s+([\d.]+) us", text)
    cpu = number(r"door CPU per key: ([\d.]+) us", text)
    ratio = door / plain if door and plain else None
    floor = show(plain, "us median", 1)
    row(f"key to echo, {ECHO_KEYS} keys: median", floor, "<= 2x the plain echo",
        f"{show(door, 'us', 1)} ({show(ratio, 'x', 2)})", within(ratio, lambda v: v <= 2))
    row(f"key to echo, {ECHO_KEYS} keys: p99", floor, "< 1 ms", show(p99, "us", 1),
        within(p99, lambda v: v < 1000))
    row(f"key to echo, {ECHO_KEYS} keys: door CPU per key", "-", "< 50 us", show(cpu, "us", 1),
        within(cpu, lambda v: v < 50))


def screens():
    text = run("qpool_screen_bench", "--rounds", str(SCREEN_ROUNDS))
    line = re.compile(r"^(\S.*?)\s+(\d+)\s+([\d.]+)\s+(\S+)\s+([\d.]+)$", re.M)
    for name, size, cpu, writes, floor in line.findall(text):
        if name == "screen":
            continue
        row(f"screen by the real door: {name} ({size} bytes)",
            f"one write(): {float(floor):.1f} us", "< 100 us CPU; count the writes",
            f"{float(cpu):.1f} us, {writes} write(s)", float(cpu) < 100)
    return number(r"peak resident set of the door \(headless\): (\d+) kB", text)


def throughput():
    args = ["--benchmark_filter=PlainWrite|LineOutput", f"--benchmark_repetitions={REPETITIONS}",
            "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    result = subprocess.run([os.path.join(BENCH, "qpool_bench")] + args, capture_output=True,
                            text=True)
    try:
        results = json.loads(result.stdout)["benchmarks"]
    except ValueError:
        results = []
    median = {b["run_name"].split("/")[0]: b["bytes_per_second"] / 1e6 for b in results
              if b.get("aggregate_name") == "median"}
    outputs.append((" ".join(["qpool_bench"] + args), result.stderr + "".join(
        f"{name}: median {value:.1f} MB/s\n" for name, value in median.items())))
    plain = median.get("BM_PlainWrite")
    for name, label, least in (("BM_FossilLineOutput", "FOSSIL", 30),
                               ("BM_UartLineOutput", "UART", 15)):
        value = median.get(name)
        row(f"throughput, 1 MB of door output, median of {REPETITIONS} ({label})",
            f"plain write(): {show(plain, 'MB/s', 0)}", f">= {least} MB/s",
            show(value, "MB/s", 1), within(value, lambda v, least=least: v >= least))


def start_up_and_memory(door_peak_kb):
    text = run("qpool_start_bench", "--runs", str(START_RUNS))
    door = number(r"door ([\d.]+) ms", text)
    trivial = number(r"trivial C\+\+ program ([\d.]+) ms", text)
    gap = door - trivial if door is not None and trivial is not None else None
    row(f"start-up, exec to the title's first byte, headless (median of {START_RUNS})",
        f"trivial C++ program: {show(trivial, 'ms')}", "within 2 ms",
        f"{show(door, 'ms')} ({signed(gap, 'ms', 3)})", within(gap, lambda v: v <= 2))
    trivial_kb = number(r"trivial C\+\+ program: (\d+) kB", text)
    terminal = run("qpool_screen_bench", "--rounds", "2", "--sysop-terminal")
    terminal_kb = number(r"with the sysop's terminal\): (\d+) kB", terminal)
    for name, peak, allowance in (("headless", door_peak_kb, 0.7),
                                  ("with the sysop's terminal", terminal_kb, 1.7)):
        over = (peak - trivial_kb) / 1024 if peak and trivial_kb else None
        row(f"peak memory, a call through every screen ({name})",
            f"trivial C++ program: {show(trivial_kb and trivial_kb / 1024, 'MB', 2)}",
            f"within {allowance} MB", f"{show(peak and peak / 1024, 'MB', 2)} "
            f"({signed(over, 'MB', 2)})", within(over, lambda v, a=allowance: v <= a))


def scoring():
    program = os.path.join(BENCH, "qpool_scoring_bench")
    if not os.path.exists(program):
        row("scoring a period, 65,535 players of 15 games", "a plain read of every player file",
            "within 1.5x", "not built", None)
        return
    text = run("qpool_scoring_bench")
    # "scoring typical players=N seconds=S floor=F ratio=R peak_rss_kb=K", one line a case; the
    # floor's own lines only give the floor.
    # The time is judged at the largest pool; the small one shows that memory stays flat (its
    # peak beside the largest pool's, within a quarter of a megabyte).
    cases = []
    for line in text.strip().splitlines():
        fields = dict(field.split("=", 1) for field in line.split()[2:] if "=" in field)
        if line.startswith("scoring ") and "ratio" in fields:
            cases.append((line.split()[1], fields))
    largest = max((int(f["players"]) for _, f in cases), default=0)
    peaks = {case: int(f["peak_rss_kb"]) for case, f in cases if int(f["players"]) == largest}
    for case, fields in cases:
        players = int(fields["players"])
        ratio = float(fields["ratio"])
        peak = int(fields["peak_rss_kb"])
        measured = f"{fields['seconds']} s ({ratio:.2f}x), peak {peak / 1024:.2f} MB"
        figure = f"scoring a period, {players} players of 15 games ({case})"
        floor = f"a plain read of every player file: {fields['floor']} s"
        if players == largest:
            row(figure, floor, "within 1.5x", measured, ratio <= 1.5)
        else:
            flat = case in peaks and abs(peaks[case] - peak) <= 256
            row(figure, floor, f"memory flat: peak as at {largest} players", measured, flat)


def callgrind():
    if shutil.which("valgrind") is None:
        row("instructions for one scripted call (callgrind)", "-", "recorded, repeatable",
            "valgrind not installed", None)
        return
    counts = []
    with tempfile.TemporaryDirectory() as scratch:
        for run_number in (1, 2):
            out = os.path.join(scratch, f"callgrind.{run_number}")
            counts.append(number(r"scripted call: (\d+)",
                                 run("qpool_screen_bench", "--callgrind", out)))
    if None in counts:
        row("instructions for one scripted call (callgrind)", "-", "recorded, repeatable",
            "failed", False)
        return
    spread = abs(counts[0] - counts[1]) / max(counts) * 100
    row("instructions for one scripted call (callgrind), two runs", "-", "recorded, repeatable",
        f"{counts[0]:,.0f} and {counts[1]:,.0f} ({spread:.2f}% apart)", None)


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    compiler = "unknown"
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_CXX_COMPILER:"):
                path = line.split("=", 1)[1].strip()
                compiler = subprocess.run([path, "--version"], capture_output=True,
                                          text=True).stdout.splitlines()[0]
    return [("CPU", model), ("cores", str(os.cpu_count())),
            ("kernel", f"{platform.system()} {platform.release()}"), ("compiler", compiler),
            ("date", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")),
            ("mode", "quick (BENCH_QUICK=1)" if QUICK else "full")]


def table(lines):
    header = ("figure", "floor in the same run", "target", "measured", "met")
    widths = [max(len(r[i]) for r in lines + [header]) for i in range(5)]
    text = [" | ".join(h.ljust(w) for h, w in zip(header, widths)),
            "-+-".join("-" * w for w in widths)]
    text += [" | ".join(c.ljust(w) for c, w in zip(r, widths)) for r in lines]
    return "\n".join(text)


def markdown(lines):
    text = ["| figure | floor in the same run | target | measured | met |",
            "|---|---|---|---|---|"]
    text += ["| " + " | ".join(r) + " |" for r in lines]
    return "\n".join(text)


def main():
    if not os.path.exists(os.path.join(BENCH, "qpool_screen_bench")):
        sys.exit(f"no benchmarks built in {BENCH}: make build first")
    idle()
    echo()
    peak_kb = screens()
    throughput()
    start_up_and_memory(peak_kb)
    scoring()
    callgrind()
    print(table(rows))
    about = machine()
    with open(os.path.join(SOURCE, "bench", "RESULTS.md"), "w") as results:
        results.write("# The door's benchmark table, last run\n\n")
        results.write("Made by `make bench-all` (bench/run_all.py). The machine:\n\n")
        results.write("".join(f"- {name}: {value}\n" for name, value in about))
        results.write("\n" + markdown(rows) + "\n\n## What each program printed\n")
        for command, text in outputs:
            results.write(f"\n`{command}`\n\n```\n{text.strip()}\n```\n")
    print("\nwritten to bench/RESULTS.md")


if __name__ == "__main__":
    main()
