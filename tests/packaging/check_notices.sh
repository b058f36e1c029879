#!/usr/bin/env bash
# Checks the licences of an installed package against its THIRD-PARTY.md:
# every file the notice's section for the system names is in the package,
# the licence folder holds no file the notice does not name, and each
# licence or notice the binaries' parts ask for is there, known by a line
# of its text.
# Usage: check_notices.sh PREFIX linux|windows VERSION
set -euo pipefail
prefix=${1:?usage: $0 PREFIX linux|windows VERSION}
system=${2:?}
version=${3:?}

xiph="Neither the name of the Xiph.org Foundation nor the names of its"
case "$system" in
  linux)
    heading='## Linux'
    folder=share/doc/orvane/licenses
    doc=share/doc/orvane
    required=(
      "$doc/LICENSE|This software is provided 'as-is', without any express or implied"
      "$doc/THIRD-PARTY.md|# Libraries in Orvane's binaries"
      "$folder/libvorbisidec-COPYING|$xiph"
      "$folder/libogg-COPYING|$xiph")
    ;;
  windows)
    heading='## Windows'
    folder=licenses
    required=(
      "licenses/LICENSE|This software is provided 'as-is', without any express or implied"
      "licenses/THIRD-PARTY.md|# Libraries in Orvane's binaries"
      "licenses/libvorbisidec-COPYING|$xiph"
      "licenses/libogg-COPYING|$xiph"
      "licenses/libsndfile-COPYING|Version 2.1, February 1999"
      "licenses/libsndfile-copyright|Files: src/GSM610/*"
      "licenses/libsndfile-ALAC-LICENSE|Version 2.0, January 2004"
      "licenses/libsndfile-GSM610-COPYRIGHT|Copyright 1992, 1993, 1994 by Jutta Degener and Carsten Bormann,"
      "licenses/libsndfile-G72x-README|This source code is released by Sun Microsystems, Inc. to the public domain."
      "licenses/gcc-runtime-copyright|GCC RUNTIME LIBRARY EXCEPTION"
      "licenses/mingw-w64-runtime-copyright|2. Redistributions in binary form must reproduce the accompanying"
      "licenses/mingw-w64-runtime-copyright|LUCENT DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE,"
      "licenses/SOURCE.txt|orvane-$version-source.tar.gz")
    ;;
  *) echo "unknown system '$system'" >&2; exit 2 ;;
esac

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

notice=$(find "$prefix" -name THIRD-PARTY.md -type f | head -n 1)
[ -n "$notice" ] || { echo "FAIL: no THIRD-PARTY.md in $prefix" >&2; exit 1; }
# The names the system's section gives: each path in backquotes that starts
# at the package's licence files.
names=$(awk -v h="$heading" 'index($0, h) == 1 { on = 1; next } /^## / { on = 0 } on' "$notice" |
        grep -o '`\(licenses\|share/doc/orvane\)/[^`]*`' | tr -d '`' | sort -u || true)
[ -n "$names" ] || fail "THIRD-PARTY.md's '$heading' section names no file"

while read -r name; do
  [ -z "$name" ] || [ -f "$prefix/$name" ] || fail "THIRD-PARTY.md names $name, which the package lacks"
done <<< "$names"
while read -r file; do
  grep -qxF -- "$file" <<< "$names" || fail "$file is in the package, but THIRD-PARTY.md does not name it"
done < <(cd "$prefix" && find "$folder" -type f | sort)
for entry in "${required[@]}"; do
  file=${entry%%|*} line=${entry#*|}
  grep -qxF -- "$file" <<< "$names" || fail "THIRD-PARTY.md does not name $file"
  if [ ! -f "$prefix/$file" ]; then
    fail "no $file in the package"
  elif ! grep -qF -- "$line" "$prefix/$file"; then
    fail "$file lacks the line '$line'"
  fi
done
[ "$failed" = 0 ] && echo "the $system package's notices: $(wc -l <<< "$names") files, each named and present"
exit "$failed"
