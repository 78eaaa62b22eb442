# Helpers shared by the terminal tests (sourced, not run on its own): a
# private tmux server that is removed on every way out, sessions of 80 x 25
# (or of another size), bounded waits for screen content, and the check that a program left the
# terminal in its normal modes.
export LANG=C.UTF-8
sock="moxtab-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
work="$(mktemp -d)"
cleanup() {
  tm kill-server > /dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
command -v tmux > /dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

session=""
fail() {
  echo "FAIL: $*"
  if [ -n "$session" ]; then
    echo "--- screen of $session:"
    tm capture-pane -p -t "$session" 2> /dev/null
  fi
  exit 1
}

screen() { tm capture-pane -p -t "$session"; }

# Waits up to about 5 seconds for the screen to match (or, with wait_gone,
# no longer match) an extended regular expression.
wait_for() {
  local i
  for ((i = 0; i < 100; i++)); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

wait_gone() {
  local i
  for ((i = 0; i < 100; i++)); do
    screen | grep -Eq -- "$1" || return 0
    sleep 0.05
  done
  return 1
}

# Runs a command line in a new session of 80 x 25 (or of the columns and
# lines given after it); the shell around it shows how it ended and the
# terminal modes it left.
start_session() {
  session="$1"
  tm new-session -d -s "$session" -x "${3:-80}" -y "${4:-25}" \
    "cd '$work' && $2; echo \"EXIT=\$?\"; stty -a; exec sleep 600" ||
    fail "cannot start tmux"
}

# After the program ended: its exit status, and the terminal back in its
# normal modes.
check_restored() {
  wait_for "EXIT=$1" || fail "the program did not end with status $1"
  wait_for '(^| )icanon( |$)' || fail "canonical input not restored"
  local s mode
  s="$(screen)"
  for mode in icanon echo isig ixon icrnl; do
    grep -Eq "(^| )$mode( |$)" <<< "$s" || fail "terminal mode $mode not restored"
  done
}
