#!/usr/bin/env bash
# Installs the Debian packages a job needs, if any are missing.
# Usage: scripts/install-deps.sh build|test|play|windows|fuzz|bench|deb
set -euo pipefail

# xz-utils and patch unpack the verified decoder sources (libogg comes as
# .tar.xz, libsndfile with Debian's patches).
packages=(cmake make g++ pkg-config xz-utils patch libopenal-dev libvorbis-dev libsndfile1-dev)
case "${1:-build}" in
  build|play) ;;
  # libx11-dev: the installed headers are compiled beside X11's. The
  # mingw-w64 resource compiler and linker build the Windows program files
  # whose resources the file-module tests read. PulseAudio (its daemon,
  # parec, and the client library OpenAL Soft loads): the scenes played in
  # real time into a private sound server.
  test) packages+=(libgtest-dev libvorbisidec-dev libx11-dev binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
                   pulseaudio pulseaudio-utils libpulse0) ;;
  # The cross-builds for 32-bit and 64-bit Windows and Wine to run them
  # (32-bit Wine needs the i386 architecture), with a private PulseAudio
  # server to play into; llvm's dlltool for the MSVC-style import library,
  # clang and lld for the host built in that ABI; zip for the packages.
  windows) packages+=(libgtest-dev g++-mingw-w64-i686 mingw-w64-i686-dev g++-mingw-w64-x86-64
                      mingw-w64-x86-64-dev wine wine32:i386 wine64 dpkg-dev pulseaudio libpulse0:i386
                      clang lld llvm zip) ;;
  # llvm-14 brings the symbolizer, without which the sanitizers cannot name
  # the functions their leak suppressions name.
  fuzz) packages+=(libgtest-dev libvorbisidec-dev binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 clang libclang-rt-14-dev llvm-14 dpkg-dev) ;;
  # SDL2_mixer, the library compared with; Allegro 5's audio with its
  # codecs and SFML's audio, yardsticks beside it for a long piece's first
  # sound.
  bench) packages+=(libsdl2-mixer-dev liballegro-acodec5-dev liballegro-audio5-dev libsfml-dev) ;;
  # Debian's packaging tools for the .deb packages (dpkg-buildpackage wants
  # build-essential), help2man for their man pages, python3-debian to read
  # their copyright files, and debootstrap for the fresh Debian 12 roots they
  # are tried in.
  deb) packages+=(build-essential dpkg-dev debhelper lintian help2man python3-debian debootstrap) ;;
  *) echo "usage: $0 build|test|play|windows|fuzz|bench|deb" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "== dependencies: all installed"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "== installing: ${missing[*]}"
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
