#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build and its
# Debian package, the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails, from the tests or from the
# programs they start), a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$jobs"
# The Debian package is built (README: Installing), not installed.
(cd build && cpack -G DEB)

scripts/setup.sh build-asan -DZEPHTRON_SANITIZE=ON -DZEPHTRON_BENCH=OFF
# ASan and LSan also write their reports to files (a program a test runs in
# tmux has no stderr to read); UBSan's go to stderr. Each ends the process.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
status=0
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:log_path=$reports/asan" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:"
  cat "$reports"/*
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"

scripts/fuzz.sh ci
