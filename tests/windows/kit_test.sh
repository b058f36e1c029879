#!/usr/bin/env bash
# The developer's zip of this Windows build, as scripts/package.sh makes it
# (scripts/windows-zip.sh), checked as a developer meets it: every file the
# kit promises is in the zip and nothing unexpected; the sums hold; the DLL
# is stripped and names its debug file by .gnu_debuglink with that file's
# CRC. Then every command of README-Windows.txt's "Building the example" is
# run as written, block by block, in a fresh copy of the unzipped kit, with
# this machine's tools under the names the guide uses (cl and rc: clang in
# cl mode and llvm-rc, over mingw-w64's headers and a stand-in C runtime
# startup; g++ and windres: mingw-w64's), a CMake block twice (with the
# mingw-w64 toolchain file, and with clang-cl, lld-link and llvm-rc), and
# each block's play_click.exe runs under Wine. What the guide says of
# delete holds (mingw-w64 does not compile it). On 32-bit, a host compiled
# with -mrtd (stdcall by default) links CreateOrvane from the kit and runs.
# Usage: kit_test.sh SOURCE-DIR BUILD-DIR i686|x86_64 WORK-DIR
set -euo pipefail
source=$(cd "${1:?usage: $0 SOURCE-DIR BUILD-DIR i686|x86_64 WORK-DIR}" && pwd)
build=$(cd "${2:?}" && pwd)
arch=${3:?}
work=${4:?}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH
zip=$("$source/scripts/windows-zip.sh" "$build" "$work/stage" "$work/out")
name=$(basename "$zip" .zip)
kind=x86; [ "$arch" = x86_64 ] && kind=x64
[[ "$name" == orvane-*-windows-$kind ]] || fail "the $arch build's zip is $name.zip"

echo "== what $name.zip holds"
listed=$(unzip -Z1 "$zip")
printf '%s\n' "$listed"
expected=(CHANGELOG.md README.md README-Windows.txt SHA256SUMS bin/orvane.dll debug/orvane.dll.debug
  include/IOrvane.h lib/orvane.def lib/orvane.lib lib/liborvane.dll.a lib/cmake/Orvane/OrvaneConfig.cmake
  lib/cmake/Orvane/OrvaneConfigVersion.cmake lib/pkgconfig/orvane.pc examples/CMakeLists.txt
  examples/play_click.cpp examples/play_click.rc examples/click.wav licenses/LICENSE licenses/THIRD-PARTY.md
  licenses/SOURCE.txt licenses/libvorbisidec-COPYING licenses/libogg-COPYING licenses/libsndfile-COPYING
  licenses/libsndfile-copyright licenses/libsndfile-ALAC-LICENSE licenses/libsndfile-GSM610-COPYRIGHT
  licenses/libsndfile-G72x-README licenses/gcc-runtime-copyright licenses/mingw-w64-runtime-copyright)
# Every page the README points to comes along.
mapfile -t pages < <(grep -o 'docs/[a-z_-]*\.md' "$source/README.md" | sort -u)
[ "${#pages[@]}" -gt 0 ] || fail "the README names no page in docs/"
expected+=("${pages[@]}")
for file in "${expected[@]}"; do
  grep -qxF "$name/$file" <<<"$listed" || fail "$file is not in $name.zip"
done
# The tools' programs join bin/ when their Windows build installs them.
extra=$(grep -vxF -f <(printf "$name/%s\n" "${expected[@]}") <<<"$listed" | grep -vxE "$name/bin/orvane-[a-z]+\.exe" || true)
[ -z "$extra" ] || fail "unexpected in $name.zip: $extra"

