#!/usr/bin/env bash
# Builds the host in host_msvc.cpp as the platform's own toolchain would,
# from the package `cmake --install --strip` makes of the Windows build
# (the tree scripts/package.sh zips), and runs it under Wine against the
# packaged DLL.
# Usage: run_host.sh BUILD-DIR i686|x86_64 SOUND-DIR WORK-DIR
set -euo pipefail
build=${1:?usage: $0 BUILD-DIR i686|x86_64 SOUND-DIR WORK-DIR}
arch=${2:?}
sounds=${3:?}
work=${4:?}
here=$(cd "$(dirname "$0")" && pwd)
machine=x64; dlltool_machine=i386:x86-64; extra=()
if [ "$arch" = i686 ]; then
  # The 32-bit linker is asked for /SAFESEH, which many hosts turn on: every
  # object and import library must be marked safe for it.
  machine=x86; dlltool_machine=i386; extra=(/safeseh)
fi

rm -rf "$work"
mkdir -p "$work/run"
cmake --install "$build" --prefix "$work/package" --strip >/dev/null
package=$work/package

# Import libraries for the system calls the host makes, from our own .def
# files: there is no SDK here. On 32-bit -k drops the stdcall @n from the
# imported names; 64-bit names carry none.
for dll in kernel32 user32; do
  if [ "$arch" = i686 ]; then
    llvm-dlltool -m "$dlltool_machine" -k -d "$here/$dll.def" -l "$work/$dll.lib"
  else
    sed 's/@[0-9]*$//' "$here/$dll.def" > "$work/$dll.def"
    llvm-dlltool -m "$dlltool_machine" -d "$work/$dll.def" -l "$work/$dll.lib"
  fi
done
cp "$sounds/click.wav" "$sounds/melody.wav" "$sounds/melody.ogg" "$work/run/"
(cd "$work/run" && llvm-rc /nologo /fo "$work/host_resources.res" "$here/host_resources.rc")

# mingw-w64's headers stand in for the SDK's <windows.h>: they need a GNU
# version to keep their attributes and, on 32-bit, the _X86_ that the SDK's
# windows.h derives from _M_IX86. No C runtime: no exceptions, no stack
# probes' or security cookie's helpers.
defines=(); [ "$arch" = i686 ] && defines=(-D_X86_=1)
clang --target="$arch-pc-windows-msvc" -fgnuc-version=4.2.1 "${defines[@]}" -std=c++17 -O1 -Wall -Wextra \
  -fno-exceptions -fno-rtti -fno-stack-protector -mno-stack-arg-probe -fno-builtin \
  -isystem /usr/share/mingw-w64/include -I "$package/include" \
  -c "$here/host_msvc.cpp" -o "$work/host_msvc.obj"
lld-link /nologo /machine:"$machine" /subsystem:console /nodefaultlib /entry:HostMain "${extra[@]}" \
  /out:"$work/run/host_msvc.exe" "$work/host_msvc.obj" "$work/host_resources.res" \
  "$package/lib/orvane.lib" "$work/kernel32.lib" "$work/user32.lib"
cp "$package/bin/orvane.dll" "$work/run/"

cd "$work/run"
wine ./host_msvc.exe
