"""A terminal that stops reading: tolvex runs on a pseudo-terminal whose other end is never read, is made to
draw until the terminal takes no more (size-change signals redraw the screen), and then gets SIGTERM.
It must end while the terminal still reads nothing, dying of the signal, and give the terminal its modes
back. How long the end takes is only reported: the program gives up on such a terminal after a moment of
its own, which a busy machine stretches; a program that waited for the terminal would never end.

    python3 stalled_terminal.py <tolvex-binary> <work-directory>
"""
import fcntl
import os
import signal
import struct
import subprocess
import sys
import termios
import time


def pending(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def waiting(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] == "S"


def written(pid):
    with open(f"/proc/{pid}/io") as io:
        return next(int(line.split()[1]) for line in io if line.startswith("wchar:"))


def stalled(probe, pid):
    """A byte written beside the program finds no room while the program itself waits and writes nothing:
    the refusal is the terminal's, not a write of the program's holding the terminal at that moment."""
    before = written(pid)
    if not waiting(pid):
        return False
    try:
        os.write(probe, b"\0")
        return False
    except BlockingIOError:
        return waiting(pid) and written(pid) == before


def main():
    binary, work = sys.argv[1], sys.argv[2]
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    program = subprocess.Popen([binary, "CHANNELS.NME"], stdin=slave, stdout=slave, stderr=slave, cwd=work,
                               env=env, start_new_session=True)
    # Redraws until the terminal takes no more.
    probe = os.open(os.ttyname(slave), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
    deadline = time.monotonic() + 20
    while not stalled(probe, program.pid):
        if time.monotonic() > deadline:
            sys.exit("FAIL: the terminal never filled up")
        if program.poll() is not None:
            sys.exit(f"FAIL: the program ended early with status {program.returncode}")
        program.send_signal(signal.SIGWINCH)
        time.sleep(0.005)
    last = pending(master)
    if last < 2048:
        sys.exit(f"FAIL: only {last} bytes are waiting: the terminal never stopped taking output")
    started = time.monotonic()
    program.send_signal(signal.SIGTERM)
    try:
        # Far beyond the moment the program gives the terminal: only a program that waits for it gets here.
        status = program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        program.kill()
        sys.exit("FAIL: the program did not end after SIGTERM on a terminal that stopped reading")
    took = time.monotonic() - started
    if status != -signal.SIGTERM:
        sys.exit(f"FAIL: {'exit status ' + str(status) if status >= 0 else 'signal ' + str(-status)}, not SIGTERM")
    mode = termios.tcgetattr(slave)
    if not mode[3] & termios.ICANON or not mode[3] & termios.ECHO:
        sys.exit("FAIL: the terminal's modes were not given back")
    print(f"ended {took:.3f} s after SIGTERM with {last} bytes unread")


if __name__ == "__main__":
    main()