unzip -q "$zip" -d "$work/unzipped"
kit=$work/unzipped/$name
(cd "$kit" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not hold"

echo "== the DLL and its debug file"
objdump=$arch-w64-mingw32-objdump
"$objdump" -h "$kit/bin/orvane.dll" | grep -q ' \.debug_' && fail "bin/orvane.dll still carries debug sections"
"$objdump" -h "$kit/debug/orvane.dll.debug" | grep -q ' \.debug_info ' || fail "debug/orvane.dll.debug holds no .debug_info"
"$arch-w64-mingw32-objcopy" --dump-section .gnu_debuglink="$work/debuglink" "$kit/bin/orvane.dll" "$work/discard.dll" ||
  fail "bin/orvane.dll has no .gnu_debuglink"
[ "$(tr -d '\0' < <(head -c -4 "$work/debuglink"))" = orvane.dll.debug ] || fail "the debug link names another file"
# gzip's trailer holds the CRC-32 of what it compressed, the CRC the link carries.
crc=$(gzip -c "$kit/debug/orvane.dll.debug" | tail -c 8 | head -c 4 | od -An -tx4)
[ "$(tail -c 4 "$work/debuglink" | od -An -tx4)" = "$crc" ] || fail "the debug link's CRC is not the debug file's"

echo "== the guide's commands"
# This machine's tools under the guide's names; cmake is given the toolchain
# file in ORVANE_KIT_TOOLCHAIN when it configures.
tools=$work/tools
mkdir -p "$tools" "$work/sdk"
target=$arch-pc-windows-msvc
x86=(); dlltool_machine=i386:x86-64; msvc_processor=AMD64
if [ "$arch" = i686 ]; then
  x86=(-D_X86_=1); dlltool_machine=i386; msvc_processor=X86
fi
cmake_program=$(command -v cmake)
cat > "$tools/clang-cl" <<TOOL
#!/bin/sh
exec clang --driver-mode=cl --target=$target /clang:-fgnuc-version=4.2.1 ${x86[*]} "\$@"
TOOL
printf '#!/bin/sh\nexec "%s/clang-cl" -fuse-ld=lld "$@"\n' "$tools" > "$tools/cl"
printf '#!/bin/sh\nexec llvm-rc "$@"\n' > "$tools/rc"
printf '#!/bin/sh\nexec %s-w64-mingw32-g++ "$@"\n' "$arch" > "$tools/g++"
printf '#!/bin/sh\nexec %s-w64-mingw32-windres "$@"\n' "$arch" > "$tools/windres"
cat > "$tools/cmake" <<TOOL
#!/bin/sh
case " \$* " in
  *" -S "*) exec "$cmake_program" "\$@" -DCMAKE_TOOLCHAIN_FILE="\$ORVANE_KIT_TOOLCHAIN" ;;
  *) exec "$cmake_program" "\$@" ;;
