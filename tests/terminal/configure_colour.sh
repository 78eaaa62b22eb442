#!/bin/bash
# Configure's Color sub-command in the real executable on an 80 x 25 tmux
# window: the sample names the colour and shows it, stepping the display
# area's background and foreground repaints the worksheet in the new
# colours at once, the colours stay after the menu is left, and the
# terminal is restored at Quit.
# Usage: bash configure_colour.sh <path of moxtab>
set -u
moxtab="${1:?usage: configure_colour.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

prompt='^A1 +>'
esc=$'\e'

# Line n of the screen with its colour sequences.
coloured_row() { tm capture-pane -e -p -t "$session" | sed -n "${1}p"; }
# Waits up to about 5 seconds for line n to hold the colour sequence
# `sgr` (terminal colour numbers; the terminal sends a colour only where it
# changes, so a foreground shared with the row border is not repeated).
wait_colour() {
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q "$esc\\[$2m" <<< "$(coloured_row "$1")" && return 0
    sleep 0.05
  done
  return 1
}

start_session colour "env TERM=tmux-256color '$moxtab'"
wait_for "$prompt" || fail "no prompt on the screen"
# The worksheet starts yellow on cyan.
wait_colour 3 "93m$esc\\[46" || fail "the worksheet is not yellow on cyan at the start"

tm send-keys -t colour / C
wait_for '/Configure,' || fail "the Configure menu did not open"
tm send-keys -t colour C D
wait_for 'Color,Display,Yellow on Cyan' || fail "the sample does not name the display colour"
grep -q "$esc\\[46mYellow on Cyan\|Yellow on Cyan" <<< "$(coloured_row 25)" ||
  fail "the sample is not on the entry line"

# B: the next background, red. The sample and every worksheet line change.
tm send-keys -t colour B
wait_for 'Color,Display,Yellow on Red' || fail "B did not step the background"
grep -q "$esc\\[41mYellow on Red" <<< "$(coloured_row 25)" ||
  fail "the sample is not shown in its own colour"
for n in 3 12 22; do
  wait_colour "$n" "93m$esc\\[41" || fail "worksheet line $n is not yellow on red"
done
coloured_row 12 | grep -q "$esc\\[46m" && fail "line 12 still shows the old background"

# F: the next foreground, bright white.
tm send-keys -t colour F
wait_for 'Color,Display,Bright White on Red' || fail "F did not step the foreground"
grep -q "$esc\\[97m$esc\\[41mBright White on Red" <<< "$(coloured_row 25)" ||
  fail "the new sample is not shown in its own colour"
wait_colour 12 41 || fail "the worksheet lost its red background"
coloured_row 12 | grep -q "$esc\\[93m" && fail "the worksheet is still yellow"

# The message lines take their colour the same way.
tm send-keys -t colour Enter M B
wait_for 'Color,Message,Yellow on Red' || fail "the message colour was not stepped"
wait_colour 23 93 || fail "the message lines are not yellow"
coloured_row 23 | grep -q "$esc\\[46m" && fail "the message lines are still on cyan"

# Leaving the menu keeps the new colours on the worksheet.
tm send-keys -t colour Escape
wait_for '/Configure, *$' || fail "Esc did not return to the menu"
tm send-keys -t colour Escape
wait_gone '/Configure,' || fail "Esc did not leave Configure"
wait_for "$prompt" || fail "no worksheet prompt after Configure"
wait_colour 12 41 || fail "the colours did not stay after Configure"
coloured_row 12 | grep -q "$esc\\[93m" && fail "the old foreground came back after Configure"

tm send-keys -t colour / q
check_restored 0

echo "PASS"
