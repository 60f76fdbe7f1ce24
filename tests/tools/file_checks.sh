# Checks of the tools as file tools, shared by their end-to-end tests. The sourcing script
# defines $tmp, $checks and fails_with_one_line first.

# A failing run leaves the output as it was: absent stays absent, an old file keeps its
# bytes, and no temporary file stays beside it.
leaves_no_output() {  # "new" or "old", command with OUT for the output path...
    local dir="$tmp/out.$checks" state=$1
    shift
    mkdir -p "$dir"
    [ "$state" = old ] && printf 'old bytes' >"$dir/out"
    local args=() a
    for a in "$@"; do args+=("${a//OUT/$dir/out}"); done
    fails_with_one_line "${args[@]}" || return 1
    if [ "$state" = old ]; then
        [ "$(ls -A "$dir")" = out ] && [ "$(cat "$dir/out")" = 'old bytes' ]
    else
        [ -z "$(ls -A "$dir")" ]
    fi
}

# A file-size limit makes every write past 2 KiB fail (EFBIG: SIGXFSZ is ignored).
size_limited() { bash -c 'trap "" XFSZ; ulimit -f 2; exec "$@"' limited "$@"; }

# The largest resident set of a command, in KiB (the sanitizers' own share included).
peak_rss_kib() {  # command...
    python3 -c '
import os, subprocess, sys
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
sys.exit(1) if status != 0 else print(usage.ru_maxrss)' "$@"
}

# A sample file's header and record alone: the first 16 + R bytes (R at offset 12).
record_only() {  # sample file, output
    python3 -c 'import struct,sys; b=open(sys.argv[1],"rb").read(); r=struct.unpack(">I",b[12:16])[0]; open(sys.argv[2],"wb").write(b[:16+r])' "$1" "$2"
}

# A sample file with bytes put behind the data of one sample (its size grown to match).
with_bytes_behind_sample() {  # sample file, sample index, bytes as hex, output
    python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read()
at = 16 + struct.unpack(">I", b[12:16])[0]
index, extra, out = int(sys.argv[2]), bytes.fromhex(sys.argv[3]), bytearray(b[:at])
n = 0
while at < len(b):
    size = struct.unpack(">I", b[at + 20:at + 24])[0]
    data = b[at + 24:at + 24 + size] + (extra if n == index else b"")
    out += b[at:at + 20] + struct.pack(">I", len(data)) + data
    at, n = at + 24 + size, n + 1
sys.exit(1) if index >= n else open(sys.argv[4], "wb").write(out)' "$@"
}

# The NAL units of an Annex B stream or a sample file, one line of hex each.
nal_units() { python3 "$(dirname "${BASH_SOURCE[0]}")/nal_units.py" "$1"; }
# Those of the unspecified types 48 to 63 alone: header byte 0x60 to 0x7F.
unspecified_units_of() { nal_units "$1" | grep -E '^[67]'; }
# Two files hold the same units in the same samples.
same_units() { [ "$(nal_units "$1")" = "$(nal_units "$2")" ]; }
# An Annex B stream made from unspecified_units: the clip's 53 units of the unspecified
# types unchanged and in order, and its pictures. Needs same_pictures and $data.
keeps_unspecified_units() {  # Annex B file
    local clip="$data/clips/unspecified_units.h265"
    [ "$(unspecified_units_of "$1")" = "$(unspecified_units_of "$clip")" ] &&
        [ "$(unspecified_units_of "$1" | wc -l)" -eq 53 ] && same_pictures "$1" unspecified_units
}

# A stream without a picture: the non-VCL units of an Annex B stream (an access unit
# delimiter put in front of each access unit's) or of each sample of a sample file.
without_pictures() {  # input, output
    python3 -c '
import re, struct, sys
data = open(sys.argv[1], "rb").read()
aud = b"\x00\x00\x00\x01\x46\x01\x50"
if data.startswith(b"H265SMP1"):
    at = 16 + struct.unpack(">I", data[12:16])[0]
    out = bytearray(data[:at])
    while at < len(data):
        size = struct.unpack(">I", data[at + 20:at + 24])[0]
        sample, kept, p = data[at + 24:at + 24 + size], bytearray(), 0
        while p < len(sample):
            n = struct.unpack(">I", sample[p:p + 4])[0]
            if (sample[p + 4] >> 1) & 0x3F >= 32:
                kept += sample[p:p + 4 + n]
            p += 4 + n
        out += data[at:at + 20] + struct.pack(">I", len(kept)) + kept
        at += 24 + size
else:
    starts = [m.end() for m in re.finditer(b"\x00\x00\x01", data)]
    out, after_picture = bytearray(aud), False
    for i, s in enumerate(starts):
        unit = data[s:starts[i + 1] - 3 if i + 1 < len(starts) else len(data)].rstrip(b"\x00")
        vcl = (unit[0] >> 1) & 0x3F < 32
        if not vcl:
            out += (aud if after_picture else b"") + b"\x00\x00\x00\x01" + unit
        after_picture = vcl
open(sys.argv[2], "wb").write(out)' "$@"
}

# A sample file's header and record, then `count` empty samples with the flags.
empty_samples() {  # sample file, count, flags, output
    python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read()
head = b[:16 + struct.unpack(">I", b[12:16])[0]]
sample = struct.pack(">IqqI", int(sys.argv[3]), 0, 0, 0)
open(sys.argv[4], "wb").write(head + sample * int(sys.argv[2]))' "$@"
}

# A sample file with another record: its samples behind the header and `record`, given
# as hex ("" for none).
with_record() {  # sample file, record as hex, output
    python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read()
r, record = struct.unpack(">I", b[12:16])[0], bytes.fromhex(sys.argv[2])
open(sys.argv[3], "wb").write(b[:12] + struct.pack(">I", len(record)) + record + b[16 + r:])' "$@"
}

# A sample file's bare record.
record_of() {  # sample file: prints the record as hex
    python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read()
print(b[16:16 + struct.unpack(">I", b[12:16])[0]].hex())' "$1"
}

# An Annex B stream whose leading parameter sets are changed: the first SPS replaced by
# the given unit (header and payload as hex), or a second SPS of those bytes put behind
# the leading sets.
with_sps() {  # stream, "replace" or "add", unit as hex, output
    python3 -c '
import re, sys
data, how, unit = open(sys.argv[1], "rb").read(), sys.argv[2], bytes.fromhex(sys.argv[3])
marks = [(m.start(), (data[m.end()] >> 1) & 0x3F) for m in re.finditer(b"\x00\x00\x01", data)]
def start_of(k):  # the unit k start code, its zero_byte included
    at = marks[k][0]
    return at - 1 if at > 0 and data[at - 1] == 0 else at
sps = next(k for k, (_, t) in enumerate(marks) if t == 33)
slice_ = next(k for k, (_, t) in enumerate(marks) if t < 32)
new = b"\x00\x00\x00\x01" + unit
if how == "replace":
    out = data[:start_of(sps)] + new + data[start_of(sps + 1):]
else:
    out = data[:start_of(slice_)] + new + data[start_of(slice_):]
open(sys.argv[4], "wb").write(out)' "$@"
}
