#!/usr/bin/env bash
# Runs ampsim with address pairs from which its amplifiers could send
# nothing a listener takes: each is refused at once (status 2) with a line
# on standard error that names the option, before any amplifier starts. A
# usable pair still runs. Prints "N passed, N failed".
set -u
PROGRAM=$1
passed=0
failed=0
check() {  # expected status, text expected on standard error, arguments...
  local want=$1 text=$2
  shift 2
  local out err status
  err=$(mktemp)
  out=$(timeout 20 "$PROGRAM" "$@" 2>"$err")
  status=$?
  if [ "$status" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$err"; } ||
     { [ "$want" -ne 0 ] && [ -n "$out" ]; }; then
    echo "FAILED: ampsim $* -> status $status, stdout [$out], stderr [$(cat "$err")]"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  rm -f "$err"
}
check 2 "multicast group" --listener 239.128.0.0:50000
check 2 "multicast group" --listener 239.128.0.0:50000 --bind 127.0.0.2
check 2 "--bind 0.0.0.0" --listener 239.128.0.0:50000 --bind 0.0.0.0
check 2 "--bind 0.0.0.0" --bind 0.0.0.0
check 2 "--bind 10.0.0 is not an IPv4 address" --bind 10.0.0
check 2 "--listener nowhere is not an IPv4 address" --listener nowhere:50000
# A usable pair (loopback to loopback) runs for its time and ends cleanly.
check 0 "" --listener 127.0.0.1:59999 --bind 127.0.0.1 --duration 0.2 --quiet
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
