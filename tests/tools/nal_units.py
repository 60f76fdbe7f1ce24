#!/usr/bin/env python3
"""Lists the NAL units of an Annex B stream or a sample file, one line of hex each.

A sample file's samples each begin with a line "sample"; its record, times and flags are
left out. Trailing zero bytes are not part of a unit (H.265 7.4.2, B.2), so they are
taken off: two listings are equal when the files hold the same units in the same
samples, however the start codes were written.

Usage: nal_units.py FILE
"""
import re
import struct
import sys


def annexb_units(data):
    starts = [m.end() for m in re.finditer(b"\x00\x00\x01", data)]
    for i, s in enumerate(starts):
        end = starts[i + 1] - 3 if i + 1 < len(starts) else len(data)
        yield data[s:end].rstrip(b"\x00")


def sample_file_lines(data):
    at = 16 + struct.unpack(">I", data[12:16])[0]
    while at < len(data):
        size = struct.unpack(">I", data[at + 20:at + 24])[0]
        sample, at = data[at + 24:at + 24 + size], at + 24 + size
        yield "sample"
        p = 0
        while p < len(sample):
            length = struct.unpack(">I", sample[p:p + 4])[0]
            yield sample[p + 4:p + 4 + length].rstrip(b"\x00").hex()
            p += 4 + length


def main():
    data = open(sys.argv[1], "rb").read()
    lines = sample_file_lines(data) if data.startswith(b"H265SMP1") else (
        u.hex() for u in annexb_units(data))
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
