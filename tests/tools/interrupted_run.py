#!/usr/bin/env python3
"""Interrupts a tool while it writes its output, and checks that nothing is left.

The tool reads INPUT through the FIFO FIFO (made here), and is to write into the empty
folder DIR. Its input's bytes go into the FIFO, which then stays open: the tool waits for
more, its output unfinished. Once a file has appeared in DIR (the output's temporary file), the tool gets the
signal. It passes when the tool ends as that signal ends a process (killed by it, or with
the status given), and DIR is empty again.

Usage: interrupted_run.py SIGNAL[:STATUS] INPUT FIFO DIR COMMAND...
"""
import os
import signal
import subprocess
import sys
import threading
import time

WAIT_SECONDS = 60


def fail(message):
    print(f"interrupted_run: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    how, source, fifo, folder, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], \
        sys.argv[5:]
    name, _, status = how.partition(":")
    sig = getattr(signal, name)
    os.mkfifo(fifo)
    # Opened for writing before the tool opens it, so that a reader that does not wait for
    # a writer (Wine's server opens files without blocking) sees no end of input.
    feed = os.open(fifo, os.O_RDWR)
    data = open(source, "rb").read()

    def write_all():
        done = 0
        while done < len(data):
            done += os.write(feed, data[done:])

    # A shell gives a background job SIGINT ignored; the tool gets the default actions.
    tool = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in
                                                (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)])
    threading.Thread(target=write_all, daemon=True).start()
    deadline = time.monotonic() + WAIT_SECONDS
    while not os.listdir(folder):
        if tool.poll() is not None:
            fail(f"the tool ended ({tool.returncode}) before it wrote anything")
        if time.monotonic() > deadline:
            tool.kill()
            fail("nothing written")
        time.sleep(0.05)
    # Still writing: the rest of the input is yet to come.
    time.sleep(0.2)
    writing = os.listdir(folder)
    tool.send_signal(sig)
    try:
        code = tool.wait(WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        tool.kill()
        fail(f"still running after {name}")
    os.close(feed)
    left = os.listdir(folder)
    want = int(status) if status else -sig
    if code != want or left:
        fail(f"{name} while writing {writing}: exit {code} (want {want}), left {left}")


if __name__ == "__main__":
    main()
