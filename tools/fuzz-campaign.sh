#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a given time or number of inputs each, from the
# demo's files of its kind and the target's corpus kept in fuzz/corpus/<target>, two at a time.
# Afterwards each corpus is minimised back into the repository (files over 64 KB are left out),
# and a table of inputs run, coverage and findings per target is printed and written to
# build/fuzz/campaign/table.md. The exit status is 1 when any target found something: the
# inputs are in build/fuzz/campaign/<target>/findings.
#
# Usage: tools/fuzz-campaign.sh [--seconds N] [--runs N] [--jobs N] [--no-build] [TARGET...]
#   --seconds N   at most N seconds per target (default 600)
#   --runs N      at most N inputs per target (default 10000000)
#   --jobs N      targets run side by side (default 2)
#   --no-build    use the fuzz build as it is
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/fuzz"
BIN="$BUILD/fuzz"
OUT="$BUILD/campaign"
CORPORA="$ROOT/fuzz/corpus"
MAX_KEPT_BYTES=65536

# One target: fuzz, minimise the corpus into the repository, write its row of the table.
run_one() {
  local target="$1" seconds="$2" runs="$3"
  local dir="$OUT/$target" program="$BIN/$target"
  rm -rf "$dir"
  mkdir -p "$dir/work" "$dir/findings" "$dir/merged" "$CORPORA/$target"
  cp -r "$CORPORA/$target/." "$dir/work/" 2>/dev/null || true
  local sources=("$dir/work")
  [[ -d "$BIN/seeds/$target" ]] && sources+=("$BIN/seeds/$target")
  local started=$SECONDS
  # A crash ends the run early; the campaign goes on with the other targets.
  (cd "$dir" && "$program" -max_total_time="$seconds" -runs="$runs" -timeout=25 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    "${sources[@]}" >"$dir/log" 2>&1) || true
  local took=$((SECONDS - started))
  (cd "$dir" && "$program" -merge=1 -timeout=25 -rss_limit_mb=2560 "$dir/merged" "$dir/work" \
    >"$dir/merge.log" 2>&1) || true
  if [[ -n "$(ls -A "$dir/merged")" ]]; then
    rm -rf "${CORPORA:?}/$target"
    mkdir -p "$CORPORA/$target"
    find "$dir/merged" -type f -size -$((MAX_KEPT_BYTES + 1))c -exec cp {} "$CORPORA/$target/" \;
  fi
  local inputs cov features files kbytes findings
  inputs=$(grep -o 'stat::number_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$' | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | grep -o '[0-9]*' || true)
  features=$(grep -o 'ft: [0-9]*' "$dir/log" | tail -1 | grep -o '[0-9]*' || true)
  files=$(find "$CORPORA/$target" -type f | wc -l)
  kbytes=$(du -sk "$CORPORA/$target" | cut -f1)
  findings=$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$target" "$took" "${inputs:-?}" \
    "${cov:-?}" "${features:-?}" "$files" "$kbytes" "$findings" >"$dir/row"
  echo "$target: ${inputs:-?} inputs in ${took} s, coverage ${cov:-?}, $findings findings" >&2
}

if [[ "${1:-}" == "--one" ]]; then
  shift
  run_one "$@"
  exit 0
fi

seconds=600 runs=10000000 jobs=2 build=1 targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --runs) runs="$2"; shift 2 ;;
  --jobs) jobs="$2"; shift 2 ;;
  --no-build) build=0; shift ;;
  -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "Unknown switch $1" >&2; exit 2 ;;
  *) targets+=("$1"); shift ;;
  esac
done

if [[ $build -eq 1 ]]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)"
fi
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(find "$BIN" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
fi
for target in "${targets[@]}"; do
  [[ -x "$BIN/$target" ]] || { echo "No fuzz target $target in $BIN" >&2; exit 2; }
done
mkdir -p "$OUT"
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} "$0" --one {} "$seconds" "$runs"

{
  echo "| target | seconds | inputs | coverage | features | corpus files | corpus KB | findings |"
  echo "|---|---|---|---|---|---|---|---|"
  for target in "${targets[@]}"; do
    cat "$OUT/$target/row"
  done
} >"$OUT/table.md"
cat "$OUT/table.md"
echo "Corpus in the repository: $(du -sh "$CORPORA" | cut -f1)"
total=0
for target in "${targets[@]}"; do
  total=$((total + $(awk -F'|' '{gsub(/ /, "", $9); print $9}' "$OUT/$target/row")))
done
if [[ $total -gt 0 ]]; then
  echo "$total findings: see $OUT/<target>/findings" >&2
  exit 1
fi
