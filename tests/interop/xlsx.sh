#!/usr/bin/env bash
# Workbook (.XLSX) files between MOX-TAB and today's spreadsheet programs:
#   1. the workbook MOX-TAB saves, read cell by cell by openpyxl: values,
#      texts, formulas, cached values, widths, number formats, frozen pane;
#   2. the same file opened by LibreOffice and by Gnumeric, as CSV; every
#      translated operator and function computed by Gnumeric from our file,
#      and workbook formulas of openpyxl computed here, agree with the
#      other side;
#   3. a workbook written by openpyxl (shared and inline strings, booleans,
#      a date, formulas of its own, a second worksheet), and workbooks that
#      LibreOffice and Gnumeric make of a sheet of their own, loaded by
#      MOX-TAB;
#   4. MOX-TAB's workbook saved again by LibreOffice and by Gnumeric loads
#      back with every value and every formula;
#   5. files that are no workbook are refused with a message.
# $1 is the driver (xlsx_tool). Each peer is skipped when it is missing;
# the script exits 77 (skipped) when none is installed.
set -euo pipefail

tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work"

py=""
for p in /usr/bin/python3 python3; do
  if command -v "$p" >/dev/null 2>&1 && "$p" -c 'import openpyxl' 2>/dev/null; then
    py=$p
    break
  fi
done
have_soffice=$(command -v soffice >/dev/null 2>&1 && echo 1 || echo 0)
have_ssconvert=$(command -v ssconvert >/dev/null 2>&1 && echo 1 || echo 0)
if [ -z "$py" ] && [ "$have_soffice" = 0 ] && [ "$have_ssconvert" = 0 ]; then
  echo "SKIP: none of openpyxl, soffice, ssconvert found"
  exit 77
fi

check() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" != "$actual" ]; then
    echo "FAIL: $what"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
    exit 1
  fi
  echo "ok: $what"
}

# LibreOffice with a profile of its own for each run.
run=0
lo() {
  run=$((run + 1))
  soffice -env:UserInstallation=file://"$work"/lo$run --headless "$@" >/dev/null 2>&1
}
gn() { ssconvert "$@" >/dev/null 2>&1; }

"$tool" save SHEET.XLSX >/dev/null
own=$("$tool" load SHEET.XLSX)

# The sheet as MOX-TAB itself reads it back: the reference for the others.
check "MOX-TAB reads its own workbook" \
'A1 T Item
B1 T Amount
C1 T Price
D1 T Total
E1 T Check
A2 T Café Ä
B2 N 12.5 []
C2 N 3 []
D2 F B2*C2 = 37.5 []
E2 F B2>10 = 1 []
A3 T Tea
B3 N -3 []
C3 N .1 []
D3 F B3*C3 = -.3 []
E3 F B3 MOD 2 = -1 []
B4 F SUM(B2:B3) = 9.5 []
C4 F AVERAGE(C2:C3) = 1.55 []
D4 F ABS(B3)+SQR(16) = 7 []
E4 N .02922 []
A5 N 12345678901234 []
B5 N .1234567890123 []
C5 F -B2^2 = -156.25 []
D5 F B2>1 AND C2<5 = 1 []
E5 T #VALUE!
A6 N -5 [$()]
B6 N .25 [d1-,%]
C6 N 0 [z]
D6 F MAX(B2:D3) = 37.5 [d0]
width A 14
width B 10
width C 9
width D 12
width E 6
titles 1 0' "$own"

# 1. openpyxl reads every cell, width, format and the pane.
if [ -n "$py" ]; then
  out=$("$py" - <<'EOF'
import openpyxl
wb = openpyxl.load_workbook("SHEET.XLSX")
vals = openpyxl.load_workbook("SHEET.XLSX", data_only=True).active
ws = wb.active
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        cached = vals[c.coordinate].value
        if isinstance(c.value, str) and c.value.startswith("="):
            print(c.coordinate, "F", c.value, "=", repr(cached), c.number_format)
        elif isinstance(c.value, str):
            print(c.coordinate, "T", c.value)
        else:
            print(c.coordinate, "N", repr(c.value), c.number_format)
for letter in "ABCDE":
    print("width", letter, ws.column_dimensions[letter].width)
print("pane", ws.freeze_panes)
EOF
)
  check "openpyxl reads MOX-TAB's workbook" \
