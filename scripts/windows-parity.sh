#!/usr/bin/env bash
# Renders the demo mix through the Linux and the Windows deliverables (VST2 and VST3, at 1x and
# at 4x oversampling) and fails unless both give the same samples, latency, gain reduction,
# parameter displays and state bytes, and unless a state saved by either build loads in the
# other with the same result. The Windows side runs under wine.
#   scripts/windows-parity.sh <linux build dir> <windows build dir>
set -euo pipefail
linux=${1:?usage: windows-parity.sh <linux build dir> <windows build dir>}
windows=${2:?usage: windows-parity.sh <linux build dir> <windows build dir>}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-session.sh"
wine_session_start "$windows"
out="$windows/parity"
rm -rf "$out"
mkdir -p "$out"

lin_host="$linux/tools/velquin-host"
win_host() { "$here/wine-run.sh" "$windows/tools/velquin-host.exe" "$@" | tr -d '\r'; }
declare -A lin_plugin=([vst2]="$linux/deliverables/VST2/Velquin.so" [vst3]="$linux/deliverables/Velquin.vst3")
declare -A win_plugin=([vst2]="$windows/deliverables/VST2/Velquin.dll" [vst3]="$windows/deliverables/Velquin.vst3")
# OS Mode as a normalised value: 0 is 1x, 0.5 is 4x (of 1x, 2x, 4x, 8x, 16x).
declare -A os_mode=([1x]=0 [4x]=0.5)

failures=0
fail() { echo "windows-parity: $*" >&2; failures=$((failures + 1)); }

# Same size and same header bytes, except the 4-byte time stamp in libsndfile's PEAK chunk, and
# the same samples but for differences of at most 2^-30 (-180 dBFS). libsoxr designs its filters
# and its transforms' tables when a converter is made, with the C library's sin, cos, exp, log,
# pow, atan2 and asin, and glibc and the Windows C runtime round some of their results the other
# way in the last bit. The oversampled signal then differs by about 1e-16 (-320 dBFS) at most,
# which survives the rounding to 32-bit samples only where the sound is itself nothing but
# rounding noise: the leading edge of the filters' response to a sound's first samples, in the
# silence before it, far below -300 dBFS. Elsewhere it moves a 32-bit sample only when the
# sample lies within 1e-16 of a rounding boundary, which the renders here have never met.
same_wav() {
  [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] || return 1
  local samples differing
  samples=$(( $(grep -obUa -m1 data "$1" | cut -d: -f1) + 8 )) # where the data chunk's samples start
  differing=$(cmp -l "$1" "$2" | awk '$1 < 61 || $1 > 64')
  [ -z "$differing" ] && return 0
  [ -z "$(awk -v first="$samples" '$1 <= first' <<< "$differing")" ] || return 1
  paste <(od -An -v -tf4 -w4 -j "$samples" "$1") <(od -An -v -tf4 -w4 -j "$samples" "$2") |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > 2 ^ -30) { apart = 1; exit } } END { exit apart }'
}
# The host's report without the lines that name files.
report() { grep -v -E '^(state saved|output):' "$1"; }

"$lin_host" generate "$out/mix.wav" --seconds 6 --rate 48000 --peak-dbfs 6 >/dev/null
declare -A state_ext=([vst2]=fxp [vst3]=vstpreset)

for format in vst2 vst3; do
  ext=${state_ext[$format]}
  "$lin_host" list "${lin_plugin[$format]}" > "$out/list-linux-$format.txt"
  win_host list "${win_plugin[$format]}" > "$out/list-windows-$format.txt"
  cmp -s "$out/list-linux-$format.txt" "$out/list-windows-$format.txt" || fail "$format parameter listings differ"

  # The settings, and OS Mode, which hosts cannot change (it moves the latency), through a state.
  "$lin_host" list "${lin_plugin[$format]}" --set Gain=6 --set Ceiling=-0.3 --save-state "$out/base-$format.$ext" >/dev/null
  for os in 1x 4x; do
    tag=$format-$os
    index=$([ $os = 1x ] && echo 0 || echo 2)
    sed "s/name=\"OS Mode\" val=\"0/name=\"OS Mode\" val=\"$index/" "$out/base-$format.$ext" > "$out/start-$tag.$ext"
    grep -q "name=\"OS Mode\" val=\"$index" "$out/start-$tag.$ext" || fail "$tag: no OS Mode in the state"

    "$lin_host" render "${lin_plugin[$format]}" "$out/mix.wav" "$out/linux-$tag.wav" \
      --load-state "$out/start-$tag.$ext" --save-state "$out/linux-$tag.$ext" > "$out/linux-$tag.txt"
    win_host render "${win_plugin[$format]}" "$out/mix.wav" "$out/windows-$tag.wav" \
      --load-state "$out/start-$tag.$ext" --save-state "$out/windows-$tag.$ext" > "$out/windows-$tag.txt"
    same_wav "$out/linux-$tag.wav" "$out/windows-$tag.wav" || fail "$tag: the rendered samples differ"
    cmp -s <(report "$out/linux-$tag.txt") <(report "$out/windows-$tag.txt") || fail "$tag: the reports differ"
    cmp -s "$out/linux-$tag.$ext" "$out/windows-$tag.$ext" || fail "$tag: the saved states differ"

    # Each build loads the state the other saved and renders the same.
    "$lin_host" render "${lin_plugin[$format]}" "$out/mix.wav" "$out/linux-from-windows-$tag.wav" \
      --load-state "$out/windows-$tag.$ext" > /dev/null
    win_host render "${win_plugin[$format]}" "$out/mix.wav" "$out/windows-from-linux-$tag.wav" \
      --load-state "$out/linux-$tag.$ext" > /dev/null
    same_wav "$out/linux-$tag.wav" "$out/linux-from-windows-$tag.wav" || fail "$tag: Linux renders the Windows state differently"
    same_wav "$out/linux-$tag.wav" "$out/windows-from-linux-$tag.wav" || fail "$tag: Windows renders the Linux state differently"
    echo "windows-parity: $tag checked ($(grep -E '^latency' "$out/windows-$tag.txt"))"
  done
  # 1x and 4x must really differ, or the comparison above proves little.
  same_wav "$out/linux-$format-1x.wav" "$out/linux-$format-4x.wav" && fail "$format: 1x and 4x rendered alike"
done

if [ "$failures" -gt 0 ]; then
  echo "windows-parity: $failures difference(s); files in $out" >&2
  exit 1
fi
echo "windows-parity: Linux and Windows deliverables agree (VST2 and VST3, 1x and 4x)"
