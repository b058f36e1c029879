# Sourced by the scripts that run the DLLs under Wine: a fresh Wine prefix
# of our own (64-bit, running 32-bit programs too), no display, no installer
# prompts, playing into a sound server of our own (no sound card here): a
# private PulseAudio daemon whose null sink "output" consumes the sound in
# real time, so that Wine's DirectSound keeps real time as it would on a
# sound card. Both are removed when the sourcing script exits.
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/orvane-wine.XXXXXX)
wine_sound=$(mktemp -d /tmp/orvane-sound.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" PULSE_SERVER="unix:$wine_sound/run/native"
unset DISPLAY
mkdir -p "$wine_sound/home" "$wine_sound/run"
cat > "$wine_sound/server.pa" <<PA
load-module module-null-sink sink_name=output rate=44100 format=float32le channels=2
load-module module-native-protocol-unix auth-anonymous=1 socket=$wine_sound/run/native
set-default-sink output
PA
HOME="$wine_sound/home" XDG_RUNTIME_DIR="$wine_sound/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disallow-exit --use-pid-file=no -F "$wine_sound/server.pa" --log-target=file:"$wine_sound/server.log" &
wine_sound_server=$!
wine_sound_cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$wine_sound_server" 2>/dev/null || true
  wait "$wine_sound_server" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$wine_sound"
}
trap wine_sound_cleanup EXIT
for _ in $(seq 100); do [ -S "$wine_sound/run/native" ] && break; sleep 0.1; done
if [ ! -S "$wine_sound/run/native" ]; then
  echo "the private sound server did not start:" >&2
  cat "$wine_sound/server.log" >&2
  exit 1
fi
wineboot -i >/dev/null 2>&1
