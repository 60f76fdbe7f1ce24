#!/usr/bin/env bash
# The graph harness end to end under Wine, judged by ffmpeg's decoder: every clip to
# boxed and bare hev1 samples and back to Annex B (whole and in awkward pieces) must
# decode to the committed frame MD5s; pass-through must give the input's bytes back;
# bad input and a graph that aborts must fail with one line. The harness creates the
# filter through COM, from the server registered in the prefix.
set -uo pipefail
exe=$1
data=$2
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
checks=0
# The harness's exit code for a transcoder that is not registered.
no_filter=3

graph() { bash "$scripts/wine-run" "$exe" "$@"; }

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
    [ -s "$1" ] && [ "$(decoded_md5s "$1")" = "$(committed_md5s "$data/clips/$2.framemd5")" ]
}

# Annex B -> samples (boxed or bare hev1) -> Annex B, through the graph both times.
round_trip() {  # clip, --to target, chunk plan
    local base="$tmp/$1.$2.${3//:/_}"
    graph "$data/clips/$1.h265" "$base.h265s" --to "$2" --chunk "$3" >/dev/null &&
        graph "$base.h265s" "$base.h265" --to h265 >/dev/null && same_pictures "$base.h265" "$1"
}

from_ffmpeg_hvc1() {  # clip: ffmpeg's hvc1 samples carry no parameter sets in band
    local ab="$tmp/$1.ff.h265"
    graph "$data/clips/$1.hvc1.h265s" "$ab" --to h265 >/dev/null && same_pictures "$ab" "$1"
}

pass_through_is_identical() {  # input file, chunk plan[, output]
    local out=${3:-"$tmp/same.$(basename "$1").${2//:/_}"}
    graph "$1" "$out" --to same --chunk "$2" >/dev/null && cmp -s "$1" "$out"
}

