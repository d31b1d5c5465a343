#!/bin/sh
# A check list through a real spreadsheet: check --csv, rows unticked, the
# list opened in LibreOffice Calc (headless) and saved back as CSV the way
# it saves one, then convert --list by it. Two trees: one whose names fit
# cp932 (a cp932 list), one with a name cp932 lacks and a name in
# Shift_JIS bytes (a UTF-8 list). Unticked comments must stay, the others
# go, and every file must be written.
#
#   tests/cli/spreadsheet_round_trip.sh LARKSPIRE_CLI
#
# Exit 77 (skipped) when LibreOffice is not installed.
set -eu
cli="$(realpath "$1")"
command -v soffice >/dev/null 2>&1 || { echo "soffice not found: skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
export HOME="$work/home"  # LibreOffice's profile, fresh each time
export LC_ALL=C

# round_trip NAME CHARSET: the tree in $work/NAME/src; CHARSET is the
# spreadsheet's number for the list's encoding (76 UTF-8, 64 Shift_JIS).
round_trip() {
  dir="$work/$1"
  cd "$dir"
  "$cli" check src --csv list.csv >/dev/null
  # Unticked in the spreadsheet: every comment that says "keep".
  sed 's/^"","1",\(.*keep\)/"","0",\1/' list.csv > edited.csv
  mkdir -p saved
  soffice --headless --infilter="CSV:44,34,$2,1" \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,$2,1" --outdir saved edited.csv >/dev/null 2>&1
  [ -s saved/edited.csv ] || { echo "$1: the spreadsheet wrote nothing"; exit 1; }
  if cmp -s edited.csv saved/edited.csv; then echo "$1: the spreadsheet saved the list unchanged"; exit 1; fi
  "$cli" convert src out --list saved/edited.csv >convert.log 2>&1 || { echo "$1: convert --list failed:"; cat convert.log; exit 1; }
  for f in src/*; do
    copy="out/${f#src/}"
    [ -f "$copy" ] || { echo "$1: $copy not written"; exit 1; }
    grep -q "keep" "$copy" || { echo "$1: an unticked comment was removed from $copy"; exit 1; }
    if grep -q "drop" "$copy"; then echo "$1: a ticked comment stayed in $copy"; exit 1; fi
  done
  echo "$1: $(ls out | wc -l) files converted by the list the spreadsheet saved"
}

sjis_name="$(printf '\203\145\203\130\203\147')"  # テスト in Shift_JIS bytes
mkdir -p "$work/cp932/src" "$work/utf8/src"
printf 'int a; // keep 1\nint b; /* drop 2 */\n' > "$work/cp932/src/plain.c"
printf 'int c; // drop 3\nint d; // keep 4\n' > "$work/cp932/src/日本語.c"
printf 'int a; // keep 1\nint b; /* drop 2 */\n' > "$work/utf8/src/café.c"
printf 'int c; // drop 3\nint d; // keep 4\n' > "$work/utf8/src/$sjis_name.c"
printf 'int e; // keep 5\nint f; // drop 6\n' > "$work/utf8/src/plain.c"
round_trip cp932 64
round_trip utf8 76
