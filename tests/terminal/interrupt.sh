#!/bin/bash
# Esc and Ctrl-C typed during a long recalculation pass in the real
# executable end that pass at once: a sheet of 64 x 512 formulas, each a sum
# over the whole sheet (a pass of many seconds), loaded and recalculated
# with "!"; the key typed while "CALCULATING" shows ends it, and the last
# cell of the sweep keeps its old value.
# Usage: bash interrupt.sh <path of moxtab>
set -u
moxtab="${1:?usage: interrupt.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

# The worksheet file: every cell SUM(A1:BL512)*0+1 holding the value 0,
# width 11, and the settings of a fresh worksheet.
awk 'function letters(c, s) {
       s = ""
       while (c > 0) { c--; s = sprintf("%c", 65 + c % 26) s; c = int(c / 26) }
       return s
     }
     BEGIN {
       ORS = "\r\n"
       print "MOX-TAB 3.0"
       for (r = 1; r <= 512; r++)
         for (c = 1; c <= 64; c++) {
           print " " c " "; print " " r " "; print "F"; print " 0 "; print "SUM(A1:BL512)*0+1"
         }
       print "END"
       for (c = 1; c <= 64; c++) print " 11 "
       print "END"
       n = split(" 1 | 1 | 1 | 1 | 2 | |Y| | 80 | 58 || 7 | | | | | 0 | 0 | 2 | 1 | 0 | 0 | 0 | 0 | 1 | 1 | 0 | 0 | 0 | 1 | 1 ", s, "|")
       for (i = 1; i <= n; i++) print s[i]
     }' > "$work/SUMS"

start_session calc "env TERM=tmux-256color '$moxtab' '/MEMORY 65536;/MAXIMUM LINES 512'"
wait_for '^A1 +>' || fail "the worksheet did not start"
tm send-keys -t calc / l S U M S Enter a
wait_for '\(Formula\) +SUM\(A1:BL512\)\*0\+1' || fail "the sheet was not loaded"
tm send-keys -t calc = B L 5 1 2 Enter
wait_for '^BL512 *>' || fail "the cursor did not reach BL512"
for key in Escape C-c; do
  tm send-keys -t calc '!'
  wait_for 'CALCULATING' || fail "no pass began"
  tm send-keys -t calc "$key"
  wait_gone 'CALCULATING' || fail "$key did not end the pass"
  wait_for '^BL512 *>' || fail "the prompt did not come back after $key"
  row="$(screen | grep -E '^512 ')"
  [[ "$row" =~ \.00\ *$ && ! "$row" =~ 1\.00 ]] ||
    fail "the last cell was recalculated although $key ended the pass"
done
tm send-keys -t calc / q y
check_restored 0
echo "PASS"
