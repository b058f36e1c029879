#!/usr/bin/env bash
# Tests the Linux packages as a new user meets them:
# - makes the Debian packages twice, from the tree and from a copy of its
#   files made now outside git, and checks that their bytes are the same;
#   each one's copyright must be machine-readable, and lintian must report
#   no error or warning;
# - makes the tar.gz's tree from BUILD (cmake --install --strip) with its
#   README-Linux.txt;
# - in a fresh minimal Debian 12 root (debootstrap from this machine's own
#   apt sources, made once and kept as a tar in $ORVANE_ROOT_CACHE), runs the
#   README's commands in order as written: after its apt-get line alone, with
#   no compiler installed yet, the tar's tools play and render a sound; then
#   a host builds with its pkg-config and CMake lines and runs, and its
#   uninstall line leaves the host unable to start but the one it ships
#   with its own copy of the library running;
# - in another fresh root, `apt-get install ./*.deb` pulls in OpenAL Soft
#   and libsndfile, the packaged tools render and inspect sounds, and a host
#   builds through pkg-config (with no rpath) and through CMake, and runs.
# The sounds are made by BUILD's orvane-demo-sounds. Needs root (chroot and
# bind mounts) and the machine's package mirror; without them it fails.
# Usage: scripts/test-linux-packages.sh [BUILD]   (default build/release, built)
set -euo pipefail
cd "$(dirname "$0")/.."
source_root=$(pwd)
build=$(cd "${1:-build/release}" && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the Linux package test needs root (chroot, mounts): run it as root"
[ -x "$build/tools/orvane-demo-sounds" ] || fail "no $build/tools/orvane-demo-sounds: build $build first"

work=$source_root/build/linux-packages-test
cache=${ORVANE_ROOT_CACHE:-${TMPDIR:-/tmp}/orvane-debian12-root}
# What a run that was killed left mounted under $work is unmounted first,
# and the removal stays on $work's own file system whatever is left.
{ grep -o " $work/[^ ]*" /proc/mounts || true; } | sort -r | while read -r m; do umount -l "$m" || true; done
rm -rf --one-file-system "$work"
mkdir -p "$work" "$cache/archives/partial"
scripts/install-deps.sh deb

echo "== the Debian packages, built from the tree and from a copy of it made now, outside git"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
ORVANE_DEB_STAGE=$work/stage-a scripts/package-deb.sh "$work/debs-a" >/dev/null
# The copy: the files of the tree with the times of now, in another place,
# as an unpacked source archive has them (git looks no further up than $work).
mkdir -p "$work/copy/build/decoder-sources"
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$work/copy" -m -xf -
cp -r build/decoder-sources/libvorbisidec build/decoder-sources/libogg build/decoder-sources/libsndfile \
  "$work/copy/build/decoder-sources/"
(cd "$work/copy" && GIT_CEILING_DIRECTORIES=$work ORVANE_DEB_STAGE=$work/stage-b scripts/package-deb.sh "$work/debs-b") >/dev/null
debs=$(cd "$work/debs-a" && ls ./*.deb)
[ "$(cd "$work/debs-b" && ls ./*.deb)" = "$debs" ] || fail "the tree and its copy made different packages"
for deb in $debs; do
  cmp -s "$work/debs-a/$deb" "$work/debs-b/$deb" || fail "$deb differs between the tree's build and its copy's"
  echo "   $(cd "$work/debs-a" && sha256sum "$deb")"
done
# The version is the build's, which it takes from IOrvane.h.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for package in liborvane0 liborvane-dev orvane-tools; do
  grep -qx "\./${package}_$version-1_$(dpkg --print-architecture)\.deb" <<<"$debs" || fail "no $package package of $version"
done

echo "== each package's copyright, in Debian's machine-readable format"
for deb in $debs; do
  package=$(dpkg-deb -f "$work/debs-a/$deb" Package)
  dpkg-deb --fsys-tarfile "$work/debs-a/$deb" | tar -xOf - "./usr/share/doc/$package/copyright" >"$work/copyright-$package"
  # Every Files paragraph's licence has its text, in the paragraph or in a
  # License paragraph of its own; the libraries compiled in are covered.
  /usr/bin/python3 - "$work/copyright-$package" <<'PYTHON' || fail "$package's copyright"
import sys
from debian.copyright import Copyright
copyright = Copyright(open(sys.argv[1]), strict=True)
texts = {p.license.synopsis for p in copyright.all_license_paragraphs() if p.license.text.strip()}
files = list(copyright.all_files_paragraphs())
for paragraph in files:
    if not paragraph.license.text.strip() and paragraph.license.synopsis not in texts:
        sys.exit(f"no text for the licence {paragraph.license.synopsis} of {paragraph.files}")
for library in ("libvorbisidec", "libogg"):
    if not any(library in pattern for paragraph in files for pattern in paragraph.files):
        sys.exit(f"no Files paragraph for {library}")
PYTHON
done

echo "== lintian"
lintian_status=0
lintian_output=$(lintian --fail-on error,warning -I --pedantic "$work"/debs-a/*.deb 2>&1) || lintian_status=$?
grep -v '^running with root privileges' <<<"$lintian_output" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error or a warning"

echo "== the tar.gz's tree, with its README"
name=orvane-$version-linux-$(uname -m)
cmake --install "$build" --prefix "$work/tar/$name" --strip >/dev/null
scripts/package-linux-readme.sh "$work/tar/$name"
readme=$work/tar/$name/README-Linux.txt
# Every path in the left column of the README's list is in the tree, and
# every top-level item of the tree is in that column.
described=$(sed -n '/^What is in this folder/,/^Requirements/p' "$readme" | grep -E '^  [^ ]' |
  awk '{sub(/^  /, ""); split($0, column, /  +/); print column[1]}' | sed 's/, */\n/g')
for path in $described; do
  [ -e "$work/tar/$name/$path" ] || fail "README-Linux.txt names $path, which the tree does not hold"
done
for item in "$work/tar/$name"/*; do
  grep -q "^$(basename "$item")\(/\|$\)" <<<"$described" || fail "README-Linux.txt does not say what $(basename "$item") is"
done
tar -C "$work/tar" --sort=name --owner=0 --group=0 -czf "$work/tar/$name.tar.gz" "$name"

mkdir -p "$work/sounds/WAVE"
"$build/tools/orvane-demo-sounds" "$work/sounds" >/dev/null
mv "$work/sounds/click.wav" "$work/sounds/WAVE/"
cp tests/packages/host.cpp tests/packages/CMakeLists.txt "$work/sounds/"

# The machine's own Debian mirror, from its apt sources: no address is fixed here.
mirror=$( { cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '/^URIs:/ {print $2}'
            cat /etc/apt/sources.list 2>/dev/null | awk '/^deb / {print $2}'; } | grep -v security | head -n 1 || true)
[ -n "$mirror" ] || fail "no Debian mirror in this machine's apt sources"
exec 9>"$cache/lock"
flock -w 1800 9 || fail "another run holds $cache/lock"
if [ ! -f "$cache/base-bookworm.tar" ]; then
  echo "== a minimal Debian 12 root, made once into $cache"
  rm -rf "$cache/base"
  debootstrap bookworm "$cache/base" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: $cache/debootstrap.log"
  tar -C "$cache/base" -cf "$cache/base-bookworm.tar.part" .
  mv "$cache/base-bookworm.tar.part" "$cache/base-bookworm.tar"
  rm -rf "$cache/base"
fi

root=""
mounted=()
unmount_root() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  for m in "${mounted[@]}"; do
    mountpoint -q "$m" && { echo "still mounted: $m; $root left in place" >&2; return 1; }
  done
  mounted=()
  [ -z "$root" ] || rm -rf --one-file-system "$root"
  root=""
}
trap unmount_root EXIT

# A fresh root at $work/root-NAME with the machine's apt sources and
# settings, the cache of downloaded packages, and FILES in /root/work.
fresh_root() {
  root=$work/root-$1
  shift
  mkdir -p "$root"
  tar -C "$root" -xf "$cache/base-bookworm.tar"
  rm -f "$root/etc/apt/sources.list"
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    if [ -e "$f" ]; then cp "$f" "$root/etc/apt/sources.list.d/"; fi
  done
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
  for f in /etc/apt/apt.conf.d/99*; do if [ -e "$f" ]; then cp "$f" "$root/etc/apt/apt.conf.d/"; fi; done
  # The README's apt-get lines run as written, with no one to answer.
  echo 'APT::Get::Assume-Yes "true";' > "$root/etc/apt/apt.conf.d/90orvane-test-yes"
  cp /etc/resolv.conf "$root/etc/" 2>/dev/null || true
  for m in proc sys dev dev/pts; do
    mkdir -p "$root/$m"; mount --bind "/$m" "$root/$m"; mounted+=("$root/$m")
  done
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"; mounted+=("$root/var/cache/apt/archives")
  mkdir -p "$root/root/work"
  cp -r "$@" "$root/root/work/"
}

# Runs a shell command line in the root, from /root/work, logged.
in_root() {
  local log
  log=$(mktemp -p "$work" step-XXXXXX.log)
  if ! chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -euo pipefail -c 'cd /root/work && eval "$1"' _ "$1" </dev/null >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    fail "in the fresh root: $1"
  fi
  cat "$log"
}
absent() { in_root "! dpkg -s $* >/dev/null 2>&1" >/dev/null || fail "$* already installed in a fresh root"; }
build_tools='apt-get install -qq --no-install-recommends g++ cmake make pkg-config >/dev/null'
sounds=(melody.ogg WAVE/click.wav)

echo "== the tar.gz in a fresh Debian 12 root, by its README's commands"
fresh_root tar "$work/tar/$name.tar.gz" "$work"/sounds/*
in_root 'apt-get update -qq' >/dev/null
absent libopenal1 libsndfile1
mapfile -t commands < <(sed -n 's/^    \$ //p' "$readme" | sed 's/^sudo //')
[ "${#commands[@]}" -ge 8 ] && [[ "${commands[0]}" == "apt-get install "* ]] && [[ "${commands[1]}" == "tar -xzf "* ]] ||
  fail "README-Linux.txt's commands do not begin with its apt-get and tar lines"
in_root "${commands[0]}" >/dev/null
in_root "${commands[1]}"
in_root "\$HOME/$name/bin/orvane-info ${sounds[*]} && \$HOME/$name/bin/orvane-play --render scene.wav --background ${sounds[*]} && test -s scene.wav"
in_root "$build_tools"
rest=$(printf '%s\n' "${commands[@]:2}")
# The uninstall is the last command: after it the host linked against the
# folder must not start, and the shipped one must.
output=$(in_root "$rest"$'\n'"! ./a.out"$'\n'"ship/host")
echo "$output"
[ "$(grep -c '^host: heard click.wav and melody.ogg$' <<<"$output")" -eq 3 ] ||
  fail "the README's host did not run through pkg-config, CMake and shipped"
unmount_root

echo "== the Debian packages in a fresh Debian 12 root"
fresh_root deb "$work"/debs-a/*.deb "$work"/sounds/*
in_root 'apt-get update -qq' >/dev/null
absent libopenal1 libsndfile1
in_root "apt-get install -qq $(tr '\n' ' ' <<<"$debs") >/dev/null && dpkg -s libopenal1 libsndfile1 >/dev/null"
in_root "orvane-play --version | grep -qx 'orvane-play $version' && orvane-info ${sounds[*]} &&
  orvane-play --render scene.wav --background ${sounds[*]} && test -s scene.wav &&
  [ \$(dpkg -L orvane-tools | grep -c -x '/usr/share/man/man1/orvane-\(play\|info\).1.gz') -eq 2 ]"
in_root "$build_tools"
output=$(in_root 'c++ host.cpp $(pkg-config --cflags --libs orvane) && ./a.out &&
  ! readelf -d a.out | grep -E "R(UN)?PATH" && cmake -S . -B build >/dev/null && cmake --build build >/dev/null && build/host')
echo "$output"
[ "$(grep -c '^host: heard click.wav and melody.ogg$' <<<"$output")" -eq 2 ] ||
  fail "the host did not run through both pkg-config and CMake"
unmount_root
echo "== the Linux packages passed"
