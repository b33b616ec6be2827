"""nme and the signals that end a program, as its parent sees them (waitpid, not a shell's $?):
- a signal that arrives while nme writes waits until every record is written, then nme dies of it;
- a shell loop stops on an interrupt that comes while nme writes, as on any program an interrupt ends;
- a signal that was ignored when nme started (nohup, trap '' in the shell) stays ignored: the run ends as
  if none had come.
nme is caught inside the write by its blocked signals (/proc/PID/status), stopped there, sent the signal,
and continued; a run it was not caught in is tried again.

    python3 signals.py <nme-binary>
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

RECORDS = 6145
ATTEMPTS = 50


def record(name):
    return name.encode().ljust(11, b"\0")


# Channel 0 unassigned in both: copy --differing writes channels 1 to 6144.
SOURCE = record("") + b"".join(record(f"C{channel}") for channel in range(1, RECORDS))
TARGET = record("") * RECORDS


def blocked(pid):
    """The signals the process blocks now, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigBlk:"):
                    mask = int(line.split()[1], 16)
                    return {number for number in range(1, 65) if mask & (1 << (number - 1))}
    except OSError:
        pass
    return None


def state(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def children(pid):
    """The children of a process: from its own list where the kernel keeps one, else from every process's
    parent."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listed:
            return [int(child) for child in listed.read().split()]
    except FileNotFoundError:
        pass
    except OSError:
        return []
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


def runs(pid, binary):
    try:
        return os.readlink(f"/proc/{pid}/exe") == os.path.realpath(binary)
    except OSError:
        return False


def arguments(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return [word.decode(errors="replace") for word in cmdline.read().split(b"\0")[:-1]]
    except OSError:
        return []


def nme_child(run, nme, target):
    """The nme that `run` starts to write `target`, once it runs nme; None when `run` ended first or went on
    to an nme that writes another file (the one on `target` ended before it was seen)."""
    while run.poll() is None:
        for child in children(run.pid):
            if runs(child, nme):
                return child if target in arguments(child)[1:] else None
    return None


def send(pid, number):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


def stopped_in_write(pid, nme, probe):
    """Waits until nme (maybe still to be started under this process id) blocks `probe`, which it does only
    while it writes, stops it there and tells whether it still writes; False when it ended first."""
    while True:
        held = blocked(pid)
        if held is None or state(pid) in ("Z", None):
            return False
        if probe in held and runs(pid, nme):
            break
    send(pid, signal.SIGSTOP)
    deadline = time.monotonic() + 10
    while state(pid) not in ("T", "Z", None):
        if time.monotonic() > deadline:
            sys.exit("FAIL: nme never stopped")
        time.sleep(0.001)
    held = blocked(pid)
    return state(pid) == "T" and held is not None and probe in held


def caught_run(work, command, nme, probe, signal_number, child=False):
    """Starts `command` (in a session of its own; it is nme, or execs it) until nme is stopped inside its
    write, then sends it the signal and continues it. With `child` the command runs nme as its children,
    one after another, and only the one that writes TO.NME counts; the signal goes to the whole session, as
    Ctrl-C sends it. Returns the command's status and its standard error."""
    for _ in range(ATTEMPTS):
        for name in ("TO.NME", "B.NME", "C.NME"):
            with open(os.path.join(work, name), "wb") as out:
                out.write(TARGET)
        err = tempfile.TemporaryFile(dir=work)
        run = subprocess.Popen(command, cwd=work, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                               start_new_session=True)
        pid = nme_child(run, nme, "TO.NME") if child else run.pid
        if pid is not None and stopped_in_write(pid, nme, probe):
            if not child:
                send(pid, signal_number)
            else:
                os.killpg(run.pid, signal_number)
            send(pid, signal.SIGCONT)
            status = run.wait(timeout=20)
            err.seek(0)
            return status, err.read().decode(errors="replace")
        if pid is not None:
            send(pid, signal.SIGCONT)
        run.wait(timeout=20)
    sys.exit(f"FAIL: nme was never caught while writing in {ATTEMPTS} runs")


def contents(work, name):
    with open(os.path.join(work, name), "rb") as file:
        return file.read()


failures = []


def check(what, expected, actual):
    if expected != actual:
        failures.append(f"{what}: expected [{expected}], got [{actual}]")


def ending(status):
    return f"signal {signal.Signals(-status).name}" if status < 0 else f"exit {status}"


def main():
    nme = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "FROM.NME"), "wb") as out:
            out.write(SOURCE)
        copy = [nme, "copy", "FROM.NME", "TO.NME", "--differing"]

        # Held: every record written, then the death; a CPU limit's and a stray user signal too, and the
        # faults when another process sends them.
        for number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGXCPU,
                       signal.SIGUSR1, signal.SIGSYS, signal.SIGTRAP, signal.SIGBUS, signal.SIGSEGV):
            probe = signal.SIGTERM if number != signal.SIGTERM else signal.SIGINT
            status, err = caught_run(work, copy, nme, probe, number)
            check(f"the end after {number.name} while writing", f"signal {number.name}", ending(status))
            check(f"TO.NME after {number.name} while writing", True, contents(work, "TO.NME") == SOURCE)
            check(f"standard error after {number.name} while writing", "", err)

        # Ignored at the start: nothing at all.
        ignoring = [
            ("nohup", signal.SIGHUP, ["nohup"] + copy),
            ("trap '' INT", signal.SIGINT, ["bash", "-c", "trap '' INT; exec \"$0\" \"$@\""] + copy),
            ("trap '' QUIT", signal.SIGQUIT, ["bash", "-c", "trap '' QUIT; exec \"$0\" \"$@\""] + copy),
            ("trap '' TERM", signal.SIGTERM, ["bash", "-c", "trap '' TERM; exec \"$0\" \"$@\""] + copy),
        ]
        for how, number, command in ignoring:
            probe = signal.SIGTERM if number != signal.SIGTERM else signal.SIGINT
            status, err = caught_run(work, command, nme, probe, number)
            check(f"the end after {number.name} under {how}", "exit 0", ending(status))
            check(f"TO.NME after {number.name} under {how}", True, contents(work, "TO.NME") == SOURCE)
            check(f"standard error after {number.name} under {how}", "", err)

        # A loop over three files, interrupted while the first is written, as Ctrl-C interrupts the shell and
        # its child alike: the first file is whole, the loop goes no further.
        loop = ["bash", "-c", 'for f in TO.NME B.NME C.NME; do "$0" copy FROM.NME "$f" --differing; done', nme]

        status, err = caught_run(work, loop, nme, signal.SIGTERM, signal.SIGINT, child=True)
        check("the loop's end after an interrupt while writing", "signal SIGINT", ending(status))
        check("the first file of the loop", True, contents(work, "TO.NME") == SOURCE)
        check("the second file of the loop", True, contents(work, "B.NME") == TARGET)
        check("the third file of the loop", True, contents(work, "C.NME") == TARGET)
    if failures:
        for failure in failures:
            print("FAIL:", failure)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
