"""Runs a program as its child and tells exactly how it ended, which a shell's $? cannot: "signal N" when a
signal ended it (WIFSIGNALED), "exit N" when it exited. Ends itself with the status a shell would show
(128 + N after a signal), so that a script goes on as with the program itself. What the program had read
and written by its end (its /proc/PID/io, taken before it is reaped) goes to the same file name with ".io"
after it.

    python3 ending.py <file-for-the-ending> <program> [argument ...]
"""
import os
import subprocess
import sys


def main():
    ending, command = sys.argv[1], sys.argv[2:]
    # Signals the shell ignored stay ignored for the program; those Python ignores for itself are put back.
    child = subprocess.Popen(command)
    while True:
        try:
            # Ended but not reaped yet, so that its counts can still be read.
            os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
            break
        except KeyboardInterrupt:
            continue
    try:
        with open(f"/proc/{child.pid}/io") as io, open(ending + ".io", "w") as out:
            out.write(io.read())
    except OSError:
        pass
    code = child.wait()
    with open(ending, "w") as out:
        out.write(f"signal {-code}\n" if code < 0 else f"exit {code}\n")
    sys.exit(128 - code if code < 0 else code)


if __name__ == "__main__":
    main()
