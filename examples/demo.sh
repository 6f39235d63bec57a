#!/bin/sh
# Lays out the example node in demo-run/, runs the programs on it and shows
# what they did. Usage: sh examples/demo.sh [build-dir]
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) BIN="$BUILD" ;; *) BIN="$ROOT/$BUILD" ;; esac
NODE="$ROOT/demo-run"
CFG="$NODE/QUARVELT.CFG"

step() { printf '\n== %s\n' "$*"; }
show() { printf '   $ %s\n' "$*"; }
# Runs a program with its output indented, and tells its exit code.
run() {
  show "$*"
  out=$(mktemp)
  set +e
  "$@" > "$out" 2>&1
  code=$?
  set -e
  tr -d '\r' < "$out" | sed 's/^/   | /'
  rm -f "$out"
  printf '   (exit code %s)\n' "$code"
}

for program in quarvelt unzorp zorpdir; do
  if [ ! -x "$BIN/$program" ]; then
    echo "$BIN/$program is missing: run 'make' first." >&2
    exit 1
  fi
done

step "Laying out the example node in $NODE"
rm -rf "$NODE"
mkdir -p "$NODE"
cp -R "$ROOT/examples/node/." "$NODE/"
# The example configuration names its directories relative to the node; the
# programs want them whole.
sed "s|@NODE@|$NODE|g" "$ROOT/examples/node/QUARVELT.CFG.in" > "$CFG"
rm -f "$NODE/QUARVELT.CFG.in"
for dir in in hold netmail packets passthru files/demofiles dupes outbound; do
  mkdir -p "$NODE/$dir"
done
(cd "$NODE" && find . -type d | sort | sed 's|^\./||; /^\.$/d; s|^|   |; s|$|/|')
echo "   configuration: $CFG"

step "Quarvelt with no command words: reads the configuration, opens the log, ends"
run "$BIN/quarvelt" "-C$CFG"

step "Quarvelt's help text"
run "$BIN/quarvelt" "-C$CFG" help

step "SORT: the configuration is written back in order"
run "$BIN/quarvelt" "-C$CFG" SORT
tr -d '\r' < "$CFG" | sed 's/^/   | /'

step "The archive tools on the inbound"
run "$BIN/unzorp" -?
run "$BIN/zorpdir" "$NODE/in"

step "The log of this demo ($NODE/quarvelt.log)"
if [ -s "$NODE/quarvelt.log" ]; then
  tr -d '\r' < "$NODE/quarvelt.log" | sed 's/^/   | /'
else
  echo "   (empty: nothing was logged)"
fi

step "Done. Everything the demo made is in $NODE"
