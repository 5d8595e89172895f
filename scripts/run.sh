#!/usr/bin/env bash
# Builds the standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${TAVRO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" --target TavroPelloran_Standalone

program="$build_dir/TavroPelloran_artefacts/Release/Standalone/Tavro Pelloran"
if [ -z "${DISPLAY:-}" ]; then
  # No desktop (a server or a container): give the window a virtual display, and say so,
  # since nothing appears on this screen and the terminal would otherwise look hung.
  echo "No display (DISPLAY is not set): Tavro Pelloran is running on a virtual X display (Xvfb)."
  echo "Its window cannot be seen from here. Press Ctrl+C to stop it."
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$program"
fi
exec "$program"
