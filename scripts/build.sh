#!/usr/bin/env bash
# Installs what is missing and builds a release into build-release.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Let ccache reuse objects compiled in another clone of the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCHROMELA_TESTS=OFF -DCHROMELA_BENCH=OFF >/dev/null
cmake --build build-release --parallel "$(nproc)"
