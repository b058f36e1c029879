# Sourced by the scripts that run the DLLs under Wine: a fresh Wine prefix
# of our own (64-bit, running 32-bit programs too), no display, no installer
# prompts, playing into a sound server of our own (scripts/sound-server.sh),
# so that Wine's DirectSound keeps real time as it would on a sound card.
# Both are removed when the sourcing script exits.
source "$(dirname "${BASH_SOURCE[0]}")/sound-server.sh"
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/orvane-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine_sound_cleanup() {
  wineserver -k 2>/dev/null || true
  sound_server_stop
  rm -rf "$WINEPREFIX"
}
trap wine_sound_cleanup EXIT
wineboot -i >/dev/null 2>&1
