# Shared by scripts/test, scripts/plain, scripts/tsan, scripts/fuzz and .ci/run (sourced).

# stage NAME COMMAND...: runs the command and prints how long it took, in
# wall time and in CPU time (user and system time of the processes it
# waited for). The line also goes to $VARDELLO_STAGE_LOG when that is set,
# for the summary of .ci/run. Returns the command's status.
stage() {
  local name=$1
  shift
  local cpu_file start status=0
  cpu_file=$(mktemp)
  times >"$cpu_file"
  start=$(date +%s.%N)
  "$@" || status=$?
  local end
  end=$(date +%s.%N)
  times >>"$cpu_file"
  local line
  line=$(awk -v name="$name" -v start="$start" -v end="$end" -v status="$status" '
    function seconds(t,  m) { split(t, m, /[ms]/); return m[1] * 60 + m[2] }
    NR == 2 { u0 = seconds($1); s0 = seconds($2) }
    NR == 4 { u1 = seconds($1); s1 = seconds($2) }
    END {
      printf "%-14s %7.1f s wall %8.1f s CPU (user %.1f + system %.1f)%s\n", name ":", end - start,
             (u1 - u0) + (s1 - s0), u1 - u0, s1 - s0, status == 0 ? "" : "  FAILED (status " status ")"
    }' "$cpu_file")
  rm -f "$cpu_file"
  echo "stage $line"
  [ -n "${VARDELLO_STAGE_LOG:-}" ] && echo "$line" >>"$VARDELLO_STAGE_LOG"
  return "$status"
}

# Scratch files in memory. The tests save games and profiles the way the
# game does, each file synced to the disk before its rename; on a memory
# file system the sync costs nothing (the fuzz targets, ten times faster
# there, have a folder of their own in it, see scripts/fuzz). Taken only
# when /dev/shm has room to spare; TMPDIR points there for everything the
# scripts start.
use_memory_scratch() {
  [ -n "${VARDELLO_SCRATCH:-}" ] && return 0
  local avail
  avail=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
  [ -n "$avail" ] && [ "$avail" -ge $((4 * 1024 * 1024)) ] || return 0
  VARDELLO_SCRATCH=$(mktemp -d /dev/shm/vardello.XXXXXX 2>/dev/null) || return 0
  VARDELLO_SCRATCH_OWNER=$$
  export VARDELLO_SCRATCH TMPDIR=$VARDELLO_SCRATCH
}

# Removes the memory scratch folder, when this script made it.
remove_memory_scratch() {
  if [ -n "${VARDELLO_SCRATCH:-}" ] && [ "${VARDELLO_SCRATCH_OWNER:-}" = "$$" ]; then
    rm -rf "$VARDELLO_SCRATCH"
  fi
}

# The test build (build/test): clang with AddressSanitizer and
# UndefinedBehaviorSanitizer; the libraries carry the fuzzer's coverage hooks,
# so the fuzz targets link from the same objects as the tests (scripts/fuzz).
# The libraries and tools are compiled with -O1: the sanitized readers' loops
# then run fast enough for the fuzzer's time limit per input, and the tests
# and the demo data's tools run about twice as fast as at -O0. The tests' own
# sources, nearly half of the build, stay at -O0 (cmake/BuildFlags.cmake)
# and leave out the undefined-behaviour checks, which nearly double their
# compile time: those checks guard the game's code, compiled with them; the
# tests keep AddressSanitizer. Their inline functions stay hidden, so that the
# game's libraries do not bind to a test program's unchecked copies of the
# headers' inline code in place of their own.
# Shared libraries and precompiled headers keep the build short; no
# benchmarks (they build in the Release build, see bench/). Line tables are
# all the debug information the sanitizers' reports need. A warning is an
# error here, so CI keeps the build free of them.
configure_test_build() {
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
    -DVARDELLO_SANITIZE=ON -DVARDELLO_FUZZ=ON -DVARDELLO_TESTS=ON -DVARDELLO_BENCH=OFF -DVARDELLO_WERROR=ON \
    -DBUILD_SHARED_LIBS=ON -DVARDELLO_PCH=ON "-DVARDELLO_TESTS_COMPILE_OPTIONS=-O0;-fno-sanitize=undefined;-fvisibility-inlines-hidden" -DVARDELLO_UNITY_TESTS=ON \
    -DVARDELLO_UNITY_SRC=ON
}

# start_session SID_FILE LOG SCRIPT [ARG...]: runs the bash script SCRIPT
# (its arguments $1, ...) in the background in a session of its own, its
# output into LOG (with "-", into the caller's own), so that stop_session
# can end it whole; $! is the process to wait for. The session writes its
# id into SID_FILE first. It ends itself, whole, once the shell that
# started it is gone, however that shell ended (a SIGKILL runs no trap):
# a watch in the session looks every second.
start_session() {
  local sid_file=$1 log=$2 script=$3
  shift 3
  : >"$sid_file"
  local owner=$$ born
  born=$(process_start "$owner")
  local prelude
  # $$ is the session's leader, and its id.
  prelude='echo $$ >"$0"
    '"$(declare -f process_start)"'
    ( while [ "$(process_start '"$owner"')" = "'"$born"'" ]; do
        kill -0 $$ 2>/dev/null || exit 0
        sleep 1
      done
      pkill -KILL -s $$ ) </dev/null >/dev/null 2>&1 &
    '
  if [ "$log" = - ]; then
    setsid -w bash -c "$prelude$script" "$sid_file" "$@" &
  else
    setsid -w bash -c "$prelude$script" "$sid_file" "$@" >"$log" 2>&1 &
  fi
}

# process_start PID: when the process PID started (field 22 of its stat,
# in clock ticks since boot), which tells it from a later process given
# the same id; nothing when there is none.
process_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  # The fields after the command's name, which may hold spaces.
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}

