#!/usr/bin/env bash
# The fuzz stage looks at the room /dev/shm has before it starts, and names
# both figures when it is too little: here with a df that reports the
# memory file system nearly full, then with room to spare.
#   FuzzRoomTest.sh BUILD
set -uo pipefail
build=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
status=0

run_with_free() {
  cat >"$fake/df" <<DF
#!/bin/sh
echo "Filesystem     1024-blocks  Used Available Capacity Mounted on"
echo "shm              $(($1 + 1000))  1000  $1      1% /dev/shm"
DF
  chmod +x "$fake/df"
  PATH="$fake:$PATH" VARDELLO_FUZZ_BUILD=$build FUZZ_TARGETS="level game_load wav" \
    bash "$repo/scripts/fuzz" --room-only 2>&1
}

out=$(run_with_free 2048)
code=$?
if [ "$code" -eq 0 ] || ! grep -q "^fuzz: /dev/shm has 2 MB free, and the stage needs [0-9]* MB there (2 copies of the demo data" <<<"$out"; then
  echo "FAIL: nearly full: status $code, said: $out"
  status=1
fi
out=$(run_with_free $((8 * 1024 * 1024)))
code=$?
if [ "$code" -ne 0 ] || ! grep -q "^fuzz: /dev/shm has 8192 MB free; the stage needs [0-9]* MB there$" <<<"$out"; then
  echo "FAIL: room to spare: status $code, said: $out"
  status=1
fi
[ "$status" -eq 0 ] && echo "fuzz room: refused when nearly full, passed with room to spare"
exit "$status"
