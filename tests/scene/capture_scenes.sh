#!/usr/bin/env bash
# Plays the scenes with HOST (and its arguments) into the sound server that
# PULSE_SERVER names, records the server's output meanwhile, and compares
# the recording with the scenes' renders in SCENE_DIR (and the host compares
# what IsBackgroundPlaying said). A capture can lose 5-15 ms to the server,
# and a busy machine can make a call miss its 10 ms period: the scenes are
# played again, up to five times, until each scene has agreed with its
# render in one of the attempts and the host in one; a fault of ours fails
# every attempt of its scene.
# Arguments: SCENE_DIR COMPARE_TOOL HOST [ARGUMENTS...]
set -uo pipefail
scenes=$1
compare=$2
shift 2
: "${PULSE_SERVER:?the sound server to play into}"
work=$(mktemp -d)
recorder=""
cleanup() {
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null && wait "$recorder" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The renders, in the order the host plays the scenes.
renders=()
while IFS= read -r name; do renders+=("$scenes/$name.raw"); done < "$scenes/scenes.txt"

: > "$work/agreed"
host_agreed=1
for attempt in 1 2 3 4 5; do
  parec -d output.monitor --raw --format=float32le --rate=44100 --channels=2 > "$work/capture.raw" &
  recorder=$!
  # The server runs ahead of an idle sink: wait until the recording flows.
  for _ in $(seq 200); do [ -s "$work/capture.raw" ] && break; sleep 0.05; done
  "$@"
  played=$?
  sleep 3  # what the server still holds
  kill "$recorder"; wait "$recorder" 2>/dev/null; recorder=""
  "$compare" "$work/capture.raw" "${renders[@]}" | tee "$work/compared.txt"
  compared=${PIPESTATUS[0]}
  sed -n 's/^agrees: //p' "$work/compared.txt" >> "$work/agreed"
  [ "$played" -eq 0 ] && host_agreed=0
  left=0
  for render in "${renders[@]}"; do grep -qxF "$render" "$work/agreed" || left=$((left + 1)); done
  if [ "$host_agreed" -eq 0 ] && [ "$left" -eq 0 ]; then
    echo "the scenes sound as rendered (each in one of $attempt attempts)"
    exit 0
  fi
  echo "attempt $attempt: host $played, comparison $compared, $left scenes yet to agree"
done
echo "the scenes differ from their renders in five attempts" >&2
exit 1
