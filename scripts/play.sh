#!/usr/bin/env bash
# The main job: builds the tools, makes the demo sounds and loads them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
echo "== build in build/release"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target orvane-info orvane-demo-sounds
mkdir -p demo
echo "== demo sounds"
build/release/tools/orvane-demo-sounds demo
echo "== loading them"
build/release/tools/orvane-info demo/tone.wav demo/click.wav demo/melody.wav "$@"
