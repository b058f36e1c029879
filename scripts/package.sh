#!/usr/bin/env bash
# Builds the packages a developer takes, into build/packages: for 32-bit
# (x86) and 64-bit (x64) Windows the kit, a zip of the installed Windows
# build (scripts/windows-zip.sh says what it holds), and for
# Linux a tar.gz of the installed release build. Two runs from one commit
# give the same bytes: every time stamp is the commit's, entries are sorted,
# owners and permissions fixed, and the binaries carry no build paths.
# Needs Debian 12 with its packages (scripts/install-deps.sh installs them).
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${ORVANE_JOBS:-$(nproc)}

scripts/install-deps.sh windows
scripts/fetch-tremor.sh build/decoder-sources

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "== note: the work tree has uncommitted changes; the packages hold them" >&2
fi

builds=build/package-builds
stage=build/package-stage
out=build/packages
rm -rf "$stage" "$out"
mkdir -p "$stage" "$out"

# Fixed times, permissions and SHA256SUMS of a staged tree.
normalise() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -type f \( -name '*.dll' -o -path '*/bin/*' -o -name '*.so*' \) -exec chmod 755 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

version=""
for arch in i686 x86_64; do
  kind=x86; [ "$arch" = x86_64 ] && kind=x64
  dir=$builds/windows-$arch
  echo "== Windows $kind: build in $dir"
  cmake -Wno-dev -Wno-deprecated -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVANE_DECODER_SOURCES="$root/build/decoder-sources" -DORVANE_TESTS=OFF >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  echo "   $(scripts/windows-zip.sh "$dir" "$stage" "$out")"
done

dir=$builds/linux
echo "== Linux: build in $dir"
prefix_map="-ffile-prefix-map=$root/=./"
cmake -Wno-dev -Wno-deprecated -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
  -DCMAKE_C_FLAGS="$prefix_map" -DCMAKE_CXX_FLAGS="$prefix_map" >/dev/null
cmake --build "$dir" -j"$jobs" >/dev/null
name=orvane-$version-linux-$(uname -m)
cmake --install "$dir" --prefix "$stage/$name" --strip >/dev/null
scripts/package-linux-readme.sh "$stage/$name"
normalise "$stage/$name"
tar -C "$stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$name" | gzip -n -9 > "$out/$name.tar.gz"
echo "   $out/$name.tar.gz"

# The source of the DLLs (the LGPL's terms): our tree and the libraries' verified sources.
scripts/source-package.sh "$version" "$out"
scripts/package-deb.sh "$out"
(cd "$out" && sha256sum -- *.zip *.tar.gz *.deb > SHA256SUMS && cat SHA256SUMS)
