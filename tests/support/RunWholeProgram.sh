#!/usr/bin/env bash
# Runs every case of a GoogleTest program in one process (a sanitized
# process, and the shell some programs start, cost more than most cases).
# A failed case does not stop the others; a case that kills the process
# (a crash, a sanitizer report) is named and the program runs again without
# the cases already run, until every case has had its turn. The run ends
# with the number of cases that passed and the names of those that failed
# or crashed (scripts/test adds the numbers up). The one retry: a
# program whose cases all passed but whose leak check could not run at exit
# (the checker's tracer failed) runs once more, with a note saying so.
# A run again names the cases left of the first run's choice one by one
# (GTEST_FILTER and GTEST_TOTAL_SHARDS pick a program's part for ctest):
# a shard counted again over fewer cases would pick others.
# The last line also gives the wall and CPU time of the whole run (every
# process it waited for), which scripts/test gathers for each program.
# Usage: RunWholeProgram.sh PROGRAM [ARGUMENTS...]
set -u
program=$1
shift
started=$EPOCHREALTIME

log=$(mktemp)
trap 'rm -f "$log"' EXIT

ran=()      # every case that started, so a run again leaves it out
passed=0
failed=()
crashed=()
after=""    # what went wrong outside the cases
tracer=0    # runs again after the leak checker's tracer failed
# The cases of the first run's choice that have not started, ':'-separated.
# The listing leaves the shards to us: GoogleTest deals the cases that pass
# the filter out in turn.
cases_left() {
  "$program" "$@" --gtest_list_tests |
    awk -v ran="$(printf '%s\n' "${ran[@]}")" -v shards="${GTEST_TOTAL_SHARDS:-1}" -v shard="${GTEST_SHARD_INDEX:-0}" '
      BEGIN { n = split(ran, started, "\n"); for (i = 1; i <= n; i++) done[started[i]] = 1 }
      /^[^ ]/ { suite = $1; next }
      /^  [^ ]/ {
        if (suite ~ /^DISABLED_/ || $1 ~ /^DISABLED_/) next
        name = suite $1
        if (count++ % shards == shard && !(name in done)) { printf "%s%s", sep, name; sep = ":" }
      }'
}

while :; do
  if [ ${#ran[@]} -gt 0 ]; then
    left=$(cases_left "$@")
    [ -z "$left" ] && break
    env -u GTEST_FILTER -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX \
      "$program" "$@" "--gtest_filter=$left" 2>&1 | tee "$log"
  else
    "$program" "$@" 2>&1 | tee "$log"
  fi
  status=${PIPESTATUS[0]}

  running=""
  finished=0
  while IFS= read -r line; do
    case "$line" in
      "[ RUN      ] "*)
        running=${line#"[ RUN      ] "}
        ran+=("$running")
        ;;
      "[       OK ] "*" ms)")
        passed=$((passed + 1))
        running=""
        ;;
      "[  SKIPPED ] "*" ms)")
        running=""
        ;;
      "[  FAILED  ] "*" ms)")
        # "Suite.Case (N ms)" or "Suite.Case/0, where GetParam() = ... (N ms)"
        name=${line#"[  FAILED  ] "}
        name=${name%% *}
        failed+=("${name%,}")
        running=""
        ;;
      "[==========] "*" ran."*)
        finished=1
        ;;
    esac
  done <"$log"

  [ "$status" -eq 0 ] && break
  # The leak checker could not stop the threads at exit (its tracer
  # failed): no case failed and no leak was found, the check just did not
  # happen. Such a program runs once more, whole, so that it does.
  if [ -z "$running" ] && [ "$finished" -eq 1 ] && [ ${#failed[@]} -eq 0 ] && [ ${#crashed[@]} -eq 0 ] &&
     [ "$tracer" -eq 0 ] &&
     grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    echo "NOTE: the leak checker's tracer failed at exit; running the program again for its leak check"
    tracer=1
    ran=()
    passed=0
    continue
  fi
  if [ -n "$running" ]; then
    crashed+=("$running")
    continue
  fi
  # Failed cases end the program with status 1; anything else (a leak
  # report at exit, a failed start) is the program's own.
  if [ "$finished" -eq 0 ] || [ ${#failed[@]} -eq 0 ] || [ "$status" -ne 1 ]; then
    after="the program ended with status $status outside its cases (see above)"
  fi
  break
done

# The children's user and system time, the second line of `times` (run in
# this shell: a subshell has no children of its own yet).
times >"$log"
cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.1f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$log")
wall=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
echo
echo "==== $(basename "$program"): $passed passed, ${#failed[@]} failed, ${#crashed[@]} crashed, in $wall s wall, $cpu s CPU"
if [ ${#failed[@]} -eq 0 ] && [ ${#crashed[@]} -eq 0 ] && [ -z "$after" ]; then
  exit 0
fi
for name in "${failed[@]}"; do echo "FAILED:  $name"; done
for name in "${crashed[@]}"; do echo "CRASHED: $name"; done
[ -n "$after" ] && echo "FAILED:  $after"
exit 1
