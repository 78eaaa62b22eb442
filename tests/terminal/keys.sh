#!/bin/bash
# Drives the key echo tool (built beside moxtab) in a private tmux server on
# an 80 x 25 window: the screen is drawn in colour with code page 437 line
# characters, terminal keys arrive as PC key codes, resizing shows the note
# to enlarge, an idle wait uses no CPU, an outside program gets the
# terminal in its normal modes, a stop and continue keeps the raw modes,
# and the terminal is back in its normal modes after a normal end, a fatal
# signal and std::terminate.
# Usage: bash keys.sh <path of moxtab>
set -u
moxtab="${1:?usage: keys.sh <path of moxtab>}"
tool="$(cd "$(dirname "$moxtab")" && pwd)/moxtab-keyecho"
[ -x "$tool" ] || { echo "FAIL: key echo tool not built: $tool"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

# The key codes shown after "keys:", as one text.
keys_shown() { tm capture-pane -p -t "$session" -S 5 -E 23 | tr -d '\n'; }

wait_keys() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(keys_shown)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Starts the tool in a new session with the given environment settings.
start() {
  start_session "$1" "env ${*:2} '$tool'"
  wait_for 'key echo +pid [0-9]+' || fail "the tool did not draw its screen"
}

tool_pid() { screen | sed -nE 's/.*key echo +pid ([0-9]+).*/\1/p' | head -1; }

# --- Colours, glyphs, keys, resizing, idle, normal end ---------------------
start main TERM=tmux-256color
colours="$(tm capture-pane -e -p -t main -S 0 -E 1)"
grep -q $'\e\\[97m\e\\[44m key echo' <<< "$colours" ||
  fail "title not bright white on blue"
grep -q $'\e\\[30m\e\\[44m 1 ' <<< "$colours" || fail "colour 1 not a blue background"
grep -q $'\e\\[30m\e\\[43m 6 ' <<< "$colours" || fail "colour 6 not a brown background"
grep -q $'\e\\[30m\e\\[104m 9 ' <<< "$colours" || fail "colour 9 not a bright blue background"
screen | head -1 | grep -q '────' || fail "code page 437 line characters not shown"
screen | grep -q '^colour' || fail "the terminal does not report colour"

# The cursor is where the tool put it (line 5, column 7), and hides.
cursor() { tm display -p -t main '#{cursor_x},#{cursor_y},#{cursor_flag}'; }
[ "$(cursor)" = "6,4,1" ] || fail "cursor at $(cursor), expected 6,4 and visible"
tm send-keys -t main '#'
for ((i = 0; i < 100; i++)); do [ "$(cursor)" = "6,4,0" ] && break; sleep 0.05; done
[ "$(cursor)" = "6,4,0" ] || fail "the cursor did not hide"
tm send-keys -t main _
for ((i = 0; i < 100; i++)); do [ "$(cursor)" = "6,4,1" ] && break; sleep 0.05; done
[ "$(cursor)" = "6,4,1" ] || fail "the cursor did not show again"

# Idle: waiting for a key takes no CPU time.
pid="$(tool_pid)"
[ -n "$pid" ] || fail "no pid shown"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
before="$(ticks "$pid")"
sleep 0.5
after="$(ticks "$pid")"
[ $((after - before)) -le 2 ] || fail "the idle tool used CPU ($before -> $after ticks)"

tm send-keys -t main Up Down Left Right Home End PPage NPage IC DC F1 F5 F10 BTab \
  M-a M-z M-q M-m M-1 M-0 M-- M-= C-c C-s C-z C-v C-y C-o 'C-\' C-d C-u C-w C-r \
  BSpace Enter Tab C-Left C-Right
tm send-keys -t main -H c3 a9 e2 94 80 e2 82 ac 1b 5b 39 39 7e 41
tm send-keys -t main Escape
expected="328,336,331,333,327,335,329,337,338,339,315,319,324,271,"
expected+="286,300,272,306,376,385,386,387,3,19,26,22,25,15,28,4,21,23,18,"
expected+="8,13,9,371,372,"
expected+="130,196,65,27,"
wait_keys "$expected" || fail "keys decoded as '$(keys_shown)', expected '$expected'"

tm resize-window -t main -x 60 -y 20
wait_for 'Enlarge the terminal to 80 x 25' || fail "no note on a small terminal"
tm resize-window -t main -x 80 -y 25
wait_gone 'Enlarge the terminal' || fail "the note stayed after enlarging"
wait_keys "$expected" || fail "the screen was not redrawn after the resize"

# An outside program gets the terminal in its normal modes; afterwards the
# screen is drawn again and the keyboard is raw again.
tm send-keys -t main '$'
for ((i = 0; i < 100; i++)); do
  [ -s "$work/outside.txt" ] && break
  sleep 0.05
done
[ -s "$work/outside.txt" ] || fail "the outside program did not run"
for mode in icanon echo isig; do
  grep -Eq "(^| )$mode( |$)" "$work/outside.txt" || fail "outside program without $mode"
done
wait_for 'key echo +pid' || fail "the screen was not drawn again after the outside program"
tm send-keys -t main C-s
wait_keys "${expected}19," || fail "keys after the outside program: '$(keys_shown)'"

# Stopped, the terminal put back to cooked mode meanwhile, and continued:
# the tool sets its modes again, so Ctrl-C is still a key.
tty="$(tm display -p -t main '#{pane_tty}')"
kill -STOP "$pid"
stty -F "$tty" sane
kill -CONT "$pid"
for ((i = 0; i < 100; i++)); do
  stty -F "$tty" -a | grep -Eq '(^| )-isig( |$)' && break
  sleep 0.05
done
tm send-keys -t main C-c
wait_keys "${expected}19,3," || fail "keys after stop and continue: '$(keys_shown)'"

tm send-keys -t main C-q
check_restored 0

# --- Monochrome when NO_COLOR is set ----------------------------------------
start mono TERM=tmux-256color NO_COLOR=1
screen | grep -q '^mono' || fail "NO_COLOR did not give monochrome"
if tm capture-pane -e -p -t mono | grep -Eq $'\e\\[[^m]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38;|48;)'; then
  fail "colours sent although NO_COLOR is set"
fi
tm send-keys -t mono C-q
check_restored 0

# --- Another terminal type ---------------------------------------------------
start xterm TERM=xterm-256color
tm send-keys -t xterm Up F2 M-x
wait_keys "328,316,301," || fail "keys under xterm-256color: '$(keys_shown)'"
tm send-keys -t xterm C-q
check_restored 0

# --- A fatal signal ------------------------------------------------------------
start segv TERM=tmux-256color
kill -SEGV "$(tool_pid)"
check_restored 139

start term TERM=tmux-256color
kill -TERM "$(tool_pid)"
check_restored 143

# Ctrl-C is a key, so an interrupt can only come from outside; it too
# leaves the terminal restored.
start int TERM=tmux-256color
kill -INT "$(tool_pid)"
check_restored 130

start usr1 TERM=tmux-256color
kill -USR1 "$(tool_pid)"
check_restored 138

# --- std::terminate ---------------------------------------------------------------
start abort TERM=tmux-256color
tm send-keys -t abort '!'
check_restored 134

echo "PASS"
