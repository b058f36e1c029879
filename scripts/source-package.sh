#!/usr/bin/env bash
# Writes OUT/orvane-VERSION-source.tar.gz, the source the LGPL asks to come
# with the DLLs: Orvane's tree at the commit (git archive; uncommitted
# changes to tracked files are taken as the work tree has them, as the
# binaries are built from them) and, in third-party/, the verified source
# archives of every library built into the DLL (libogg, libvorbisidec,
# libsndfile and Debian's patches to it), which scripts/fetch-tremor.sh
# takes from there instead of fetching. Our change to the decoder is in the
# tree (cmake/decoder.patch). Two runs from one commit give the same bytes:
# times are SOURCE_DATE_EPOCH (the commit's), entries sorted, owners and
# permissions fixed, gzip without a name or time.
# Usage: scripts/source-package.sh VERSION OUT
set -euo pipefail
version=${1:?usage: $0 VERSION OUT}
out=${2:?usage: $0 VERSION OUT}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C
name=orvane-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# git stash create writes a commit of the work tree's tracked files without
# touching the tree or the stash; it gives nothing when the tree is clean.
commit=$(git stash create)
git archive --format=tar --prefix="$name/" "${commit:-HEAD}" | tar -xf - -C "$stage"
scripts/fetch-tremor.sh build/decoder-sources --archives-to "$stage/$name/third-party" >/dev/null

find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -perm /111 -exec chmod 755 {} +
find "$stage/$name" -type f ! -perm /111 -exec chmod 644 {} +
find "$stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar -C "$stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$name" | gzip -n -9 > "$out/$name-source.tar.gz"
echo "   $out/$name-source.tar.gz"
