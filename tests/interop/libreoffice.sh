#!/usr/bin/env bash
# DIF and mail-merge files between MOX-TAB and LibreOffice Calc (soffice
# --headless), both ways, with the one sheet of sheet.sh:
#   1. LibreOffice reads MOX-TAB's DIF and mail-merge files: every cell is
#      compared in the CSV file LibreOffice writes of what it read;
#   2. LibreOffice's DIF and CSV files of what it read load back into
#      MOX-TAB;
#   3. the sheet made in LibreOffice, written by LibreOffice as DIF and as
#      CSV, loads into MOX-TAB.
# LibreOffice's own quirks, which the options and expectations below spell
# out:
#   - its DIF filter takes the character set from a filter option; without
#     one it reads and writes Windows-1252. The test gives 76 (UTF-8) both
#     ways, as a user picks UTF-8 in the import dialogue;
#   - it doubles a double quote inside a DIF string or a CSV field, writes
#     exponents with three digits (1E-060), and leaves a CSV text unquoted
#     unless it holds a comma or a quote, so leading blanks, 2004-03-05 and
#     555-1234 come unquoted;
#   - its CSV import reads a quoted 2004-03-05 as a date unless told that
#     quoted fields are texts (QuotedFieldAsText, given here); its CSV
#     export writes numbers as shown unless told to write them as stored
#     (given here, so they keep their 14 digits);
#   - it writes an error cell as an empty string in DIF and as an empty
#     field in CSV: the error is lost on the way out of LibreOffice.
# Every run of soffice gets its own user profile in the scratch directory,
# so that runs in parallel do not meet.
# $1 is the exchange driver (exchange_tool). Exits 77 (skipped) when
# LibreOffice's soffice is not installed.
set -euo pipefail

tool=$1
if ! command -v soffice >/dev/null 2>&1; then
  echo "SKIP: soffice not found (install the Debian package libreoffice-calc-nogui)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work"
source "$(dirname "${BASH_SOURCE[0]}")/sheet.sh"

# convert INPUT_FILTER OUTPUT_FILTER FILE... converts the files into out/,
# keeping their base names with the output filter's extension.
convert() {
  local in=$1 out=$2
  shift 2
  timeout 120 soffice -env:UserInstallation="file://$work/profile" --headless \
    ${in:+--infilter="$in"} --convert-to "$out" --outdir out "$@" >/dev/null 2>&1
}
dif_in=DIF:76
dif_out=dif:DIF:76
csv_in=CSV:44,34,76,1,,0,true,false
csv_out="csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"

"$tool" save dif SHEET.DIF
"$tool" save ws SHEET.WS
cp SHEET.WS sheet_ws.csv

# 1. LibreOffice reads MOX-TAB's files.
convert "$dif_in" "$csv_out" SHEET.DIF
compare "MOX-TAB DIF read by LibreOffice" csv dif.lst out/SHEET.csv
convert "$csv_in" "$csv_out" sheet_ws.csv
compare "MOX-TAB mail-merge file read by LibreOffice as CSV" csv ws.lst out/sheet_ws.csv

# 2. What LibreOffice read, written by LibreOffice, loads back.
convert "$dif_in" "$dif_out" SHEET.DIF
"$tool" load dif out/SHEET.dif > loaded
compare "LibreOffice DIF of the DIF file loaded by MOX-TAB" listing dif.lst loaded
convert "$csv_in" "$csv_out" sheet_ws.csv
cp out/sheet_ws.csv AGAIN.WS
"$tool" load ws AGAIN.WS > loaded
compare "LibreOffice CSV of the mail-merge file loaded by MOX-TAB" listing ws.lst loaded

# 3. The sheet made in LibreOffice.
convert "" "$dif_out" SOURCE.xml
"$tool" load dif out/SOURCE.dif > loaded
compare "LibreOffice's sheet as DIF loaded by MOX-TAB" listing source.lst loaded
convert "" "$csv_out" SOURCE.xml
cp out/SOURCE.csv SOURCE.WS
"$tool" load ws SOURCE.WS > loaded
compare "LibreOffice's sheet as CSV loaded by MOX-TAB" listing source.lst loaded

exit $failed
