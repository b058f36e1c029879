#!/usr/bin/env bash
# Checks orvane.dll's format, imports, exports, time stamp and version.
# Usage: check_dll.sh ORVANE.DLL i686|x86_64 [VERSION]
set -euo pipefail
arch=${2:-i686}
dump=$("$arch-w64-mingw32-objdump" -p "$1")
format=$(printf '%s\n' "$dump" | sed -n 's/.*file format //p' | head -n 1)
echo "format: $format"
expected=pei-i386; [ "$arch" = x86_64 ] && expected=pei-x86-64
[ "$format" = "$expected" ] || { echo "not $expected" >&2; exit 1; }
imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
echo "imports: $imports"
[ "$imports" = "DSOUND.DLL KERNEL32.DLL MSVCRT.DLL " ] || { echo "unexpected imports" >&2; exit 1; }
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | sed -n 's/.*\] //p' | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "CreateOrvane " ] || { echo "unexpected exports" >&2; exit 1; }
# Reproducible: the linker wrote no time stamp into the PE header.
stamp=$(printf '%s\n' "$dump" | sed -n 's/^Time\/Date\s*//p' | head -n 1)
echo "time stamp: $stamp"
[[ "$stamp" == *1970* ]] || { echo "the PE header carries a link time stamp" >&2; exit 1; }
# The version resource (UTF-16 strings): the product and its version.
if [ -n "${3:-}" ]; then
  strings=$(strings -el "$1")
  for key in "ProductName:Orvane" "FileVersion:$3" "ProductVersion:$3"; do
    printf '%s\n' "$strings" | grep -A1 -x "${key%%:*}" | grep -qx "${key#*:}" ||
      { echo "no version resource with ${key%%:*} ${key#*:}" >&2; exit 1; }
  done
  echo "version resource: Orvane $3"
fi
