#!/bin/sh
# Runs Quarvelt on a copy of the example node and shows what it did.
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUN="$ROOT/demo-run"
rm -rf "$RUN"
mkdir -p "$RUN"
echo "== quarvelt (no command words) =="
"$ROOT/$BUILD/quarvelt" -C"$RUN/quarvelt.cfg" || true
echo "== unzorp -? =="
"$ROOT/$BUILD/unzorp" -?
