#!/usr/bin/env bash
# DIF and mail-merge files between MOX-TAB and Gnumeric, both ways:
#   1. a DIF file saved by MOX-TAB opens in Gnumeric with the same numbers
#      and texts;
#   2. a mail-merge file saved by MOX-TAB reads as CSV;
#   3. a DIF file saved by Gnumeric loads into MOX-TAB;
#   4. a CSV file saved by Gnumeric loads into MOX-TAB as a mail-merge file;
#   5. a DIF file of MOX-TAB saved again by Gnumeric loads back unchanged.
# $1 is the exchange driver (exchange_tool). Exits 77 (skipped) when
# Gnumeric's ssconvert is not installed.
set -euo pipefail

tool=$1
if ! command -v ssconvert >/dev/null 2>&1; then
  echo "SKIP: ssconvert not found (install the Debian package gnumeric)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work"

# Gnumeric writes its own diagnostics on stderr; only its files count.
convert() { ssconvert "$@" >/dev/null 2>&1; }

check() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" != "$actual" ]; then
    echo "FAIL: $what"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
    exit 1
  fi
  echo "ok: $what"
}

# 1. MOX-TAB's DIF in Gnumeric.
"$tool" save dif SHEET.DIF
convert -I Gnumeric_dif:dif -T Gnumeric_stf:stf_csv SHEET.DIF from_dif.csv
check "MOX-TAB DIF read by Gnumeric" \
'12.5,Total,-3,0.25
"a ""quoted"" word",1000000,,25
0,"a, b",7,' "$(tr -d '\r' < from_dif.csv)"

# 2. MOX-TAB's mail-merge file as CSV.
"$tool" save ws SHEET.WS
cp SHEET.WS sheet_ws.csv
convert -T Gnumeric_stf:stf_csv sheet_ws.csv from_ws.csv
check "MOX-TAB mail-merge read by Gnumeric as CSV" \
'12.5,Total,-3,0.25
"a  quoted  word",1000000,,25
0,"a, b",7,' "$(tr -d '\r' < from_ws.csv)"

# A sheet made in Gnumeric: texts, one with a blank, whole and decimal
# numbers, a negative number, a large one, empty cells. (Gnumeric guesses
# the separators of a CSV file it reads; quoted fields in the source would
# make it guess differently.)
printf '%s\n' 'name,amount,share' 'Anne,12.5,0.25' 'Bob Jr,-3,1e+20' ',7,' > source.csv
expected='A1 T name
B1 T amount
C1 T share
A2 T Anne
B2 N 12.5
C2 N .25
A3 T Bob Jr
B3 N -3
C3 N 1D+20
B4 N 7'

# 3. Gnumeric's DIF in MOX-TAB.
convert -T Gnumeric_dif:dif source.csv GNUMERIC.DIF
check "Gnumeric DIF loaded by MOX-TAB" "$expected" "$("$tool" load dif GNUMERIC.DIF)"

# 4. Gnumeric's CSV in MOX-TAB as a mail-merge file.
convert -T Gnumeric_stf:stf_csv source.csv GNUMERIC.WS
check "Gnumeric CSV loaded by MOX-TAB as mail-merge" "$expected" "$("$tool" load ws GNUMERIC.WS)"

# 5. Through Gnumeric and back: MOX-TAB's DIF saved again by Gnumeric loads
#    with every value and text (the formula comes back as its value).
convert -I Gnumeric_dif:dif -T Gnumeric_dif:dif SHEET.DIF AGAIN.DIF
check "MOX-TAB DIF saved again by Gnumeric and loaded" 'A1 N 12.5
B1 T Total
C1 N -3
D1 N .25
A2 T a "quoted" word
B2 N 1000000
D2 N 25
A3 N 0
B3 T a, b
C3 N 7' "$("$tool" load dif AGAIN.DIF)"
