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
