#!/usr/bin/env bash
# Builds the program and starts it on its embedded default (a simulated air channel).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build >/dev/null
exec build/zephtron "$@"
