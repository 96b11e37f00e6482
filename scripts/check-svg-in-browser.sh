#!/usr/bin/env bash
# Opens an SVG sheet in headless Chromium and saves what the browser shows as
# a PNG, to compare with the raster sheet by eye. Not part of the tests:
# Chromium is large, so this script installs it only when it is run.
#   bash scripts/check-svg-in-browser.sh sheet.svg shown.png [width height]
set -euo pipefail
svg=$(realpath "$1")
out=$(realpath -m "$2")
w=${3:-800}
h=${4:-600}

if ! command -v chromium >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends chromium
fi

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$profile" --hide-scrollbars --window-size="$w,$h" \
  --screenshot="$out" "file://$svg" >/dev/null 2>&1
test -s "$out"
echo "$out"
