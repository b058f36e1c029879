#!/usr/bin/env bash
# Checks orvane.dll's format, imports and exports.
# Usage: check_dll.sh ORVANE.DLL i686|x86_64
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
