"""Runs a program as its child and tells exactly how it ended, which a shell's $? cannot: "signal N" when a
signal ended it (WIFSIGNALED), "exit N" when it exited. Ends itself with the status a shell would show
(128 + N after a signal), so that a script goes on as with the program itself.

    python3 ending.py <file-for-the-ending> <program> [argument ...]
"""
import subprocess
import sys


def main():
    ending, command = sys.argv[1], sys.argv[2:]
    # Signals the shell ignored stay ignored for the program; those Python ignores for itself are put back.
    child = subprocess.Popen(command)
    while True:
        try:
            code = child.wait()
            break
        except KeyboardInterrupt:
            continue
    with open(ending, "w") as out:
        out.write(f"signal {-code}\n" if code < 0 else f"exit {code}\n")
    sys.exit(128 - code if code < 0 else code)


if __name__ == "__main__":
    main()
