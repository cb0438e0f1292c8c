#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, then configures and builds.
# Usage: scripts/setup.sh [build-dir [cmake options...]]
# ZEPHTRON_TARGETS="zephtron airstation" builds only those targets (the
# programs without the test suite and the benchmarks, as scripts/run.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
for pkg in cmake g++ ninja-build pkg-config man-db dpkg-dev file libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux libsndfile1-dev libasound2-dev libhamlib-dev libhamlib-utils ser2net libsdl2-dev libpng-dev zlib1g-dev libx11-dev libxtst-dev xvfb console-setup-linux clang libclang-rt-14-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# The print spooler the printer tests print through (lp, and a scheduler
# each test starts on its own socket), without its recommended extras
# (drivers, printer discovery, colour management).
spooler=()
for pkg in cups-client cups-daemon; do
  dpkg -s "$pkg" >/dev/null 2>&1 || spooler+=("$pkg")
done
if [ ${#need[@]} -gt 0 ] || [ ${#spooler[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  [ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
  [ ${#spooler[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${spooler[@]}"
fi
build="${1:-build}"
shift || true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${ZEPHTRON_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"${JOBS:-$(nproc)}" "${targets[@]}"
