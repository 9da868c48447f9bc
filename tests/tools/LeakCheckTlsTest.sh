#!/usr/bin/env bash
# The leak checker's options of the suite, the soak and the fuzz stage keep
# its check at exit from failing on a loaded library's thread-local block
# that lies where clang 14's runtime misreads it (LeakCheckTlsProbe.cpp):
# with them the check runs, reports the probe's one planted leak, and
# fails no tracer. Without them the tracer crashes ("Tracer caught signal
# 11"), as the game's and the fuzz targets' did now and then.
# usage: LeakCheckTlsTest.sh PROBE MODULE   (LSAN_OPTIONS: the suite's)
set -u
probe=$1
module=$2
out=$("$probe" "$module" 2>&1)
status=$?
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
grep -q "the thread-local block lies 16 bytes past a page" <<<"$out" ||
  fail "the probe did not place its block where the checker misreads it"
grep -q "Tracer caught\|LeakSanitizer has encountered a fatal error" <<<"$out" &&
  fail "the leak checker's tracer failed"
grep -q "^SUMMARY: AddressSanitizer: 123 byte(s) leaked in 1 allocation(s)\.$" <<<"$out" ||
  fail "the check at exit did not report the one planted leak alone"
[ "$status" -ne 0 ] || fail "the probe's leak ended it with status 0"
if [ "$failures" -ne 0 ]; then
  echo "LSAN_OPTIONS=${LSAN_OPTIONS:-}"
  echo "$out" | grep -v "^    #" | head -40
  exit 1
fi
echo "leak check over a loaded library's thread-local block: passed"
