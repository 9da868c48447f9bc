#!/usr/bin/env bash
# Runs a test that is no GoogleTest program (a script, a tool's round trip)
# and prints the processor time of all its processes, for scripts/test's
# table of test times: "==== CPU: SECONDS s". Its status is the command's.
"$@"
status=$?
# Into a file: `times` in a pipe would run in a subshell, without children.
record=$(mktemp)
times >"$record"
awk 'NR == 2 {
  split($1, u, /[ms]/); split($2, s, /[ms]/)
  printf "==== CPU: %.1f s\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$record"
rm -f "$record"
exit "$status"
