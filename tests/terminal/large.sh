#!/bin/bash
# A worksheet made large from the command line in the real executable:
# MEMORY with 64 columns and 32767 lines, the free memory in megabytes and
# gigabytes on the status line, go-to to the last row with its 5-digit
# number in the row border, a formula naming a 5-digit row, and an entry
# typed after a 7-character name. A MEMORY beyond what the machine has
# ends the start with the RAM message.
# Usage: bash large.sh <path of moxtab>
set -u
moxtab="${1:?usage: large.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

# A name of 6 or 7 characters pushes the prompt's ">" to the right.
wait_at() { wait_for "^$1 *>" || fail "the cursor did not reach $1"; }

start_session big "env TERM=tmux-256color '$moxtab' '/MEMORY 1048576;/MAXIMUM COLUMNS 64;/MAXIMUM LINES 32767'"
wait_at A1
tm send-keys -t big 7 Enter
wait_for '^1G( |$)' || fail "the free memory is not shown in gigabytes"
tm send-keys -t big = A 32767 Enter
wait_for '^A32767>' || fail "the prompt does not follow the 6-character name"
wait_for '^32767( |$)' || fail "the row border does not show the 5-digit row"
tm send-keys -t big Up 5 Enter Down
wait_at A32767
tm send-keys -t big '+A32766*3' Enter
wait_for '^32767 +15\.00' || fail "the formula naming a 5-digit row has no value"
# What is typed after a 7-character name starts after its prompt.
tm send-keys -t big = B L 32767 Enter
wait_at BL32767
tm send-keys -t big 12
wait_for '^BL32767>12 *$' || fail "the entry covers the prompt after a 7-character name"
tm send-keys -t big Enter
wait_for '^BL32767>$' || fail "the entry was not stored at BL32767"
tm send-keys -t big / q y
check_restored 0

start_session mid "env TERM=tmux-256color '$moxtab' '/MEMORY 65536'"
wait_at A1
tm send-keys -t mid 7 Enter
wait_for '^64M( |$)' || fail "the free memory is not shown in megabytes"
tm send-keys -t mid / q y
check_restored 0

start_session huge "env TERM=tmux-256color '$moxtab' '/MEMORY 33554431'"
machine_kb=$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)
if [ "${machine_kb:-0}" -lt 33554431 ]; then
  wait_for 'There is not enough RAM memory for MOX-TAB to run\.' ||
    fail "a MEMORY beyond the machine did not give the RAM message"
  check_restored 1
fi

echo "PASS"
