"""Runs a full-screen program in a pseudo-terminal of its own and measures it from outside.

The program gets an 80 x 25 terminal and TERM=xterm-256color (or the type asked for). The driver reads what
it writes, sends keys as that terminal would (the key strings come from the terminfo entry), and looks at the
child in
/proc: processor time from schedstat (nanoseconds on the processor, every thread), wake-ups from the
voluntary context switches in status, and at the end the peak resident set from wait4.
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

TERM = "xterm-256color"
ROWS, COLUMNS = 25, 80


def capability(term, name):
    """A string of the terminal's description, as tput gives it (one process per terminal type may read
    only one description through Python's curses)."""
    return subprocess.run(["tput", "-T", term, name], capture_output=True).stdout


def terminal_keys(term=TERM):
    """The strings the terminal sends for the keys the benchmarks press."""
    names = {"down": "kcud1", "up": "kcuu1", "pgdn": "knp", "pgup": "kpp", "ins": "kich1", "f10": "kf10"}
    keys = {key: capability(term, cap) for key, cap in names.items()}
    keys.update({"enter": b"\r", "esc": b"\x1b"})
    keys["term"] = term  # the type they are for
    return keys


def now():
    """Seconds of the monotonic clock that the launcher reads too."""
    return time.clock_gettime(time.CLOCK_MONOTONIC)


class Child:
    """One run of a program. `spawn` is the launcher (tolvex_spawn) that starts it and reports its
    start time, pid and, at the end, its resource use."""

    def __init__(self, spawn, argv, cwd=None, env_extra=None, typed_ahead=b"", term=TERM):
        env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS", "TMUX", "STY")}
        env.update({"TERM": term, "LC_ALL": "C.UTF-8"})
        env.update(env_extra or {})
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        report_read, report_write = os.pipe()
        os.set_inheritable(report_write, True)
        if typed_ahead:
            # Already waiting in the terminal when the program starts. The terminal does not echo it
            # (its echo would count as output); the line discipline echoes later than the write
            # returns, so echo stays off, and the program sets its own mode anyway.
            mode = termios.tcgetattr(slave)
            mode[3] &= ~termios.ECHO
            termios.tcsetattr(slave, termios.TCSANOW, mode)
            os.write(master, typed_ahead)
        self.launcher = os.fork()
        if self.launcher == 0:
            try:
                os.close(master)
                os.close(report_read)
                os.login_tty(slave)
                if cwd:
                    os.chdir(cwd)
                os.execve(spawn, [spawn, str(report_write)] + list(argv), env)
            finally:
                os._exit(127)
        os.close(slave)
        os.close(report_write)
        self.fd = master
        self.report = os.fdopen(report_read)
        words = self.report.readline().split()  # start <ns> pid <pid>
        if len(words) != 4:
            raise RuntimeError(f"cannot start {argv[0]}")
        self.started = int(words[1]) / 1e9
        self.pid = int(words[3])
        self.output = bytearray()
        self.last_output = self.started  # when the last byte arrived
        self.ended = False
        self.end_report = None

    # Reading. Every read takes what is there; `quiet` is how long no output counts as done.
    def _read_for(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], max(0.0, seconds))
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: the child has gone and closed the terminal
            data = b""
        if not data:
            self.ended = True
            return False
        self.output += data
        self.last_output = now()
        return True

    def read_until(self, text=None, quiet=0.05, timeout=10.0):
        """Reads until `text` has appeared after the present end (any output when None) and then
        `quiet` seconds pass without output. Returns whether that happened before the timeout."""
        start = len(self.output)
        deadline = now() + timeout
        seen = False
        while not self.ended:
            moment = now()
            if moment > deadline:
                return False
            if not seen:
                seen = (text in self.output[start:]) if text is not None else len(self.output) > start
            if seen:
                left = quiet - (moment - self.last_output)
                if left <= 0:
                    return True
                self._read_for(min(left, deadline - moment))
            else:
                self._read_for(deadline - moment)
        return seen

    def send(self, data):
        os.write(self.fd, data)

    # Looking at the child.
    def cpu_ns(self):
        total = 0
        try:
            for task in os.listdir(f"/proc/{self.pid}/task"):
                with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
        except OSError:
            pass
        return total

    def wakeups(self):
        total = 0
        try:
            for task in os.listdir(f"/proc/{self.pid}/task"):
                with open(f"/proc/{self.pid}/task/{task}/status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches"):
                            total += int(line.split()[1])
        except OSError:
            pass
        return total

    def end_after_signal(self, signal_number):
        """Sends the signal and waits for the program's end: seconds from the signal to the end, as the
        launcher saw it, and its report."""
        sent = now()
        os.kill(self.pid, signal_number)
        line = self.report.readline().split()
        took = now() - sent
        self.report_line = line
        return took

    def finish(self, keys=(), timeout=3.0):
        """Sends the keys that end the program and waits for it; kills it when it will not end.
        Returns the launcher's report: peak resident set (kB), user and system processor time (us),
        voluntary and involuntary context switches, wait status, and whether it had to be killed."""
        for key in keys:
            if self.ended:
                break
            self.send(key)
            self.read_until(quiet=0.02, timeout=1.0)
        deadline = now() + timeout
        while not self.ended and now() < deadline:
            self._read_for(deadline - now())
        killed = False
        if not self.ended:
            killed = True
            os.kill(self.pid, signal.SIGKILL)
        line = getattr(self, "report_line", None) or self.report.readline().split()
        os.waitpid(self.launcher, 0)
        os.close(self.fd)
        self.report.close()
        maxrss, utime, stime, voluntary, involuntary, status, minor, major = (int(w) for w in line[1:9])
        self.end_report = {"maxrss_kb": maxrss, "utime_us": utime, "stime_us": stime,
                           "voluntary": voluntary, "involuntary": involuntary, "status": status,
                           "page_faults": minor + major, "killed": killed}
        return self.end_report
