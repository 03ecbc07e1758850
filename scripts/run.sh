#!/usr/bin/env bash
# Installs what is needed, builds the program (Release), makes sure the demo runbase
# exists in the database folder and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build build/release -j"$(nproc)"
./build/release/tools/qvseed/qvseed
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available. Start the program under a virtual display instead:"
  echo "  xvfb-run -a -s '-screen 0 1400x900x24' ./build/release/src/app/quorvane"
  exit 0
fi
exec ./build/release/src/app/quorvane
