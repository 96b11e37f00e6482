#!/usr/bin/env bash
# Fetches real pictures that nobody here wrote from Debian packages
# (apt-get download + dpkg-deb -x; nothing is installed or committed)
# and unpacks them into the given folder (default build/testdata).
set -euo pipefail
cd "$(dirname "$0")/.."
DEST=${1:-build/testdata}
CACHE=${CHROMELA_TESTDATA_CACHE:-$HOME/.cache/chromela-testdata}
PKGS=(python3-skimage gdk-pixbuf-tests mate-backgrounds)

mkdir -p "$CACHE" "$DEST"
stamp="$DEST/.fetched"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${PKGS[*]}" ]; then
  exit 0
fi

fetch() {
  local pkg=$1
  if ! ls "$CACHE"/"${pkg}"_*.deb >/dev/null 2>&1; then
    (cd "$CACHE" && apt-get download "$pkg" >/dev/null 2>&1) || {
      apt-get update -qq >/dev/null 2>&1 || true
      (cd "$CACHE" && apt-get download "$pkg" >/dev/null)
    }
  fi
  local deb
  deb=$(ls "$CACHE"/"${pkg}"_*.deb | head -n 1)
  local tmp
  tmp=$(mktemp -d)
  dpkg-deb -x "$deb" "$tmp"
  echo "$tmp"
}

# Photographs of scikit-image.
tmp=$(fetch python3-skimage)
mkdir -p "$DEST/skimage"
find "$tmp" -path '*skimage/data/*' -type f \
  \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.bmp' -o -iname '*.tif' -o -iname '*.gif' \) \
  -exec cp -f {} "$DEST/skimage/" \;
rm -rf "$tmp"

# Conformance and damaged-file collections of gdk-pixbuf.
tmp=$(fetch gdk-pixbuf-tests)
rm -rf "$DEST/gdk-pixbuf"
mkdir -p "$DEST/gdk-pixbuf"
src=$(find "$tmp" -type d -path '*libexec/installed-tests/gdk-pixbuf' | head -n 1)
if [ -z "$src" ] || [ ! -d "$src/test-images" ]; then
  echo "gdk-pixbuf-tests has no test-images folder" >&2
  exit 1
fi
cp -a "$src"/. "$DEST/gdk-pixbuf/"
# Only the package's pictures are wanted, not its test programs.
find "$DEST/gdk-pixbuf" -maxdepth 1 -type f -perm -u+x -delete
rm -rf "$tmp"

# Camera-size photographs (nature photos at 2560 x 1600 and one at 5640 x 3172).
tmp=$(fetch mate-backgrounds)
rm -rf "$DEST/mate"
mkdir -p "$DEST/mate"
find "$tmp" -path '*backgrounds/mate/*' -type f -iname '*.jpg' -exec cp -f {} "$DEST/mate/" \;
rm -rf "$tmp"

echo "${PKGS[*]}" > "$stamp"
