#!/bin/bash
# Runs the real executable in a private tmux server on an 80 x 25 window:
# it starts from a directory without its message file (it finds the one
# beside it), draws its screen areas in colour and waits at the prompt;
# Ctrl-C is a key of the program, not a signal; an Alt key types its Smart
# Key and the arrows move the cell cursor; the command menu quits it;
# with NO_COLOR it uses the monochrome attributes; the terminal is back in
# its normal modes after Quit and after SIGTERM.
# Usage: bash moxtab.sh <path of moxtab>
set -u
moxtab="${1:?usage: moxtab.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

# The entry line: the cell address and the prompt.
prompt='^A1 +>'

# --- Start, colours, Ctrl-C, Quit --------------------------------------------
start_session main "env TERM=tmux-256color '$moxtab'"
wait_for "$prompt" || fail "no prompt on the screen"

# The areas are coloured: background colours are set, and the worksheet
# lines (row border, then sheet) use more than one colour.
colours="$(tm capture-pane -e -p -t main)"
grep -Eq $'\e\\[(4[0-7]|10[0-7])m' <<< "$colours" || fail "no background colours sent"
line2="$(sed -n 2p <<< "$colours")"
[ "$(grep -Eo $'\e\\[[0-9;]*m' <<< "$line2" | sort -u | wc -l)" -ge 2 ] ||
  fail "the worksheet line is drawn in one colour"

tm send-keys -t main /
wait_for "$prompt/" || fail "the command menu did not open"
tm send-keys -t main C-c
wait_gone "$prompt/" || fail "Ctrl-C did not cancel the menu"
screen | grep -q "EXIT=" && fail "Ctrl-C ended the program"

tm send-keys -t main /
wait_for "$prompt/" || fail "the command menu did not open again"
# Quit of an unchanged worksheet asks nothing.
tm send-keys -t main q
check_restored 0

# --- An Alt key bound to a Smart Key, and the arrows ---------------------------
# Alt-1 (key 376) types a text entry and Enter through the Smart Key the
# command line binds to it; the arrows move the cell cursor between.
start_session alt "env TERM=tmux-256color '$moxtab' '/TRANSLATE [376] TO \"Hello[13]'"
wait_for "$prompt" || fail "no prompt with a Smart Key on the command line"
tm send-keys -t alt M-1
wait_for '^1 +HELLO' || fail "Alt-1 did not type its Smart Key text into A1"
tm send-keys -t alt Right Down
wait_for '^B2 +>' || fail "Right and Down did not move the cell cursor to B2"
tm send-keys -t alt M-1
wait_for '^2 {8,}HELLO' || fail "Alt-1 did not type its text into B2"
tm send-keys -t alt / q y
check_restored 0

# --- Monochrome when NO_COLOR is set ----------------------------------------
start_session mono "env TERM=tmux-256color NO_COLOR=1 '$moxtab'"
wait_for "$prompt" || fail "no prompt on the screen"
if tm capture-pane -e -p -t mono | grep -Eq $'\e\\[[^m]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;|48;)'; then
  fail "colours sent although NO_COLOR is set"
fi
tm capture-pane -e -p -t mono | grep -q $'\e\\[7m' || fail "no reverse video in monochrome"
tm send-keys -t mono / q y
check_restored 0

# --- Restored after SIGTERM ----------------------------------------------------
start_session term "sh -c 'echo \$\$ > \"$work/pid\"; exec env TERM=xterm-256color \"\$0\"' '$moxtab'"
wait_for "$prompt" || fail "no prompt on the screen"
kill -TERM "$(cat "$work/pid")"
check_restored 143

echo "PASS"
