#!/usr/bin/env bash
# The main job: builds the player, makes the demo sounds with our own code and
# plays a small scene through the engine: a looping background, overlapping
# effects, and a volume change. Without an audio output it renders the scene
# into demo/scene.wav instead. Extra arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
scripts/fetch-tremor.sh build/decoder-sources

# The player, and what `cmake --install build/release` installs (the shared
# library and orvane-info link objects the player's build compiles already).
echo "== build the player and the library in build/release"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target orvane-play orvane-demo-sounds orvane orvane-info

mkdir -p demo
echo "== make the demo sounds"
build/release/tools/orvane-demo-sounds demo

scene=(--background demo/tone.wav --loop --seconds 4 --interval 0.35
       --at 2.2:background:-1800 --effect-volume -200
       demo/click.wav demo/melody.wav demo/click.wav demo/click.wav demo/melody.ogg "$@")

echo "== play the scene"
status=0
build/release/tools/orvane-play "${scene[@]}" || status=$?
if [ "$status" -eq 3 ]; then
  echo "   no audio output here: rendering the scene offline instead"
  status=0
  build/release/tools/orvane-play "${scene[@]}" --render demo/scene.wav || status=$?
  [ "$status" -eq 0 ] && echo "== the scene is in $(pwd)/demo/scene.wav (16-bit stereo, 44100 Hz)"
fi
exit "$status"
