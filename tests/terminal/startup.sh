#!/bin/bash
# Start-up in a real terminal: without a profile the logo comes first and
# then the empty worksheet; a MOXTAB.PRO and statements on the command line
# change the layout and the colours on screen; an invalid statement shows
# its dialogue as ordinary terminal lines and Enter goes on; SCREEN WIDTH 40
# gives the 40-column logo and worksheet; a key typed at start-up comes
# before the KEYIN text; a profile named on the command line that does not
# exist ends the run with a non-zero status.
# Usage: bash startup.sh <path of moxtab>
set -u
moxtab="${1:?usage: startup.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

line() { screen | sed -n "$1p"; }

# --- No profile: the logo, then the worksheet --------------------------------
start_session logo "env TERM=tmux-256color '$moxtab'"
wait_for 'MOX-TAB  \(tm\)' || fail "no logo"
wait_for 'Version 3\.0' || fail "no version line in the logo"
wait_for '^A1 +>' || fail "the worksheet did not follow the logo"
wait_gone 'MOX-TAB  \(tm\)' || fail "the logo stayed on the worksheet"
line 25 | grep -Eq '^A1 +>' || fail "the entry line is not at the bottom by default"
tm send-keys -t logo / q
check_restored 0

# --- A profile file: layout and colours ----------------------------------------
printf 'SCREEN LAYOUT EMD\r\nDISPLAY COLOR YELLOW ON BLUE;/BORDER COLOR WHITE ON RED\r\n' \
  > "$work/MOXTAB.PRO"
start_session prof "env TERM=tmux-256color '$moxtab'"
wait_for '^A1 +>' || fail "no prompt with the profile"
line 1 | grep -Eq '^A1 +>' || fail "SCREEN LAYOUT EMD did not put the entry line on top"
coloured="$(tm capture-pane -e -p -t prof)"
grep -Eq $'\e\\[[0-9;]*44m|\e\\[[0-9;]*48;5;4m' <<< "$coloured" ||
  fail "no blue background for the worksheet area"
grep -Eq $'\e\\[[0-9;]*41m|\e\\[[0-9;]*48;5;1m' <<< "$coloured" ||
  fail "no red background for the borders"
tm send-keys -t prof / q
check_restored 0
rm -f "$work/MOXTAB.PRO"

# --- Statements on the command line ---------------------------------------------
start_session cmdline "env TERM=tmux-256color '$moxtab' '/SCREEN LAYOUT MED;/BORDER OFF'"
wait_for '^A1 +>' || fail "no prompt with command-line statements"
line 3 | grep -Eq '^A1 +>' || fail "SCREEN LAYOUT MED did not put the entry line third"
screen | grep -Eq '^ +A +B +C' && fail "BORDER OFF still shows the column letters"
tm send-keys -t cmdline / q
check_restored 0

# --- An invalid statement: the dialogue, then Enter goes on ------------------------
start_session invalid "env TERM=tmux-256color '$moxtab' '/NO SUCH SETTING'"
wait_for 'contains a statement which is not valid:' || fail "no invalid-statement dialogue"
wait_for '^ {10}NO SUCH SETTING' || fail "the statement is not shown"
wait_for 'Press ENTER to ignore this statement and continue\. Press Control-C' ||
  fail "the dialogue's instructions are missing"
tm send-keys -t invalid Enter
wait_for '^A1 +>' || fail "Enter did not continue to the worksheet"
tm send-keys -t invalid / q
check_restored 0

# --- SCREEN WIDTH 40: the 40-column logo at column 1, then a 40-column sheet ---
printf 'SCREEN WIDTH 40\r\n' > "$work/MOXTAB.PRO"
start_session forty "env TERM=tmux-256color '$moxtab'"
wait_for '^╔═{38}╗$' || fail "no 40-column logo box at column 1"
wait_for '^A1 +>' || fail "the worksheet did not follow the 40-column logo"
line 1 | grep -Eq '^ +A +B +C +D *$' || fail "the worksheet is not 40 columns wide"
tm send-keys -t forty / q
check_restored 0

# --- A key typed at start-up reaches the worksheet before the KEYIN text -------
printf 'KEYIN hello[13]\r\n' > "$work/MOXTAB.PRO"
start_session typed "env TERM=tmux-256color '$moxtab'"
tm send-keys -t typed x
wait_for '^1 +xhello' || fail "the key typed at start-up did not come before KEYIN"
tm send-keys -t typed / q y
check_restored 0
rm -f "$work/MOXTAB.PRO"

# --- A missing profile named on the command line -------------------------------------
start_session missing "env TERM=tmux-256color '$moxtab' NOSUCH"
wait_for 'NOSUCH\.PRO file was not found\. Program terminated\.' ||
  fail "no message for the missing profile"
wait_for 'EXIT=[1-9]' || fail "a missing profile did not end with a non-zero status"

echo "PASS"
