"""`make bench`: runs every benchmark of TOLVEX and prints one table of figures, ratios and goals.

In-process figures come from tolvex_bench (Google Benchmark, repetitions in random interleaved order);
whole-binary figures from runs of the real binary in pseudo-terminals (pty_driver.py), each program
measured the same way, in rounds that run TOLVEX, the floor program and every installed peer one after
another, so that each ratio is taken within one round. Figures are medians with their spread (min-max).
The results also go to <build>/bench-results.json and <build>/bench-table.md.
"""

import argparse
import concurrent.futures
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_driver  # noqa: E402

KEYS = pty_driver.terminal_keys()
QUIET = 0.05        # no output for this long after the screen's marker: the screen is complete
KEY_QUIET = 0.015   # the same after a key
DOWN_KEYS = 8       # Down keys timed per round (each followed by an untimed Up)


# ---------------------------------------------------------------- statistics and the table

def median(values):
    return statistics.median(values) if values else None


def spread(values):
    return (min(values), max(values)) if values else None


class Table:
    def __init__(self):
        self.rows = []

    def section(self, title):
        self.rows.append(("section", title))

    def add(self, figure, values, unit="", goal=None, met=None, digits=2, scale=1.0):
        """One figure: the median and spread of `values` (a list, or one number), its goal text and
        whether the goal is met (None when there is no goal)."""
        if not isinstance(values, list):
            values = [values] if values is not None else []
        values = [v * scale for v in values if v is not None]
        self.rows.append(("row", figure, median(values), spread(values), unit, goal, met, digits))

    def note(self, figure, text):
        self.rows.append(("note", figure, text))

    def render(self, markdown=False):
        def number(value, digits):
            if value is None:
                return "-"
            if abs(value) >= 10000:
                return f"{value:,.0f}"
            return f"{value:.{digits}f}"

        lines = []
        header = ("Figure", "Median", "Spread (min-max)", "Goal", "Met")
        body = []
        for row in self.rows:
            if row[0] == "section":
                body.append(("section", row[1]))
            elif row[0] == "note":
                body.append((row[1], row[2], "", "", ""))
            else:
                _, figure, med, rng, unit, goal, met, digits = row
                text = number(med, digits) + (f" {unit}" if unit and med is not None else "")
                span = f"{number(rng[0], digits)}-{number(rng[1], digits)}" if rng and rng[0] != rng[1] else ""
                body.append((figure, text, span, goal or "", "" if met is None else ("yes" if met else "NO")))
        if markdown:
            lines.append("| " + " | ".join(header) + " |")
            lines.append("|" + "|".join("---" for _ in header) + "|")
            for row in body:
                if row[0] == "section":
                    lines.append(f"| **{row[1]}** | | | | |")
                else:
                    lines.append("| " + " | ".join(str(c).replace("|", "/") for c in row) + " |")
            return "\n".join(lines)
        widths = [max(len(str(r[i])) for r in body + [header] if r[0] != "section") for i in range(5)]
        widths[0] = max(widths[0], 44)

        def fmt(row):
            return "  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) if i < 3 else str(c).ljust(w)
                             for i, (c, w) in enumerate(zip(row, widths))).rstrip()
        rule = "-" * (sum(widths) + 8)
        lines += [rule, fmt(header), rule]
        for row in body:
            lines.append(f"== {row[1]} ==" if row[0] == "section" else fmt(row))
        lines.append(rule)
        return "\n".join(lines)


# ---------------------------------------------------------------- in-process benchmarks

def run_in_process(build, repetitions, min_time):
    out = os.path.join(build, "bench-inprocess.json")
    command = [os.path.join(build, "tolvex_bench"), f"--benchmark_repetitions={repetitions}",
               "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={min_time}",
               f"--benchmark_out={out}", "--benchmark_out_format=json", "--benchmark_format=console"]
    print("in-process:", " ".join(command), flush=True)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            if b.get("error_occurred"):
                print("benchmark error:", b["name"], b.get("error_message"), file=sys.stderr)
            continue
        name = b["name"].split("/manual_time")[0].split("/iterations:")[0]
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        b["seconds"] = b["real_time"] * unit
        runs.setdefault(name, []).append(b)
    return runs, data["context"]


