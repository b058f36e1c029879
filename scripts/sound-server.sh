# Sourced by the scripts and tests that play in real time (there is no sound
# card here): a private PulseAudio daemon whose null sink "output" consumes
# the sound in real time, as a sound card would, and whose monitor
# "output.monitor" records it. PULSE_SERVER names it to every client started
# after this; the daemon and its files go when the sourcing shell exits
# (through sound_server_stop, which a sourcing script's own EXIT trap must
# call if it sets one). Fails the sourcing script if the daemon cannot start.
# The sink never rewinds: a stream that joins is heard from the next block
# the sink takes, not from the middle of one already taken, so that the
# streams of one program all keep the grid of the server's 10 ms blocks.
sound_server=$(mktemp -d /tmp/orvane-sound.XXXXXX)
export PULSE_SERVER="unix:$sound_server/run/native"
mkdir -p "$sound_server/home" "$sound_server/run"
cat > "$sound_server/server.pa" <<PA
load-module module-null-sink sink_name=output rate=44100 format=float32le channels=2 norewinds=1
load-module module-native-protocol-unix auth-anonymous=1 socket=$sound_server/run/native
set-default-sink output
PA
HOME="$sound_server/home" XDG_RUNTIME_DIR="$sound_server/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disallow-exit --use-pid-file=no -F "$sound_server/server.pa" --log-target=file:"$sound_server/server.log" &
sound_server_pid=$!
sound_server_stop() {
  kill "$sound_server_pid" 2>/dev/null || true
  wait "$sound_server_pid" 2>/dev/null || true
  rm -rf "$sound_server"
}
trap sound_server_stop EXIT
for _ in $(seq 100); do [ -S "$sound_server/run/native" ] && break; sleep 0.1; done
if [ ! -S "$sound_server/run/native" ]; then
  echo "the private sound server did not start:" >&2
  cat "$sound_server/server.log" >&2
  exit 1
fi
