#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the program on a
# sample photo from the test data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bash scripts/fetch-test-data.sh build-release/testdata

photo=$(ls build-release/testdata/skimage/astronaut.png 2>/dev/null || true)
exec build-release/bin/chromela ${photo:+"$photo"}
