#!/bin/bash
# A short piece of work in the real executable on an 80 x 25 tmux window:
# numbers and formulas typed into cells, the values and their
# recalculation after a change, cursor moves, paging, Home Home and go-to
# with the cell name and the status lines following, a format and a row
# insertion with the formulas following their cells; no CPU used while the
# program waits at its prompt; Quit of a changed worksheet asks first, and
# the terminal is restored afterwards; the profile's exit program replaces
# the program at Quit, and a missing one is named.
# Usage: bash worksheet.sh <path of moxtab>
set -u
moxtab="${1:?usage: worksheet.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

# Line n of the screen.
row() { screen | sed -n "${1}p"; }
# Waits for the entry line to show the cursor cell `name` at the prompt.
wait_at() { wait_for "^$1 +>" || fail "the cursor did not reach $1"; }

start_session work "sh -c 'echo \$\$ > \"$work/pid\"; exec env TERM=tmux-256color \"\$0\"' '$moxtab'"
wait_at A1

# --- Entries and their values -------------------------------------------------
tm send-keys -t work 12 Enter Down
wait_at A2
tm send-keys -t work 30.5 Enter Down
wait_at A3
tm send-keys -t work '(A1+A2)*2' Enter
wait_for '^3 +85\.00' || fail "the formula does not show its value"
wait_for '\(Formula\)  \(A1\+A2\)\*2' || fail "the status line does not describe the formula"
tm send-keys -t work Right
wait_at B3
tm send-keys -t work 'A3/10' Enter
wait_for '^3 +85\.00 +8\.50' || fail "the second formula does not show its value"

# A change recalculates the formulas that depend on it.
tm send-keys -t work Home Home
wait_at A1
wait_for '\(Value\)  12' || fail "the status line does not describe the number"
tm send-keys -t work 20 Enter
wait_for '^3 +101\.00 +10\.10' || fail "the formulas were not recalculated"
[[ "$(row 2)" =~ ^1\ +20\.00 ]] || fail "the changed number is not shown"

# A text cell.
tm send-keys -t work Down Down Down '"Total' Enter
wait_for '^4 +Total' || fail "the text is not shown"
wait_for '\(Text\)  "Total' || fail "the status line does not describe the text"

# --- Moves, paging, go-to -------------------------------------------------------
tm send-keys -t work Right Right Down
wait_at C5
# PgDn moves the window by 18 rows and puts the cursor on its middle row.
tm send-keys -t work PgDn
wait_at C29
[[ "$(row 2)" =~ ^19( |$) ]] || fail "PgDn did not move the window by 18 rows"
tm send-keys -t work PgUp
wait_at C11
[[ "$(row 2)" =~ ^1( |$) ]] || fail "PgUp did not move the window back"
tm send-keys -t work = H 4 0 Enter
wait_at H40
tm send-keys -t work Home Home
wait_at A1
[[ "$(row 2)" =~ ^1\ +20\.00 ]] || fail "Home Home did not bring back the first rows"

# --- Format and Insert ----------------------------------------------------------
tm send-keys -t work / F A 3 Enter D 0 Enter Enter
wait_for '^3 +101 +10\.10' || fail "Format with no decimals did not change A3"
tm send-keys -t work / I R 1 Enter
wait_for '^4 +101 +10\.10' || fail "Insert of row 1 did not move the rows down"
[[ "$(row 2)" =~ ^1( |$) ]] || fail "the inserted row is not empty"
# The moved formulas follow their cells: A2 is the former A1.
tm send-keys -t work = A 2 Enter 25 Enter
wait_for '^4 +111 +11\.10' || fail "the moved formulas were not recalculated"
tm send-keys -t work Home Home
wait_at A1

# --- Idle at the prompt ----------------------------------------------------------
pid="$(cat "$work/pid")"
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before="$(cpu)"
sleep 1
after="$(cpu)"
[ $((after - before)) -le 2 ] || fail "waiting at the prompt used CPU ($((after - before)) ticks in 1 s)"

# --- Quit of a changed worksheet ---------------------------------------------------
tm send-keys -t work /
wait_for '^A1 +>/' || fail "the command menu did not open"
tm send-keys -t work q
wait_for '/Quit,' || fail "Quit was not shown"
wait_for 'changed' || fail "Quit did not ask about the changed worksheet"
tm send-keys -t work n
wait_gone '/Quit,' || fail "another answer did not return to the worksheet"
wait_at A1
tm send-keys -t work / q y
check_restored 0

# --- The exit program of the profile ----------------------------------------------
# It replaces the program once the terminal is restored; a missing one is
# named.
printf 'ON EXIT RUN BYE\r\n' > "$work/MOXTAB.PRO"
printf '#!/bin/sh\necho "exit program ran with $# arguments"\n' > "$work/BYE.EXE"
chmod +x "$work/BYE.EXE"
start_session bye "env TERM=tmux-256color '$moxtab'"
wait_at A1
tm send-keys -t bye / q
wait_for 'exit program ran with 0 arguments' || fail "the exit program did not run"
check_restored 0

rm "$work/BYE.EXE"
start_session nobye "env TERM=tmux-256color '$moxtab'"
wait_at A1
tm send-keys -t nobye / q
wait_for 'BYE\.EXE is not on the disk\.' || fail "the missing exit program was not named"
check_restored 0

echo "PASS"
