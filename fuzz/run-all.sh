#!/usr/bin/env bash
# Runs every libFuzzer target in turn for the given number of minutes, each
# seeded with files of its own format: from the fetched test data, from
# make_seeds (built with the targets: the formats the test data lacks, and
# project files) and, when a test build is there, from the document tests.
# Not part of CI. Findings are left in <work>/<target>/, and the script ends
# with status 1 when any target found one.
#
#   bash fuzz/run-all.sh [minutes per target, default 5, fractions allowed] [fuzz build folder, default build-fuzz]
#
# A quick check that every target starts: bash fuzz/run-all.sh 0.05
#
# CHROMELA_TESTDATA: the test-data folder (default build/testdata);
# CHROMELA_TEST_BUILD: the sanitizer build whose document tests write more
# project seeds when it is configured (default build); CHROMELA_FUZZ_JOBS:
# build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

MINUTES=${1:-5}
FUZZ_BUILD=${2:-build-fuzz}
TESTDATA=${CHROMELA_TESTDATA:-build/testdata}
TEST_BUILD=${CHROMELA_TEST_BUILD:-build}
JOBS=${CHROMELA_FUZZ_JOBS:-4}
WORK="$FUZZ_BUILD/fuzz-runs"
# Inputs are cut to this length. A few header bytes can already claim a
# picture of many megapixels, so length buys no new paths, only time: with
# whole photographs (up to 1 MB here) every run of a big seed costs as much as
# thousands of small ones. 64 KiB holds every made seed and most test pictures
# whole, and an EXIF section at its largest; longer seeds are read cut.
MAX_LEN=65536
# Whole seconds, at least one (libFuzzer takes 0 as no limit).
SECONDS_EACH=$(awk -v m="$MINUTES" 'BEGIN { s = int(m * 60); print (s < 1 ? 1 : s) }')
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Undefined behaviour is built not to recover; its report gets a stack too.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

bash scripts/install-deps.sh
# The fuzzers need clang and its sanitizer runtimes, which the build does not.
fuzz_pkgs=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fuzz_pkgs+=("$p")
done
if [ ${#fuzz_pkgs[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${fuzz_pkgs[@]}"
fi
bash scripts/fetch-test-data.sh "$TESTDATA"
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHROMELA_FUZZ=ON -DCHROMELA_GUI=OFF -DCHROMELA_TESTS=OFF -DCHROMELA_BENCH=OFF >/dev/null
cmake --build "$FUZZ_BUILD" --parallel "$JOBS"
MADE="$WORK/made-seeds"
rm -rf "$MADE"
"$FUZZ_BUILD/fuzz/make_seeds" "$MADE"

# Copies the non-empty test-data files matching the name patterns (under
# 1 MB each), keeping their folders: files of one name from different
# collections are all kept, and libFuzzer reads seed folders recursively.
seed_files() {
  local into
  into=$(realpath "$1")
  shift
  local args=() first=1
  for pattern in "$@"; do
    if [ $first -eq 0 ]; then args+=(-o); fi
    args+=(-iname "$pattern")
    first=0
  done
  (cd "$TESTDATA" && find . -type f \( "${args[@]}" \) -size +0 -size -1024k -exec cp --parents -t "$into" {} +)
}

# The EXIF target reads one APP1 body: cut them out of the JPEG files.
seed_exif() {
  local into=$1
  python3 - "$TESTDATA" "$into" <<'EOF'
import pathlib, sys
src, dst = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
n = 0
for f in sorted(src.rglob('*')):
    if not f.is_file() or f.suffix.lower() not in ('.jpg', '.jpeg'):
        continue
    data = f.read_bytes()
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4], 'big')
        if marker == 0xDA or length < 2:
            break
        body = data[at + 4:at + 2 + length]
        if marker == 0xE1 and body.startswith(b'Exif'):
            (dst / f'app1-{n}').write_bytes(body)
            n += 1
        at += 2 + length
EOF
}

# MNG and JNG streams written by ImageMagick, behind the target's frame byte.
seed_mng() {
  local into=$1 tmp
  tmp=$(mktemp -d)
  convert -size 20x10 xc:red "$tmp/one.mng" 2>/dev/null || true
  convert -delay 10 -size 16x12 xc:red xc:lime xc:blue "$tmp/three.mng" 2>/dev/null || true
  convert -size 24x18 gradient:red-blue "$tmp/one.jng" 2>/dev/null || true
  for f in "$tmp"/*; do
    [ -f "$f" ] && { printf '\0'; cat "$f"; } >"$into/$(basename "$f")"
  done
  rm -rf "$tmp"
}

# The seeds make_seeds wrote for the target, if any.
seed_made() {
  local into=$1 name=$2
  if [ -d "$MADE/$name" ]; then find "$MADE/$name" -type f -exec cp -t "$into" {} +; fi
}

# With a configured test build, the document tests keep the project files
# they open as seeds too.
seed_test_projects() {
  local into=$1
  if [ -f "$TEST_BUILD/CMakeCache.txt" ]; then
    cmake --build "$TEST_BUILD" --parallel "$JOBS" --target test_chromela_doc
    CHROMELA_PROJECT_SEEDS="$(realpath "$into")" ASAN_OPTIONS=detect_leaks=0 \
      "$TEST_BUILD/tests/test_chromela_doc" --gtest_filter='ProjectFile.*' >/dev/null
  fi
}

found=0
for target in "$FUZZ_BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$WORK/$name/seeds"
  corpus="$WORK/$name/corpus"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  case "$name" in
    fuzz_bmp) seed_files "$seeds" '*.bmp' ;;
    fuzz_png) seed_files "$seeds" '*.png' ;;
    fuzz_jpg) seed_files "$seeds" '*.jpg' '*.jpeg' ;;
    fuzz_gif) seed_files "$seeds" '*.gif' ;;
    fuzz_ico) seed_files "$seeds" '*.ico' ;;
    fuzz_tif) seed_files "$seeds" '*.tif' '*.tiff' ;;
    fuzz_tga) seed_files "$seeds" '*.tga' ;;
    fuzz_jas) seed_files "$seeds" '*.ppm' '*.pgm' '*.pbm' '*.pnm' ;;
    fuzz_exif) seed_exif "$seeds" ;;
    fuzz_mng) seed_mng "$seeds" ;;
    fuzz_project) seed_test_projects "$seeds" ;;
    fuzz_decode_any)
      seed_files "$seeds" '*.bmp' '*.png' '*.jpg' '*.jpeg' '*.gif' '*.ico' '*.tif' '*.tiff' '*.tga' \
        '*.ppm' '*.pgm' '*.pbm' '*.pnm' ;;
  esac
  # pcx, wbmp, ska, wmf and raw come from make_seeds alone.
  seed_made "$seeds" "$name"
  # Counted as libFuzzer loads them: every non-empty file, in subfolders too.
  count=$(find "$seeds" -type f -size +0 | wc -l)
  earlier=$(find "$corpus" -type f -size +0 | wc -l)
  echo "== $name: $count seeds and $earlier inputs from earlier runs, $MINUTES min"
  if [ "$count" -eq 0 ]; then echo "   no seeds: $name starts from nothing" >&2; fi
  if ! "$target" "$corpus" "$seeds" -max_len="$MAX_LEN" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$WORK/$name/" -print_final_stats=1 >"$WORK/$name/log.txt" 2>&1; then
    echo "   finding in $WORK/$name/ (see log.txt)"
    found=1
  fi
done
exit $found
