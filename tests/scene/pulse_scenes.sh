#!/usr/bin/env bash
# Plays the scenes in real time through the shared library on OpenAL Soft's
# PulseAudio output, into a private sound server (scripts/sound-server.sh),
# records them and compares them with their offline renders
# (capture_scenes.sh). The renders are made here with the same OpenAL Soft
# settings (pulse.conf), as the device plays: three periods queued.
# Arguments: SOURCE_DIR SCENE_HOST OGG_TOOL RENDER_TOOL COMPARE_TOOL
set -euo pipefail
source_dir=$1
host=$2
make_ogg=$3
render=$4
compare=$5
source "$source_dir/scripts/sound-server.sh"
scenes=$(mktemp -d)
trap 'rm -rf "$scenes"; sound_server_stop' EXIT
export ALSOFT_CONF="$source_dir/tests/scene/pulse.conf" ALSOFT_DRIVERS=pulse
"$make_ogg" "$scenes"
"$render" --queued 3 "$scenes"
# Each call must fall between two 10 ms mixes: where the system allows it, the
# host and the threads it starts (OpenAL Soft's mixers among them) run at a
# real-time priority, as the sound server's own does, so that a busy machine
# does not hold them past a mix.
player=("$host" "$scenes")
chrt -f 10 true 2>/dev/null && player=(chrt -f 10 "${player[@]}")
"$source_dir/tests/scene/capture_scenes.sh" "$scenes" "$compare" "${player[@]}"
