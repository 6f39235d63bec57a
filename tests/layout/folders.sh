#!/bin/sh
# The product's folders as they stand: files and lines in each, then which
# folder includes which and how often ("from -> to  count"). The rules the
# includes keep are checked by include_layers_test.cpp; this only shows them.
# Usage: tests/layout/folders.sh [source root]
set -eu
cd "${1:-$(dirname "$0")/../..}"
sources() { find platform core tic archive manager tools app -name '*.cpp' -o -name '*.h'; }
for dir in $(sources | xargs -n1 dirname | sort -u); do
  set -- "$dir"/*.cpp "$dir"/*.h
  files=0
  for f in "$@"; do [ -f "$f" ] && files=$((files + 1)); done
  lines=$(cat "$@" 2>/dev/null | wc -l)
  printf '%-16s %4d files %6d lines\n' "$dir" "$files" "$lines"
done
echo "includes between folders:"
for f in $(sources); do
  from=$(dirname "$f")
  sed -n 's/^#include "\(.*\)\/[^/]*"$/\1/p' "$f" | while read -r to; do
    [ "$to" = "$from" ] || echo "$from $to"
  done
done | sort | uniq -c | awk '{ printf "  %-16s -> %-16s %4d\n", $2, $3, $1 }'
