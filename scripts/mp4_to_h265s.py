#!/usr/bin/env python3
"""Extract the H.265 video track of an MP4 into a length-prefixed sample file.

Usage:
  mp4_to_h265s.py INPUT.mp4 OUTPUT.h265s   convert
  mp4_to_h265s.py --dump FILE.h265s        print header and one line per sample

Output layout (all integers big-endian):
  "H265SMP1", sample-entry FOURCC (hvc1/hev1), u32 R, R bytes of the bare hvcC
  record; then per sample until end of file: u32 flags (0x1 sync, 0x2
  discontinuity, 0x4 times valid), i64 start, i64 stop (100 ns units),
  u32 S, S bytes of sample data (NAL units behind 4-byte lengths, as in mdat).

Every size, count and offset read from the input is checked against what is
actually there; malformed input ends the program with a one-line message and
exit status 1.  Standard library only.
"""

import struct
import sys

MAGIC = b"H265SMP1"
FLAG_SYNC = 0x1
FLAG_DISCONTINUITY = 0x2
FLAG_TIMES_VALID = 0x4
UNITS_PER_SECOND = 10_000_000  # REFERENCE_TIME
I64_MIN, I64_MAX = -(1 << 63), (1 << 63) - 1
U32_MAX = (1 << 32) - 1

# Guard against absurd tables: a test clip has a few dozen samples, but the
# reader must not allocate without bound because a count field says so.
MAX_SAMPLES = 1 << 20


class BadInput(Exception):
    pass


def fail_if(cond, msg):
    if cond:
        raise BadInput(msg)


class Box:
    __slots__ = ("type", "start", "body", "end")

    def __init__(self, btype, start, body, end):
        self.type = btype
        self.start = start  # offset of the box header
        self.body = body    # offset of the payload
        self.end = end      # offset one past the payload


def iter_boxes(data, start, end, where):
    """Yield the boxes laid end to end in data[start:end]."""
    pos = start
    while pos < end:
        fail_if(end - pos < 8, f"{where}: truncated box header at offset {pos}")
        size, btype = struct.unpack_from(">I4s", data, pos)
        hdr = 8
        if size == 1:
            fail_if(end - pos < 16, f"{where}: truncated 64-bit box size at offset {pos}")
            (size,) = struct.unpack_from(">Q", data, pos + 8)
            hdr = 16
        elif size == 0:
            size = end - pos  # box runs to the end of its container
        fail_if(size < hdr, f"{where}: box {btype!r} at offset {pos} has size {size} below its header")
        fail_if(size > end - pos, f"{where}: box {btype!r} at offset {pos} (size {size}) overruns its container")
        if btype == b"uuid":
            fail_if(size < hdr + 16, f"{where}: uuid box at offset {pos} too small")
            hdr += 16
        yield Box(btype, pos, pos + hdr, pos + size)
        pos += size


def find_child(data, parent, btype, where, required=True):
    found = None
    for b in iter_boxes(data, parent.body, parent.end, where):
        if b.type == btype:
            fail_if(found is not None, f"{where}: more than one {btype.decode()} box")
            found = b
    fail_if(required and found is None, f"{where}: no {btype.decode()} box")
    return found


def full_box(data, box, min_payload, name):
    """Return (version, flags, offset past version/flags) for a FullBox."""
    fail_if(box.end - box.body < 4 + min_payload, f"{name}: box too small ({box.end - box.body} bytes)")
    vf = struct.unpack_from(">I", data, box.body)[0]
    return vf >> 24, vf & 0xFFFFFF, box.body + 4


def read_table(data, box, name, entry_size, header_extra=0):
    """FullBox with a u32 entry count followed by fixed-size entries."""
    _, _, pos = full_box(data, box, 4 + header_extra, name)
    pos += header_extra
    (count,) = struct.unpack_from(">I", data, pos)
    pos += 4
    fail_if(count > MAX_SAMPLES, f"{name}: entry count {count} is unreasonably large")
    fail_if(count * entry_size > box.end - pos,
            f"{name}: {count} entries of {entry_size} bytes do not fit in {box.end - pos} bytes")
    return count, pos


