#!/usr/bin/env bash
# Runs orvane-info.exe and orvane-play.exe under Wine as a user runs them:
# --version, --help, the inspector on a WAVE, an Ogg and a program file the
# native tools made, a live play on Wine's DirectSound, and the --render this
# build does not have, refused as bad usage.
# Usage: check_tools.sh BIN_DIR SOUND_DIR PROGRAM_FILE VERSION
set -uo pipefail
bin=$1 sounds=Z:$2 program=Z:$3 version=$4
failures=0

# expect STATUS TEXT TOOL ARGS...: the tool ends with STATUS and TEXT is in
# what it prints.
expect() {
  local status=$1 text=$2 tool=$3
  shift 3
  local out got
  out=$(timeout 120 wine "$bin/$tool" "$@" 2>&1 </dev/null | tr -d '\r'; exit "${PIPESTATUS[0]}")
  got=$?
  if [ "$got" != "$status" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL: $tool $*: status $got (want $status), output:"
    printf '%s\n' "$out"
    echo "(wanted in it: $text)"
    failures=$((failures + 1))
  else
    echo "ok: $tool $* -> $status"
  fi
}

expect 0 "orvane-info $version" orvane-info.exe --version
expect 0 "orvane-play $version" orvane-play.exe --version
expect 0 "Exit status: 0 every sound loads and plays" orvane-info.exe --help
expect 0 "(not available in the Windows build" orvane-play.exe --help
expect 0 "melody.wav: PCM, 1 channel, 32000 Hz, 16 bits, 80640 PCM bytes" orvane-info.exe "$sounds/melody.wav"
expect 0 "melody.ogg: PCM, 1 channel, 32000 Hz, 16 bits (decoded from Ogg Vorbis)" orvane-info.exe "$sounds/melody.ogg"
expect 0 "a Windows program file with 4 sound resources" orvane-info.exe "$program"
expect 0 ":wave/click: PCM, 2 channels, 44100 Hz, 16 bits" orvane-info.exe "$program:wave/click"
expect 1 "missing.wav: cannot be loaded" orvane-info.exe missing.wav
expect 1 "holds no resource RCDATA/MUSIC (a standard type is named by its number" orvane-info.exe "$program:RCDATA/MUSIC"
expect 0 "" orvane-play.exe --seconds 0.5 "$sounds/click.wav"
expect 1 "cannot load missing.wav" orvane-play.exe --seconds 0.5 missing.wav
expect 2 "--render is not available in this build" orvane-play.exe --render out.wav "$sounds/click.wav"
expect 2 "--interval needs a number of seconds" orvane-play.exe --interval nan "$sounds/click.wav"

echo "$failures failed"
[ "$failures" = 0 ]
