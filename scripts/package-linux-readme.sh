#!/usr/bin/env bash
# Writes README-Linux.txt into TREE, the installed Linux tree that becomes
# the tar.gz (named after TREE's folder), from packaging/README-Linux.txt.in,
# with the requirements read from TREE's own binaries: the highest GLIBC_ and
# GLIBCXX_ symbol versions they import (objdump -T), the Debian packages
# dpkg-shlibdeps finds they need, and the versions of libopenal1 and
# libsndfile1 on the machine that builds them (Debian 12).
# Usage: scripts/package-linux-readme.sh TREE
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:?usage: $0 TREE}" && pwd)
name=$(basename "$tree")
fail() { echo "package-linux-readme: $*" >&2; exit 1; }

pc=$(cd "$tree" && ls lib*/pkgconfig/orvane.pc 2>/dev/null | head -n 1)
[ -n "$pc" ] || fail "no orvane.pc under $tree/lib*/pkgconfig"
libdir=${pc%/pkgconfig/orvane.pc}
library=$(cd "$tree" && ls "$libdir"/liborvane.so.*.*.* | head -n 1)
version=${library##*/liborvane.so.}
soname=$(objdump -p "$tree/$library" | awk '$1 == "SONAME" {print $2}')
binaries=("$tree/$library" "$tree"/bin/*)

# The highest version of a symbol set the binaries import, e.g. GLIBC_2.34.
highest() { objdump -T "${binaries[@]}" | grep -o "\b$1_[0-9][0-9.]*" | sort -u -V | tail -n 1; }
glibc=$(highest GLIBC)
glibcxx=$(highest GLIBCXX)
[ -n "$glibc" ] && [ -n "$glibcxx" ] || fail "no GLIBC_ or GLIBCXX_ symbol versions in the binaries"

# dpkg-shlibdeps reads debian/control from where it runs.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: orvane\n\nPackage: orvane\nArchitecture: any\n' > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"
packages=$(tr ',' '\n' <<<"$depends" | awk '{print $1}' | tr '\n' ' ' | sed 's/ $//')
installed() { dpkg-query -W -f='${Version}' "$1:$(dpkg --print-architecture)"; }

# Each dependency on a line of its own, indented as the template's line.
depends_lines=${depends//, /,$'\n'      }
declare -A values=([VERSION]=$version [SOVERSION]=${soname##*.so.} [ARCH]=$(uname -m) [NAME]=$name
  [LIBDIR]=$libdir [GLIBC]=${glibc#GLIBC_} [GLIBCXX]=$glibcxx [DEPENDS]=$depends_lines [PACKAGES]=$packages
  [OPENAL_VERSION]=$(installed libopenal1) [SNDFILE_VERSION]=$(installed libsndfile1))
text=$(cat "$here/packaging/README-Linux.txt.in")
for key in "${!values[@]}"; do
  text=${text//@$key@/${values[$key]}}
done
printf '%s\n' "$text" > "$tree/README-Linux.txt"
! grep -n '@[A-Z_]*@' "$tree/README-Linux.txt" || fail "a placeholder is left in README-Linux.txt"
