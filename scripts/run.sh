#!/usr/bin/env bash
# Builds the program (showing the build's progress) and starts it on its
# embedded default (a simulated air channel). Its start directory, where
# RTYCONFG.DAT and MSG-PORT.DAT live, is a data folder of its own,
# ${XDG_DATA_HOME:-~/.local/share}/zephtron (made on first use), unless
# --dir or the configuration file's dir = names another.
# Relative paths in the options are the caller's: the program runs where
# the script was called.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -x "$root/build/zephtron" ]; then
  echo "Building zephtron in $root/build (the first build takes a minute or two)..." >&2
fi
# The programs, the window's module and the pages only, all that `cmake
# --install build` wants: the test suite and the benchmarks are
# scripts/test.sh's (on two cores they take several minutes more).
ZEPHTRON_TARGETS="zephtron zephtron_window_module airstation rttymodem zephtron_docs" "$root/scripts/setup.sh" build >&2

# Whether a start directory is given: --dir on the command line, or dir =
# in the configuration file the program will read (--config, else
# $ZEPHTRON_CONFIG, else the XDG place).
given_dir=no
config=""
prev=""
for arg in "$@"; do
  [ "$arg" = "--" ] && break
  case "$prev" in --config) config="$arg" ;; esac
  case "$arg" in
    --dir | --dir=*) given_dir=yes ;;
    --config=*) config="${arg#--config=}" ;;
  esac
  prev="$arg"
done
if [ -z "$config" ]; then
  config="${ZEPHTRON_CONFIG:-}"
  if [ -z "$config" ] && [ -n "${XDG_CONFIG_HOME:-}" ]; then
    config="$XDG_CONFIG_HOME/zephtron/zephtron.conf"
  elif [ -z "$config" ] && [ -n "${HOME:-}" ]; then
    config="$HOME/.config/zephtron/zephtron.conf"
  fi
fi
if [ -n "$config" ] && [ -r "$config" ] && grep -Eiq '^[[:space:]]*dir[[:space:]]*=' "$config"; then
  given_dir=yes
fi

if [ "$given_dir" = no ]; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/zephtron"
  mkdir -p "$data"
  exec "$root/build/zephtron" --dir "$data" "$@"
fi
exec "$root/build/zephtron" "$@"