def in_process_rows(table, runs):
    def col(name, key, scale=1.0):
        return [r[key] * scale for r in runs.get(name, []) if key in r]

    table.section("Loading, in-process: InitChannelTable + LoadChannelFile (1) and (2), two full files")
    load = col("load/two_full_files", "seconds", 1e3)
    floor = col("load/two_full_files", "floor_us", 1e-3)
    ratios = [a / b for a, b in zip(load, floor) if b]
    table.add("both files loaded", load, "ms", digits=3)
    table.add("floor: 6,145 preads of 11 bytes, one file", floor, "ms", digits=3)
    table.add("one pread of the whole file (for scale)", col("load/two_full_files", "whole_read_us"), "us")
    table.add("host reads per load of both files", col("load/two_full_files", "host_reads"), digits=0)
    r = median(ratios)
    table.add("loading / floor (same repetition)", ratios, goal="<= 0.20", met=r is not None and r <= 0.20)
    table.add("a 100 MB file of zero bytes loaded (file 1 only)", col("load/zero_bytes_100mb", "seconds", 1e3),
              "ms", digits=0)
    table.add("host reads for the 100 MB file", col("load/zero_bytes_100mb", "host_reads"), digits=0)

    table.section("Saving, in-process: UpdateChannelFiles, both halves of N channels changed")
    for n in (1, 100, 6144):
        name = f"save/changed_{n}"
        save = col(name, "seconds", 1e6)
        floor = col(name, "floor_us")
        ratios = [a / b for a, b in zip(save, floor) if b]
        bytes_half = col(name, "bytes_per_half")
        table.add(f"N = {n}: save", save, "us", digits=1)
        table.add(f"N = {n}: floor, the same pwrite calls", floor, "us", digits=1)
        r = median(ratios)
        table.add(f"N = {n}: save / floor", ratios, goal="<= 3", met=r is not None and r <= 3)
        table.add(f"N = {n}: bytes written per changed half", bytes_half, digits=2, goal="= 11",
                  met=bool(bytes_half) and all(b == 11 for b in bytes_half))
        table.add(f"N = {n}: host writes per changed half", col(name, "writes_per_half"), digits=2)
        table.add(f"N = {n}: host seeks per changed half", col(name, "seeks_per_half"), digits=2)
        table.add(f"N = {n}: reservations asked per changed half", col(name, "reserves_per_half"), digits=2)

    table.section("Start-up, in-process: the program's own part, from the command line to the editor's first wait")
    table.add("command line to the first editor screen (a key typed ahead)", col("startup/program_to_editor", "seconds", 1e3),
              "ms", digits=3)

    table.section("Editor commands, in-process on the virtual front (time per command, cells stored)")
    expected_rows = {"down_up_within_page": (2, "Down/Up within a page"),
                     "down_up_across_page": (15, "Down/Up across a page"),
                     "pgdn_pgup": (15, "PgDn/PgUp"), "end_home": (15, "End/Home"),
                     "tab": (1, "TAB"), "copy_left_right": (1, "copy (Left/Right)"),
                     "edit_ins_name_enter": (5, "edit (Ins, NEWS, ENTER)")}
    for key, (rows, label) in expected_rows.items():
        name = f"editor/{key}"
        table.add(f"{label}: time", col(name, "seconds", 1e6), "us", digits=3)
        stored_rows = col(name, "rows")
        goal = {2: "2 rows", 15: "the page"}.get(rows, f"{rows} row{'s' if rows > 1 else ''}")
        table.add(f"{label}: cells stored", col(name, "cells"), digits=0)
        table.add(f"{label}: rows stored", stored_rows, digits=0, goal=goal,
                  met=bool(stored_rows) and median(stored_rows) <= rows)

    table.section("Record store, in-process: 22-byte values in store 1 (elements 0 to 6144)")
    table.add("put", col("store/put_22", "seconds", 1e9), "ns", digits=1)
    table.add("get", col("store/get_22", "seconds", 1e9), "ns", digits=1)
    name = "store/replace_one_million"
    table.add("one element replaced 10^6 times: total", col(name, "seconds"), "s", digits=3)
    table.add("  median put", col(name, "median_put_ns"), "ns", digits=0)
    table.add("  99.99th percentile put", col(name, "p99_99_put_ns"), "ns", digits=0)
    table.add("  worst put", col(name, "worst_put_ns", 1e-3), "us", digits=1)
    table.add("  puts over 1 us", col(name, "slow_puts"), digits=0)
    flat = col(name, "window_max_over_min")
    table.add("  slowest / fastest tenth of the run (flat)", flat, goal="<= 1.5",
              met=bool(flat) and median(flat) <= 1.5)


