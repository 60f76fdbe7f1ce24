#!/usr/bin/env python3
"""Put NAL units of unspecified type into an H.265 stream, as extensions carry them.

Dolby Vision, for one, puts its enhancement layer in units of type 63 and its RPU in
units of type 62 behind each picture's slices. This writes, behind the last slice
segment of every picture, one type-63 unit and one type-62 unit; behind those of every
fifth picture from the third on, one type-48 unit, which begins the next access unit
(H.265 7.4.2.4.4) as a prefix SEI would. The payloads are made-up bytes from a fixed
seed, escaped with emulation-prevention bytes; some of them hold an escaped 00 00 01.
The stream's own bytes stay as they were, so its pictures decode as before.

Usage: add_unspecified_units.py IN.h265 OUT.h265
"""
import re
import sys

from add_vcl_hrd import escape

UNSPEC48, UNSPEC62, UNSPEC63 = 48, 62, 63
START_CODE = b"\x00\x00\x01"
# ffmpeg reads a type-62 unit at the end of an access unit as a Dolby Vision RPU: its
# prefix 25 and an RPU type of 1, which ffmpeg passes over, keep the decoder quiet.
RPU_LEAD = b"\x19\x04"


def fail(message):
    sys.exit(f"add_unspecified_units: {message}")


def units(data):
    """(type, first slice of a picture, offset just past the unit's last byte)."""
    starts = [m.end() for m in re.finditer(START_CODE, data)]
    found = []
    for i, s in enumerate(starts):
        end = starts[i + 1] - len(START_CODE) if i + 1 < len(starts) else len(data)
        while end > s + 2 and data[end - 1] == 0:
            end -= 1  # the zero_byte of a four-byte start code
        nal_type = (data[s] >> 1) & 0x3F
        first_slice = nal_type < 32 and (data[s + 2] & 0x80) != 0
        found.append((nal_type, first_slice, end))
    return found


def unit(nal_type, seed, size, lead=b""):
    """A unit of the type (layer 0, TemporalId 0): lead, then made-up bytes, escaped."""
    state, raw = seed, bytearray(lead)
    for _ in range(size):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        raw.append((state >> 16) & 0xFF)
    if seed % 2 == 0:
        raw[size // 2:size // 2] = START_CODE  # escaped below to 00 00 03 01
    # The last byte of a unit is never 0 (H.265 7.4.2): a stop bit, as in an RBSP.
    return START_CODE + bytes([nal_type << 1, 1]) + escape(bytes(raw) + b"\x80")


def main():
    if len(sys.argv) != 3:
        fail("usage: add_unspecified_units.py IN.h265 OUT.h265")
    data = open(sys.argv[1], "rb").read()
    found = units(data)
    if not found:
        fail("no NAL units")
    # Where each picture's slices end: behind the last slice segment before the next
    # picture's first one, or before the end.
    ends, last_slice_end = [], None
    for nal_type, first_slice, end in found:
        if first_slice and last_slice_end is not None:
            ends.append(last_slice_end)
        if nal_type < 32:
            last_slice_end = end
    if last_slice_end is None:
        fail("no picture")
    ends.append(last_slice_end)
    out, at = bytearray(), 0
    for picture, end in enumerate(ends):
        out += data[at:end]
        out += unit(UNSPEC63, 2 * picture + 1, 120 + 37 * (picture % 5))
        out += unit(UNSPEC62, 2 * picture + 2, 24 + 5 * (picture % 7), RPU_LEAD)
        if picture % 5 == 2 and picture + 1 < len(ends):
            out += unit(UNSPEC48, 1000 + picture, 16)
        at = end
    out += data[at:]
    open(sys.argv[2], "wb").write(out)


if __name__ == "__main__":
    main()