fails_with_one_line() {  # command...; the line is kept in $last_error, without Wine's CR
    local err
    err=$("$@" 2>&1 >/dev/null)
    local status=$?
    last_error=${err//$'\r'/}
    [ $status -ne 0 ] && [ $status -ne $no_filter ] && [ -n "$err" ] &&
        [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ]
}

source "$(dirname "${BASH_SOURCE[0]}")/file_checks.sh"

if ! command -v ffmpeg >/dev/null; then
    echo "ffmpeg is missing: run scripts/setup"
    exit 1
fi

# Bad input is refused before the graph is built, so these run without the transcoder.
head -c 4000 /dev/urandom >"$tmp/noise.h265"
: >"$tmp/empty.h265"
printf 'H265SMP1hev1\0\0\0\5abc' >"$tmp/short.h265s"
printf 'H265SMP1avc1\0\0\0\0' >"$tmp/avc1.h265s"
clip="$data/clips/main_idr.h265"
check "no parameter sets" fails_with_one_line graph "$tmp/noise.h265" "$tmp/x" --to hev1
check "empty input" fails_with_one_line graph "$tmp/empty.h265" "$tmp/x" --to hev1
check "missing input" fails_with_one_line graph "$tmp/none.h265" "$tmp/x" --to hev1
check "record past the end" fails_with_one_line graph "$tmp/short.h265s" "$tmp/x" --to h265
check "not an H.265 sample entry" fails_with_one_line graph "$tmp/avc1.h265s" "$tmp/x" --to h265
check "unknown target" fails_with_one_line graph "$clip" "$tmp/x" --to hvc2
check "bad chunk" fails_with_one_line graph "$clip" "$tmp/x" --to hev1 --chunk 0
check "no target" fails_with_one_line graph "$clip" "$tmp/x"

record_only "$data/clips/main_idr.hev1.h265s" "$tmp/no_samples.h265s"
check "a sample file with no samples" fails_with_one_line graph "$tmp/no_samples.h265s" "$tmp/x" --to h265

# Input and output one file, however the paths are spelled: refused, the input intact.
mkdir -p "$tmp/same/sub"
cp "$clip" "$tmp/same/in.h265"
ln "$tmp/same/in.h265" "$tmp/same/hard.h265"
refused_and_intact() {  # output path
    fails_with_one_line graph "$tmp/same/in.h265" "$1" --to same && cmp -s "$tmp/same/in.h265" "$clip" &&
        [ -z "$(ls "$tmp/same" | grep part)" ]
}
check "output onto its own input" refused_and_intact "$tmp/same/in.h265"
check "output onto a hard link of its input" refused_and_intact "$tmp/same/hard.h265"
check "output onto its input by a longer path" refused_and_intact "$tmp/same/sub/../in.h265"


# The filter comes from the registered server: without it nothing below can pass.
probe_err=$(graph "$clip" "$tmp/probe.h265" --to same 2>&1 >/dev/null)
probe_status=$?
if [ $probe_status -ne 0 ]; then
    echo "FAIL: the harness cannot run the filter: $probe_err"
    exit 1
fi

# Units of the unspecified types stay in the samples where ffmpeg's MP4 muxer puts
# them, through the filter in the graph, and come back unchanged with the pictures.
unspecified_units_through_the_graph() {
    local clip="$data/clips/unspecified_units" lp="$tmp/unspec.h265s" ab="$tmp/unspec.h265"
    graph "$clip.h265" "$lp" --to hev1 --chunk random:4 >/dev/null &&
        same_units "$lp" "$clip.hev1.h265s" &&
        graph "$lp" "$ab" --to h265 >/dev/null && keeps_unspecified_units "$ab" &&
        graph "$clip.hvc1.h265s" "$ab" --to h265 >/dev/null && keeps_unspecified_units "$ab"
}
check "units of unspecified types are kept both ways" unspecified_units_through_the_graph

# main_idr's second keyframe sample (8, an IDR picture that the next 7 pictures refer to)
# with a broken tail: a slice whose length (9) runs past the sample; and the clip with a
# 25th sample of 3 stray bytes. The harness reads its input as the converter does and
# fails with the converter's message, leaving no output file. The filter still delivers
# the whole units: written to a pipe, the stream decodes to every picture.
with_bytes_behind_sample "$data/clips/main_idr.hvc1.h265s" 8 00000009260111 "$tmp/tail.h265s"
{ cat "$data/clips/main_idr.hvc1.h265s"; head -c 23 /dev/zero; printf '\x03\xaa\xbb\xcc'; } >"$tmp/stray.h265s"
malformed() {  # input, samples in all
    leaves_no_output new graph "$1" OUT --to h265 &&
        [ "$last_error" = "h265graph: $1: 1 of $2 samples were malformed or not stored (broken tails left out, samples without a whole unit dropped)" ]
}
check "a keyframe sample's broken tail fails" malformed "$tmp/tail.h265s" 24
check "a sample of stray bytes fails" malformed "$tmp/stray.h265s" 25
# The far ends of the FIFOs give up after a while, so that a harness that never opens
# its end fails the check instead of stalling the run.
fifo_wait=60
broken_tail_to_a_pipe() {
    mkfifo "$tmp/tail.fifo" || return 1
    timeout $fifo_wait cat "$tmp/tail.fifo" >"$tmp/tail.h265" &
    local reader=$!
    ! graph "$tmp/tail.h265s" "$tmp/tail.fifo" --to h265 >/dev/null 2>&1 &&
        wait $reader && same_pictures "$tmp/tail.h265" main_idr
}
check "a keyframe sample's broken tail to a pipe" broken_tail_to_a_pipe

# Without a picture (delimiters, parameter sets and SEI; the same as samples; 5 empty
# sync samples) the run fails, and leaves no output.
without_pictures "$data/clips/vui_hrd.h265" "$tmp/no_picture.h265"
without_pictures "$data/clips/vui_hrd.hev1.h265s" "$tmp/no_picture.h265s"
empty_samples "$data/clips/main_idr.hvc1.h265s" 5 1 "$tmp/empty_sync.h265s"
no_picture() {  # input, target
    leaves_no_output new graph "$1" OUT --to "$2" &&
        [ "$last_error" = "h265graph: $1: no H.265 picture found" ]
}
check "a stream without a picture" no_picture "$tmp/no_picture.h265" hev1
check "samples without a picture" no_picture "$tmp/no_picture.h265s" h265
check "5 empty sync samples" no_picture "$tmp/empty_sync.h265s" h265
check "a stream without a picture passing through" no_picture "$tmp/no_picture.h265" same

# An Annex B stream from a pipe: /dev/stdin (this process's, not Wine's server's) and a
# FIFO. A sample file from a FIFO is refused, and the message says why.
graph_direct() { (source "$scripts/wine-env" && exec wine "$exe" "$@"); }
from_stdin() {
    cat "$clip" | graph_direct /dev/stdin "$tmp/stdin.h265s" --to hev1 >/dev/null 2>&1 &&
        graph "$tmp/stdin.h265s" "$tmp/stdin.h265" --to h265 >/dev/null && same_pictures "$tmp/stdin.h265" main_idr
}
check "Annex B from /dev/stdin" from_stdin
from_fifo() {  # input, target, output
    rm -f "$tmp/in.fifo" && mkfifo "$tmp/in.fifo" || return 1
    timeout $fifo_wait bash -c 'cat "$1" >"$2"' feed "$1" "$tmp/in.fifo" &
    local feeder=$! status
    graph "$tmp/in.fifo" "$3" --to "$2" >/dev/null
    status=$?
    kill $feeder 2>/dev/null
    wait $feeder 2>/dev/null
    return $status
}
fifo_round_trip() {
    from_fifo "$clip" hev1 "$tmp/fifo.h265s" &&
        graph "$tmp/fifo.h265s" "$tmp/fifo.h265" --to h265 >/dev/null && same_pictures "$tmp/fifo.h265" main_idr
}
check "Annex B from a FIFO" fifo_round_trip
sample_file_from_fifo() {
    fails_with_one_line from_fifo "$data/clips/main_idr.hev1.h265s" h265 "$tmp/x.h265" &&
        grep -q ': a sample file must be a regular file here' <<<"$last_error"
}
check "a sample file from a FIFO says it needs a regular file" sample_file_from_fifo

# Ctrl-C (SIGINT to Wine, which calls the console handlers) while the output is being
# written: the temporary file goes, and the harness ends with STATUS_CONTROL_C_EXIT,
# whose low byte (0x3A) the shell sees.
for i in $(seq 300); do cat "$clip"; done >"$tmp/medium.h265"
interrupted() {
    mkdir -p "$tmp/interrupted" &&
        python3 "$(dirname "${BASH_SOURCE[0]}")/interrupted_run.py" SIGINT:58 "$tmp/medium.h265" \
            "$tmp/interrupted.fifo" "$tmp/interrupted" \
            bash -c 'source "$1/wine-env" && exec wine "${@:2}"' run "$scripts" \
            "$exe" "$tmp/interrupted.fifo" "$tmp/interrupted/out.h265s" --to hev1
}
check "Ctrl-C leaves nothing behind" interrupted

# Outputs: why one cannot be made, a name of 255 bytes, a device written in place.
cannot_create() {
    fails_with_one_line graph "$clip" "$tmp/missing/out.h265s" --to hev1 &&
        grep -Eq ": cannot create: [A-Za-z].+$" <<<"$last_error"
}
check "cannot create says why" cannot_create
long_name="$tmp/$(printf 'n%.0s' $(seq 250)).h265"
check "an output name of 255 bytes" pass_through_is_identical "$clip" 65536 "$long_name"
to_dev_null() {
    graph "$clip" /dev/null --to hev1 >/dev/null && [ -c /dev/null ] && [ -z "$(ls /dev | grep part-)" ]
}
check "to /dev/null in place" to_dev_null

# One rule with the converter for parameter sets and records, the filter's. A garbage
# SPS in place of main_idr's: the sets are there and cannot be read.
with_sps "$data/clips/main_idr.h265" replace 42010102ff135580 "$tmp/garbage_sps.h265"
garbage_sps() {
    leaves_no_output new graph "$tmp/garbage_sps.h265" OUT --to hev1 &&
        [ "$last_error" = "h265graph: $tmp/garbage_sps.h265: the parameter sets cannot be read" ]
}
check "a garbage SPS cannot be read" garbage_sps
# A second, garbage SPS behind main_idr's sets: the filter builds its record from the
# first complete run of sets, as the converter does, and the stream converts.
with_sps "$data/clips/main_idr.h265" add 42010102ff135580 "$tmp/two_sps.h265"
two_sps() {
    graph "$tmp/two_sps.h265" "$tmp/two_sps.h265s" --to hev1 >/dev/null &&
        graph "$tmp/two_sps.h265s" "$tmp/two_sps.back.h265" --to h265 >/dev/null &&
        same_pictures "$tmp/two_sps.back.h265" main_idr
}
check "a second SPS that cannot be read" two_sps
# Records: none at all is refused (the length fields' size is unknown); one of its fixed
# part alone, with no arrays, is taken, and the sets in the samples decode.
with_record "$data/clips/main_idr.hev1.h265s" "" "$tmp/no_record.h265s"
no_record() {
    leaves_no_output new graph "$tmp/no_record.h265s" OUT --to h265 &&
        [ "$last_error" = "h265graph: $tmp/no_record.h265s: the hvcC record cannot be read" ]
}
check "an empty hvcC record is refused" no_record
record=$(record_of "$data/clips/main_idr.hev1.h265s")
with_record "$data/clips/main_idr.hev1.h265s" "${record:0:44}00" "$tmp/no_arrays.h265s"
no_arrays() {
    graph "$tmp/no_arrays.h265s" "$tmp/no_arrays.h265" --to h265 >/dev/null &&
        same_pictures "$tmp/no_arrays.h265" main_idr
}
check "an hvcC record without arrays" no_arrays

# A picture far longer than the transcoder's output buffer (the largest of 2 x 24-bit RGB
# of the 176 x 144 picture = 152064 bytes and the 65536-byte input samples): the graph
# aborts, and the harness must say so in one line.
python3 - "$data/clips/main_idr.h265" "$tmp/huge.h265" <<'PY'
import sys
stream = open(sys.argv[1], 'rb').read()
at = 0  # the first VCL unit (H.265 Table 7-1: types 0 to 31), behind its start code
while True:
    at = stream.index(b'\0\0\1', at) + 3
    if (stream[at] >> 1) & 0x3F < 32:
        break
head = stream[:stream.rindex(b'\0\0\1', 0, at)]
# An IDR_W_RADL header, then bytes that hold no start code.
open(sys.argv[2], 'wb').write(head + b'\0\0\1' + bytes([0x26, 0x01]) + b'\xff' * (1 << 20))
PY
check "a picture too long for the output buffer aborts the graph" \
    fails_with_one_line graph "$tmp/huge.h265" "$tmp/x.h265s" --to hev1 --chunk 65536

for state in new old; do
    check "an aborted graph leaves no output ($state)" \
        leaves_no_output $state graph "$tmp/huge.h265" OUT --to hev1 --chunk 65536
    check "a write error leaves no output ($state)" \
        leaves_no_output $state size_limited bash "$scripts/wine-run" "$exe" "$clip" OUT --to hev1
done

# The input is read as it is pushed: a 34 MB stream (one clip 3000 times over) passes
# through within far less memory above a small run's than the stream's size.
for i in $(seq 3000); do cat "$clip"; done >"$tmp/long.h265"
streams_input() {
    local small big
    small=$(peak_rss_kib bash "$scripts/wine-run" "$exe" "$clip" "$tmp/short.out" --to same) &&
        big=$(peak_rss_kib bash "$scripts/wine-run" "$exe" "$tmp/long.h265" "$tmp/long.out" --to same) &&
        cmp -s "$tmp/long.h265" "$tmp/long.out" && [ $((big - small)) -lt 12000 ]
}
check "a long stream passes through in bounded memory" streams_input
rm -f "$tmp/long.h265" "$tmp/long.out"

# --bench times the target's graph and pass-through in alternating rounds, writing nothing.
bench_reports() {
    local out range='ms/MB \([0-9.]+ to [0-9.]+\)$'
    out=$(graph "$clip" "$tmp/bench.out" --to hev1 --bench | tr -d "\r") &&
        grep -q '^9 rounds, median (min to max):$' <<<"$out" &&
        grep -Eq "^graph convert: [0-9.]+ s, [0-9.]+ $range" <<<"$out" &&
        grep -Eq "^graph pass-through: [0-9.]+ s, [0-9.]+ $range" <<<"$out" &&
        grep -q '^filter cost: ' <<<"$out" && [ ! -e "$tmp/bench.out" ]
}
check "--bench reports the filter's cost" bench_reports

# Its first IDR sample (2523 bytes) is longer than 2 x 24-bit RGB of its 16 x 16 picture
# (1536 bytes); the input's samples size the output buffer, so nothing is lost.
check "info_sei_16x16 to boxed hev1 and back" round_trip info_sei_16x16 hev1 65536
check "info_sei_16x16 ffmpeg hvc1 samples to Annex B" from_ffmpeg_hvc1 info_sei_16x16

# Half the random pieces run up to 64 KiB, more than a whole clip: these seeds cut
# main_idr into 3, 5 and 4 pieces, the small ones falling inside units.
for clip in $(cat "$data/clips/MANIFEST"); do
    for plan in 65536 7 random:2 random:6 random:11; do
        check "$clip to boxed hev1 and back in pieces $plan" round_trip "$clip" hev1 "$plan"
    done
    check "$clip to bare hev1 and back" round_trip "$clip" hev1-bare 65536
    check "$clip ffmpeg hvc1 samples to Annex B" from_ffmpeg_hvc1 "$clip"
    for plan in 65536 7 random:6; do
        check "$clip Annex B passes through unchanged in pieces $plan" \
            pass_through_is_identical "$data/clips/$clip.h265" "$plan"
    done
    check "$clip hev1 samples pass through unchanged" \
        pass_through_is_identical "$data/clips/$clip.hev1.h265s" 65536
done

echo "h265graph: $((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
