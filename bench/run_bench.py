"""`make bench`: runs every benchmark of TOLVEX and prints one table of figures, ratios and goals.

In-process figures come from tolvex_bench (Google Benchmark, repetitions in random interleaved order);
whole-binary figures from runs of the real binary in pseudo-terminals (pty_driver.py), in xterm-256color and
in tmux-256color, each program measured the same way, in rounds that run TOLVEX (both modes), the floor
program and every installed peer one after another, so that each ratio is taken within one round; the bytes
of the first screens, settled, in those and in screen and linux; and nme list and nme diff beside cmp on the same two
files. Figures are medians with their spread (min-max).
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

TERMS = ("xterm-256color", "tmux-256color")               # every whole-binary figure, in both
BYTE_TERMS = ("xterm-256color", "tmux-256color", "screen", "linux")  # first screens' bytes, settled
SETTLE = 0.3  # no output for this long: a first screen is complete, whatever the program sends before it


class Program:
    """How one program is started, shown ready, driven and ended."""

    def __init__(self, name, argv, cwd=None, ready=None, typed_ahead=b"", quit_keys=(), env=None,
                 edit=False, keys=True):
        self.name, self.argv, self.cwd, self.ready = name, argv, cwd, ready
        self.typed_ahead, self.quit_keys, self.env, self.edit = typed_ahead, quit_keys, env, edit
        self.keys = keys


def drive(spawn, program, term, keys):
    """One run: start to the first complete screen, then keys; returns its figures."""
    child = pty_driver.Child(spawn, program.argv, cwd=program.cwd, env_extra=program.env,
                             typed_ahead=program.typed_ahead, term=term)
    figures = {}
    ok = child.read_until(program.ready, quiet=QUIET, timeout=5.0)
    figures["first_screen_ok"] = ok
    figures["first_screen_ms"] = (child.last_output - child.started) * 1e3
    figures["first_screen_bytes"] = len(child.output)
    if program.keys and ok:
        downs, down_bytes = [], []
        for _ in range(DOWN_KEYS):
            before_bytes, before_cpu = len(child.output), child.cpu_ns()
            child.send(keys["down"])
            child.read_until(quiet=KEY_QUIET, timeout=2.0)
            downs.append((child.cpu_ns() - before_cpu) / 1e6)
            down_bytes.append(len(child.output) - before_bytes)
            child.send(keys["up"])
            child.read_until(quiet=KEY_QUIET, timeout=2.0)
        figures["down_cpu_ms"] = median(downs)
        figures["down_bytes"] = down_bytes[0]
        before_bytes, before_cpu = len(child.output), child.cpu_ns()
        child.send(keys["pgdn"])
        child.read_until(quiet=KEY_QUIET, timeout=2.0)
        figures["pgdn_bytes"] = len(child.output) - before_bytes
        figures["pgdn_cpu_ms"] = (child.cpu_ns() - before_cpu) / 1e6
        if program.edit:
            before_bytes = len(child.output)
            for key in [keys["ins"], b"N", b"E", b"W", b"S", keys["enter"]]:
                child.send(key)
                child.read_until(quiet=KEY_QUIET, timeout=2.0)
            figures["edit_bytes"] = len(child.output) - before_bytes
    end = child.finish(program.quit_keys)
    figures["maxrss_kb"] = end["maxrss_kb"]
    figures["ended_by_itself"] = not end["killed"]
    return figures


def settled_bytes(spawn, program, term):
    """The bytes of a first screen once the program has sent nothing for SETTLE seconds (some peers ask the
    terminal things and wait before they draw)."""
    child = pty_driver.Child(spawn, program.argv, cwd=program.cwd, env_extra=program.env,
                             typed_ahead=program.typed_ahead, term=term)
    child.read_until(program.ready, quiet=SETTLE, timeout=5.0)
    count = len(child.output)
    child.finish(program.quit_keys)
    return count


def editor_after_loading(spawn, program, term):
    """A run without a key typed ahead, as a sysop sees it: the bytes of the editor's screen drawn over the
    loading screen that stood during the pause."""
    child = pty_driver.Child(spawn, program.argv, cwd=program.cwd, env_extra=program.env, term=term)
    child.read_until(b"Reading file 2", quiet=0.3, timeout=5.0)
    loading = len(child.output)
    child.read_until(program.ready, quiet=QUIET, timeout=5.0)
    count = len(child.output) - loading
    child.finish(program.quit_keys)
    return count


def idle_runs(spawn, program, count, seconds, term):
    """`count` runs side by side, each left waiting for `seconds` from the moment its first screen is
    complete: the wake-ups (voluntary context switches) and processor time of each in that time."""
    children = []
    for _ in range(count):
        child = pty_driver.Child(spawn, program.argv, cwd=program.cwd, env_extra=program.env,
                                 typed_ahead=program.typed_ahead, term=term)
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


def write_dhex_keys(path, term):
    """dhex asks for every key on its first start (and spins while it asks); it is given the
    terminal's key strings beforehand, as its keyboard setup would have written them."""
    def hexes(sequence):
        return " ".join(f"{byte:02x}" for byte in sequence)
    names = {f"F{i}": f"kf{i}" for i in range(1, 11)}
    names.update({"BACKSPACE": "kbs", "DEL": "kdch1", "UP": "kcuu1", "DOWN": "kcud1", "RIGHT": "kcuf1",
                  "LEFT": "kcub1", "PGUP": "kpp", "PGDOWN": "knp", "HOME": "khome", "END": "kend"})
    lines = ["#DHEXCOLORSCHEME", "#VERSION 0"]
    lines += [f"KEY{name}:{hexes(pty_driver.capability(term, cap))}" for name, cap in names.items()]
    lines += ["KEYESC:1b", "KEYENTER:0d", "KEYTAB:09"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def programs_for(build, data, keys):
    """TOLVEX in both modes, the floor, and every peer that is installed, for one terminal's keys."""
    tolvex = os.path.join(build, "tolvex")
    one, two = "channels.nme", "otherbbs.nme"
    scratch_home = os.path.join(data, "home")
    os.makedirs(scratch_home, exist_ok=True)
    peer_env = {"HOME": scratch_home}
    programs = {
        "tolvex": Program("TOLVEX", [tolvex, one, two], cwd=data, ready=b"ABORT", typed_ahead=b" ",
                          quit_keys=[keys["f10"], b"n"], edit=True),
        "single": Program("TOLVEX, one file", [tolvex, one], cwd=data, ready=b"ABORT", typed_ahead=b" ",
                          quit_keys=[keys["f10"], b"n"], keys=False),
        "floor": Program("floor", [os.path.join(build, "tolvex_floor_screen")], keys=False),
    }
    peers = {
        "hexedit": ("hexedit", lambda p: Program("hexedit (file 1)", [p, one], cwd=data, env=peer_env,
                                                 quit_keys=[b"\x03"])),
        "vbindiff": ("vbindiff", lambda p: Program("vbindiff", [p, one, two], cwd=data, env=peer_env,
                                                   quit_keys=[b"q"])),
        "dhex": ("dhex", lambda p: Program("dhex (diff mode)", [p, one, two], cwd=data, env=peer_env,
                                           quit_keys=[keys["f10"]])),
        "bvi": ("bvi", lambda p: Program("bvi (file 1)", [p, one], cwd=data, env=peer_env,
                                         quit_keys=[b"\x1b", b":q!\r"])),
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
    if "vim" in programs:
        for name in (one, two):
            with open(os.path.join(data, name.replace(".nme", ".hex")), "wb") as f:
                subprocess.run(["xxd", os.path.join(data, name)], stdout=f, check=True)
    return programs, absent, os.path.join(scratch_home, ".dhexrc")


def whole_binary(build, data, rounds, idle_seconds, usage_seconds, runs_idle):
    spawn = os.path.join(build, "tolvex_spawn")
    figures = {}
    for term in TERMS:
        keys = pty_driver.terminal_keys(term)
        programs, absent, dhexrc = programs_for(build, data, keys)
        write_dhex_keys(dhexrc, term)
        results = {key: [] for key in programs}
        print(f"whole binary, TERM={term}: {rounds} rounds of {', '.join(programs)}", flush=True)
        for round_number in range(rounds):
            order = list(programs)
            if round_number % 2:
                order.reverse()  # neither side always goes first
            for key in order:
                results[key].append(drive(spawn, programs[key], term, keys))
        results["tolvex_after_loading"] = [editor_after_loading(spawn, programs["tolvex"], term) for _ in range(5)]

        print(f"waiting, TERM={term}: {runs_idle} runs of each side by side, {idle_seconds} s in the editor, "
              f"{usage_seconds} s into the usage pause", flush=True)
        usage = Program("usage", [os.path.join(build, "tolvex")], cwd=data)
        idle = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(programs) + 1) as pool:
            jobs = {key: pool.submit(idle_runs, spawn, programs[key], runs_idle, idle_seconds, term)
                    for key in programs if key not in ("floor", "single")}
            jobs["usage"] = pool.submit(idle_runs, spawn, usage, runs_idle, usage_seconds, term)
            for key, job in jobs.items():
                idle[key] = job.result()
        figures[term] = {"programs": programs, "results": results, "idle": idle, "absent": absent}

    settled = {}
    for term in BYTE_TERMS:
        keys = pty_driver.terminal_keys(term)
        programs, _, dhexrc = programs_for(build, data, keys)
        write_dhex_keys(dhexrc, term)
        print(f"first screens settled, TERM={term}", flush=True)
        settled[term] = {key: [settled_bytes(spawn, program, term) for _ in range(3)]
                         for key, program in programs.items()}
    return figures, settled


def whole_binary_rows(table, figures, settled, idle_seconds, usage_seconds):
    for term, run in figures.items():
        programs, results, idle, absent = run["programs"], run["results"], run["idle"], run["absent"]

        def col(key, figure):
            return [r[figure] for r in results.get(key, []) if isinstance(r, dict) and r.get(figure) is not None]

        peers = [key for key in programs if key not in ("tolvex", "single", "floor")]
        fastest = min((median(col(key, "first_screen_ms")) for key in peers if col(key, "first_screen_ms")),
                      default=None)
        table.section(f"Whole binary in an 80 x 25 pty (TERM={term}), two full files")
        for key, label in (("tolvex", "comparison mode"), ("single", "one file")):
            t, f = col(key, "first_screen_ms"), col("floor", "first_screen_ms")
            ratios = [a / b for a, b in zip(t, f) if b]
            table.add(f"{label}: start to first editor screen", t, "ms", digits=2,
                      goal=f"<= fastest peer ({fastest:.2f})" if fastest else None,
                      met=None if not fastest else bool(t) and median(t) <= fastest)
            table.add(f"{label}: start-up / floor (same round)", ratios, goal="<= 1.0",
                      met=bool(ratios) and median(ratios) <= 1.0)
            failed = [r for r in results[key] if not r["first_screen_ok"]]
            if failed:
                table.note(f"  {label}: runs without a complete editor screen", str(len(failed)))
            m = col(key, "maxrss_kb")
            floor_m = col("floor", "maxrss_kb")
            table.add(f"{label}: peak memory (max RSS, wait4)", m, "MB", digits=2, scale=1 / 1024,
                      goal="<= floor", met=bool(m) and bool(floor_m) and median(m) <= median(floor_m))
            table.add(f"{label}: bytes to the terminal from start", col(key, "first_screen_bytes"), digits=0)
        table.add("floor: curses, one screen like ours, exit", col("floor", "first_screen_ms"), "ms", digits=2)
        table.add("floor's peak memory", col("floor", "maxrss_kb"), "MB", digits=2, scale=1 / 1024)
        table.add("floor's bytes for its screen", col("floor", "first_screen_bytes"), digits=0)
        table.add("bytes: the editor's screen after the loading pause", results.get("tolvex_after_loading", []),
                  digits=0)
        d = col("tolvex", "down_bytes")
        table.add("bytes: one Down within a page", d, digits=0, goal="<= 60", met=bool(d) and median(d) <= 60)
        p = col("tolvex", "pgdn_bytes")
        table.add("bytes: one PgDn", p, digits=0, goal="<= 500", met=bool(p) and median(p) <= 500)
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

        table.section(f"Peers (TERM={term}), same driver, same files (one file where the peer takes one)")
        for key in peers:
            name = programs[key].name
            table.add(f"{name}: start to first screen", col(key, "first_screen_ms"), "ms", digits=2)
            table.add(f"{name}: bytes, one Down", col(key, "down_bytes"), digits=0)
            table.add(f"{name}: bytes, one PgDn", col(key, "pgdn_bytes"), digits=0)
            table.add(f"{name}: processor time per Down", col(key, "down_cpu_ms"), "ms", digits=3)
            table.add(f"{name}: waiting {idle_seconds:g} s, wake-ups", [r["wakeups"] for r in idle.get(key, [])],
                      digits=0)
            table.add(f"{name}: waiting {idle_seconds:g} s, processor share",
                      [r["cpu_percent"] for r in idle.get(key, [])], "%", digits=3)
            table.add(f"{name}: peak memory", col(key, "maxrss_kb"), "MB", digits=2, scale=1 / 1024)
            if not all(r["ended_by_itself"] for r in results[key]):
                table.note(f"{name}: note", "did not end on its quit keys; killed")
        for key in absent:
            table.note(f"{key}", "absent (not installed)")

    table.section(f"Bytes of the first screen, settled ({SETTLE:g} s without output), three runs each")
    for term, counts in settled.items():
        peers = {key: median(v) for key, v in counts.items() if key not in ("tolvex", "single", "floor")}
        best = min(peers.values(), default=None)
        best_name = min(peers, key=peers.get) if peers else None
        for key, label in (("tolvex", "TOLVEX, comparison mode"), ("single", "TOLVEX, one file")):
            table.add(f"{term}: {label}", counts[key], digits=0,
                      goal=f"<= best peer ({best:.0f}, {best_name})" if best else None,
                      met=None if best is None else median(counts[key]) <= best)
        for key, value in peers.items():
            table.add(f"{term}: {key}", counts[key], digits=0)
        table.add(f"{term}: floor", counts["floor"], digits=0)


# ---------------------------------------------------------------- nme beside cmp

def nme_runs(build, data, runs):
    """nme list, nme diff and cmp on the two full files, run one after another in each round (the order
    turned every other round) with standard output to /dev/null: wall time of each from posix_spawn to its
    end, and the peak resident set of each from wait4 in the small launcher."""
    nme = os.path.join(build, "nme")
    one, two = "channels.nme", "otherbbs.nme"
    programs = {"nme list": [nme, "list", one], "nme diff": [nme, "diff", one, two],
                "cmp": [shutil.which("cmp") or "/usr/bin/cmp", one, two]}
    devnull = os.open(os.devnull, os.O_WRONLY)
    times = {key: [] for key in programs}
    here = os.getcwd()
    os.chdir(data)
    try:
        for round_number in range(runs):
            order = list(programs) if round_number % 2 == 0 else list(reversed(programs))
            for key in order:
                argv = programs[key]
                started = time.perf_counter()
                pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
                os.waitpid(pid, 0)
                times[key].append((time.perf_counter() - started) * 1e3)
        peaks = {key: [] for key in programs}
        spawn = os.path.join(build, "tolvex_spawn")
        for _ in range(5):
            for key, argv in programs.items():
                read_end, write_end = os.pipe()
                subprocess.run([spawn, str(write_end)] + argv, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                               check=True)
                os.close(write_end)
                with os.fdopen(read_end) as report:
                    for line in report:
                        words = line.split()
                        if words and words[0] == "end":
                            peaks[key].append(int(words[1]))
    finally:
        os.chdir(here)
        os.close(devnull)
    return times, peaks


def nme_rows(table, times, peaks, runs):
    table.section(f"nme from the shell, two full files (6,145 records each), {runs} runs of each interleaved")
    for key in ("nme list", "nme diff", "cmp"):
        table.add(f"{key}: start to end", times[key], "ms", digits=3)
    for key in ("nme list", "nme diff"):
        ratios = [a / b for a, b in zip(times[key], times["cmp"]) if b]
        r = median(ratios)
        table.add(f"{key} / cmp (same round)", ratios, goal="<= 2", met=r is not None and r <= 2)
    for key in ("nme list", "nme diff", "cmp"):
        goal = "< 2 MB" if key != "cmp" else None
        m = peaks[key]
        table.add(f"{key}: peak memory (max RSS, wait4)", m, "MB", digits=2, scale=1 / 1024, goal=goal,
                  met=(bool(m) and median(m) / 1024 < 2) if goal else None)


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
    parser.add_argument("--nme-runs", type=int, default=200)
    parser.add_argument("--skip-nme", action="store_true")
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
    data = os.path.join(build, "data")
    if not args.skip_whole_binary or not args.skip_nme:
        subprocess.run([os.path.join(build, "tolvex_bench"), "--make-files", data], check=True,
                       stdout=subprocess.DEVNULL)
    if not args.skip_whole_binary:
        figures, settled = whole_binary(build, data, args.rounds, args.idle_seconds, args.usage_seconds,
                                        args.idle_runs)
        whole_binary_rows(table, figures, settled, args.idle_seconds, args.usage_seconds)
        saved.update({"whole_binary": {term: {k: v for k, v in run.items() if k != "programs"}
                                       for term, run in figures.items()},
                      "first_screens_settled": settled})
    if not args.skip_nme:
        print(f"nme: {args.nme_runs} runs each of nme list, nme diff and cmp", flush=True)
        times, peaks = nme_runs(build, data, args.nme_runs)
        nme_rows(table, times, peaks, args.nme_runs)
        saved["nme"] = {"times_ms": times, "maxrss_kb": peaks}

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
