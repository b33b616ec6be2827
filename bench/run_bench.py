"""`make bench`: runs every benchmark of TOLVEX and prints one table of figures, ratios and goals.

In-process figures come from tolvex_bench (Google Benchmark, repetitions in random interleaved order);
whole-binary start-ups from tolvex_timer (bench/first_screen_timer.c), a small C timer pinned to one idle
processor, in xterm-256color and in tmux-256color, each program measured the same way, in rounds that run
TOLVEX (both modes), the floors and every installed peer one after another, so that each ratio is taken
within one round; keys through the pty driver (pty_driver.py); the bytes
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
import signal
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

    table.section("Saving, in-process: UpdateChannelFiles and the closes that flush, both halves of N channels "
                  "changed, against the same pwrite calls and fsyncs (taken in turns)")
    for n in (1, 100, 6144):
        name = f"save/changed_{n}"
        save = col(name, "seconds", 1e6)
        floor = col(name, "floor_us")
        ratios = col(name, "save_over_floor")
        bytes_half = col(name, "bytes_per_half")
        table.add(f"N = {n}: save", save, "us", digits=1)
        table.add(f"N = {n}: floor, the same pwrite calls and 2 fsyncs", floor, "us", digits=1)
        r = median(ratios)
        goal = 1.05 if n == 1 else 3
        table.add(f"N = {n}: save / floor", ratios, goal=f"<= {goal}", met=r is not None and r <= goal)
        table.add(f"N = {n}: bytes written per changed half", bytes_half, digits=2, goal="= 11",
                  met=bool(bytes_half) and all(b == 11 for b in bytes_half))
        table.add(f"N = {n}: host writes per changed half", col(name, "writes_per_half"), digits=2)
        table.add(f"N = {n}: host reads (the read-back, one per stretch of nearby records)", col(name, "reads"),
                  digits=0)
        table.add(f"N = {n}: flushes", col(name, "syncs"), digits=0)
        table.add(f"N = {n}: locks taken", col(name, "locks"), digits=0)
    table.add("leaving without a change: flushes", col("save/unchanged_close", "syncs"), digits=0, goal="= 0",
              met=all(v == 0 for v in col("save/unchanged_close", "syncs")))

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
    figures["page_faults"] = end["page_faults"]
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
        "physical": Program("physical floor", [os.path.join(build, "tolvex_floor_physical"),
                                               f"screen-{keys['term']}.bin", one, two], cwd=data, ready=b"ABORT",
                            keys=False),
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


def idle_cpu(seconds=1.0):
    """The processor of ours that was idlest over `seconds` (from /proc/stat), for the timed rounds."""
    def sample():
        idle = {}
        with open("/proc/stat") as f:
            for line in f:
                words = line.split()
                if words[0].startswith("cpu") and words[0] != "cpu":
                    idle[int(words[0][3:])] = int(words[4]) + int(words[5])
        return idle
    allowed = os.sched_getaffinity(0)
    before = sample()
    time.sleep(seconds)
    after = sample()
    return max((cpu for cpu in after if cpu in allowed and cpu in before), key=lambda cpu: after[cpu] - before[cpu])


def timed_rounds(build, plan, rounds, env_extra, cpu):
    """Runs the plan (key -> (kind, cwd, typed, quit keys, marker, argv)) through tolvex_timer, `rounds` interleaved
    rounds pinned to `cpu`; returns key -> a list of runs, each {ms, bytes, target, page_faults, maxrss_kb,
    status, complete}."""
    plan_path = os.path.join(build, "timer-plan.txt")
    hexes = lambda data: data.hex() if data else "-"
    with open(plan_path, "w") as f:
        for key, (kind, cwd, typed, quit_keys, marker, argv) in plan.items():
            keys = ",".join(k.hex() for k in quit_keys) if quit_keys else "-"
            f.write("\t".join([key, kind, cwd, hexes(typed), keys, hexes(marker)] + list(argv)) + "\n")
    env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS", "TMUX", "STY")}
    env.update({"LC_ALL": "C.UTF-8"})
    env.update(env_extra)
    out = subprocess.run([os.path.join(build, "tolvex_timer"), "--cpu", str(cpu), "--rounds", str(rounds), plan_path],
                         env=env, capture_output=True, text=True, check=True).stdout
    runs = {key: [] for key in plan}
    for line in out.splitlines():
        words = line.split()
        if words and words[0] == "run":
            runs[words[1]].append({"ms": float(words[3]), "bytes": int(words[4]), "target": int(words[5]),
                                   "page_faults": int(words[6]) + int(words[7]), "maxrss_kb": int(words[8]),
                                   "status": int(words[9]), "complete": words[10] == "1"})
    return runs


def prepare_screen(build, data, term):
    """The physical floor's screen: the bytes of TOLVEX's own first screen in comparison mode, settled."""
    spawn = os.path.join(build, "tolvex_spawn")
    keys = pty_driver.terminal_keys(term)
    child = pty_driver.Child(spawn, [os.path.join(build, "tolvex"), "channels.nme", "otherbbs.nme"], cwd=data,
                             typed_ahead=b" ", term=term)
    child.read_until(b"ABORT", quiet=SETTLE, timeout=5.0)
    screen = bytes(child.output)
    child.finish([keys["f10"], b"n"])
    with open(os.path.join(data, f"screen-{term}.bin"), "wb") as f:
        f.write(screen)


def whole_binary(build, data, rounds, key_rounds, idle_seconds, usage_seconds, runs_idle):
    spawn = os.path.join(build, "tolvex_spawn")
    figures = {}
    cpu = idle_cpu()
    for term in TERMS:
        keys = pty_driver.terminal_keys(term)
        prepare_screen(build, data, term)
        programs, absent, dhexrc = programs_for(build, data, keys)
        write_dhex_keys(dhexrc, term)
        # Start-up, page faults and peak memory: the C timer, every program once a round, on one processor.
        print(f"whole binary, TERM={term}: {rounds} timed rounds of {', '.join(programs)} on processor {cpu}",
              flush=True)
        plan = {key: ("screen", p.cwd or data, p.typed_ahead, p.quit_keys, p.ready, p.argv) for key, p in programs.items()}
        timed = timed_rounds(build, plan, rounds, {"TERM": term, "HOME": os.path.join(data, "home")}, cpu)
        # Keys (bytes and processor time per key) through the pty driver, which answers each key's screen.
        results = {key: [] for key in programs}
        print(f"keys, TERM={term}: {key_rounds} rounds", flush=True)
        for round_number in range(key_rounds):
            order = [key for key in programs if programs[key].keys]
            if round_number % 2:
                order.reverse()
            for key in order:
                results[key].append(drive(spawn, programs[key], term, keys))
        results["tolvex_after_loading"] = [editor_after_loading(spawn, programs["tolvex"], term) for _ in range(5)]

        print(f"waiting, TERM={term}: {runs_idle} runs of each side by side, {idle_seconds} s in the editor, "
              f"{usage_seconds} s into the usage pause", flush=True)
        usage = Program("usage", [os.path.join(build, "tolvex")], cwd=data)
        idle = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(programs) + 1) as pool:
            jobs = {key: pool.submit(idle_runs, spawn, programs[key], runs_idle, idle_seconds, term)
                    for key in programs if key not in ("floor", "single", "physical")}
            jobs["usage"] = pool.submit(idle_runs, spawn, usage, runs_idle, usage_seconds, term)
            for key, job in jobs.items():
                idle[key] = job.result()
        figures[term] = {"programs": programs, "results": results, "timed": timed, "idle": idle, "absent": absent,
                         "cpu": cpu}

    settled = {}
    for term in BYTE_TERMS:
        keys = pty_driver.terminal_keys(term)
        programs, _, dhexrc = programs_for(build, data, keys)
        write_dhex_keys(dhexrc, term)
        print(f"first screens settled, TERM={term}", flush=True)
        prepare_screen(build, data, term)
        settled[term] = {key: [settled_bytes(spawn, program, term) for _ in range(3)]
                         for key, program in programs.items() if key != "physical"}
    return figures, settled


def whole_binary_rows(table, figures, settled, idle_seconds, usage_seconds):
    for term, run in figures.items():
        programs, results, idle, absent = run["programs"], run["results"], run["idle"], run["absent"]
        timed = run["timed"]
        from_timer = {"first_screen_ms": "ms", "page_faults": "page_faults", "maxrss_kb": "maxrss_kb",
                      "first_screen_bytes": "target"}

        def col(key, figure):
            if figure in from_timer:
                return [r[from_timer[figure]] for r in timed.get(key, []) if r["complete"]]
            return [r[figure] for r in results.get(key, []) if isinstance(r, dict) and r.get(figure) is not None]

        peers = [key for key in programs if key not in ("tolvex", "single", "floor", "physical")]
        fastest = min((median(col(key, "first_screen_ms")) for key in peers if col(key, "first_screen_ms")),
                      default=None)
        fastest_key = min((key for key in peers if col(key, "first_screen_ms")),
                          key=lambda key: median(col(key, "first_screen_ms")), default=None)

        def same_round(key, other):
            """key's start over other's, round by round."""
            pairs = zip(timed.get(key, []), timed.get(other, []))
            return [a["ms"] / b["ms"] for a, b in pairs if a["complete"] and b["complete"] and b["ms"] > 0]

        table.section(f"Whole binary in an 80 x 25 pty (TERM={term}), two full files: {len(timed['tolvex'])} rounds "
                      f"timed by tolvex_timer on processor {run['cpu']}")
        for key, label, peer_goal, physical_goal in (("tolvex", "comparison mode", 0.75, 1.5),
                                                      ("single", "one file", 0.70, None)):
            t = col(key, "first_screen_ms")
            ratios = same_round(key, "floor")
            table.add(f"{label}: start to first editor screen", t, "ms", digits=2,
                      goal=f"<= fastest peer ({fastest:.2f})" if fastest else None,
                      met=None if not fastest else bool(t) and median(t) <= fastest)
            if fastest_key:
                r = same_round(key, fastest_key)
                table.add(f"{label}: start-up / fastest peer, {programs[fastest_key].name} (same round)", r,
                          goal=f"<= {peer_goal}", met=bool(r) and median(r) <= peer_goal)
            r = same_round(key, "physical")
            table.add(f"{label}: start-up / physical floor (same round)", r,
                      goal=f"<= {physical_goal}" if physical_goal else None,
                      met=(bool(r) and median(r) <= physical_goal) if physical_goal else None)
            table.add(f"{label}: start-up / curses floor (same round)", ratios, goal="<= 1.0",
                      met=bool(ratios) and median(ratios) <= 1.0)
            table.add(f"{label}: page faults (wait4, whole run)", col(key, "page_faults"), digits=0)
            failed = [r for r in timed[key] if not r["complete"]]
            if failed:
                table.note(f"  {label}: runs without a complete editor screen", str(len(failed)))
            m = col(key, "maxrss_kb")
            floor_m = col("floor", "maxrss_kb")
            table.add(f"{label}: peak memory (max RSS, wait4)", m, "MB", digits=2, scale=1 / 1024,
                      goal="<= floor", met=bool(m) and bool(floor_m) and median(m) <= median(floor_m))
            table.add(f"{label}: bytes to the terminal from start", col(key, "first_screen_bytes"), digits=0)
        table.add("physical floor: static, reads the files, writes the screen, exits",
                  col("physical", "first_screen_ms"), "ms", digits=2)
        table.add("physical floor: page faults", col("physical", "page_faults"), digits=0)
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
            table.add(f"{name}: page faults (whole run)", col(key, "page_faults"), digits=0)
            if any(os.WIFSIGNALED(r["status"]) and os.WTERMSIG(r["status"]) == signal.SIGKILL for r in timed[key]):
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


# ---------------------------------------------------------------- counted runs: syscalls, instructions

WAITS = ("poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait")


def syscalls_to_first_screen(trace):
    """System calls in a strace log up to the wait for the first key: the first wait (or read of the
    terminal) after the first write; every call when there is none (a program that ends by itself)."""
    with open(trace) as f:
        calls = [line for line in f if line and line[0].isalpha() and not line.startswith("+++")]
    wrote = False
    for index, line in enumerate(calls):
        name = line.split("(", 1)[0]
        if name == "write":
            wrote = True
        elif wrote and (name in WAITS or line.startswith("read(0,")):
            return index
    return len(calls)


SETTING_UP = ("openat", "open", "signalfd4", "mmap", "socket", "pipe2", "dup", "dup2", "dup3")


def exit_calls(trace):
    """System calls of the end of a run (after its last wait for a key) and what the start set up that an
    end may undo: descriptors and mappings made, dispositions and masks changed, the terminal's modes set,
    and three more (the terminal's leave sequence, the last screen, the exit itself)."""
    with open(trace) as f:
        calls = [line for line in f if line and line[0].isalpha() and not line.startswith("+++")]
    last_wait = max((i for i, line in enumerate(calls) if line.split("(", 1)[0] in WAITS), default=len(calls) - 1)
    start = calls[:syscalls_to_first_screen(trace)]
    set_up = sum(1 for line in start if line.split("(", 1)[0] in SETTING_UP and " = -1 " not in line)
    set_up += sum(1 for line in start if line.startswith("rt_sigaction(") and ", NULL," not in line.split(")", 1)[0][:40])
    set_up += sum(1 for line in start if line.startswith("rt_sigprocmask(SIG_BLOCK"))
    set_up += sum(1 for line in start if line.startswith("ioctl(") and "TCSETS" in line)
    return len(calls) - last_wait - 2, set_up + 3  # the key's read after the wait is not the end's


def callgrind_counts(out):
    """Instructions of a callgrind run: the total, and those inside the unwinder."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True).stdout
    total, unwinding = None, 0
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if "PROGRAM TOTALS" in line:
            total = int(words[0].replace(",", ""))
        elif ":_Unwind_RaiseException " in line or line.rstrip().endswith(":_Unwind_RaiseException"):
            unwinding = max(unwinding, int(words[0].replace(",", "")))
    return total, unwinding


def counted_runs(build, data, term):
    """Each of TOLVEX (both modes), bvi and the physical floor once under strace and once under callgrind
    (valgrind): system calls to the first screen, and instructions of the whole run with those of unwinding."""
    spawn = os.path.join(build, "tolvex_spawn")
    keys = pty_driver.terminal_keys(term)
    prepare_screen(build, data, term)
    programs, _, _ = programs_for(build, data, keys)
    chosen = {key: programs[key] for key in ("tolvex", "single", "physical", "bvi") if key in programs}
    counts = {}
    for key, program in chosen.items():
        figures = {}
        for tool in ("strace", "callgrind"):
            if not shutil.which("strace" if tool == "strace" else "valgrind"):
                continue
            out = os.path.join(data, f"{key}.{tool}")
            wrapper = (["strace", "-o", out] if tool == "strace" else
                       ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"])
            child = pty_driver.Child(spawn, wrapper + program.argv, cwd=program.cwd, env_extra=program.env,
                                     typed_ahead=program.typed_ahead, term=term)
            child.read_until(program.ready, quiet=0.3, timeout=20.0)
            child.finish(program.quit_keys, timeout=10.0)
            if tool == "strace":
                figures["syscalls"] = syscalls_to_first_screen(out)
                if key in ("tolvex", "single"):
                    figures["exit_syscalls"], figures["undo_budget"] = exit_calls(out)
            else:
                figures["instructions"], figures["unwinding"] = callgrind_counts(out)
            os.remove(out)
        counts[key] = (program.name, figures)
    return counts


def counted_rows(table, counted):
    for term, counts in counted.items():
        table.section(f"Counted once (TERM={term}): system calls to the first screen, instructions of the "
                      "whole run (start, first screen, quit keys)")
        for key, (name, figures) in counts.items():
            table.add(f"{name}: system calls to the first screen", figures.get("syscalls"), digits=0)
            table.add(f"{name}: user instructions, whole run", figures.get("instructions"), "M", digits=2,
                      scale=1e-6)
            if key in ("tolvex", "single") and figures.get("exit_syscalls") is not None:
                e, budget = figures["exit_syscalls"], figures["undo_budget"]
                table.add(f"{name}: system calls of the end (after the last key)", e, digits=0,
                          goal=f"<= what the start set up ({budget})", met=e <= budget)
            if key in ("tolvex", "single"):
                u = figures.get("unwinding")
                table.add(f"{name}: of which unwinding at the end", u, "M", digits=3, scale=1e-6,
                          goal="0", met=u == 0 if u is not None else None)


# ---------------------------------------------------------------- files of 2 GB

def big_files(build, data, rounds):
    """A 2 GB file that is one hole and a dense one of zero bytes: start to the first editor screen (one
    file), `cat FILE > /dev/null` of the dense one in the same round, and how long after a SIGTERM sent
    40 ms into the dense load the run ends; all timed by tolvex_timer in interleaved rounds."""
    tolvex = os.path.join(build, "tolvex")
    sparse, dense = os.path.join(data, "SPARSE.NME"), os.path.join(data, "DENSE.NME")
    size = 2 * 1024 ** 3
    with open(sparse, "wb") as f:
        f.truncate(size)
    with open(dense, "wb") as f:
        block = bytes(1024 * 1024)
        for _ in range(size // len(block)):
            f.write(block)
    term = TERMS[0]
    keys = pty_driver.terminal_keys(term)
    quit_keys = [keys["f10"], b"n"]
    try:
        subprocess.run(["cat", dense], stdout=subprocess.DEVNULL, check=True)  # in the page cache
        plan = {"sparse": ("screen", data, b" ", quit_keys, b"ABORT", [tolvex, sparse]),
                "dense": ("screen", data, b" ", quit_keys, b"ABORT", [tolvex, dense]),
                "cat": ("run", data, b"", [], b"", [shutil.which("cat") or "/bin/cat", dense]),
                "signal": ("signal=40", data, b"", [], b"", [tolvex, dense])}
        timed = timed_rounds(build, plan, rounds, {"TERM": term}, idle_cpu())
    finally:
        os.remove(sparse)
        os.remove(dense)
    figures = {"sparse_ms": [r["ms"] for r in timed["sparse"]], "dense_ms": [r["ms"] for r in timed["dense"]],
               "cat_ms": [r["ms"] for r in timed["cat"]], "signal_ms": [r["ms"] for r in timed["signal"]]}
    figures["speed"] = [c["ms"] / d["ms"] for c, d in zip(timed["cat"], timed["dense"]) if d["ms"] > 0]
    return figures


def big_file_rows(table, figures):
    table.section(f"Files of 2 GB (TERM={TERMS[0]}, one file), {len(figures['sparse_ms'])} rounds")
    s = figures["sparse_ms"]
    table.add("one hole: start to the first editor screen", s, "ms", digits=1, goal="<= 50 ms",
              met=bool(s) and median(s) <= 50)
    table.add("dense zero bytes: start to the first editor screen", figures["dense_ms"], "ms", digits=1)
    table.add("cat FILE > /dev/null of the dense file", figures["cat_ms"], "ms", digits=1)
    v = figures["speed"]
    table.add("dense load's speed / cat's (same round)", v, goal=">= 0.9", met=bool(v) and median(v) >= 0.9)
    g = figures["signal_ms"]
    table.add("SIGTERM 40 ms into the dense load: to the end of the run", g, "ms", digits=1, goal="<= 100 ms",
              met=bool(g) and max(g) <= 100)


# ---------------------------------------------------------------- nme beside cmp

def nme_runs(build, data, runs):
    """nme list, nme diff and cmp on the two full files, run one after another in each round (the order
    turned every other round) with standard output and error to /dev/null: wall time of each from posix_spawn to its
    end, and the peak resident set of each from wait4 in the small launcher."""
    nme = os.path.join(build, "nme")
    one, two = "channels.nme", "otherbbs.nme"
    programs = {"nme list": [nme, "list", one], "nme diff": [nme, "diff", one, two],
                "nme list --json": [nme, "list", one, "--json"], "nme get": [nme, "get", one, "100"],
                "nme find": [nme, "find", one, "NEWS"],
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
                pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                                                           (os.POSIX_SPAWN_DUP2, devnull, 2)])
                os.waitpid(pid, 0)
                times[key].append((time.perf_counter() - started) * 1e3)
        peaks = {key: [] for key in programs}
        spawn = os.path.join(build, "tolvex_spawn")
        for _ in range(5):
            for key, argv in programs.items():
                read_end, write_end = os.pipe()
                subprocess.run([spawn, str(write_end)] + argv, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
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


NME_READS = ("nme list", "nme list --json", "nme diff", "nme get", "nme find")


def nme_rows(table, times, peaks, runs):
    table.section(f"nme from the shell, two full files (6,145 records each), {runs} runs of each interleaved")
    for key in NME_READS + ("cmp",):
        table.add(f"{key}: start to end", times[key], "ms", digits=3)
    for key in NME_READS:
        ratios = [a / b for a, b in zip(times[key], times["cmp"]) if b]
        r = median(ratios)
        limit = 1.3 if key == "nme list --json" else 1.0
        table.add(f"{key} / cmp (same round)", ratios, goal=f"<= {limit}", met=r is not None and r <= limit)
    for key in NME_READS + ("cmp",):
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
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--key-rounds", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
    parser.add_argument("--usage-seconds", type=float, default=4.5)
    parser.add_argument("--idle-runs", type=int, default=20)
    parser.add_argument("--skip-in-process", action="store_true")
    parser.add_argument("--skip-whole-binary", action="store_true")
    parser.add_argument("--nme-runs", type=int, default=200)
    parser.add_argument("--skip-nme", action="store_true")
    parser.add_argument("--big-rounds", type=int, default=5)
    parser.add_argument("--skip-big-files", action="store_true")
    parser.add_argument("--skip-counted", action="store_true")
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
    if not (args.skip_whole_binary and args.skip_nme and args.skip_counted and args.skip_big_files):
        subprocess.run([os.path.join(build, "tolvex_bench"), "--make-files", data], check=True,
                       stdout=subprocess.DEVNULL)
    if not args.skip_whole_binary:
        figures, settled = whole_binary(build, data, args.rounds, args.key_rounds, args.idle_seconds, args.usage_seconds,
                                        args.idle_runs)
        whole_binary_rows(table, figures, settled, args.idle_seconds, args.usage_seconds)
        saved.update({"whole_binary": {term: {k: v for k, v in run.items() if k != "programs"}
                                       for term, run in figures.items()},
                      "first_screens_settled": settled})
    if not args.skip_counted:
        print("counted runs: strace and callgrind, once each", flush=True)
        counted = {term: counted_runs(build, data, term) for term in TERMS}
        counted_rows(table, counted)
        saved["counted"] = counted
    if not args.skip_big_files:
        print(f"files of 2 GB: {args.big_rounds} rounds", flush=True)
        big = big_files(build, data, args.big_rounds)
        big_file_rows(table, big)
        saved["big_files"] = big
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
