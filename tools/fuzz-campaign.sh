#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a given time or number of inputs each, from the
# demo's files of its kind and the target's corpus kept in fuzz/corpus/<target>, two at a time.
# Afterwards each corpus is minimised back into the repository (its smallest inputs, 600 KB),
# and a table of inputs run, coverage and findings per target is printed and written to
# build/fuzz/campaign/table.md. The exit status is 1 when any target found something: the
# inputs are in build/fuzz/campaign/<target>/findings.
#
# Usage: tools/fuzz-campaign.sh [--seconds N] [--runs N] [--jobs N] [--no-build] [TARGET...]
#   --seconds N   at most N seconds per target (default 600)
#   --runs N      at most N inputs per target (default 10000000)
#   --jobs N      targets run side by side (default 2)
#   --no-build    use the fuzz build as it is
#   --report      no fuzzing: the table of the last campaign again, from its logs
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/fuzz"
BIN="$BUILD/fuzz"
OUT="$BUILD/campaign"
CORPORA="$ROOT/fuzz/corpus"
# What the repository keeps of a target's minimised corpus: its smallest inputs, none over
# 64 KB, 600 KB in all (the seeds, made from the content at build time, hold the large ones).
MAX_KEPT_BYTES=65536
KEPT_BYTES_PER_TARGET=600000
# Leaks inside third-party libraries that are not ours to mend (see the file).
export LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0"

# The last number a pattern of the log gives, or "?".
from_log() {
  local found
  found=$(grep -o "$2" "$1" 2>/dev/null | tail -1 | grep -o '[0-9][0-9]*' | tail -1 || true)
  echo "${found:-?}"
}

# The target's row of the table, from its run's log and its corpus in the repository.
write_row() {
  local target="$1" dir="$OUT/$1"
  local seconds inputs cov features files kbytes findings
  seconds=$(from_log "$dir/log" 'runs in [0-9]* second')
  inputs=$(from_log "$dir/log" 'stat::number_of_executed_units: *[0-9]*')
  cov=$(from_log "$dir/log" 'cov: [0-9]*')
  features=$(from_log "$dir/log" 'ft: [0-9]*')
  files=$(find "$CORPORA/$target" -type f 2>/dev/null | wc -l)
  kbytes=$(du -sk --apparent-size "$CORPORA/$target" 2>/dev/null | cut -f1)
  findings=$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) 2>/dev/null | wc -l)
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$target" "$seconds" "$inputs" "$cov" \
    "$features" "$files" "${kbytes:-0}" "$findings" >"$dir/row"
  echo "$target: $inputs inputs in $seconds s, coverage $cov, $findings findings" >&2
}

# The smallest inputs of Folder, within the limits above, as the target's corpus.
keep_corpus() {
  local target="$1" folder="$2" total=0 size file
  rm -rf "${CORPORA:?}/$target"
  mkdir -p "$CORPORA/$target"
  while read -r size file; do
    ((size <= MAX_KEPT_BYTES && total + size <= KEPT_BYTES_PER_TARGET)) || break
    cp "$file" "$CORPORA/$target/"
    total=$((total + size))
  done < <(find "$folder" -type f -printf '%s %p\n' | sort -n)
}

# One target: fuzz, minimise the corpus into the repository, write its row of the table.
run_one() {
  local target="$1" seconds="$2" runs="$3"
  local dir="$OUT/$target" program="$BIN/$target"
  rm -rf "$dir"
  mkdir -p "$dir/work" "$dir/findings" "$dir/merged" "$CORPORA/$target"
  cp -r "$CORPORA/$target/." "$dir/work/" 2>/dev/null || true
  local sources=("$dir/work")
  [[ -d "$BIN/seeds/$target" ]] && sources+=("$BIN/seeds/$target")
  # A finding ends the run early; the campaign goes on with the other targets.
  (cd "$dir" && "$program" -max_total_time="$seconds" -runs="$runs" -timeout=25 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$dir/findings/" \
    "${sources[@]}" >"$dir/log" 2>&1) || true
  (cd "$dir" && "$program" -merge=1 -timeout=25 -rss_limit_mb=2560 "$dir/merged" "$dir/work" \
    >"$dir/merge.log" 2>&1) || true
  if [[ -n "$(ls -A "$dir/merged")" ]]; then
    keep_corpus "$target" "$dir/merged"
  fi
  write_row "$target"
}

if [[ "${1:-}" == "--one" ]]; then
  shift
  run_one "$@"
  exit 0
fi

# The table of the targets' rows and the total of their findings; 1 when there are any.
report() {
  {
    echo "| target | seconds | inputs | coverage | features | corpus files | corpus KB | findings |"
    echo "|---|---|---|---|---|---|---|---|"
    for target in "$@"; do
      [[ -f "$OUT/$target/row" ]] || write_row "$target" 2>/dev/null
      cat "$OUT/$target/row"
    done
  } >"$OUT/table.md"
  cat "$OUT/table.md"
  echo "Corpus in the repository: $(du -sh --apparent-size "$CORPORA" | cut -f1)"
  local total=0
  for target in "$@"; do
    total=$((total + $(awk -F'|' '{gsub(/ /, "", $9); print $9}' "$OUT/$target/row")))
  done
  if [[ $total -gt 0 ]]; then
    echo "$total findings: see $OUT/<target>/findings" >&2
    return 1
  fi
}

seconds=600 runs=10000000 jobs=2 build=1 only_report=0 targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --runs) runs="$2"; shift 2 ;;
  --jobs) jobs="$2"; shift 2 ;;
  --no-build) build=0; shift ;;
  --report) only_report=1; build=0; shift ;;
  -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
if [[ $only_report -eq 0 ]]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} "$0" --one {} "$seconds" "$runs"
fi
report "${targets[@]}"