# ---------------------------------------------------------------- whole-binary benchmarks

class Program:
    """How one program is started, shown ready, driven and ended."""

    def __init__(self, name, argv, cwd=None, ready=None, typed_ahead=b"", quit_keys=(), env=None,
                 edit=False):
        self.name, self.argv, self.cwd, self.ready = name, argv, cwd, ready
        self.typed_ahead, self.quit_keys, self.env, self.edit = typed_ahead, quit_keys, env, edit


def drive(spawn, program, keys=True):
    """One run: start to the first complete screen, then keys; returns its figures."""
    child = pty_driver.Child(spawn, program.argv, cwd=program.cwd, env_extra=program.env,
                             typed_ahead=program.typed_ahead)
    figures = {}
    ok = child.read_until(program.ready, quiet=QUIET, timeout=5.0)
    figures["first_screen_ok"] = ok
    figures["first_screen_ms"] = (child.last_output - child.started) * 1e3
    figures["first_screen_bytes"] = len(child.output)
    assigned = child.output.find(b"ASSIGNED")
    if program.ready is not None and assigned >= 0:
        # The editor's own part begins where its first header row is placed.
        start = child.output.rfind(b"\x1b[6;", 0, assigned)
        if start >= 0:
            figures["editor_screen_bytes"] = len(child.output) - start
    if keys and ok:
        downs, down_bytes = [], []
        for _ in range(DOWN_KEYS):
            before_bytes, before_cpu = len(child.output), child.cpu_ns()
            child.send(KEYS["down"])
            child.read_until(quiet=KEY_QUIET, timeout=2.0)
            downs.append((child.cpu_ns() - before_cpu) / 1e6)
            down_bytes.append(len(child.output) - before_bytes)
            child.send(KEYS["up"])
            child.read_until(quiet=KEY_QUIET, timeout=2.0)
        figures["down_cpu_ms"] = median(downs)
        figures["down_bytes"] = down_bytes[0]
        before_bytes, before_cpu = len(child.output), child.cpu_ns()
        child.send(KEYS["pgdn"])
        child.read_until(quiet=KEY_QUIET, timeout=2.0)
        figures["pgdn_bytes"] = len(child.output) - before_bytes
        figures["pgdn_cpu_ms"] = (child.cpu_ns() - before_cpu) / 1e6
        if program.edit:
            before_bytes = len(child.output)
            for key in [KEYS["ins"], b"N", b"E", b"W", b"S", KEYS["enter"]]:
                child.send(key)
                child.read_until(quiet=KEY_QUIET, timeout=2.0)
            figures["edit_bytes"] = len(child.output) - before_bytes
    end = child.finish(program.quit_keys)
    figures["maxrss_kb"] = end["maxrss_kb"]
    figures["ended_by_itself"] = not end["killed"]
    return figures


