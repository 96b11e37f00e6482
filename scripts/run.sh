#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the program on a
# sample photo from the test data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/fetch-test-data.sh build-release/testdata
# Let ccache reuse objects compiled in another clone of the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCHROMELA_TESTS=OFF -DCHROMELA_BENCH=OFF >/dev/null
cmake --build build-release --parallel "$(nproc)"

photo=$(ls build-release/testdata/skimage/astronaut.png 2>/dev/null || true)
exec build-release/bin/chromela ${photo:+"$photo"}
