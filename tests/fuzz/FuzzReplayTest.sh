#!/usr/bin/env bash
# Fuzz targets take the names on their command line where they were started,
# before they move into their scratch folder:
#  - a kept input named relative to that folder, as scripts/fuzz prints it,
#    runs once and the target ends; a save's input is read into the level
#    its name holds, and the target says which;
#  - a name that is no file or folder is an error, and nothing is made of it;
#  - a corpus folder named relative is read, and the new inputs go into it.
# usage: FuzzReplayTest.sh FUZZ_SAVED_GAME FUZZ_SETTINGS
# fuzz_saved_game draws: ctest runs this on an X server of its own.
set -u

saved_game=$1
settings=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A kept input of "Level_02", in a folder below the starting one.
mkdir kept
printf 'not a saved game' >"kept/saved_game@Level_02-crash-1"
"$saved_game" -runs=1 "kept/saved_game@Level_02-crash-1" >replay.log 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the replay ended with status $status"
grep -q "Executed .*/kept/saved_game@Level_02-crash-1 in" replay.log || fail "the kept input did not run once"
grep -q "the saves are read into Level_02" replay.log || fail "the replay did not read into the input's level"
[ -f "kept/saved_game@Level_02-crash-1" ] || fail "the kept input is no longer a file"

# A mistyped name.
"$saved_game" -runs=1 "kept/saved_game@Level_02-crash-2" >mistyped.log 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a name that is no file ended with status 0"
grep -q '"kept/saved_game@Level_02-crash-2" is no file or folder' mistyped.log || fail "the error does not name the file"
[ -e "kept/saved_game@Level_02-crash-2" ] && fail "a folder was made of a mistyped name"

# A target that moves at its first input, on a relative corpus folder.
mkdir corpus
printf 'Width=640\nName=Brannock\n' >corpus/seed
"$settings" -seed=1 -runs=300 corpus >corpus.log 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the settings target ended with status $status"
kept=$(find corpus -type f | wc -l)
[ "$kept" -gt 1 ] || fail "no new input went into the relative corpus folder"

if [ "$failures" -ne 0 ]; then
  for log in replay.log mistyped.log corpus.log; do
    echo "---- $log"
    tail -n 30 "$log"
  done
  exit 1
fi
echo "fuzz replay: passed"
