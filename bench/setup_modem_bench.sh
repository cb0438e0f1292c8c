#!/usr/bin/env bash
# Installs minimodem, the peer the modem benchmarks measure beside ours
# (the tests never need it), then builds the benchmarks.
# Usage: bench/setup_modem_bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v minimodem >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq minimodem
fi
scripts/setup.sh "${1:-build}"
