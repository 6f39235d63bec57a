#!/bin/sh
# Lays out the example node in demo-run/ (or in $QV_DEMO_DIR), runs the
# programs on it and shows what they did. Usage: sh examples/demo.sh [bin-dir]
# (the directory of the programs: build/ of the source tree by default, or
# where they are installed).
set -eu
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) BIN="$BUILD" ;; *) BIN="$ROOT/$BUILD" ;; esac
NODE="${QV_DEMO_DIR:-$ROOT/demo-run}"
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
# It holds the links' passwords: readable by its owner alone.
chmod 600 "$CFG"
for dir in in hold netmail packets passthru files/demofiles dupes outbound; do
  mkdir -p "$NODE/$dir"
done
(cd "$NODE" && find . -type d | sort | sed 's|^\./||; /^\.$/d; s|^|   |; s|$|/|')
echo "   configuration: $CFG (mode $(stat -c %a "$CFG"))"

step "--check: every directory and file the configuration names, before the first run"
run "$BIN/quarvelt" "-C$CFG" --check

step "Quarvelt with no command words: reads the configuration, opens the log, ends"
run "$BIN/quarvelt" "-C$CFG"

step "Quarvelt's help text"
run "$BIN/quarvelt" "-C$CFG" help

step "SORT: the configuration is written back in order"
run "$BIN/quarvelt" "-C$CFG" SORT
tr -d '\r' < "$CFG" | sed 's/^/   | /'

step "A file arrives from the uplink 2:5020/1: TICK takes it in"
printf 'Quarvelt demo file, hatched by the uplink.\r\n' > "$NODE/in/DEMO.TXT"
printf '%s\r\n' "Area DEMOFILES" "Origin 2:5020/1" "From 2:5020/1" "File DEMO.TXT" \
  "Desc A file to show how files travel" "CRC D45B42F4" \
  "Path 2:5020/1 733000000 Sat Mar 24 18:13:20 1993 GMT" \
  "Seenby 2:5020/1" "Pw UPPASS" > "$NODE/in/DEMO.TIC"
show "cat in/DEMO.TIC"
tr -d '\r' < "$NODE/in/DEMO.TIC" | sed 's/^/   | /'
run "$BIN/quarvelt" "-C$CFG" TICK
if [ "$code" = 1 ]; then
  echo "   (1 is the configuration's AfterAnnounce: the run wrote an announcement packet,"
  echo "    so a batch file would start the tosser now; a run with nothing to announce ends with 0)"
fi
for dir in in files/demofiles; do
  show "ls $dir/"
  ls "$NODE/$dir" | sed 's/^/   | /'
  [ -n "$(ls "$NODE/$dir")" ] || echo "   | (empty: the file left the inbound once it was stored)"
done
show "cat files/demofiles/FILES.BBS"
tr -d '\r' < "$NODE/files/demofiles/FILES.BBS" | sed 's/^/   | /'
show "od -An -tx1 dupes/demofile.dup   (CRC and length of every file taken in)"
od -An -tx1 "$NODE/dupes/demofile.dup" | sed 's/^/   |/'
for flow in "$NODE"/outbound/*.?lo; do
  [ -f "$flow" ] || continue
  show "cat ${flow#"$NODE"/}   (the mailer sends these; '^' files it deletes afterwards)"
  tr -d '\r' < "$flow" | sed 's/^/   | /'
done
for tic in "$NODE"/hold/*.TIC; do
  [ -f "$tic" ] || continue
  show "cat ${tic#"$NODE"/}   (the control file that travels with it)"
  tr -d '\r' < "$tic" | sed 's/^/   | /'
done
for packet in "$NODE"/packets/*.PKT; do
  [ -f "$packet" ] || continue
  show "${packet#"$NODE"/}   (the announcement, echomail for your tosser; kludge lines start with @)"
  # The messages start after the 58-byte header; each has 14 bytes of numbers
  # and a 20-byte date before its names, subject and text.
  tail -c +59 "$packet" | tail -c +15 | tr '\000\r\001' '\n\n@' | grep -a -v '^$' | sed 's/^/   | /'
done
for msg in "$NODE"/netmail/*.msg; do
  [ -f "$msg" ] || continue
  show "${msg#"$NODE"/}"
  printf '   | From:    %s\n' "$(head -c 36 "$msg" | tr -d '\000')"
  printf '   | To:      %s\n' "$(head -c 72 "$msg" | tail -c 36 | tr -d '\000')"
  printf '   | Subject: %s\n' "$(head -c 144 "$msg" | tail -c 72 | tr -d '\000')"
  tail -c +191 "$msg" | tr -d '\000\n' | tr '\r\001' '\n@' | sed 's/^/   | /'
done

step "The packed link 2:5020/3000 gets its files in a ZRP archive in the hold directory"
show "ls hold/"
ls "$NODE/hold" | sed 's/^/   | /'
run "$BIN/zorpdir" "$NODE/hold"
mkdir -p "$NODE/unpacked"
for archive in "$NODE"/hold/*.ZR?; do
  [ -f "$archive" ] || continue
  cp "$archive" "$NODE/unpacked/"
done
echo "   (a copy of it in unpacked/, as the packed link would receive it)"
run "$BIN/unzorp" "$NODE/unpacked"
show "ls unpacked/"
ls "$NODE/unpacked" | sed 's/^/   | /'
for tic in "$NODE"/unpacked/*.TIC; do
  [ -f "$tic" ] || continue
  show "cat ${tic#"$NODE"/}   (the control file unzorp wrote beside the file)"
  tr -d '\r' < "$tic" | sed 's/^/   | /'
done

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