esac
TOOL
chmod +x "$tools"/*
# CMake with the MSVC-style tools: clang-cl, lld-link, llvm-rc.
cat > "$work/msvc-toolchain.cmake" <<TOOL
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $msvc_processor)
set(CMAKE_CXX_COMPILER "$tools/clang-cl")
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_LINKER lld-link)
set(CMAKE_MT llvm-mt)
TOOL
# The SDK's place, as a developer prompt sets INCLUDE and LIB: mingw-w64's
# headers; import libraries from our own .def files (stdcall @n dropped from
# the names with -k on 32-bit, absent on 64-bit); the stand-in startup with
# msvcrt.dll's imports under the name of each C runtime a build may ask for;
# empty libraries for the rest of those CMake links by default.
for dll in kernel32 user32 msvcrt; do
  if [ "$arch" = i686 ]; then
    llvm-dlltool -m "$dlltool_machine" -k -d "$here/msvc/$dll.def" -l "$work/sdk/$dll-imports.lib"
  else
    sed 's/@[0-9]*$//' "$here/msvc/$dll.def" > "$work/sdk/$dll.def"
    llvm-dlltool -m "$dlltool_machine" -d "$work/sdk/$dll.def" -l "$work/sdk/$dll-imports.lib"
  fi
done
mv "$work/sdk/kernel32-imports.lib" "$work/sdk/kernel32.lib"
mv "$work/sdk/user32-imports.lib" "$work/sdk/user32.lib"
clang --target="$target" -fgnuc-version=4.2.1 "${x86[@]}" -O1 -fno-exceptions -fno-stack-protector \
  -isystem /usr/share/mingw-w64/include -c "$here/msvc/crt_standin.cpp" -o "$work/sdk/crt_standin.obj"
llvm-lib /nologo /out:"$work/sdk/msvcrt.lib" "$work/sdk/crt_standin.obj" "$work/sdk/msvcrt-imports.lib"
for runtime in msvcrtd libcmt libcmtd; do
  cp "$work/sdk/msvcrt.lib" "$work/sdk/$runtime.lib"
done
printf '' | clang --target="$target" -x c -c - -o "$work/sdk/empty.obj"
for library in oldnames gdi32 winspool shell32 ole32 oleaut32 uuid comdlg32 advapi32; do
  llvm-lib /nologo /out:"$work/sdk/$library.lib" "$work/sdk/empty.obj"
done

guide=$kit/README-Windows.txt
mkdir -p "$work/blocks"
awk '/^Building the example/ { on = 1; next } /^[^ ]/ { on = 0 } on' "$guide" |
  awk -v dir="$work/blocks" '
    /^    > / { if (!inside) { ++n; inside = 1 } sub(/^    > /, ""); print > (dir "/" n ".sh"); next }
    { inside = 0 }'
all=$(cat "$work/blocks"/*.sh)
for wanted in '^cmake -S examples ' '^cl .*orvane\.lib' '^g\+\+ .*-lorvane' '^g\+\+ .*pkg-config'; do
  grep -qE "$wanted" <<<"$all" || fail "no command matching /$wanted/ in the guide's 'Building the example'"
done
# Runs one block in a fresh copy of the kit, then the play_click.exe it made.
RunBlock() {
  local block=$1 label=$2 copy=$work/block-$2
  cp -r "$kit" "$copy"
  echo "-- block $label"
  (cd "$copy" && PATH="$tools:$PATH" INCLUDE=/usr/share/mingw-w64/include LIB="$work/sdk" ORVANE_KIT_TOOLCHAIN=$3 \
    bash -euxo pipefail "$block") || fail "the guide's block $label: $(tr '\n' ';' < "$block")"
  local programs folder output
  programs=$(cd "$copy" && find . -name play_click.exe)
  [ "$(wc -l <<<"$programs")" -eq 1 ] && [ -n "$programs" ] || fail "block $label made no single play_click.exe"
  folder=$copy/$(dirname "$programs")
  [ -f "$folder/orvane.dll" ] || cp "$kit/bin/orvane.dll" "$folder/"
  output=$(cd "$folder" && wine ./play_click.exe 2>&1) || fail "block $label's play_click.exe: $output"
  grep -q '^played CLICK' <<<"$output" || fail "block $label's play_click.exe said: $output"
  echo "$output"
}
for block in "$work/blocks"/*.sh; do
  number=$(basename "$block" .sh)
  if grep -q '^cmake ' "$block"; then
    RunBlock "$block" "$number-mingw" "$source/cmake/toolchain-mingw-$arch.cmake"
    RunBlock "$block" "$number-msvc" "$work/msvc-toolchain.cmake"
  else
    RunBlock "$block" "$number" ""
  fi
done

echo "== what the guide says of delete: mingw-w64 refuses it"
errors=$(printf '#include <IOrvane.h>\nvoid End(IOrvane* engine) { delete engine; }\n' |
  "$arch-w64-mingw32-g++" -fsyntax-only -I "$kit/include" -x c++ - 2>&1) && fail "delete engine compiles with mingw-w64"
grep -q 'protected' <<<"$errors" || fail "delete engine fails for another reason: $errors"

if [ "$arch" = i686 ]; then
  echo "== a host compiled with -mrtd"
  mkdir -p "$work/stdcall"
  # clang compiles (gcc's -mrtd leaves stdcall names undecorated, so a wrong
  # convention would link unseen); mingw-w64's g++ links.
  clang++ --target=i686-w64-mingw32 -mrtd -Wall -Wextra -Werror -I "$kit/include" -c "$here/stdcall_host.cpp" \
    -o "$work/stdcall/stdcall_host.o" || fail "the -mrtd host does not compile"
  i686-w64-mingw32-g++ "$work/stdcall/stdcall_host.o" -L "$kit/lib" -lorvane -static -o "$work/stdcall/stdcall_host.exe" ||
    fail "the -mrtd host does not link"
  cp "$kit/bin/orvane.dll" "$work/stdcall/"
  output=$(cd "$work/stdcall" && wine ./stdcall_host.exe 2>&1) || fail "the -mrtd host: $output"
  grep -q 'stdcall host: ok' <<<"$output" || fail "the -mrtd host said: $output"
  echo "$output"
fi
echo "kit: every check passed"
