#!/usr/bin/env bash
# Makes the game's sounds from nothing but sox and lame, the same bytes on every run:
#   assets/sounds/stone1..5.wav   a short, quiet wooden click in five variations
#   assets/sounds/bgm/*.mp3       four calm background tracks (plucked pentatonic lines over a drone)
# Usage: tools/make_sounds.sh   (needs the Debian packages sox and lame)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/assets/sounds"
RATE=22050
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT/bgm"

# sox -R: repeatable mode, so the noise and pluck generators give the same samples every run.
SOX=(sox -R -V1)

# --- Stone clicks -----------------------------------------------------------------------------
# A wooden click: a burst of filtered noise (the knock) over a fast-decaying low tone (the board's
# body). Each variation moves the body's pitch, the knock's colour and the length a little.
stone() {
  local n=$1 body=$2 knock=$3 len=$4 gain=$5
  "${SOX[@]}" -n -r $RATE -c 1 "$WORK/knock$n.wav" synth "$len" pinknoise \
    bandpass "$knock" 1.2q fade q 0.001 "$len" "$(echo "$len - 0.004" | bc -l)"
  "${SOX[@]}" -n -r $RATE -c 1 "$WORK/body$n.wav" synth "$len" sine "$body" \
    fade q 0.001 "$len" "$(echo "$len - 0.002" | bc -l)"
  "${SOX[@]}" -m -v 0.9 "$WORK/knock$n.wav" -v 0.6 "$WORK/body$n.wav" "$WORK/mix$n.wav"
  # The quick exponential fall of a knock on wood, then a soft level.
  "${SOX[@]}" "$WORK/mix$n.wav" -b 16 "$OUT/stone$n.wav" \
    highpass 120 fade t 0 "$len" "$(echo "$len - 0.01" | bc -l)" \
    compand 0.001,0.05 -80,-80,-30,-30,0,-18 norm "$gain"
}
stone 1 520 2400 0.12 -14
stone 2 470 2100 0.13 -15
stone 3 580 2700 0.11 -14
stone 4 430 1900 0.14 -15
stone 5 610 3000 0.10 -16

# --- Background tracks ------------------------------------------------------------------------
# A melody is a list of "semitones:beats" relative to A4 (440 Hz); "r" is a rest.
note() {  # file semitone seconds
  local file=$1 semi=$2 secs=$3
  if [[ $semi == r ]]; then
    "${SOX[@]}" -n -r $RATE -c 1 "$file" trim 0 "$secs"
  else
    "${SOX[@]}" -n -r $RATE -c 1 "$file" synth "$secs" pluck "%$semi" fade q 0.005 "$secs" "$(echo "$secs * 0.6" | bc -l)"
  fi
}

melody() {  # out beat-seconds notes...
  local out=$1 beat=$2
  shift 2
  local i=0 files=()
  for item in "$@"; do
    local semi=${item%%:*} beats=${item##*:}
    note "$WORK/n$i.wav" "$semi" "$(echo "$beat * $beats" | bc -l)"
    files+=("$WORK/n$i.wav")
    i=$((i + 1))
  done
  "${SOX[@]}" "${files[@]}" "$out"
  rm -f "${files[@]}"
}

drone() {  # out seconds semitone semitone
  "${SOX[@]}" -n -r $RATE -c 1 "$WORK/d1.wav" synth "$2" sine "%$3" tremolo 0.15 30
  "${SOX[@]}" -n -r $RATE -c 1 "$WORK/d2.wav" synth "$2" sine "%$4" tremolo 0.11 30
  "${SOX[@]}" -m "$WORK/d1.wav" "$WORK/d2.wav" "$1" fade q 3 "$2" 3
}

track() {  # name beat-seconds drone-root drone-fifth reverb notes...
  local name=$1 beat=$2 root=$3 fifth=$4 room=$5
  shift 5
  melody "$WORK/$name-mel.wav" "$beat" "$@"
  local secs
  secs=$(soxi -D "$WORK/$name-mel.wav")
  drone "$WORK/$name-drone.wav" "$secs" "$root" "$fifth"
  "${SOX[@]}" -m -v 1.0 "$WORK/$name-mel.wav" -v 0.12 "$WORK/$name-drone.wav" "$WORK/$name.wav" \
    reverb "$room" 50 90 fade q 1.5 "$secs" 2.5 norm -14
  lame --quiet -m m -b 32 --resample 22.05 --noreplaygain -t "$WORK/$name.wav" "$OUT/bgm/$name.mp3"
}

# Autumn wind: a slow, low guqin-like line in D minor pentatonic.
track qiufengci 0.75 -31 -24 70 \
  -19:2 -14:1 -12:1 -7:2 -9:1 -12:1 -14:3 r:1 \
  -12:1 -9:1 -7:2 -5:1 -7:1 -9:2 -12:2 r:1 \
  -14:1 -12:1 -9:1 -12:2 -14:1 -19:3 r:2
# Quiet realm: guzheng-like arpeggios in G major pentatonic, unhurried.
track chinese-ambient 0.5 -26 -19 80 \
  -14:1 -10:1 -7:1 -2:2 -5:1 -7:1 -10:2 r:1 \
  -7:1 -5:1 -2:1 0:2 -2:1 -5:1 -7:3 r:1 \
  -14:1 -12:1 -10:1 -7:2 -10:1 -12:1 -14:4 r:2
# Court dance: a stately three-beat step in C major pentatonic.
track gongting-wubu 0.45 -33 -26 60 \
  -9:2 -5:1 -2:2 -5:1 -9:2 -7:1 -5:3 \
  -2:2 0:1 3:2 0:1 -2:2 -5:1 -9:3 \
  -7:2 -5:1 -2:2 -5:1 -7:2 -9:1 -12:3 r:3
# Spring: a lighter, higher line in F major pentatonic.
track spring 0.4 -28 -21 75 \
  -4:1 -1:1 1:1 4:2 1:1 -1:1 -4:2 r:1 \
  1:1 4:1 6:1 8:2 6:1 4:1 1:3 r:1 \
  -1:1 1:1 -1:1 -4:1 -6:2 -4:1 -1:1 -4:4 r:2

ls -l "$OUT"/stone*.wav "$OUT"/bgm/*.mp3
