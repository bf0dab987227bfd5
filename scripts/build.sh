#!/usr/bin/env bash
# Configures and builds one build folder.
# usage: scripts/build.sh [build-dir] [extra cmake args...]   (JOBS caps the parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
else
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}"