'A1 T Item
B1 T Amount
C1 T Price
D1 T Total
E1 T Check
A2 T Café Ä
B2 N 12.5 #,###.00
C2 N 3 #,###.00
D2 F =B2*C2 = 37.5 #,###.00
E2 F =IF(B2>10,1,0) = 1 #,###.00
A3 T Tea
B3 N -3 #,###.00
C3 N 0.1 #,###.00
D3 F =B3*C3 = -0.3 #,###.00
E3 F =(ROUND(B3,0)-ROUND(2,0)*TRUNC(ROUND(B3,0)/ROUND(2,0))) = -1 #,###.00
B4 F =SUM(B2:B3) = 9.5 #,###.00
C4 F =AVERAGE(C2:C3) = 1.55 #,###.00
D4 F =ABS(B3)+SQRT(16) = 7 #,###.00
E4 N 0.02922 #,###.00
A5 N 12345678901234 #,###.00
B5 N 0.1234567890123 #,###.00
C5 F =-(B2^2) = -156.25 #,###.00
D5 F =IF(AND(B2>1,C2<5),1,0) = 1 #,###.00
E5 F =#VALUE! = '"'"'#VALUE!'"'"' #,###.00
A6 N -5 "$"#,###.00_);"(""$"#,###.00")"
B6 N 0.25 #.0"%"
C6 N 0 #,###.00;-#,###.00;
D6 F =MAX(B2:D3) = 37.5 #,##0
width A 14.7109375
width B 10.7109375
width C 9.7109375
width D 12.7109375
width E 6.7109375
pane A2' "$out"
fi

# 2. LibreOffice and Gnumeric compute the same values from the formulas.

# (Gnumeric quotes a text with letters beyond ASCII.)
values='Item,Amount,Price,Total,Check
"Café Ä",12.5,3,37.5,1
Tea,-3,0.1,-0.3,-1
,9.5,1.55,7,0.02922
12345678901234,0.1234567890123,-156.25,1,#VALUE!
-5,0.25,0,37.5,'
if [ "$have_soffice" = 1 ]; then
  lo --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' \
    --outdir lo_csv SHEET.XLSX
  # LibreOffice writes the cells as its number formats show them, which is
  # how MOX-TAB shows them.
  check "LibreOffice reads and shows MOX-TAB's workbook" \
'Item,Amount,Price,Total,Check
Café Ä,12.50,3.00,37.50,1.00
Tea,-3.00,.10,-.30,-1.00
,9.50,1.55,7.00,.03
"12,345,678,901,234.00",.12,-156.25,1.00,#VALUE!
($5.00),.3%,,38,' "$(tr -d '\r' < lo_csv/SHEET.csv)"
fi
if [ "$have_ssconvert" = 1 ]; then
  gn --recalc -T Gnumeric_stf:stf_csv SHEET.XLSX gnumeric.csv
  check "Gnumeric reads MOX-TAB's workbook" "$values" "$(tr -d '\r' < gnumeric.csv)"
fi

