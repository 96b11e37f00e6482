#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the program on a
# sample photo from the test data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/fetch-test-data.sh build-release/testdata
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCHROMELA_TESTS=OFF -DCHROMELA_BENCH=OFF >/dev/null
cmake --build build-release --parallel "$(nproc)"

if [ ! -x build-release/bin/chromela ]; then
  echo "The program itself is not built yet; the libraries and tests are (see scripts/test.sh)."
  exit 0
fi
photo=$(ls build-release/testdata/skimage/astronaut.png 2>/dev/null || true)
exec build-release/bin/chromela ${photo:+"$photo"}
