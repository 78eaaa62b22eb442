#!/bin/bash
# A terminal that cannot show the screen is refused with one line on the
# error stream and exit status 1: TERM=dumb (no cursor addressing), a type
# terminfo does not know, and no TERM at all; the terminal is left as it
# was.
# Usage: bash dumb.sh <path of moxtab>
set -u
moxtab="${1:?usage: dumb.sh <path of moxtab>}"
moxtab="$(cd "$(dirname "$moxtab")" && pwd)/$(basename "$moxtab")"
[ -x "$moxtab" ] || { echo "FAIL: no executable at $moxtab"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.bash"

cases=(
  "env TERM=dumb|cannot move the cursor"
  "env TERM=moxtab-no-such-terminal|unknown to terminfo"
  "env -u TERM|TERM is not set"
)
n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  start_session "dumb$n" "${c%%|*} '$moxtab' 2> err$n; rc=\$?; cat err$n; (exit \$rc)"
  check_restored 1
  [ "$(wc -l < "$work/err$n")" -eq 1 ] || fail "${c%%|*}: not one line: $(cat "$work/err$n")"
  grep -q "${c#*|}" "$work/err$n" || fail "${c%%|*}: the line does not explain: $(cat "$work/err$n")"
done
echo "PASS"