# 2b. Every operator and function that translates, computed again by
#     Gnumeric from the formulas in the file: the same values as this
#     system's evaluator to 13 significant digits.
if [ "$have_ssconvert" = 1 ]; then
  "$tool" formulas FORMULAS.XLSX > ours.txt
  gn --recalc -T Gnumeric_stf:stf_csv FORMULAS.XLSX formulas.csv
  cut -d, -f6 formulas.csv > theirs.txt
  out=$(paste -d' ' ours.txt theirs.txt | awk '
    function close_to(a, b) { d = a - b; if (d < 0) d = -d; m = (a < 0 ? -a : a); return d <= 1e-12 * (m > 1 ? m : 1) }
    { ours = $2; gsub(/E/, "e", ours); if (!close_to(ours + 0, $3 + 0)) print "differs:", $1, $2, $3 }')
  check "Gnumeric computes what MOX-TAB computes ($(wc -l < ours.txt) formulas)" "" "$out"
fi

# 2c. The other way: formulas as openpyxl writes them (with no values),
#     loaded and translated by MOX-TAB and computed by its evaluator, against
#     Gnumeric computing the same file. (TRUE and FALSE are 1 and 0 here.)
if [ -n "$py" ] && [ "$have_ssconvert" = 1 ]; then
  "$py" - <<'EOF'
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for i, v in enumerate([2, 4, 4, 4, 5, 5, 7, 9], start=1):
    ws.cell(i, 1, v)
for i, (b, c) in enumerate([(1, 10), (4, 40), (9, 90)], start=1):
    ws.cell(i, 2, b)
    ws.cell(i, 3, c)
ws["D1"] = -7.6
ws["D2"] = 3
ws["D3"] = 0.5
formulas = ["=A1+A2*3", "=-2^2", "=-(2^2)", "=MOD(D1,D2)", "=MOD(-7,3)", "=MOD(7,-3)",
            "=NOT(D3=0.5)", "=(A1>1)+(A2<1)", "=AND(D1<0,D2>0,D3>0)", "=OR(D1>0,D2>5)",
            "=IF(D1<0,ABS(D1))", "=IF(A1=3,A2)", "=INT(D1)+TRUNC(D1)*10", "=TRUNC(D1,0)",
            "=SIGN(D1)*SQRT(D2)", "=ATAN(1)*4", "=LN(EXP(2))+EXP(1)", "=SIN(1)^2+COS(1)^2+TAN(0.5)",
            "=SUM(A1:A8)", "=SUM(A1)", "=AVERAGE(A1:A8)", "=STDEVP(A1:A8)",
            "=MIN(A1:A8)+MAX(A1:A8)*COUNT(A1:D3)", "=NPV(0.1,C1:C2)", "=LOOKUP(5,B1:B3)",
            "=LOOKUP(5,B1:B3,C1:C3)", "=VLOOKUP(5,B1:C3,2)", "=VLOOKUP(100,B1:C3,2,TRUE)",
            "=HLOOKUP(3,A1:C3,3)", "=ROUND(D1,0)+ROUND(2.345,2)", "=50%*A2", "=A2%",
            "=TRUE+FALSE*2", "=-D1^2", "=1E20*D3+0.5", "=$A$1*A$2+$B3", "=(A1=2)=TRUE"]
for i, f in enumerate(formulas, start=1):
    ws.cell(i, 6, f)
wb.save("THEIRS.XLSX")
EOF
  "$tool" compute THEIRS.XLSX > ours.txt
  gn --recalc -T Gnumeric_stf:stf_csv THEIRS.XLSX theirs.csv
  cut -d, -f6 theirs.csv | sed 's/^TRUE$/1/; s/^FALSE$/0/' > theirs.txt
  out=$(paste -d' ' ours.txt theirs.txt | awk '
    function close_to(a, b) { d = a - b; if (d < 0) d = -d; m = (a < 0 ? -a : a); return d <= 1e-12 * (m > 1 ? m : 1) }
    $2 == "-" { print "not translated:", $1; next }
    { ours = $2; gsub(/E/, "e", ours); if (!close_to(ours + 0, $3 + 0)) print "differs:", $1, $2, $3 }')
  check "MOX-TAB computes what Gnumeric computes ($(wc -l < ours.txt) formulas)" "" "$out"
fi

# 3. A workbook written by openpyxl.
if [ -n "$py" ]; then
  "$py" - <<'EOF'
import datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = "Name"
ws["B1"] = "Due"
ws["A2"] = "Ünïcode €"
ws["B2"] = datetime.date(2024, 3, 1)
ws["C2"] = True
ws["D2"] = 0.1 + 0.2
ws["E2"] = "=C2+D2*2"
ws["A3"] = 1e20
ws["B3"] = "=VLOOKUP(2,A5:B7,2)"
ws["C3"] = '=CONCATENATE("a","b")'
ws["D3"] = "=ROUND(D2,1)-MOD(7,-2)"
ws["E3"] = "=IF(A3>1,NOT(C2),PI())"
for r, (k, v) in enumerate([(1, 10), (2, 20), (3, 30)], start=5):
    ws.cell(r, 1, k)
    ws.cell(r, 2, v)
ws["C5"] = 1234.5
ws["C5"].number_format = "#,##0.000"
ws["C6"] = -2
ws["C6"].number_format = "$#,##0.00_);($#,##0.00)"
ws.column_dimensions["A"].width = 20.7109375
ws.freeze_panes = "B2"
other = wb.create_sheet("Other")
other["A1"] = "second"
wb.save("OPENPYXL.XLSX")
EOF
  check "MOX-TAB loads openpyxl's workbook" \
'A1 T Name
B1 T Due
A2 T Ünïcode ?
B2 N 45352 [dF-,]
C2 N 1 [dF-,]
D2 N .3 [dF-,]
E2 F C2+D2*2 = ERROR [dF-,]
A3 N 1E+20 [dF-,]
B3 F LOOKUP(2,A5:A7,1) = ERROR [dF-,]
C3 T =CONCATENATE("a","b")
D3 F ROUND(D2,1)-(7-(-2)*INT(7/(-2))) = ERROR [dF-,]
E3 T =IF(A3>1,NOT(C2),PI())
A5 N 1 [dF-,]
B5 N 10 [dF-,]
C5 N 1234.5 [d3]
A6 N 2 [dF-,]
B6 N 20 [dF-,]
C6 N -2 [$()]
A7 N 3 [dF-,]
B7 N 30 [dF-,]
width A 20
titles 1 1
2 formulas have no equal here: loaded as values or texts.
1 characters read as ?' "$("$tool" load OPENPYXL.XLSX)"
  check "MOX-TAB loads the worksheet named by number" \
'A1 T second
titles 0 0' "$("$tool" load OPENPYXL.XLSX 2)"
fi

# 3b. Workbooks LibreOffice and Gnumeric make of a sheet of their own (a
#     CSV file with formulas).
printf '1,=A1*2\n2,=A2*2\n3,=A3*2\n4,=SUM(A1:A4)\n' > own.csv
made='A1 N 1 [dF-,]
B1 F A1*2 = 2 [dF-,]
A2 N 2 [dF-,]
B2 F A2*2 = 4 [dF-,]
A3 N 3 [dF-,]
B3 F A3*2 = 6 [dF-,]
A4 N 4 [dF-,]
B4 F SUM(A1:A4) = 10 [dF-,]'
if [ "$have_soffice" = 1 ]; then
  lo --infilter='CSV:44,34,76,1,,0,false,true,false,false,false,true' --convert-to xlsx \
    --outdir lo_own own.csv
  # LibreOffice fits the columns to their contents.
  check "MOX-TAB loads LibreOffice's workbook" "$made
width A 2
width B 3
titles 0 0" "$("$tool" load lo_own/own.xlsx)"
fi
if [ "$have_ssconvert" = 1 ]; then
  gn -T Gnumeric_Excel:xlsx2 own.csv GNUMERIC_OWN.XLSX
  check "MOX-TAB loads Gnumeric's workbook" "$made
titles 0 0" "$("$tool" load GNUMERIC_OWN.XLSX)"
fi

# 4. Through LibreOffice and Gnumeric and back: every value and formula.
if [ "$have_soffice" = 1 ]; then
  lo --convert-to xlsx --outdir lo_xlsx SHEET.XLSX
  # LibreOffice's conversion keeps no frozen pane.
  check "MOX-TAB's workbook saved again by LibreOffice" \
    "$(printf '%s\n' "$own" | sed 's/^titles 1 0$/titles 0 0/')" "$("$tool" load lo_xlsx/SHEET.xlsx)"
fi
if [ "$have_ssconvert" = 1 ]; then
  gn -T Gnumeric_Excel:xlsx2 SHEET.XLSX GNUMERIC.XLSX
  check "MOX-TAB's workbook saved again by Gnumeric" "$own" "$("$tool" load GNUMERIC.XLSX)"
fi

# 5. Files that are no workbook.
printf 'MOX-TAB 3.0\r\n' > TEXT.XLSX
check "a text file is refused" "refused: File is not a workbook (.XLSX) file." \
  "$("$tool" load TEXT.XLSX || true)"
head -c 700 SHEET.XLSX > CUT.XLSX
check "a truncated workbook is refused" "refused: File is not a workbook (.XLSX) file." \
  "$("$tool" load CUT.XLSX || true)"
