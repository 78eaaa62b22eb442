#!/usr/bin/env bash
# DIF and mail-merge files between MOX-TAB and Gnumeric (ssconvert), both
# ways, with the one sheet of sheet.sh:
#   1. Gnumeric reads MOX-TAB's DIF and mail-merge files: every cell is
#      compared in the CSV file Gnumeric writes of what it read;
#   2. Gnumeric's DIF and CSV files of what it read load back into MOX-TAB;
#   3. the sheet made in Gnumeric, written by Gnumeric as DIF and as CSV,
#      loads into MOX-TAB.
# Gnumeric's own quirks, which the expectations below spell out:
#   - its DIF writer writes numbers with %g, six significant digits
#     (3.14159; 9.9999999999999E62 becomes 1e+63, beyond the range of
#     MOX-TAB's numbers, which loads as the error value);
#   - its DIF reader takes the file's bytes for Latin-1 (its DIF writer
#     writes UTF-8), so each non-ASCII letter of a UTF-8 DIF file shows as
#     two characters in Gnumeric; no option changes that;
#   - it reads a text that looks like a date (2004-03-05) as a date, quoted
#     or not, from DIF and CSV alike, and writes it back as 2004/03/05 in
#     CSV and as its day number in DIF;
#   - it writes double quotes inside a DIF string as they are, and an error
#     cell as the number 0 with the value indicator NA in DIF and as the
#     text #N/A in CSV.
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
source "$(dirname "${BASH_SOURCE[0]}")/sheet.sh"

# Gnumeric writes its own diagnostics on stderr; only its files count.
convert() { ssconvert "$@" >/dev/null 2>&1; }
csv_out=Gnumeric_stf:stf_csv

"$tool" save dif SHEET.DIF
"$tool" save ws SHEET.WS
cp SHEET.WS sheet_ws.csv

# 1. Gnumeric reads MOX-TAB's files.
convert -I Gnumeric_dif:dif -T $csv_out SHEET.DIF read_dif.csv
with_cell dif.lst A4 T 2004/03/05 > expected
compare "MOX-TAB DIF read by Gnumeric" csv expected read_dif.csv --latin1
convert -T $csv_out sheet_ws.csv read_ws.csv
with_cell ws.lst A4 T 2004/03/05 > expected
compare "MOX-TAB mail-merge file read by Gnumeric as CSV" csv expected read_ws.csv

# 2. What Gnumeric read of the mail-merge file, written by Gnumeric, loads
#    back. (Written from its reading of the DIF file its texts would carry
#    the Latin-1 misreading above.)
convert -T Gnumeric_dif:dif sheet_ws.csv AGAIN.DIF
"$tool" load dif AGAIN.DIF > loaded
with_cell ws.lst A4 N 38051 | with_cell /dev/stdin C1 E > expected
compare "Gnumeric DIF of the mail-merge file loaded by MOX-TAB" listing expected loaded --digits 6
convert -T $csv_out sheet_ws.csv AGAIN.WS
"$tool" load ws AGAIN.WS > loaded
with_cell ws.lst A4 T 2004/03/05 > expected
compare "Gnumeric CSV of the mail-merge file loaded by MOX-TAB" listing expected loaded

# 3. The sheet made in Gnumeric.
convert -T Gnumeric_dif:dif SOURCE.xml GNUMERIC.DIF
"$tool" load dif GNUMERIC.DIF > loaded
with_cell source.lst C3 E | with_cell /dev/stdin C1 E > expected
compare "Gnumeric's sheet as DIF loaded by MOX-TAB" listing expected loaded --digits 6
convert -T $csv_out SOURCE.xml GNUMERIC.WS
"$tool" load ws GNUMERIC.WS > loaded
with_cell source.lst C3 T '#N/A' > expected
compare "Gnumeric's sheet as CSV loaded by MOX-TAB" listing expected loaded

exit $failed
