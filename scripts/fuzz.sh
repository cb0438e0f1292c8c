#!/usr/bin/env bash
# The fuzz targets of fuzz/targets/, built with clang into build-fuzz/.
#   scripts/fuzz.sh build                 build them
#   scripts/fuzz.sh ci [SECONDS]          run each for SECONDS (30) from its seeds (random seed 1),
#                                         JOBS at a time; any crash fails
#   scripts/fuzz.sh long HOURS [TARGET..] run them for HOURS in slices of FUZZ_SLICE minutes (20),
#                                         FUZZ_CORES (4) at a time; the corpus grows in
#                                         build-fuzz/long/TARGET/corpus, crash inputs are kept in
#                                         build-fuzz/long/TARGET/crashes
#   scripts/fuzz.sh figures               inputs run and crash inputs kept per target by long runs
# FUZZ_BUILD names another build folder (a long run beside the test suite's): an absolute
# path as it is, a relative one inside the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${FUZZ_BUILD:-build-fuzz}"
[[ "$build" == /* ]] || build="$root/$build"  # an absolute folder as it is, a relative one in the checkout
long="$build/long"
mode="${1:-ci}"
shift || true

targets() { for f in fuzz/targets/*.cpp; do basename "$f" .cpp; done; }

build_targets() {
  CC=clang CXX=clang++ scripts/setup.sh "$build" -DZEPHTRON_FUZZ=ON -DZEPHTRON_TESTS=OFF -DZEPHTRON_BENCH=OFF
}

# Runs one target: run_target NAME SECONDS WORKDIR [more libFuzzer options]. The
# corpus is WORKDIR/corpus (new inputs go there) with the committed seeds
# read beside it; a crash input goes to WORKDIR/crashes. Returns libFuzzer's status.
run_target() {
  local name="$1" seconds="$2" work="$3"
  shift 3
  mkdir -p "$work/corpus" "$work/crashes"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" "$@" "$work/corpus" "fuzz/corpus/$name" \
    >"$work/log" 2>&1
}

# Returns the inputs a finished run's log says it ran.
runs_in_log() { sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -1; }

case "$mode" in
  build)
    build_targets
    ;;
  ci)
    seconds="${1:-30}"
    build_targets
    rm -rf "$build/ci"
    export build
    export -f run_target
    failed=0 passed=0
    for name in $(targets); do echo "$name"; done |
      xargs -P "${JOBS:-$(nproc)}" -I{} bash -c "run_target {} $seconds '$build/ci/{}' -seed=1 || touch '$build/ci/{}/FAILED'"
    for name in $(targets); do
      work="$build/ci/$name"
      if [ -e "$work/FAILED" ]; then
        failed=$((failed + 1))
        echo "fuzz_$name: FAILED"
        tail -60 "$work/log"
        ls "$work/crashes"
      else
        passed=$((passed + 1))
        echo "fuzz_$name: $(runs_in_log "$work/log") inputs in ${seconds} s, no crash"
      fi
    done
    echo "fuzz: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    ;;
  long)
    hours="${1:?hours}"
    shift
    list=("$@")
    [ ${#list[@]} -gt 0 ] || list=($(targets))
    build_targets
    slice=$(( ${FUZZ_SLICE:-20} * 60 ))
    end=$(( $(date +%s) + $(awk "BEGIN{print int($hours * 3600)}") ))
    cores="${FUZZ_CORES:-4}"
    i=0
    while [ "$(date +%s)" -lt "$end" ]; do
      left=$(( end - $(date +%s) ))
      [ "$left" -lt "$slice" ] && slice="$left"
      pids=()
      n="$cores"
      [ "$n" -gt "${#list[@]}" ] && n="${#list[@]}"
      for _ in $(seq "$n"); do
        name="${list[$((i % ${#list[@]}))]}"
        i=$((i + 1))
        work="$long/$name"
        (
          run_target "$name" "$slice" "$work" || true
          echo "$(date -u +%FT%TZ) $(runs_in_log "$work/log")" >>"$work/runs"
          cat "$work/log" >>"$work/all.log"
        ) &
        pids+=($!)
      done
      wait "${pids[@]}"
    done
    "$0" figures
    ;;
  figures)
    printf '%-16s %14s %8s\n' target inputs crashes
    for name in $(targets); do
      work="$long/$name"
      runs=0
      [ -f "$work/runs" ] && runs=$(awk '{s += $2} END {print s + 0}' "$work/runs")
      crashes=$(ls "$work/crashes" 2>/dev/null | wc -l)
      printf '%-16s %14s %8s\n' "$name" "$runs" "$crashes"
    done
    ;;
  *)
    echo "usage: scripts/fuzz.sh build | ci [SECONDS] | long HOURS [TARGET...] | figures" >&2
    exit 2
    ;;
esac
