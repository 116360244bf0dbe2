#!/usr/bin/env bash
# Sets up, builds and starts Orvella on the embedded local backend.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target orvella orvellactl
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "orvella: no display found; run it under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
exec build/release/src/app/orvella "$@"
