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

fails_with_one_line() {  # command...
    local err
    err=$("$@" 2>&1 >/dev/null)
    local status=$?
    [ $status -ne 0 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [ -n "$err" ]
}

if ! command -v ffmpeg >/dev/null; then
    echo "ffmpeg is missing: run scripts/setup"
    exit 1
fi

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

echo "h265conv: $((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