def parse_hvcc(rec, where):
    """Check the structure of a bare hvcC record; return a summary dict."""
    fail_if(len(rec) < 23, f"{where}: hvcC record is {len(rec)} bytes, need at least 23")
    fail_if(rec[0] != 1, f"{where}: hvcC configurationVersion is {rec[0]}, expected 1")
    info = {
        "profile_space": rec[1] >> 6,
        "tier": (rec[1] >> 5) & 1,
        "profile_idc": rec[1] & 0x1F,
        "level_idc": rec[12],
        "chroma_format_idc": rec[16] & 3,
        "bit_depth_luma": (rec[17] & 7) + 8,
        "bit_depth_chroma": (rec[18] & 7) + 8,
        "num_temporal_layers": (rec[21] >> 3) & 7,
        "length_size": (rec[21] & 3) + 1,
        "arrays": [],
    }
    num_arrays = rec[22]
    pos = 23
    for i in range(num_arrays):
        fail_if(len(rec) - pos < 3, f"{where}: hvcC array {i} header truncated")
        completeness = rec[pos] >> 7
        nal_type = rec[pos] & 0x3F
        (num_nalus,) = struct.unpack_from(">H", rec, pos + 1)
        pos += 3
        lengths = []
        for j in range(num_nalus):
            fail_if(len(rec) - pos < 2, f"{where}: hvcC array {i} NAL {j} length truncated")
            (n,) = struct.unpack_from(">H", rec, pos)
            pos += 2
            fail_if(n < 2, f"{where}: hvcC array {i} NAL {j} is {n} bytes, below a NAL header")
            fail_if(n > len(rec) - pos, f"{where}: hvcC array {i} NAL {j} ({n} bytes) overruns the record")
            fail_if((rec[pos] >> 1) & 0x3F != nal_type,
                    f"{where}: hvcC array {i} holds a NAL of type {(rec[pos] >> 1) & 0x3F}, array says {nal_type}")
            lengths.append(n)
            pos += n
        info["arrays"].append((nal_type, completeness, lengths))
    fail_if(pos != len(rec), f"{where}: {len(rec) - pos} stray bytes after the hvcC arrays")
    return info


def split_nals(sample, length_size, where):
    """Return [(nal_type, temporal_id, size)] for a length-prefixed sample."""
    nals = []
    pos = 0
    while pos < len(sample):
        fail_if(len(sample) - pos < length_size, f"{where}: truncated NAL length at byte {pos}")
        n = int.from_bytes(sample[pos:pos + length_size], "big")
        pos += length_size
        fail_if(n < 2, f"{where}: NAL of {n} bytes at byte {pos - length_size}")
        fail_if(n > len(sample) - pos, f"{where}: NAL of {n} bytes at byte {pos - length_size} overruns the sample")
        b0, b1 = sample[pos], sample[pos + 1]
        fail_if(b0 & 0x80, f"{where}: forbidden_zero_bit set in NAL at byte {pos}")
        fail_if(b1 & 7 == 0, f"{where}: nuh_temporal_id_plus1 is 0 in NAL at byte {pos}")
        nals.append(((b0 >> 1) & 0x3F, (b1 & 7) - 1, n))
        pos += n
    fail_if(not nals, f"{where}: empty sample")
    return nals


def to_ref_time(t, timescale):
    # Floor division keeps the conversion exact and reproducible for any
    # integer input, including negative presentation times.
    v = t * UNITS_PER_SECOND // timescale
    fail_if(not I64_MIN <= v <= I64_MAX, f"time {t}/{timescale} does not fit in 64 bits")
    return v


def expand_runs(data, pos, count, total, name, signed_second=False):
    """Expand (count, value) pairs into one value per sample."""
    out = []
    for i in range(count):
        n, v = struct.unpack_from(">Ii" if signed_second else ">II", data, pos + 8 * i)
        fail_if(n > total - len(out), f"{name}: entry {i} covers more samples than the track has")
        out.extend([v] * n)
    fail_if(len(out) != total, f"{name}: covers {len(out)} samples, track has {total}")
    return out


def find_video_track(data, moov):
    for trak in iter_boxes(data, moov.body, moov.end, "moov"):
        if trak.type != b"trak":
            continue
        mdia = find_child(data, trak, b"mdia", "trak")
        hdlr = find_child(data, mdia, b"hdlr", "mdia")
        _, _, pos = full_box(data, hdlr, 8, "hdlr")
        if data[pos + 4:pos + 8] == b"vide":
            return mdia
    raise BadInput("moov: no video track")


