#!/usr/bin/env bash
# Checks orvane.dll's imports and exports.
set -euo pipefail
dump=$(i686-w64-mingw32-objdump -p "$1")
imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
echo "imports: $imports"
[ "$imports" = "DSOUND.DLL KERNEL32.DLL MSVCRT.DLL " ] || { echo "unexpected imports" >&2; exit 1; }
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | sed -n 's/.*\] //p' | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "CreateOrvane " ] || { echo "unexpected exports" >&2; exit 1; }
