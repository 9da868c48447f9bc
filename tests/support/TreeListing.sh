#!/usr/bin/env bash
# The folders no test may write into (the build's demo folder, the source
# data folder): "snapshot LIST FOLDER..." lists their files with size and
# time of change before the first test; "check LIST FOLDER..." lists them
# again after the last one and fails naming each file made, changed or
# removed meanwhile. Comparing with the run's own start keeps files an
# earlier run left from failing this one.
set -u
mode=$1
list=$2
shift 2

listing() {
  local folder
  for folder in "$@"; do
    [ -d "$folder" ] && find "$folder" -type f -printf "$folder/%P\t%s\t%T@\n"
  done | LC_ALL=C sort
}

case "$mode" in
  snapshot)
    listing "$@" >"$list"
    ;;
  check)
    if [ ! -f "$list" ]; then
      echo "no listing from before the tests: $list"
      exit 1
    fi
    after=$(mktemp)
    trap 'rm -f "$after"' EXIT
    listing "$@" >"$after"
    changes=$(LC_ALL=C comm -3 <(cut -f1 "$list" | LC_ALL=C sort -u) <(cut -f1 "$after" | LC_ALL=C sort -u))
    altered=$(LC_ALL=C join -t $'\t' "$list" "$after" | awk -F'\t' '$2 != $4 || $3 != $5 { print $1 }')
    status=0
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      case "$line" in
        $'\t'*) echo "made by a test: ${line#$'\t'}" ;;
        *) echo "removed by a test: $line" ;;
      esac
      status=1
    done <<<"$changes"
    while IFS= read -r file; do
      [ -z "$file" ] && continue
      echo "changed by a test: $file"
      status=1
    done <<<"$altered"
    [ "$status" -eq 0 ] && echo "untouched: $*"
    exit "$status"
    ;;
  *)
    echo "usage: TreeListing.sh snapshot|check LIST FOLDER..." >&2
    exit 2
    ;;
esac
