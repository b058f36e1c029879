#!/usr/bin/env bash
# Plays the scenes in real time through the shared library on OpenAL Soft's
# PulseAudio output, into a private sound server (scripts/sound-server.sh),
# records them and compares them with their offline renders
# (capture_scenes.sh). The renders are made here with the same OpenAL Soft
# settings (pulse.conf), as the device plays: three periods queued.
# Arguments: SOURCE_DIR SCENE_HOST RENDER_TOOL COMPARE_TOOL
set -euo pipefail
source_dir=$1
host=$2
render=$3
compare=$4
source "$source_dir/scripts/sound-server.sh"
scenes=$(mktemp -d)
trap 'rm -rf "$scenes"; sound_server_stop' EXIT
export ALSOFT_CONF="$source_dir/tests/scene/pulse.conf" ALSOFT_DRIVERS=pulse
"$render" --queued 3 "$scenes"
"$source_dir/tests/scene/capture_scenes.sh" "$scenes" "$compare" "$host" "$scenes"