def convert(data):
    moov = None
    for b in iter_boxes(data, 0, len(data), "file"):
        if b.type == b"moov":
            fail_if(moov is not None, "file: more than one moov box")
            moov = b
    fail_if(moov is None, "file: no moov box")

    mdia = find_video_track(data, moov)
    mdhd = find_child(data, mdia, b"mdhd", "mdia")
    ver, _, pos = full_box(data, mdhd, 20, "mdhd")
    if ver == 1:
        fail_if(mdhd.end - pos < 28, "mdhd: version 1 box too small")
        (timescale,) = struct.unpack_from(">I", data, pos + 16)
    else:
        fail_if(ver != 0, f"mdhd: unknown version {ver}")
        (timescale,) = struct.unpack_from(">I", data, pos + 8)
    fail_if(timescale == 0, "mdhd: timescale is 0")

    minf = find_child(data, mdia, b"minf", "mdia")
    stbl = find_child(data, minf, b"stbl", "minf")

    # Sample description: exactly one hvc1/hev1 entry carrying an hvcC box.
    stsd = find_child(data, stbl, b"stsd", "stbl")
    _, _, pos = full_box(data, stsd, 4, "stsd")
    (entries,) = struct.unpack_from(">I", data, pos)
    fail_if(entries != 1, f"stsd: {entries} sample entries, only 1 is supported")
    inner = Box(b"stsd", stsd.start, pos + 4, stsd.end)
    entry = next(iter_boxes(data, inner.body, inner.end, "stsd"), None)
    fail_if(entry is None, "stsd: no sample entry")
    fail_if(entry.type not in (b"hvc1", b"hev1"),
            f"stsd: sample entry is {entry.type!r}, expected hvc1 or hev1")
    # VisualSampleEntry: 8 bytes SampleEntry + 70 bytes of visual fields,
    # then child boxes.
    fail_if(entry.end - entry.body < 78, f"{entry.type.decode()}: sample entry too small")
    children = Box(entry.type, entry.start, entry.body + 78, entry.end)
    hvcc = find_child(data, children, b"hvcC", entry.type.decode())
    record = data[hvcc.body:hvcc.end]
    info = parse_hvcc(record, "hvcC")
    fail_if(info["length_size"] != 4,
            f"hvcC: NAL length size is {info['length_size']}, only 4 is supported")

    # Sample sizes.
    stsz = find_child(data, stbl, b"stsz", "stbl", required=False)
    if stsz is not None:
        count, pos = read_table(data, stsz, "stsz", 0, header_extra=4)
        (fixed,) = struct.unpack_from(">I", data, pos - 8)
        if fixed:
            sizes = [fixed] * count
        else:
            fail_if(count * 4 > stsz.end - pos, f"stsz: {count} sizes do not fit in the box")
            sizes = list(struct.unpack_from(f">{count}I", data, pos))
    else:
        stz2 = find_child(data, stbl, b"stz2", "stbl")
        _, _, pos = full_box(data, stz2, 8, "stz2")
        field = data[pos + 3]
        (count,) = struct.unpack_from(">I", data, pos + 4)
        pos += 8
        fail_if(field not in (4, 8, 16), f"stz2: field size {field}")
        fail_if(count > MAX_SAMPLES, f"stz2: sample count {count} is unreasonably large")
        fail_if((count * field + 7) // 8 > stz2.end - pos, "stz2: sizes do not fit in the box")
        if field == 16:
            sizes = list(struct.unpack_from(f">{count}H", data, pos))
        elif field == 8:
            sizes = list(data[pos:pos + count])
        else:
            sizes = [(data[pos + i // 2] >> (4 if i % 2 == 0 else 0)) & 0xF for i in range(count)]
    nsamples = len(sizes)
    fail_if(nsamples == 0, "stbl: track has no samples")

    # Chunk offsets.
    stco = find_child(data, stbl, b"stco", "stbl", required=False)
    if stco is not None:
        nchunks, pos = read_table(data, stco, "stco", 4)
        chunk_offsets = list(struct.unpack_from(f">{nchunks}I", data, pos))
    else:
        co64 = find_child(data, stbl, b"co64", "stbl")
        nchunks, pos = read_table(data, co64, "co64", 8)
        chunk_offsets = list(struct.unpack_from(f">{nchunks}Q", data, pos))
    fail_if(nchunks == 0, "stco: no chunks")

    # Sample-to-chunk runs -> absolute offset of every sample.
    stsc = find_child(data, stbl, b"stsc", "stbl")
    nruns, pos = read_table(data, stsc, "stsc", 12)
    fail_if(nruns == 0, "stsc: no entries")
    runs = [struct.unpack_from(">III", data, pos + 12 * i) for i in range(nruns)]
    fail_if(runs[0][0] != 1, f"stsc: first entry starts at chunk {runs[0][0]}, expected 1")
    offsets = []
    for i, (first, per_chunk, desc) in enumerate(runs):
        fail_if(desc != 1, f"stsc: entry {i} uses sample description {desc}")
        fail_if(per_chunk == 0, f"stsc: entry {i} has 0 samples per chunk")
        last = runs[i + 1][0] if i + 1 < nruns else nchunks + 1
        fail_if(last <= first, f"stsc: entry {i} first_chunk values not increasing")
        fail_if(last > nchunks + 1, f"stsc: entry {i} refers past the {nchunks} chunks")
        for chunk in range(first, last):
            off = chunk_offsets[chunk - 1]
            for _ in range(per_chunk):
                fail_if(len(offsets) >= nsamples, "stsc: maps more samples than stsz lists")
                s = len(offsets)
                fail_if(off + sizes[s] > len(data),
                        f"sample {s + 1}: bytes {off}..{off + sizes[s]} lie past the end of the file ({len(data)})")
                offsets.append(off)
                off += sizes[s]
    fail_if(len(offsets) != nsamples, f"stsc: maps {len(offsets)} samples, stsz lists {nsamples}")

    # Timing.
    stts = find_child(data, stbl, b"stts", "stbl")
    n, pos = read_table(data, stts, "stts", 8)
    durations = expand_runs(data, pos, n, nsamples, "stts")
    ctts = find_child(data, stbl, b"ctts", "stbl", required=False)
    if ctts is not None:
        n, pos = read_table(data, ctts, "ctts", 8)
        # Read as signed for both versions: writers put negative offsets in
        # version 0 boxes too, and 2^31 ticks is beyond any sane offset.
        cts = expand_runs(data, pos, n, nsamples, "ctts", signed_second=True)
    else:
        cts = [0] * nsamples

    # Sync samples; without stss every sample is a sync point.
    stss = find_child(data, stbl, b"stss", "stbl", required=False)
    if stss is not None:
        n, pos = read_table(data, stss, "stss", 4)
        sync = set()
        for i, num in enumerate(struct.unpack_from(f">{n}I", data, pos)):
            fail_if(not 1 <= num <= nsamples, f"stss: entry {i} names sample {num} of {nsamples}")
            sync.add(num - 1)
    else:
        sync = set(range(nsamples))

    out = bytearray(MAGIC)
    out += entry.type
    out += struct.pack(">I", len(record))
    out += record
    dts = 0
    for i in range(nsamples):
        pts = dts + cts[i]
        start = to_ref_time(pts, timescale)
        stop = to_ref_time(pts + durations[i], timescale)
        sample = data[offsets[i]:offsets[i] + sizes[i]]
        split_nals(sample, 4, f"sample {i + 1}")
        flags = FLAG_TIMES_VALID | (FLAG_SYNC if i in sync else 0)
        out += struct.pack(">Iqq", flags, start, stop)
        out += struct.pack(">I", len(sample))
        out += sample
        dts += durations[i]
    return bytes(out)


def dump(data, outf):
    fail_if(len(data) < 16, "h265s: file too short for its header")
    fail_if(data[:8] != MAGIC, "h265s: bad magic")
    fourcc = data[8:12]
    fail_if(fourcc not in (b"hvc1", b"hev1"), f"h265s: sample entry {fourcc!r}")
    (rlen,) = struct.unpack_from(">I", data, 12)
    fail_if(rlen > len(data) - 16, f"h265s: hvcC length {rlen} overruns the file")
    record = data[16:16 + rlen]
    info = parse_hvcc(record, "hvcC")
    arrays = " ".join(f"{t}x{len(l)}{'' if c else '(incomplete)'}" for t, c, l in info["arrays"])
    print(f"entry {fourcc.decode()} hvcC {rlen} bytes profile {info['profile_idc']} tier {info['tier']} "
          f"level {info['level_idc']} chroma {info['chroma_format_idc']} "
          f"depth {info['bit_depth_luma']}/{info['bit_depth_chroma']} "
          f"layers {info['num_temporal_layers']} lensize {info['length_size']} arrays [{arrays}]", file=outf)
    pos = 16 + rlen
    index = 0
    while pos < len(data):
        fail_if(len(data) - pos < 24, f"sample {index}: truncated record header at offset {pos}")
        flags, start, stop, size = struct.unpack_from(">IqqI", data, pos)
        pos += 24
        fail_if(size > len(data) - pos, f"sample {index}: size {size} overruns the file")
        fail_if(flags & ~0x7, f"sample {index}: unknown flags 0x{flags:x}")
        nals = split_nals(data[pos:pos + size], info["length_size"], f"sample {index}")
        nal_text = ",".join(f"{t}" + (f"/t{tid}" if tid else "") for t, tid, _ in nals)
        print(f"{index:4d} flags 0x{flags:x} start {start} stop {stop} size {size} nals {nal_text}", file=outf)
        pos += size
        index += 1
    fail_if(index == 0, "h265s: no samples")


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "--dump":
            with open(argv[2], "rb") as f:
                dump(f.read(), sys.stdout)
        elif len(argv) == 3 and not argv[1].startswith("-"):
            with open(argv[1], "rb") as f:
                result = convert(f.read())
            with open(argv[2], "wb") as f:
                f.write(result)
        else:
            print(__doc__.split("\n\n")[1].strip(), file=sys.stderr)
            return 2
    except BadInput as e:
        print(f"{argv[-1] if argv[1] == '--dump' else argv[1]}: {e}", file=sys.stderr)
        return 1
    except BrokenPipeError:
        # Output piped into e.g. head: not an error worth reporting.
        sys.stderr.close()
        return 0
    except OSError as e:
        print(f"{e.filename}: {e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