# stop_session SID_FILE WAITER: ends every process of the session that
# start_session started, whose waiter is WAITER. Not by the waiter's
# process group: under job control the waiter leads a group already, so
# setsid forks, and the session is its child's; and a process of the
# session may lead a group of its own (ninja's compilers). SIGTERM first,
# SIGKILL to what is left after five seconds.
stop_session() {
  local sid_file=$1 waiter=$2 sid= _
  # The session writes its id as it starts; a waiter that ended took the
  # session along.
  for _ in $(seq 100); do
    sid=$(cat "$sid_file" 2>/dev/null) || sid=
    [[ $sid =~ ^[1-9][0-9]*$ ]] && break
    sid=
    kill -0 "$waiter" 2>/dev/null || break
    sleep 0.05
  done
  # Never the caller's own session.
  if [ -n "$sid" ] && [ "$sid" != "$(ps -o sid= -p $$ | tr -d ' ')" ]; then
    pkill -TERM -s "$sid" 2>/dev/null || true
    # An ended process waits to be reaped by whoever took it over: it
    # counts as gone.
    for _ in $(seq 50); do
      ps -s "$sid" -o stat= 2>/dev/null | grep -qv '^Z' || break
      sleep 0.1
    done
    pkill -KILL -s "$sid" 2>/dev/null || true
  else
    kill -- "-$waiter" 2>/dev/null || true
  fi
  wait "$waiter" 2>/dev/null || true
}

# run_test_suite BUILD [STAGE]: runs every test of the build folder BUILD
# as one stage (by default "tests"): GL tests under Xvfb, each windowed
# program on a display of its own, audio on SDL's dummy driver. Prints the
# GoogleTest cases that passed and each test's wall and CPU time, costliest
# first, also kept in BUILD/Testing/ProgramTimes.txt (.ci/run prints it
# again in its summary). Returns ctest's status.
run_test_suite() {
  local build=$1 name=${2:-tests} status=0
  local program_times=$build/Testing/ProgramTimes.txt
  rm -f "$program_times"
  # The sanitizers' options; a build without them reads none.
  export SDL_AUDIODRIVER=dummy
  export UBSAN_OPTIONS=print_stacktrace=1
  # Without the leak checker's watch of loaded libraries' thread-local
  # blocks, which clang 14 misreads (see VARDELLO_LSAN_OPTIONS in
  # tests/CMakeLists.txt).
  export LSAN_OPTIONS="suppressions=$PWD/tests/LeakSuppressions.txt:intercept_tls_get_addr=0"
  # The allocator keeps the memory freed for reuse instead of handing it back
  # to the system every 5 s: each hand-back unmaps pages that the next frame
  # maps and faults in again, and flushes every core's address cache, a
  # third of the played programs' system time. No check changes.
  export ASAN_OPTIONS=allocator_release_to_os_interval_ms=-1
  # A failed test is not run again. Each test program runs whole, one
  # process each (tests/support/RunWholeProgram.sh, which names every failed
  # case and runs a program again only when its leak check could not run at
  # exit).
  # A folder with no tests (not built, or configured without them) fails.
  local run_tests=(ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)")
  if [ -z "${DISPLAY:-}" ]; then
    # For the GL tests that are not windowed programs of their own.
    stage "$name" bash tests/support/OwnDisplay.sh "${run_tests[@]}" || status=$?
  else
    stage "$name" "${run_tests[@]}" || status=$?
  fi
  local log=$build/Testing/Temporary/LastTest.log
  # ctest counts programs; the cases are counted from each program's last line.
  awk '/^==== [^ ]+: [0-9]+ passed, / { cases += $3; programs++ }
       END { printf "GoogleTest cases passed: %d, in %d programs\n", cases, programs }' "$log"
  # Each test's wall time (ctest's) and CPU time: the processes its program
  # ran (RunWholeProgram.sh) and its own X server (OwnDisplay.sh).
  awk '
    function flush() {
      if (name == "") return
      # A script test (tests/support/CpuTime.sh) gives all its processes,
      # its own X server among them.
      if (cpu == "" && whole != "") cpu = sprintf("%.1f", whole - (x == "" ? 0 : x))
      total = (cpu == "" ? 0 : cpu) + (x == "" ? 0 : x)
      printf "%09.1f %-36s %7.1f s wall %7s s CPU (program %s + X server %s)\n", total, name ":", wall,
             cpu == "" ? "-" : sprintf("%.1f", total), cpu == "" ? "-" : cpu, x == "" ? "-" : x
      name = ""
    }
    / Testing: / && $1 ~ /^[0-9]+\/[0-9]+$/ { flush(); name = $3; wall = 0; cpu = ""; x = ""; whole = "" }
    /^==== [^ ]+: [0-9]+ passed, .* s CPU$/ { cpu = $(NF - 2) }
    /^==== CPU: [0-9.]+ s$/ { whole = $3 }
    /^==== X server: / { x = $4 }
    /^Test time = / { wall = $4 }
    END {
      flush()
    }' "$log" | sort -r | sed 's/^[0-9.]* //' |
    { echo "== Test programs of $build: wall time, CPU time (costliest first)"; cat; } >"$program_times"
  cat "$program_times"
  return "$status"
}
