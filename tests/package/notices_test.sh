#!/usr/bin/env bash
# scripts/package-notices over link maps made here: a library a map names gets
# its notice, written in CRLF from its package's copyright file, and the licence
# line says which part of it is in which file; an archive of no known notice
# (a package not in its table, or a file of no package) and a missing map stop
# the package with the culprit named. Run by scripts/test.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
notices="$root/scripts/package-notices"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/win32/link-maps" "$work/libdeflate" "$work/stage"
printf 'libdeflate copying\n' >"$work/libdeflate/COPYING"
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# map NAME LIBRARY(MEMBER)|OBJECT...: a link map of NAME that loaded its own
# object and each OBJECT, and included each archive member.
map() {
  local name="$1"
  shift
  {
    echo "Archive member included to satisfy reference by file (symbol)"
    echo
    for member in "$@"; do
      [[ "$member" == *"("* ]] || continue
      echo "$member"
      echo "                              CMakeFiles/$name.dir/main.cpp.obj (someFunction)"
    done
    echo
    echo "Linker script and memory map"
    echo
    echo "LOAD CMakeFiles/$name.dir/main.cpp.obj"
    for member in "$@"; do echo "LOAD ${member%%(*}"; done
  } >"$work/build/win32/link-maps/$name.map"
}

run() {
  rm -f "$work/stage"/*
  "$notices" "$work/build/win32" "$work/libdeflate" "$work/stage" "$@" >"$work/out" 2>"$work/err"
}

mingw=/usr/i686-w64-mingw32/lib
map one.exe "$mingw/libz.a(deflate.o)" "$mingw/libkernel32.a(libkernel32s00717.o)" \
  "$work/build/win32/libvuzazo_libdeflate.a(deflate_decompress.c.obj)"
map two.dll "$mingw/libkernel32.a(libkernel32h.o)" "$mingw/libmingwex.a(lib32_libmingwex_a-dllentry.o)" \
  "/usr/lib/gcc/i686-w64-mingw32/12-posix/../../../../i686-w64-mingw32/lib/../lib/dllcrt2.o"
before=$failures
if ! run one.exe two.dll; then
  fail "two maps: status $?, $(cat "$work/err")"
else
  listed=$(ls "$work/stage" | tr '\n' ' ')
  [ "$listed" = "LICENSE-libdeflate.txt LICENSE-mingw-w64.txt LICENSE-zlib.txt " ] || fail "notices written: $listed"
  line=$(tr '\n' ' ' <"$work/out" | tr -s ' ')
  for want in "LICENSE-zlib.txt: zlib, under the zlib licence: zlib in one.exe." \
    "its C runtime in two.dll; its import libraries in one.exe and two.dll." \
    "LICENSE-libdeflate.txt: libdeflate, under libdeflate's own MIT licence: its decompressor in one.exe."; do
    [[ "$line" == *"$want"* ]] || fail "no '$want' in: $line"
  done
  [[ "$line" == *GCC* ]] && fail "a notice of GCC that no map calls for: $line"
  # The text as the package's copyright file has it, line for line, in CRLF.
  if [ "$(head -n 1 "$work/stage/LICENSE-zlib.txt")" != \
    "From the copyright file of Debian's libz-mingw-w64-dev $(dpkg-query -W -f '${Version}' libz-mingw-w64-dev)."$'\r' ] ||
    ! diff <(tail -n +3 "$work/stage/LICENSE-zlib.txt" | tr -d '\r') /usr/share/doc/libz-mingw-w64-dev/copyright >/dev/null ||
    [ "$(grep -c $'\r$' "$work/stage/LICENSE-zlib.txt")" != "$(wc -l <"$work/stage/LICENSE-zlib.txt")" ]; then
    fail "LICENSE-zlib.txt is not the copyright file of libz-mingw-w64-dev in CRLF"
  fi
  [ "$failures" = "$before" ] && echo "ok   two maps, three notices"
fi

# refused WHAT PATTERN NAME...: the run fails, its message matching PATTERN.
refused() {
  local what="$1" pattern="$2"
  shift 2
  # shellcheck disable=SC2053
  if run "$@" || [[ "$(cat "$work/err")" != $pattern ]]; then
    fail "$what: $(cat "$work/err")"
  else
    echo "ok   $what"
  fi
}
map native.exe "/usr/lib/x86_64-linux-gnu/libz.a(deflate.o)"
refused "a package with no notice" "*native.exe links /usr/lib/x86_64-linux-gnu/libz.a (from Debian's zlib1g-dev)*" native.exe
printf 'not an archive\n' >"$work/libown.a"
map stray.exe "$work/libown.a(x.o)"
refused "a file of no package" "*stray.exe links $work/libown.a (of no Debian package)*" stray.exe
refused "no link map" "*no link map $work/build/win32/link-maps/gone.exe.map*" one.exe gone.exe

[ "$failures" = 0 ]
