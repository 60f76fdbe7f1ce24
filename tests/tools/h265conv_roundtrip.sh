#!/usr/bin/env bash
# The converter end to end, judged by ffmpeg's decoder: every clip to the length-prefixed
# form and back (whole and in awkward pieces), and ffmpeg's own MP4 samples to Annex B,
# must decode to the committed frame MD5s; bad input must fail with one line.
set -uo pipefail
conv=$1
data=$2
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
checks=0

decoded_md5s() { ffmpeg -v error -i "$1" -f framemd5 - 2>/dev/null | grep -v '^#' | awk -F, '{print $NF}'; }
committed_md5s() { grep -v '^#' "$1" | awk -F, '{print $NF}'; }

check() {  # name, command...
    local name=$1
    shift
    checks=$((checks + 1))
    if ! "$@"; then
        echo "FAIL: $name"
        failures=$((failures + 1))
    fi
}

same_pictures() {  # annexb file, clip
    [ "$(decoded_md5s "$1")" = "$(committed_md5s "$data/clips/$2.framemd5")" ]
}

round_trip() {  # clip, chunk plan
    local clip=$1 plan=$2 lp="$tmp/$1.$2.h265s" ab="$tmp/$1.$2.h265"
    "$conv" to-lp "$data/clips/$clip.h265" "$lp" --chunk "$plan" &&
        "$conv" to-annexb "$lp" "$ab" && same_pictures "$ab" "$clip"
}

from_ffmpeg() {  # clip, fourcc
    local ab="$tmp/$1.$2.ff.h265"
    "$conv" to-annexb "$data/clips/$1.$2.h265s" "$ab" && same_pictures "$ab" "$1"
}

# The clip's hvc1 samples and one more record behind them (flags, start and stop 0, the
# size byte and the sample bytes given as printf escapes): an empty sample gives no output and is no fault; a sample too short for a
# unit is malformed, and the converter says so.
with_extra_sample() {  # clip, output, size byte, sample bytes as printf escapes
    { cat "$data/clips/$1.hvc1.h265s"; head -c 23 /dev/zero; printf "$3$4"; } >"$2"
}

empty_sample_is_no_fault() {  # clip
    local lp="$tmp/$1.empty.h265s" ab="$tmp/$1.empty.h265"
    with_extra_sample "$1" "$lp" '\x00' '' && "$conv" to-annexb "$lp" "$ab" && same_pictures "$ab" "$1"
}

mp4_decoder_needs_only_our_record() {  # clip: the parameter sets leave the samples
    local lp="$tmp/$1.mp4src.h265s" mp4="$tmp/$1.hvc1.mp4"
    "$conv" to-lp "$data/clips/$1.h265" "$lp" &&
        python3 "$scripts/h265s_to_mp4.py" "$lp" "$mp4" --hvc1-out-of-band &&
        [ "$(ffmpeg -v error -i "$mp4" -fps_mode passthrough -f framemd5 - 2>/dev/null |
            grep -v '^#' | awk -F, '{print $NF}')" = "$(committed_md5s "$data/clips/$1.framemd5")" ]
}