def idle_runs(spawn, program, count, seconds):
    """`count` runs side by side, each left waiting for `seconds` from the moment its first screen is
    complete: the wake-ups (voluntary context switches) and processor time of each in that time."""
    children = []
    for _ in range(count):
        child = pty_driver.Child(spawn, program.argv, cwd=program.cwd, env_extra=program.env,
                                 typed_ahead=program.typed_ahead)
        child.read_until(program.ready, quiet=QUIET, timeout=5.0)
        children.append((child, child.wakeups(), child.cpu_ns(), pty_driver.now()))
    results = []
    for child, wakeups, cpu, at in children:  # deadlines come in the order the runs began
        time.sleep(max(0.0, at + seconds - pty_driver.now()))
        elapsed = pty_driver.now() - at
        after_wakeups, after_cpu = child.wakeups(), child.cpu_ns()
        if after_cpu == 0:  # it ended before its time was up: no figure
            continue
        results.append({"wakeups": after_wakeups - wakeups,
                        "cpu_percent": (after_cpu - cpu) / 1e9 / elapsed * 100, "seconds": elapsed})
    for child, *_ in children:
        child.finish(program.quit_keys, timeout=6.0)
    return results


def write_dhex_keys(path):
    """dhex asks for every key on its first start (and spins while it asks); it is given the
    terminal's key strings beforehand, as its keyboard setup would have written them."""
    import curses
    def hexes(sequence):
        return " ".join(f"{byte:02x}" for byte in sequence)
    names = {f"F{i}": f"kf{i}" for i in range(1, 11)}
    names.update({"BACKSPACE": "kbs", "DEL": "kdch1", "UP": "kcuu1", "DOWN": "kcud1", "RIGHT": "kcuf1",
                  "LEFT": "kcub1", "PGUP": "kpp", "PGDOWN": "knp", "HOME": "khome", "END": "kend"})
    lines = ["#DHEXCOLORSCHEME", "#VERSION 0"]
    lines += [f"KEY{name}:{hexes(curses.tigetstr(cap))}" for name, cap in names.items()]
    lines += ["KEYESC:1b", "KEYENTER:0d", "KEYTAB:09"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def whole_binary(build, data, rounds, idle_seconds, usage_seconds, runs_idle):
    spawn = os.path.join(build, "tolvex_spawn")
    tolvex = os.path.join(build, "tolvex")
    one, two = "channels.nme", "otherbbs.nme"
    scratch_home = os.path.join(data, "home")
    os.makedirs(scratch_home, exist_ok=True)
    peer_env = {"HOME": scratch_home}
    programs = {
        "tolvex": Program("TOLVEX", [tolvex, one, two], cwd=data, ready=b"ABORT", typed_ahead=b" ",
                          quit_keys=[KEYS["f10"], b"n"], edit=True),
        "floor": Program("floor", [os.path.join(build, "tolvex_floor_screen")]),
    }
    peers = {
        "hexedit": ("hexedit", lambda p: Program("hexedit (file 1)", [p, one], cwd=data, env=peer_env,
                                                 quit_keys=[b"\x03"])),
        "vbindiff": ("vbindiff", lambda p: Program("vbindiff", [p, one, two], cwd=data, env=peer_env,
                                                   quit_keys=[b"q"])),
        "dhex": ("dhex", lambda p: Program("dhex (diff mode)", [p, one, two], cwd=data, env=peer_env,
                                           quit_keys=[KEYS["f10"]])),
        "vim": ("vim", lambda p: Program("vim -d over xxd dumps",
                                         [p, "-u", "NONE", "-i", "NONE", "-n", "-N", "-d",
                                          "channels.hex", "otherbbs.hex"], cwd=data, env=peer_env,
                                         quit_keys=[b"\x1b", b":qa!\r"])),
    }
    absent = []
    for key, (command, make) in peers.items():
        path = shutil.which(command)
        if path and (key != "vim" or shutil.which("xxd")):
            programs[key] = make(path)
        else:
            absent.append(key)
    if "dhex" in programs:
        write_dhex_keys(os.path.join(scratch_home, ".dhexrc"))
    if "vim" in programs:
        for name in (one, two):
            with open(os.path.join(data, name.replace(".nme", ".hex")), "wb") as f:
                subprocess.run(["xxd", os.path.join(data, name)], stdout=f, check=True)

    results = {key: [] for key in programs}
    print(f"whole binary: {rounds} rounds of {', '.join(programs)}", flush=True)
    for round_number in range(rounds):
        order = list(programs)
        if round_number % 2:
            order.reverse()  # neither side always goes first
        for key in order:
            results[key].append(drive(spawn, programs[key], keys=key != "floor"))

    # The typed-ahead key skips the loading screen, so the editor's own first screen is taken from runs that
    # show it as a sysop sees it: after the loading screen, with the frame already on the terminal.
    paused = Program("TOLVEX", [tolvex, one, two], cwd=data, ready=b"ABORT", quit_keys=[KEYS["f10"], b"n"])
    for figures in results["tolvex"][:5]:
        figures["editor_screen_bytes"] = drive(spawn, paused, keys=False).get("editor_screen_bytes")

    print(f"waiting: {runs_idle} runs of each side by side, {idle_seconds} s in the editor, "
          f"{usage_seconds} s into the usage pause", flush=True)
    usage = Program("usage", [tolvex], cwd=data)
    idle = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(programs) + 1) as pool:
        jobs = {key: pool.submit(idle_runs, spawn, programs[key], runs_idle, idle_seconds)
                for key in programs if key != "floor"}
        jobs["usage"] = pool.submit(idle_runs, spawn, usage, runs_idle, usage_seconds)
        for key, job in jobs.items():
            idle[key] = job.result()
    return programs, results, idle, absent


