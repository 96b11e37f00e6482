#!/usr/bin/env bash
# Installs every package the build, the tests and the program need on Debian 12.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  libgl-dev libxkbcommon-dev libx11-dev
  libxml2-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libmng-dev
  libopenjp2-7-dev libraw-dev zlib1g-dev libwmf-dev libemf2svg-dev
  libfreetype-dev libfontconfig-dev
  fonts-liberation2 fonts-wqy-microhei fontconfig fonts-urw-base35
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth imagemagick librsvg2-bin libtiff-tools giflib-tools libjpeg-turbo-progs
  netpbm libopenjp2-tools
  shared-mime-info desktop-file-utils
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
