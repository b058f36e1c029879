#!/usr/bin/env bash
# Builds Orvane's Debian packages into OUT (default build/packages):
# liborvane0 (the shared library), liborvane-dev (headers, the .so link,
# orvane.pc, the CMake package) and orvane-tools (orvane-play, orvane-info,
# with man pages made from their --help), with Debian's own tools
# (dpkg-buildpackage and debhelper; dpkg-shlibdeps gives the Depends). The
# version is IOrvane.h's. A copy of the work tree's files is built in
# build/deb-stage (or $ORVANE_DEB_STAGE), with packaging/debian as its
# debian/ and the changelog and machine-readable copyright written here; its
# .changes and .buildinfo stay there. Two runs from one commit, in one
# folder or in two, give the same bytes: every time stamp is the commit's
# (SOURCE_DATE_EPOCH, which a tree outside a git clone must be given).
# Needs Debian 12 (scripts/install-deps.sh deb installs what it uses).
# Usage: scripts/package-deb.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build/packages}" && cd "${1:-build/packages}" && pwd)
stage=${ORVANE_DEB_STAGE:-build/deb-stage}
jobs=${ORVANE_JOBS:-$(nproc)}

scripts/install-deps.sh deb >/dev/null
scripts/fetch-tremor.sh build/decoder-sources >/dev/null

# Outside a git clone (an unpacked source archive) the caller gives the time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
[ -n "$SOURCE_DATE_EPOCH" ] || { echo "not a git clone: set SOURCE_DATE_EPOCH" >&2; exit 1; }
export TZ=UTC LC_ALL=C.UTF-8
version=$(awk '/^#define ORVANE_VERSION_(MAJOR|MINOR|PATCH) / {v = v (v == "" ? "" : ".") $3} END {print v}' \
  engine/IOrvane.h)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no version in engine/IOrvane.h" >&2; exit 1; }
debian_version=$version-1
echo "== Debian packages of Orvane $debian_version, built in $stage"

# The tree as the work tree holds it (tracked and new files, not ignored
# ones; outside a git clone every file but build/), the Linux build's
# verified decoder sources, and debian/.
rm -rf "$stage"
src=$stage/orvane-$version
mkdir -p "$src/build/decoder-sources"
tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . -path ./build -prune -o -path ./.git -prune -o \( -type f -o -type l \) -print0
  fi
}
tree_files | tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$src" -xf -
cp -r build/decoder-sources/libvorbisidec build/decoder-sources/libogg "$src/build/decoder-sources/"
cp -r packaging/debian "$src/debian"
rm -f "$src/debian/copyright.in"
# Files the packages take from the tree as they are (headers, notices) keep
# their time in them: the commit's, not the checkout's.
find "$src" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
cat > "$src/debian/changelog" <<EOF
orvane ($debian_version) bookworm; urgency=medium

  * Orvane $version (its changes: /usr/share/doc/PACKAGE/changelog.gz).

 -- $maintainer  $(date -R -d "@$SOURCE_DATE_EPOCH")
EOF

# A licence text as a field's continuation lines: indented, blank lines ".".
continuation() { sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /' "$1"; }
{
  sed "s/@ORVANE_COPYRIGHT@/$(sed -n '1s/^Copyright (c) //p' LICENSE)/" packaging/debian/copyright.in
  echo
  for library in libvorbisidec libogg; do
    text=build/decoder-sources/$library/COPYING
    echo "Files: build/decoder-sources/$library/*"
    echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$text" | head -n 1)"
    echo "License: BSD-3-clause"
    continuation "$text"
    echo
  done
  echo "License: Zlib"
  continuation <(sed '1{/^Copyright/d}' LICENSE | sed '1{/^$/d}')
} > "$src/debian/copyright"

# noautodbgsym: the three packages only, without debug-symbol packages.
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs noautodbgsym" dpkg-buildpackage -b -us -uc) \
  > "$stage/build.log" 2>&1 || { tail -n 40 "$stage/build.log"; echo "dpkg-buildpackage failed: $stage/build.log" >&2; exit 1; }

rm -f "$out"/*.deb
mv "$stage"/*.deb "$out/"
(cd "$out" && for deb in *.deb; do sha256sum "$deb"; done)
