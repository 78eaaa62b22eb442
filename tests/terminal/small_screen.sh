#!/bin/bash
# The real executable on terminals smaller than 80 x 25: at 80 x 24 and
# 80 x 20 the whole screen is there, the entry line on the terminal's last
# line and the message lines above it, through an entry, the menu, a
# message, Print's questions and Configure; no line asks to enlarge the
# terminal. A SCREEN LINES beyond the terminal is cut to it and said once;
# a terminal below the least screen (7 lines) shows what fits and the line
# asking to enlarge it.
# Usage: bash small_screen.sh <path of moxtab>
set -u
moxtab="${1:?usage: small_screen.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

row() { screen | sed -n "${1}p"; }
# Waits up to about 5 seconds for line n to match an extended expression.
wait_row() {
  local i
  for ((i = 0; i < 100; i++)); do
    row "$1" | grep -Eq -- "$2" && return 0
    sleep 0.05
  done
  return 1
}
no_enlarge() { ! screen | grep -q 'Enlarge the terminal' || fail "$1: the enlarge line is shown"; }

for lines in 24 20; do
  status=$((lines - 2))
  start_session "s$lines" "env TERM=tmux-256color '$moxtab'" 80 "$lines"
  wait_row "$lines" '^A1 +>' || fail "$lines lines: the entry line is not the last line"
  no_enlarge "$lines lines"

  tm send-keys -t "$session" 123 Enter
  wait_row "$status" '\(Value\)  123' || fail "$lines lines: the status line does not show the entry"
  wait_row 2 '^1 +123\.00' || fail "$lines lines: the cell does not show its value"

  tm send-keys -t "$session" /
  wait_row "$status" 'Arrange  Blank' || fail "$lines lines: the menu is not on the message lines"
  wait_row "$lines" '^A1 +>/' || fail "$lines lines: the menu's slash is not on the entry line"
  tm send-keys -t "$session" Enter
  tm send-keys -t "$session" =
  wait_row "$status" 'Go to: type a cell' || fail "$lines lines: the go-to message is not shown"
  tm send-keys -t "$session" Enter
  wait_row "$status" '\(Value\)  123' || fail "$lines lines: go-to did not cancel"

  tm send-keys -t "$session" /P
  wait_row "$status" 'Print which range' || fail "$lines lines: Print's range question is not shown"
  wait_row "$lines" '/Print,ALL' || fail "$lines lines: Print's range field is not on the entry line"
  tm send-keys -t "$session" Enter
  wait_row "$status" 'Print width' || fail "$lines lines: Print's width question is not shown"
  wait_row "$lines" '/Print,ALL,80' || fail "$lines lines: Print's width field is not shown"
  tm send-keys -t "$session" Enter
  wait_row "$lines" '/Print,ALL,80,58' || fail "$lines lines: Print's page length is not shown"
  tm send-keys -t "$session" C-c
  wait_row "$status" 'Print which range' || fail "$lines lines: Ctrl-C did not start Print again"
  tm send-keys -t "$session" BSpace
  wait_row "$lines" '^A1 +> *$' || fail "$lines lines: Print did not return to the worksheet"

  tm send-keys -t "$session" /C
  wait_row "$status" 'Width  Height  Layout' || fail "$lines lines: Configure's menu is not shown"
  wait_row "$lines" '/Configure,' || fail "$lines lines: Configure's path is not on the entry line"
  tm send-keys -t "$session" Enter
  wait_row "$lines" '^A1 +> *$' || fail "$lines lines: Configure did not return to the worksheet"
  no_enlarge "$lines lines"

  tm send-keys -t "$session" /Q Y
  check_restored 0
  tm kill-session -t "$session"
done

# SCREEN LINES 32 on 24 lines: the screen is cut to the terminal, and the
# prompt says so until the next key.
start_session big "env TERM=tmux-256color '$moxtab' '/SCREEN LINES 32'" 80 24
wait_row 24 '^A1 +>' || fail "SCREEN LINES 32: the entry line is not the last line"
wait_row 22 'Screen cut to fit terminal: 80 x 24' || fail "SCREEN LINES 32: the cut is not told"
no_enlarge "SCREEN LINES 32"
tm send-keys -t "$session" Down
wait_row 24 '^A2 +>' || fail "SCREEN LINES 32: the cursor did not move"
wait_gone 'Screen cut to fit' || fail "SCREEN LINES 32: the note stays after a key"
tm send-keys -t "$session" /Q
check_restored 0
tm kill-session -t "$session"

# Six lines are fewer than the least screen: what fits, and the enlarge line.
start_session tiny "env TERM=tmux-256color '$moxtab'" 80 6
wait_for 'Enlarge the terminal to 80 x 25' || fail "a 6-line terminal does not ask to be enlarged"
tm send-keys -t "$session" /Q
wait_for '(^| )icanon( |$)' || fail "a 6-line terminal: Quit did not end the program"

echo "PASS"
