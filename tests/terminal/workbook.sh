#!/bin/bash
# A workbook (.XLSX) file saved and loaded in the real executable on an
# 80 x 25 tmux window: Save asks for the range only, writes a workbook with
# the formula in it; Load from another starting cell brings the cells back
# there with the formula moved along, and the worksheet shows them. The
# workbook libraries (and the cryptography library they bring) are mapped
# only from the first workbook command on.
# Usage: bash workbook.sh <path of moxtab>
set -u
moxtab="${1:?usage: workbook.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

wait_at() { wait_for "^$1 +>" || fail "the cursor did not reach $1"; }

start_session book "sh -c 'echo \$\$ > \"$work/pid\"; exec env TERM=tmux-256color \"\$0\"' '$moxtab'"
wait_at A1
tm send-keys -t book 12.5 Enter Right
wait_at B1
tm send-keys -t book 'A1*2' Enter
wait_for '^1 +12\.50 +25\.00' || fail "the cells do not show their values"
maps="/proc/$(cat "$work/pid")/maps"
if grep -Eq 'libzip|libxlsxwriter|libcrypto' "$maps"; then
  fail "the workbook libraries are mapped before any workbook command"
fi

# Save: the file name, then the range; no question of rows or columns.
tm send-keys -t book / S
wait_for '/Save,' || fail "Save did not ask for the file name"
tm send-keys -t book C-t BOOK.XLSX Enter
wait_for 'Saving a workbook file\. Enter the cell range' || fail "Save did not ask for the range"
tm send-keys -t book Enter
# The entry line begins with B1 during the Save as well: the prompt alone
# on it means the Save is over.
wait_for '^B1 +> *$' || fail "Save did not return to the worksheet"
[ "$(head -c 2 "$work/BOOK.XLSX" 2> /dev/null)" = "PK" ] || fail "no workbook was written"
grep -q libxlsxwriter "$maps" || fail "the workbook was written without the loaded library"
if command -v unzip > /dev/null; then
  unzip -p "$work/BOOK.XLSX" xl/worksheets/sheet1.xml | grep -q '<f>A1\*2</f>' ||
    fail "the workbook does not hold the formula"
fi

# Load from C3: the cells and the formula move there.
tm send-keys -t book / L
wait_for '/Load,' || fail "Load did not ask for the file name"
tm send-keys -t book BOOK.XLSX Enter
wait_for 'Loading a workbook file\. Enter the starting cell' || fail "Load did not ask for the cell"
tm send-keys -t book C-t C3 Enter
wait_for '^3 +12\.50 +25\.00' || fail "the loaded cells are not shown at C3"
tm send-keys -t book = D 3 Enter
wait_at D3
wait_for '\(Formula\)  C3\*2' || fail "the loaded formula did not move with its cell"
echo "ok: workbook saved and loaded in the terminal"
