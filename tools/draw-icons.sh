#!/usr/bin/env bash
# Draws the PNG sizes of the application icon from its SVG
# (packaging/icons/hicolor/scalable) beside it in packaging/icons/hicolor;
# commit the result. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
hicolor=packaging/icons/hicolor
name=com.tavrin.Tabulo
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$hicolor/scalable/apps/$name.svg" \
    -o "$hicolor/${size}x${size}/apps/$name.png"
done
