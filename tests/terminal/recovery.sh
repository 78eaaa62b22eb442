#!/bin/bash
# Unsaved work survives the ways out that are not Quit, in the real
# executable on an 80 x 25 tmux window: after a hang-up (SIGHUP) the work
# is in MOXTAB.SAV, the next start names that file under the logo, and
# Load brings every cell back; a crash (SIGSEGV) writes the image prepared
# at the last key wait to the loaded file's own recovery name; when the
# terminal goes away (its window closed) the work is written too; SIGTERM
# in a worksheet without changes writes nothing; under a file size limit a
# Save fails as disk full and the program goes on. No temporary file is
# left behind, and the terminal is restored each time.
# Usage: bash recovery.sh <path of moxtab>
set -u
moxtab="${1:?usage: recovery.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

wait_at() { wait_for "^$1 +>" || fail "the cursor did not reach $1"; }
# The program in a session, its process id in $work/pid.
start_moxtab() {
  rm -f "$work/pid"
  start_session "$1" "sh -c 'echo \$\$ > \"$work/pid\"; exec env TERM=tmux-256color \"\$0\"' '$moxtab'"
}
no_temporaries() {
  local left
  left="$(find "$work" -maxdepth 1 -name '.*' ! -name . -printf '%f ')"
  [ -z "$left" ] || fail "temporary files left behind: $left"
}
# Waits up to about 5 seconds for a file to hold a text.
wait_file() {
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q -- "$2" "$1" 2> /dev/null && return 0
    sleep 0.05
  done
  return 1
}

# --- Hang-up: the work goes to MOXTAB.SAV -------------------------------------
start_moxtab hup
wait_at A1
tm send-keys -t hup 123 Enter Down
wait_at A2
tm send-keys -t hup Hello Enter
wait_for '^2 +Hello' || fail "the text did not reach A2"
kill -HUP "$(cat "$work/pid")"
check_restored 129
[ -f "$work/MOXTAB.SAV" ] || fail "no recovery file after SIGHUP"
head -1 "$work/MOXTAB.SAV" | grep -q '^MOX-TAB' || fail "the recovery file is not a worksheet file"
no_temporaries

# --- The next start names it, and Load brings the cells back -------------------
start_moxtab back
wait_for 'Unsaved work was kept in MOXTAB\.SAV\. Load it with /L\.' ||
  fail "the start does not name the recovery file"
# The logo stays up a few seconds with the note.
wait_for '^A1 +>' || wait_at A1
tm send-keys -t back / L
wait_for '/Load' || fail "Load did not open"
tm send-keys -t back MOXTAB.SAV Enter
wait_for 'All, Part or Consolidate' || fail "Load did not ask what to load"
tm send-keys -t back Enter
wait_for '^1 +123\.00' || fail "A1 did not come back"
wait_for '^2 +Hello' || fail "A2 did not come back"

# --- Crash: the image of the last key wait -------------------------------------
# The worksheet is named MOXTAB.SAV now; its recovery file is MOXTAB.SAV.SAV.
# The file put the cursor back on A2.
wait_at A2
tm send-keys -t back Down 777 Enter
wait_for '^3 +777' || fail "777 did not reach A3"
sleep 1.5
kill -SEGV "$(cat "$work/pid")"
check_restored 139
wait_file "$work/MOXTAB.SAV.SAV" '^ 777 ' || fail "the crash did not keep the last entry"
grep -q 'Hello' "$work/MOXTAB.SAV.SAV" || fail "the crash did not keep the loaded cells"
no_temporaries

# --- The terminal goes away ------------------------------------------------------
rm -f "$work/MOXTAB.SAV"
start_moxtab gone
wait_at A1
tm send-keys -t gone 555 Enter
wait_for '^1 +555' || fail "555 did not reach A1"
tm kill-session -t gone
session=""
wait_file "$work/MOXTAB.SAV" '^ 555 ' || fail "no recovery file after the terminal went away"
no_temporaries

# --- SIGTERM without unsaved changes writes nothing -------------------------------
rm -f "$work/MOXTAB.SAV"
start_moxtab clean
wait_at A1
kill -TERM "$(cat "$work/pid")"
check_restored 143
[ -f "$work/MOXTAB.SAV" ] && fail "a recovery file for a worksheet without changes"
no_temporaries

# --- A file size limit: the write fails, the program goes on -------------------
printf 'old' > "$work/LIMIT.TAB"
start_session limit "(ulimit -f 0; exec env TERM=tmux-256color '$moxtab')"
wait_at A1
tm send-keys -t limit 42 Enter
wait_for '^1 +42' || fail "42 did not reach A1"
tm send-keys -t limit / S LIMIT.TAB Enter O
wait_for 'Disk full\. The file being written has been removed' ||
  fail "a write past the file size limit is not reported as disk full"
tm send-keys -t limit Enter
wait_at A1
screen | grep -q "EXIT=" && fail "the file size limit ended the program"
[ "$(cat "$work/LIMIT.TAB")" = old ] || fail "the previous file was changed"
no_temporaries
tm send-keys -t limit / q y
check_restored 0

echo "PASS"
