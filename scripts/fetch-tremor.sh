#!/usr/bin/env bash
# Fetches the source of the integer Ogg Vorbis decoder, of libogg and of
# libsndfile (with Debian's patches to it) from Debian's archive (or takes
# them from third-party/ of a source package), checks them against pinned
# SHA-256 sums and unpacks them into DIR/libvorbisidec,
# DIR/libogg and DIR/libsndfile, for the builds that compile them (Debian has
# no mingw build of them). Nothing fetched is committed. With --archives-to,
# the verified archives are copied into DEST instead (for the source package).
# Usage: scripts/fetch-tremor.sh DIR [--archives-to DEST]
set -euo pipefail
usage="usage: $0 DIR [--archives-to DEST]"
dir=${1:?$usage}
archives_to=""
if [ $# -gt 1 ]; then
  [ "$2" = --archives-to ] && [ -n "${3:-}" ] || { echo "$usage" >&2; exit 2; }
  mkdir -p "$3"
  archives_to=$(cd "$3" && pwd)
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

tremor=libvorbisidec_1.2.1+git20180316.orig.tar.gz
tremor_sum=491b88661544f55b17154407420b5d78d2ac35d12786ee030d0925eb6aec03da
ogg=libogg_1.3.5.orig.tar.xz
ogg_sum=c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705
sndfile=libsndfile_1.2.0.orig.tar.gz
sndfile_sum=62dc4e2bcd45f6f0e89cbc3522cc90eb174dca0eef0a0d19ead289833b390cd7
sndfile_debian=libsndfile_1.2.0-1+deb12u1.debian.tar.xz
sndfile_debian_sum=77b8c1c5fc6d110f08535ccb76f65c284a441e544a0698e3dee65c5bda882eee
sums="$tremor_sum  $tremor
$ogg_sum  $ogg
$sndfile_sum  $sndfile
$sndfile_debian_sum  $sndfile_debian"

if [ -z "$archives_to" ] && [ -f "$dir/libvorbisidec/vorbisfile.c" ] && [ -f "$dir/libogg/src/framing.c" ] &&
   [ -f "$dir/libsndfile/src/sndfile.c" ]; then
  echo "== decoder sources already in $dir"
  exit 0
fi

# The source package carries the archives in third-party/ beside scripts/:
# they are taken from there, and nothing is fetched.
bundled=$(cd "$(dirname "$0")/.." && pwd)/third-party
downloads="$dir/downloads"
apt_dir="$dir/apt"
if [ -d "$bundled" ]; then
  downloads=$bundled
  echo "== decoder sources from $bundled"
elif ! (mkdir -p "$downloads" && cd "$downloads" && echo "$sums" | sha256sum -c --status 2>/dev/null); then
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial"
  echo "== fetching the decoder sources from Debian's archive"
  # A private apt configuration over the machine's own Debian mirror (the
  # first non-security one its apt sources name): its sources are left alone.
  mirror=$( { cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '/^URIs:/ {print $2}'
              cat /etc/apt/sources.list 2>/dev/null | awk '$1 == "deb" || $1 == "deb-src" {print ($2 ~ /^\[/ ? $3 : $2)}'
            } | grep -v security | head -n 1 || true)
  if [ -z "$mirror" ]; then
    echo "no Debian mirror in this machine's apt sources (/etc/apt/sources.list*)" >&2
    exit 1
  fi
  cat > "$apt_dir/parts/bookworm-src.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
               -o Dir::State::Lists="$apt_dir/lists" -o Debug::NoLocking=1)
  apt-get "${apt_options[@]}" update -qq
  # The Debian packaging tarball of libvorbisidec is missing from the
  # archive, so apt-get reports an error; the original tarballs are all we
  # need, and they are checked below.
  (cd "$downloads" && apt-get "${apt_options[@]}" source --download-only libvorbisidec libogg libsndfile >/dev/null 2>&1) || true
fi
(cd "$downloads" && echo "$sums" | sha256sum -c --quiet) || {
  echo "the decoder sources are missing or do not match their pinned SHA-256 sums" >&2
  exit 1
}
if [ -n "$archives_to" ]; then
  (cd "$downloads" && cp -- "$tremor" "$ogg" "$sndfile" "$sndfile_debian" "$archives_to/")
  echo "== verified decoder sources copied to $archives_to"
  exit 0
fi

rm -rf "$dir/libvorbisidec" "$dir/libogg" "$dir/libsndfile" "$dir/libsndfile-debian"
mkdir -p "$dir/libvorbisidec" "$dir/libogg" "$dir/libsndfile" "$dir/libsndfile-debian"
tar --no-same-owner -xzf "$downloads/$tremor" -C "$dir/libvorbisidec" --strip-components=1
tar --no-same-owner -xJf "$downloads/$ogg" -C "$dir/libogg" --strip-components=1
tar --no-same-owner -xzf "$downloads/$sndfile" -C "$dir/libsndfile" --strip-components=1
# Debian's source: the original, with Debian's patches in their order.
tar --no-same-owner -xJf "$downloads/$sndfile_debian" -C "$dir/libsndfile-debian"
while read -r change; do
  case "$change" in ''|'#'*) continue ;; esac
  patch -d "$dir/libsndfile" -p1 -s < "$dir/libsndfile-debian/debian/patches/$change"
done < "$dir/libsndfile-debian/debian/patches/series"
echo "== decoder sources verified and unpacked in $dir"
