#!/bin/sh
# Builds tparser of the Husky configuration library from vendor/ with the
# library's own CMake, static and optimised, into OUT (OUT/bin/tparser; the
# libraries and headers under OUT/lib and OUT/include). It is a peer for the
# import tests, kept apart from Quarvelt's build. What the builds print goes
# to OUT/build.log, shown only when one fails.
# Usage: tests/peers/husky/build.sh OUT [JOBS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
jobs=${2:-2}
# Started from make, the builds below are makes of their own.
unset MAKEFLAGS MAKELEVEL MFLAGS

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
log=$out/build.log

# The libraries write cvsdate.h beside their sources, so they are built from
# a copy and the vendored tree stays as it came.
configure() {  # LIBRARY [cmake option ...]
  library=$1
  shift
  cmake -S "$out/src/$library" -B "$out/build/$library" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$out" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_C_FLAGS="-I$out/include" \
    -DCMAKE_PROJECT_INCLUDE="$here/files_date.cmake" \
    -DCCACHE_PROGRAM=OFF "$@"
}

build() {
  mkdir -p "$out/src" "$out/bin"
  cp -R "$here/vendor/huskylib" "$here/vendor/smapi" "$here/vendor/fidoconf" "$out/src/"
  # Each finds the one before by the path given here, never one installed
  # on the system; fidoconf's default configuration directory is one of
  # this build's own, and its manual (not vendored) is not made.
  configure huskylib
  configure smapi -Dhusky_LIB="$out/lib/libhusky.a"
  configure fidoconf -Dhusky_LIB="$out/lib/libhusky.a" -Dsmapi_LIB="$out/lib/libsmapi.a" \
    -DCFGDIR="$out/etc" -DMAKEINFO=OFF
  cmake --build "$out/build/huskylib" -j "$jobs"
  cmake --install "$out/build/huskylib"
  cmake --build "$out/build/smapi" -j "$jobs"
  cmake --install "$out/build/smapi"
  cmake --build "$out/build/fidoconf" -j "$jobs" --target tparser
  cp "$out/build/fidoconf/tparser" "$out/bin/tparser.new"
  mv "$out/bin/tparser.new" "$out/bin/tparser"
}

# Not under an if: there the shell would go on past a failed step.
set +e
(set -e; build) >"$log" 2>&1
status=$?
set -e
if [ "$status" != 0 ]; then
  cat "$log"
  echo "building tparser in $out failed; the output above is in $log" >&2
  rm -f "$out/bin/tparser"
  exit 1
fi