fails_with_one_line() {  # command...; the line is kept in $last_error
    local err
    err=$("$@" 2>&1 >/dev/null)
    local status=$?
    last_error=$err
    [ $status -ne 0 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [ -n "$err" ]
}

source "$(dirname "${BASH_SOURCE[0]}")/file_checks.sh"

if ! command -v ffmpeg >/dev/null; then
    echo "ffmpeg is missing: run scripts/setup"
    exit 1
fi

# Units of the unspecified types (62 and 63 behind every picture's slices, 48 in front
# of some pictures) stay in the samples where ffmpeg's MP4 muxer puts them, and the way
# back, from our samples and from ffmpeg's, gives the stream's units of those types
# unchanged and its pictures.
unspecified_units_kept() {
    local clip="$data/clips/unspecified_units" lp="$tmp/unspec.h265s" ab="$tmp/unspec.h265"
    "$conv" to-lp "$clip.h265" "$lp" --chunk random:4 && same_units "$lp" "$clip.hev1.h265s" &&
        "$conv" to-annexb "$lp" "$ab" && keeps_unspecified_units "$ab" &&
        "$conv" to-annexb "$clip.hev1.h265s" "$ab" && keeps_unspecified_units "$ab"
}
check "units of unspecified types are kept both ways" unspecified_units_kept

for clip in $(cat "$data/clips/MANIFEST"); do
    for plan in 65536 1 7 random:1 random:2; do
        check "$clip round trip in pieces $plan" round_trip "$clip" "$plan"
    done
    check "$clip in an MP4 with only our hvcC record" mp4_decoder_needs_only_our_record "$clip"
    for fourcc in hvc1 hev1; do
        check "$clip ffmpeg $fourcc samples to Annex B" from_ffmpeg "$clip" "$fourcc"
    done
done


head -c 4000 /dev/urandom >"$tmp/noise.h265"
printf 'H265SMP1hev1\0\0\0\5abc' >"$tmp/short.h265s"
check "no parameter sets" fails_with_one_line "$conv" to-lp "$tmp/noise.h265" "$tmp/x.h265s"
check "missing input" fails_with_one_line "$conv" to-lp "$tmp/none.h265" "$tmp/x.h265s"
check "Annex B given to to-annexb" fails_with_one_line "$conv" to-annexb "$tmp/noise.h265" "$tmp/x.h265"
check "record past the end" fails_with_one_line "$conv" to-annexb "$tmp/short.h265s" "$tmp/x.h265"
check "empty sample" empty_sample_is_no_fault main_idr
with_extra_sample main_idr "$tmp/stray.h265s" '\x03' '\xaa\xbb\xcc'
check "malformed sample" fails_with_one_line "$conv" to-annexb "$tmp/stray.h265s" "$tmp/x.h265"
check "bad chunk" fails_with_one_line "$conv" to-lp "$data/clips/main_idr.h265" "$tmp/x.h265s" --chunk 0

# main_idr's second keyframe sample (8, an IDR picture that the next 7 pictures refer to)
# with a broken tail: a slice whose length (9) runs past the sample. The whole units go
# out, so written to a pipe the stream decodes to every picture; the sample is still
# malformed, so the converter fails in one line and a file output is left absent.
with_bytes_behind_sample "$data/clips/main_idr.hvc1.h265s" 8 00000009260111 "$tmp/tail.h265s"
broken_tail_to_a_pipe() {
    { "$conv" to-annexb "$tmp/tail.h265s" /dev/stdout 2>"$tmp/tail.err"; echo $? >"$tmp/tail.status"; } |
        cat >"$tmp/tail.h265"
    [ "$(cat "$tmp/tail.status")" -ne 0 ] && [ "$(wc -l <"$tmp/tail.err")" -eq 1 ] &&
        [ "$(cat "$tmp/tail.err")" = "h265conv: $tmp/tail.h265s: 1 of 24 samples were malformed or not stored (broken tails left out, samples without a whole unit dropped)" ] &&
        same_pictures "$tmp/tail.h265" main_idr
}
check "a keyframe sample's broken tail" broken_tail_to_a_pipe

# --- The converter as a file tool: inputs read once, outputs complete or absent. ---

record_only "$data/clips/main_idr.hev1.h265s" "$tmp/no_samples.h265s"
check "a sample file with no samples" fails_with_one_line "$conv" to-annexb "$tmp/no_samples.h265s" "$tmp/x.h265"


# Pictures from a stream read through a pipe: the record comes from the bytes already
# read, and those bytes are converted too.
from_a_pipe() {  # clip, how the pipe is named (stdin or fd)
    local lp="$tmp/$1.pipe.$2.h265s" ab="$tmp/$1.pipe.$2.h265"
    if [ "$2" = stdin ]; then
        "$conv" to-lp /dev/stdin "$lp" --chunk random:3 <"$data/clips/$1.h265" || return 1
    else
        "$conv" to-lp <(cat "$data/clips/$1.h265") "$lp" || return 1
    fi
    "$conv" to-annexb "$lp" "$ab" && same_pictures "$ab" "$1"
}
for clip in main_idr open_gop_cra repeat_headers; do
    check "$clip read from /dev/stdin" from_a_pipe "$clip" stdin
    check "$clip read from a pipe" from_a_pipe "$clip" fd
done
# A sample file through a pipe as well.
ab_from_pipe() {
    "$conv" to-annexb /dev/stdin "$tmp/pipe.ab.h265" <"$data/clips/main_idr.hev1.h265s" &&
        same_pictures "$tmp/pipe.ab.h265" main_idr
}
check "sample file read from /dev/stdin" ab_from_pipe

for state in new old; do
    check "no picture leaves no output ($state)" \
        leaves_no_output $state "$conv" to-lp "$tmp/noise.h265" OUT
    check "a dropped sample leaves no output ($state)" \
        leaves_no_output $state "$conv" to-annexb "$tmp/stray.h265s" OUT
    check "a sample with a broken tail leaves no output ($state)" \
        leaves_no_output $state "$conv" to-annexb "$tmp/tail.h265s" OUT
    check "no samples leaves no output ($state)" \
        leaves_no_output $state "$conv" to-annexb "$tmp/no_samples.h265s" OUT
    check "to-lp write error leaves no output ($state)" \
        leaves_no_output $state size_limited "$conv" to-lp "$data/clips/main_idr.h265" OUT
    check "to-annexb write error leaves no output ($state)" \
        leaves_no_output $state size_limited "$conv" to-annexb "$data/clips/main_idr.hev1.h265s" OUT
done
check "to-lp into a full device" fails_with_one_line "$conv" to-lp "$data/clips/main_idr.h265" /dev/full
check "to-annexb into a full device" \
    fails_with_one_line "$conv" to-annexb "$data/clips/main_idr.hev1.h265s" /dev/full

# Input and output one file, however the paths are spelled: refused, the input intact.
mkdir -p "$tmp/same/sub"
cp "$data/clips/main_idr.h265" "$tmp/same/in.h265"
cp "$data/clips/main_idr.hev1.h265s" "$tmp/same/in.h265s"
ln "$tmp/same/in.h265" "$tmp/same/hard.h265"
ln -s in.h265s "$tmp/same/soft.h265s"
refused_and_intact() {  # command, input, output, original
    fails_with_one_line "$conv" "$1" "$2" "$3" && cmp -s "$2" "$4" && [ -z "$(ls "$tmp/same" | grep part)" ]
}
check "to-lp onto its own input" \
    refused_and_intact to-lp "$tmp/same/in.h265" "$tmp/same/in.h265" "$data/clips/main_idr.h265"
check "to-lp onto a hard link of its input" \
    refused_and_intact to-lp "$tmp/same/in.h265" "$tmp/same/hard.h265" "$data/clips/main_idr.h265"
check "to-lp onto its input by a longer path" \
    refused_and_intact to-lp "$tmp/same/in.h265" "$tmp/same/sub/../in.h265" "$data/clips/main_idr.h265"
check "to-annexb onto its own input" \
    refused_and_intact to-annexb "$tmp/same/in.h265s" "$tmp/same/in.h265s" "$data/clips/main_idr.hev1.h265s"
check "to-annexb onto a symbolic link to its input" \
    refused_and_intact to-annexb "$tmp/same/in.h265s" "$tmp/same/soft.h265s" "$data/clips/main_idr.hev1.h265s"

# A long stream: one clip 300 times over (each copy starts with its parameter sets and an
# IDR picture), about 3.4 MB, and its sample file.
for i in $(seq 300); do cat "$data/clips/main_idr.h265"; done >"$tmp/long.h265"
"$conv" to-lp "$tmp/long.h265" "$tmp/long.h265s"

# Big pieces allocate only what the input holds: 1 GiB asked for, 11 KB there.
small_pieces_memory() {
    local kib
    kib=$(peak_rss_kib "$conv" to-lp "$data/clips/main_idr.h265" "$tmp/big_chunk.h265s" --chunk 1073741824) &&
        [ "$kib" -lt 200000 ] && cmp -s "$tmp/big_chunk.h265s" "$tmp/main_idr.65536.h265s"
}
check "--chunk 1073741824 allocates what the input needs" small_pieces_memory

# to-annexb holds one sample at a time: a 60 MB sample file (the long stream's samples
# 18 times over) converts within far less memory than the file.
python3 - "$tmp/long.h265s" "$tmp/huge.h265s" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
r = struct.unpack('>I', b[12:16])[0]
with open(sys.argv[2], 'wb') as out:
    out.write(b[:16 + r])
    for _ in range(18):
        out.write(b[16 + r:])
PY
streams_samples() {
    local kib
    kib=$(peak_rss_kib "$conv" to-annexb "$tmp/huge.h265s" "$tmp/huge.h265") &&
        [ "$kib" -lt 40000 ] && [ "$(stat -c %s "$tmp/huge.h265")" -gt 50000000 ]
}
check "to-annexb memory is bounded by the largest sample" streams_samples
rm -f "$tmp/huge.h265s" "$tmp/huge.h265"

# Output leaves in large blocks: about 3.4 MB in at most a handful of write calls, not
# one (or one per 4 KiB) per picture.
write_calls() {  # output file, command...
    local out=$1 log="$tmp/strace.$checks"
    shift
    # -y names each descriptor's file: only the writes to the output (or its temporary
    # file, part-PID-N.tmp beside it) count, not the sanitizers' own.
    ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=write -o "$log" "$@" >/dev/null 2>&1 || return 1
    grep -cE "write\([0-9]+<($out|$(dirname "$out")/part-[0-9]+-[0-9]+\.tmp)>" "$log"
}
few_writes() {  # output file, command...
    local n size
    n=$(write_calls "$@") || return 1
    size=$(stat -c %s "$1")
    [ "$n" -ge 1 ] && [ "$n" -le $((size / 1048576 + 2)) ]
}
if command -v strace >/dev/null; then
    check "to-lp writes in large blocks" few_writes "$tmp/w.h265s" "$conv" to-lp "$tmp/long.h265" "$tmp/w.h265s"
    check "to-annexb writes in large blocks" \
        few_writes "$tmp/w.h265" "$conv" to-annexb "$tmp/long.h265s" "$tmp/w.h265"
else
    echo "strace is missing: run scripts/setup"
    failures=$((failures + 1))
fi

# --- A run that lost something says so, and exits non-zero. ---

# A stream without a picture (delimiters, parameter sets and SEI), the same as samples,
# and samples that are all empty: each command fails, and leaves no output.
without_pictures "$data/clips/vui_hrd.h265" "$tmp/no_picture.h265"
without_pictures "$data/clips/vui_hrd.hev1.h265s" "$tmp/no_picture.h265s"
empty_samples "$data/clips/main_idr.hvc1.h265s" 5 1 "$tmp/empty_sync.h265s"
no_picture() {  # command, input
    leaves_no_output new "$conv" "$1" "$2" OUT && grep -q ': no H.265 picture found$' <<<"$last_error"
}
check "to-lp of a stream without a picture" no_picture to-lp "$tmp/no_picture.h265"
check "to-annexb of samples without a picture" no_picture to-annexb "$tmp/no_picture.h265s"
check "to-annexb of 5 empty sync samples" no_picture to-annexb "$tmp/empty_sync.h265s"

# A picture over 256 MiB, read from a pipe so that it needs no disk: an IDR slice of
# 257 MiB of 0xFF (no start code in it) between main_idr's leading units and its own
# pictures. The picture is dropped, and the converter says so.
oversized_picture() {
    local out="$tmp/oversized.h265s" status
    python3 - "$data/clips/main_idr.h265" <<'PY' | "$conv" to-lp /dev/stdin "$out" 2>"$tmp/oversized.err"
import re, sys
stream = open(sys.argv[1], "rb").read()
first_slice = next(m.start() for m in re.finditer(b"\0\0\1", stream)
                   if (stream[m.end()] >> 1) & 0x3F < 32)
out = sys.stdout.buffer
out.write(stream[:first_slice] + b"\0\0\1\x28\x01\xaf")
piece = b"\xff" * (1 << 20)
for _ in range(257):
    out.write(piece)
out.write(stream[first_slice:])
PY
    status=${PIPESTATUS[1]}
    [ "$status" -eq 1 ] && [ ! -e "$out" ] && [ "$(wc -l <"$tmp/oversized.err")" -eq 1 ] &&
        grep -qx 'h265conv: /dev/stdin: a picture or unit larger than 256 MiB was dropped' "$tmp/oversized.err"
}
check "a picture over 256 MiB is reported" oversized_picture

# --- An interrupted run leaves nothing behind, and ends as the signal ends it. ---

interrupted() {  # signal, command (to-lp or to-annexb), input
    local dir="$tmp/interrupted.$1.$2"
    mkdir -p "$dir" &&
        python3 "$(dirname "${BASH_SOURCE[0]}")/interrupted_run.py" "$1" "$3" "$dir.fifo" "$dir" \
            "$conv" "$2" "$dir.fifo" "$dir/out"
}
for sig in SIGINT SIGTERM SIGHUP; do
    check "to-lp stopped by $sig" interrupted $sig to-lp "$tmp/long.h265"
    check "to-annexb stopped by $sig" interrupted $sig to-annexb "$tmp/long.h265s"
done

# --- Outputs: why one cannot be made, long names, devices. ---

cannot_create() {
    local err
    err=$("$conv" to-lp "$data/clips/main_idr.h265" "$tmp/missing/out.h265s" 2>&1 >/dev/null)
    [ $? -eq 1 ] && [ "$err" = "h265conv: $tmp/missing/out.h265s: cannot create: No such file or directory" ]
}
check "cannot create says why" cannot_create
# A name of 255 bytes, the most a name may have: the temporary file beside it is short.
long_name="$tmp/$(printf 'n%.0s' $(seq 250)).h265"
long_name_works() {
    "$conv" to-lp "$data/clips/main_idr.h265" "$long_name" && cmp -s "$long_name" "$tmp/main_idr.65536.h265s"
}
check "an output name of 255 bytes" long_name_works
check "to /dev/null in place" "$conv" to-annexb "$data/clips/main_idr.hev1.h265s" /dev/null

# --- One rule for what a stream's parameter sets and record must be: the filter's. ---

# A garbage SPS (ffmpeg: "PTL information too short") in place of main_idr's: all three
# kinds are there, they cannot be read.
with_sps "$data/clips/main_idr.h265" replace 42010102ff135580 "$tmp/garbage_sps.h265"
garbage_sps() {
    leaves_no_output new "$conv" to-lp "$tmp/garbage_sps.h265" OUT &&
        grep -q ': the parameter sets cannot be read$' <<<"$last_error"
}
check "a garbage SPS cannot be read" garbage_sps
# A record the filter refuses: none at all, where the size of the length fields is unknown.
with_record "$data/clips/main_idr.hev1.h265s" "" "$tmp/no_record.h265s"
no_record() {
    leaves_no_output new "$conv" to-annexb "$tmp/no_record.h265s" OUT &&
        grep -q ': the hvcC record cannot be read$' <<<"$last_error"
}
check "an empty hvcC record is refused" no_record
# What the filter takes, the converter takes: a second, garbage SPS behind main_idr's
# sets (the record comes from the first complete run), and a record of its fixed part
# alone, without arrays (the samples carry the sets).
with_sps "$data/clips/main_idr.h265" add 42010102ff135580 "$tmp/two_sps.h265"
two_sps() {
    "$conv" to-lp "$tmp/two_sps.h265" "$tmp/two_sps.h265s" &&
        "$conv" to-annexb "$tmp/two_sps.h265s" "$tmp/two_sps.back.h265" &&
        same_pictures "$tmp/two_sps.back.h265" main_idr
}
check "a second SPS that cannot be read" two_sps
record=$(record_of "$data/clips/main_idr.hev1.h265s")
with_record "$data/clips/main_idr.hev1.h265s" "${record:0:44}00" "$tmp/no_arrays.h265s"
no_arrays() {
    "$conv" to-annexb "$tmp/no_arrays.h265s" "$tmp/no_arrays.h265" && same_pictures "$tmp/no_arrays.h265" main_idr
}
check "an hvcC record without arrays" no_arrays

# The benchmark on a small clip: every variant measured, and the last line in its form.
bench_runs() {
    local out
    out=$("$conv" bench "$data/clips/main_idr.h265") &&
        grep -q '^to-annexb samples .*median' <<<"$out" && grep -q '^read-only pass .*median' <<<"$out" &&
        [ "$(grep -c '^to-lp pieces=' <<<"$out")" -eq 4 ] &&
        tail -n 1 <<<"$out" | grep -Eq '^ratio to-lp/memcpy=[0-9.]+ to-annexb/memcpy=[0-9.]+$'
}
check "bench on a small clip" bench_runs

echo "h265conv: $((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
