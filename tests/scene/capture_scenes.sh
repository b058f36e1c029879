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
# The scenes, in the order the host plays them.
names=()
while IFS= read -r name; do names+=("$name"); done < "$scenes/scenes.txt"

: > "$work/agreed"       # renders the capture matched
: > "$work/host-agreed"  # scenes whose answers matched
for attempt in 1 2 3 4 5; do
  renders=()
  left=()
  for name in "${names[@]}"; do
    if ! grep -qxF "$scenes/$name.raw" "$work/agreed" || ! grep -qxF "$name" "$work/host-agreed"; then
      renders+=("$scenes/$name.raw")
      left+=("$name")
    fi
  done
  export ORVANE_SCENES="${left[*]}"
  parec -d output.monitor --raw --format=float32le --rate=44100 --channels=2 > "$work/capture.raw" &
  recorder=$!
  # The server runs ahead of an idle sink: wait until the recording flows.
  for _ in $(seq 200); do [ -s "$work/capture.raw" ] && break; sleep 0.05; done
  "$@" | tee "$work/host.txt"
  played=${PIPESTATUS[0]}
  # A Windows host ends its lines with CR LF.
  tr -d '\r' < "$work/host.txt" | sed -n 's/^\([A-Za-z0-9_]*\): as rendered$/\1/p' >> "$work/host-agreed"
  sleep 3  # what the server still holds
  kill "$recorder"; wait "$recorder" 2>/dev/null; recorder=""
  "$compare" "$work/capture.raw" "${renders[@]}" | tee "$work/compared.txt"
  compared=${PIPESTATUS[0]}
  sed -n 's/^agrees: //p' "$work/compared.txt" >> "$work/agreed"
  remaining=0
  for name in "${names[@]}"; do
    grep -qxF "$scenes/$name.raw" "$work/agreed" && grep -qxF "$name" "$work/host-agreed" || remaining=$((remaining + 1))
  done
  if [ "$remaining" -eq 0 ]; then
    echo "the scenes sound as rendered (each in one of $attempt attempts)"
    exit 0
  fi
  echo "attempt $attempt: host $played, comparison $compared, $remaining scenes yet to agree"
done
echo "the scenes differ from their renders in five attempts" >&2
exit 1
