# The one sheet the peer tests exchange, in both directions, and the
# listings it must come back as; sourced by gnumeric.sh and libreoffice.sh
# after they set $tool (the exchange driver) and changed into their own
# scratch directory.
#
# The sheet (exchange_tool prints it with "sheet"): numbers across the whole
# range (1E-60, 1.5E20, 9.9999999999999E62, negatives, many decimals),
# texts with commas, quotes, leading blanks and the letters u-umlaut,
# e-acute, sharp s and pound, the longest text a cell holds, empty cells and
# an error value in the middle, and the texts 2004-03-05, 555-1234 and
# 12345-6789, which other programs write without quotes.
#
# The same sheet made in the peer (SOURCE.xml, the Excel 2003 XML form both
# peers read with its cell types) has a text of 250 characters with a euro
# sign in place of that longest text: loaded, it is cut to what a cell
# holds, its euro sign becomes "?", and both are counted. It also has a
# text of two lines in A3, which the peers write with its line end inside
# the quotes: it loads as one cell, the line end a blank, and every cell
# after it keeps its place.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
py=/usr/bin/python3
[ -x "$py" ] || py=python3

# compare WHAT csv|listing EXPECTED ACTUAL [options of compare_cells.py]
compare() {
  local what=$1
  shift
  if "$py" "$here/compare_cells.py" "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what"
    failed=1
  fi
}
failed=0

# The sheet as it is, and as a DIF or mail-merge file carries it: formulas
# as their values; in DIF the error value is the text ERROR, in a
# mail-merge file an empty field, where a double quote inside a text is
# written as a blank.
"$tool" sheet > sheet.lst
sed -e 's/^\([A-Z][0-9]*\) F /\1 N /' -e 's/^C3 E$/C3 T ERROR/' sheet.lst > dif.lst
sed -e 's/^\([A-Z][0-9]*\) F /\1 N /' -e '/^C3 E$/d' -e 's/^B2 T .*/B2 T He said  yes /' \
  sheet.lst > ws.lst

# The peer's own sheet, and what MOX-TAB loads of it when the peer writes
# every cell as it is (C3, the error value, is left to each peer's
# listing).
long=$("$py" -c 'print("abcd\u20ac" + ("fghijklmnopqrstuvwxyzabcde" * 10)[:245])')
cat > SOURCE.xml <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
<Worksheet ss:Name="Sheet1"><Table>
<Row>
 <Cell><Data ss:Type="Number">1E-60</Data></Cell>
 <Cell><Data ss:Type="Number">1.5E20</Data></Cell>
 <Cell><Data ss:Type="Number">9.9999999999999E62</Data></Cell>
 <Cell><Data ss:Type="Number">-42.125</Data></Cell>
 <Cell><Data ss:Type="Number">3.1415926535898</Data></Cell>
 <Cell><Data ss:Type="Number">-7.5E-10</Data></Cell>
</Row>
<Row>
 <Cell><Data ss:Type="String">a, b</Data></Cell>
 <Cell><Data ss:Type="String">He said "yes"</Data></Cell>
 <Cell><Data ss:Type="String">   three leading blanks</Data></Cell>
 <Cell><Data ss:Type="String">Müller</Data></Cell>
 <Cell><Data ss:Type="String">café</Data></Cell>
 <Cell><Data ss:Type="String">Straße £5</Data></Cell>
</Row>
<Row>
 <Cell><Data ss:Type="String">Main St 1&#10;Berlin</Data></Cell>
 <Cell><Data ss:Type="Number">12</Data></Cell>
 <Cell><Data ss:Type="Error">#N/A</Data></Cell>
 <Cell ss:Index="5"><Data ss:Type="Number">0</Data></Cell>
 <Cell><Data ss:Type="Number">-1E14</Data></Cell>
</Row>
<Row>
 <Cell><Data ss:Type="String">2004-03-05</Data></Cell>
 <Cell><Data ss:Type="String">555-1234</Data></Cell>
 <Cell><Data ss:Type="String">12345-6789</Data></Cell>
 <Cell><Data ss:Type="String">$long</Data></Cell>
 <Cell><Data ss:Type="String">x</Data></Cell>
 <Cell><Data ss:Type="Number">0.000123</Data></Cell>
</Row>
</Table></Worksheet></Workbook>
EOF
{
  sed -e 's/^\([A-Z][0-9]*\) F /\1 N /' -e '/^C3 E$/d' -e '/^B3 /i A3 T Main St 1 Berlin' \
    -e "s/^D4 T .*/D4 T $(printf '%s' "${long/€/?}" | cut -c1-198)/" sheet.lst
  echo "cut 1"
  echo "missing 1"
} > source.lst

# The listing in file $1 (which may be /dev/stdin) with cell $2 set to the
# rest of the arguments, or removed when there are none; the cells stay in
# row order and the counts at the end.
with_cell() {
  "$py" -c '
import re, sys
path, cell, value = sys.argv[1], sys.argv[2], " ".join(sys.argv[3:])
lines = [l for l in open(path, encoding="utf-8").read().splitlines()
         if l and l.split(" ")[0] != cell]
if value:
    lines.append(cell + " " + value)
def key(line):
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", line.split(" ")[0])
    return (1, 0, 0) if not m else (0, int(m.group(2)), len(m.group(1)), m.group(1))
print("\n".join(sorted(lines, key=key)))' "$@"
}