def whole_binary_rows(table, programs, results, idle, absent, idle_seconds, usage_seconds):
    def col(key, figure):
        return [r[figure] for r in results.get(key, []) if r.get(figure) is not None]

    table.section("Whole binary in an 80 x 25 pty (TERM=xterm-256color), two full files, comparison mode")
    t, f = col("tolvex", "first_screen_ms"), col("floor", "first_screen_ms")
    ratios = [a / b for a, b in zip(t, f) if b]
    failed = [r for r in results["tolvex"] if not r["first_screen_ok"]]
    table.add("start to first editor screen", t, "ms", digits=2)
    table.add("floor: curses, one screen like ours, exit", f, "ms", digits=2)
    table.add("start-up / floor (same round)", ratios, goal="<= 1.2",
              met=bool(ratios) and median(ratios) <= 1.2)
    if failed:
        table.note("  runs without a complete editor screen", str(len(failed)))
    table.add("bytes to the terminal from start (loading screen too)", col("tolvex", "first_screen_bytes"),
              digits=0)
    b = col("tolvex", "editor_screen_bytes")
    table.add("bytes: first editor screen (after the loading one)", b, digits=0, goal="< 2,000",
              met=bool(b) and median(b) < 2000)
    table.add("floor's bytes for its screen", col("floor", "first_screen_bytes"), digits=0)
    d = col("tolvex", "down_bytes")
    table.add("bytes: one Down within a page", d, digits=0, goal="<= 100", met=bool(d) and median(d) <= 100)
    p = col("tolvex", "pgdn_bytes")
    table.add("bytes: one PgDn", p, digits=0, goal="<= 1,000", met=bool(p) and median(p) <= 1000)
    table.add("bytes: Ins, NEWS, ENTER", col("tolvex", "edit_bytes"), digits=0)
    c = col("tolvex", "down_cpu_ms")
    table.add("processor time per Down key", c, "ms", digits=3, goal="<= 0.2 ms",
              met=bool(c) and median(c) <= 0.2)
    table.add("processor time per PgDn key", col("tolvex", "pgdn_cpu_ms"), "ms", digits=3)
    for key, label, seconds in (("tolvex", "editor waiting for a key", f"{idle_seconds:g} s"),
                                ("usage", "usage screen's 5 s pause", f"{usage_seconds:g} s of it")):
        w = [r["wakeups"] for r in idle.get(key, [])]
        p = [r["cpu_percent"] for r in idle.get(key, [])]
        table.add(f"{label} ({seconds}): wake-ups", w, digits=0, goal="0", met=bool(w) and max(w) == 0)
        table.add(f"{label} ({seconds}): processor share", p, "%", digits=3, goal="< 1 %",
                  met=bool(p) and median(p) < 1)
    m = col("tolvex", "maxrss_kb")
    table.add("peak memory (max RSS, wait4)", m, "MB", digits=2, scale=1 / 1024, goal="<= 2.5 MB",
              met=bool(m) and median(m) / 1024 <= 2.5)
    table.add("floor's peak memory", col("floor", "maxrss_kb"), "MB", digits=2, scale=1 / 1024)

    table.section("Peers, same driver, same files (one file where the peer takes one)")
    for key, program in programs.items():
        if key in ("tolvex", "floor"):
            continue
        name = program.name
        table.add(f"{name}: start to first screen", col(key, "first_screen_ms"), "ms", digits=2)
        table.add(f"{name}: bytes, first screen", col(key, "first_screen_bytes"), digits=0)
        table.add(f"{name}: bytes, one Down", col(key, "down_bytes"), digits=0)
        table.add(f"{name}: bytes, one PgDn", col(key, "pgdn_bytes"), digits=0)
        table.add(f"{name}: processor time per Down", col(key, "down_cpu_ms"), "ms", digits=3)
        table.add(f"{name}: waiting {idle_seconds:g} s, wake-ups", [r["wakeups"] for r in idle.get(key, [])], digits=0)
        table.add(f"{name}: waiting {idle_seconds:g} s, processor share", [r["cpu_percent"] for r in idle.get(key, [])],
                  "%", digits=3)
        table.add(f"{name}: peak memory", col(key, "maxrss_kb"), "MB", digits=2, scale=1 / 1024)
        if not all(r["ended_by_itself"] for r in results[key]):
            table.note(f"{name}: note", "did not end on its quit keys; killed")
    for key in absent:
        table.note(f"{key}", "absent (not installed)")


