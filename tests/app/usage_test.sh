#!/usr/bin/env bash
# Runs the built program with help switches and bad arguments, on a virtual
# display of its own and again without any display (as from a plain
# terminal): each run prints the usage with the program's name and version
# on standard error, nothing on standard output and no complaint of the
# toolkit, and ends by itself without entering its event loop. Prints
# "N passed, N failed".
set -u
PROGRAM=$1
if [ -z "${SD_USAGE_INNER:-}" ]; then
  export SD_USAGE_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export LANG=C NO_AT_BRIDGE=1 GTK_OVERLAY_SCROLLING=0
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT
passed=0
failed=0
for display in virtual none; do
  for arg in --help -h "-?" "--?" /f stray "-f stray"; do
    if [ "$display" = none ]; then
      run=(env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM")
    else
      run=("$PROGRAM")
    fi
    # shellcheck disable=SC2086
    out=$(timeout 60 "${run[@]}" $arg 2>"$HOME/err")
    status=$?
    err=$(cat "$HOME/err")
    problem=""
    [ "$status" -eq 124 ] && problem="did not end by itself"
    [ -n "$out" ] && problem="$problem; wrote to standard output"
    grep -q "^Sorvani-Desk$" <<<"$err" || problem="$problem; no program name"
    grep -q "^version: 2.4.4.0$" <<<"$err" || problem="$problem; no version line"
    grep -q "Start in expert mode" <<<"$err" || problem="$problem; no switch table"
    grep -qi "gtk" <<<"$err" && problem="$problem; the toolkit complained"
    if [ -z "$problem" ]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAILED ($display display): Sorvani-Desk $arg:$problem"
      echo "$err" | head -20
    fi
  done
done
echo "usage: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
