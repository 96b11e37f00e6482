#!/usr/bin/env bash
# Installs what is missing, fetches the test data, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD=${CHROMELA_TEST_BUILD:-build}
# Let ccache reuse objects compiled in another clone of the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
bash scripts/fetch-test-data.sh "$BUILD/testdata"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHROMELA_SANITIZE=ON -DCHROMELA_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