# ---------------------------------------------------------------- machine facts

def machine_facts(build, context):
    facts = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    facts["processor"] = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    facts["cpus"] = os.cpu_count()
    facts["kernel"] = platform.release()
    facts["system"] = platform.platform()
    facts["python"] = platform.python_version()
    try:
        facts["compiler"] = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        pass
    try:
        facts["ncurses"] = subprocess.run(["ncursesw6-config", "--version"], capture_output=True,
                                          text=True).stdout.strip()
    except OSError:
        pass
    if context:
        facts["load average at start"] = context.get("load_avg")
        facts["Google Benchmark library build"] = context.get("library_build_type")
    return facts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--repetitions", type=int, default=20)
    parser.add_argument("--min-time", type=float, default=0.05)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--usage-seconds", type=float, default=4.5)
    parser.add_argument("--idle-runs", type=int, default=20)
    parser.add_argument("--skip-in-process", action="store_true")
    parser.add_argument("--skip-whole-binary", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    began = time.time()

    table = Table()
    context = {}
    saved = {}
    if not args.skip_in_process:
        runs, context = run_in_process(build, args.repetitions, args.min_time)
        in_process_rows(table, runs)
        saved["in_process"] = runs
    if not args.skip_whole_binary:
        data = os.path.join(build, "data")
        subprocess.run([os.path.join(build, "tolvex_bench"), "--make-files", data], check=True,
                       stdout=subprocess.DEVNULL)
        programs, results, idle, absent = whole_binary(build, data, args.rounds, args.idle_seconds,
                                                       args.usage_seconds, args.idle_runs)
        whole_binary_rows(table, programs, results, idle, absent, args.idle_seconds, args.usage_seconds)
        saved.update({"whole_binary": results, "idle": idle, "absent": absent})

    facts = machine_facts(build, context)
    facts["benchmark time"] = f"{time.time() - began:.0f} s"
    print()
    for key, value in facts.items():
        print(f"{key}: {value}")
    print(table.render())
    with open(os.path.join(build, "bench-results.json"), "w") as f:
        json.dump({"facts": facts, "results": saved}, f, indent=1, default=str)
    with open(os.path.join(build, "bench-table.md"), "w") as f:
        f.write("\n".join(f"- {k}: {v}" for k, v in facts.items()) + "\n\n" + table.render(markdown=True) + "\n")


if __name__ == "__main__":
    main()
