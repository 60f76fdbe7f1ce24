#!/usr/bin/env python3
"""Put a length-prefixed sample file (.h265s) into an MP4, so that any MP4 reader
(ffmpeg, a player) can check it.

Usage:
  h265s_to_mp4.py IN.h265s OUT.mp4 [--hvc1-out-of-band]

The record becomes the sample entry's hvcC box and each sample one MP4 sample, with its
times (100 ns units) and sync flag. With --hvc1-out-of-band the sample entry is hvc1 and
the VPS, SPS and PPS units are taken out of the samples, so that a decoder can only work
from the record: the record itself is then what is being checked. Standard library only;
every length of the input is checked, and bad input ends with a one-line message.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mp4_to_h265s import BadInput, MAGIC, fail_if, parse_hvcc, split_nals  # noqa: E402

TIMESCALE = 10_000_000  # the file's REFERENCE_TIME units
PARAMETER_SET_TYPES = (32, 33, 34)


def box(btype, *payload):
    body = b"".join(payload)
    return struct.pack(">I4s", 8 + len(body), btype) + body


def full_box(btype, version, flags, *payload):
    return box(btype, struct.pack(">I", (version << 24) | flags), *payload)


def read_h265s(data):
    fail_if(len(data) < 16 or data[:8] != MAGIC, "not a sample file")
    fourcc = data[8:12]
    (rlen,) = struct.unpack_from(">I", data, 12)
    fail_if(rlen > len(data) - 16, "record overruns the file")
    record = data[16:16 + rlen]
    samples = []
    pos = 16 + rlen
    while pos < len(data):
        fail_if(len(data) - pos < 24, f"sample {len(samples)}: truncated header")
        flags, start, stop, size = struct.unpack_from(">IqqI", data, pos)
        pos += 24
        fail_if(size > len(data) - pos, f"sample {len(samples)}: size overruns the file")
        samples.append((flags, start, stop, data[pos:pos + size]))
        pos += size
    fail_if(not samples, "no samples")
    return fourcc, record, samples


def strip_parameter_sets(sample, where):
    out = []
    pos = 0
    for nal_type, _tid, size in split_nals(sample, 4, where):  # checks every length
        if nal_type not in PARAMETER_SET_TYPES:
            out.append(sample[pos:pos + 4 + size])
        pos += 4 + size
    return b"".join(out)


def sample_entry(fourcc, record, width, height):
    visual = (b"\0" * 6 + struct.pack(">H", 1) + b"\0" * 16 + struct.pack(">HH", width, height) +
              struct.pack(">II", 0x00480000, 0x00480000) + b"\0" * 4 + struct.pack(">H", 1) +
              b"\0" * 32 + struct.pack(">Hh", 0x18, -1))
    return box(fourcc, visual, box(b"hvcC", record))


def build_mp4(fourcc, record, samples, width, height):
    # Decode times are the sorted presentation times; the composition offsets carry the
    # reordering (signed, ctts version 1).
    starts = [s[1] for s in samples]
    dts = sorted(starts)
    durations = [max(0, b - a) for a, b in zip(dts, dts[1:])]
    last = samples[-1][2] - samples[-1][1]
    durations.append(max(0, last))
    offsets = [p - d for p, d in zip(starts, dts)]
    total = dts[-1] - dts[0] + durations[-1]

    mdat_payload = b"".join(s[3] for s in samples)
    stts = full_box(b"stts", 0, 0, struct.pack(">I", len(durations)),
                    b"".join(struct.pack(">II", 1, d) for d in durations))
    ctts = full_box(b"ctts", 1, 0, struct.pack(">I", len(offsets)),
                    b"".join(struct.pack(">Ii", 1, o) for o in offsets))
    sync = [i + 1 for i, s in enumerate(samples) if s[0] & 0x1]
    stss = full_box(b"stss", 0, 0, struct.pack(">I", len(sync)),
                    b"".join(struct.pack(">I", i) for i in sync))
    stsc = full_box(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, len(samples), 1))
    stsz = full_box(b"stsz", 0, 0, struct.pack(">II", 0, len(samples)),
                    b"".join(struct.pack(">I", len(s[3])) for s in samples))
    stsd = full_box(b"stsd", 0, 0, struct.pack(">I", 1), sample_entry(fourcc, record, width, height))

    def moov(chunk_offset):
        co64 = full_box(b"co64", 0, 0, struct.pack(">IQ", 1, chunk_offset))
        stbl = box(b"stbl", stsd, stts, ctts, stss, stsc, stsz, co64)
        dinf = box(b"dinf", full_box(b"dref", 0, 0, struct.pack(">I", 1), full_box(b"url ", 0, 1)))
        minf = box(b"minf", full_box(b"vmhd", 0, 1, b"\0" * 8), dinf, stbl)
        hdlr = full_box(b"hdlr", 0, 0, b"\0" * 4, b"vide", b"\0" * 12, b"VideoHandler\0")
        mdhd = full_box(b"mdhd", 1, 0, struct.pack(">QQIQ", 0, 0, TIMESCALE, total), b"\x55\xc4\0\0")
        matrix = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
        tkhd = full_box(b"tkhd", 1, 3, struct.pack(">QQIIQ", 0, 0, 1, 0, total), b"\0" * 8,
                        struct.pack(">hhhH", 0, 0, 0, 0), matrix,
                        struct.pack(">II", width << 16, height << 16))
        mvhd = full_box(b"mvhd", 1, 0, struct.pack(">QQIQ", 0, 0, TIMESCALE, total),
                        struct.pack(">IH", 0x10000, 0x100), b"\0" * 10, matrix, b"\0" * 24,
                        struct.pack(">I", 2))
        return box(b"moov", mvhd, box(b"trak", tkhd, box(b"mdia", mdhd, hdlr, minf)))

    ftyp = box(b"ftyp", b"isom", struct.pack(">I", 512), b"isomiso2mp41")
    mdat_header = struct.pack(">I4sQ", 1, b"mdat", 16 + len(mdat_payload))  # 64-bit size
    size_of_moov = len(moov(0))
    chunk_offset = len(ftyp) + size_of_moov + len(mdat_header)
    return ftyp + moov(chunk_offset) + mdat_header + mdat_payload


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    out_of_band = "--hvc1-out-of-band" in argv[1:]
    if len(args) != 2 or any(a not in ("--hvc1-out-of-band",) for a in argv[1:] if a.startswith("--")):
        print(__doc__.split("\n\n")[1].strip(), file=sys.stderr)
        return 2
    try:
        with open(args[0], "rb") as f:
            fourcc, record, samples = read_h265s(f.read())
        parse_hvcc(record, "hvcC")  # refuses a record the MP4 could not carry
        if out_of_band:
            fourcc = b"hvc1"
            samples = [(fl, st, sp, strip_parameter_sets(d, f"sample {i}"))
                       for i, (fl, st, sp, d) in enumerate(samples)]
        with open(args[1], "wb") as f:
            f.write(build_mp4(fourcc, record, samples, 0, 0))
    except BadInput as e:
        print(f"{args[0]}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
