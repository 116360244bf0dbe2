#!/usr/bin/env bash
# Sets up, builds and starts Orvella on the embedded local backend. On the first start it prepares
# the data folder ($ORVELLA_DATA_DIR, else the application's data folder) with orvellactl: the
# platform operator's account and a demo school.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/setup-protos.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target orvella orvellactl
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "orvella: no display found; run it under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi

ctl=build/release/tools/orvellactl/orvellactl
# No folder yet, or one without an operator: not initialised. (A folder in use fails here and in
# init below, with the store's own message.)
operators=$("$ctl" docs count users --where role == '"superadmin"' 2>/dev/null || echo 0)
if [[ "$operators" == "0" ]]; then
  echo "orvella: first start: preparing the data folder"
  "$ctl" init
  echo
  "$ctl" seed-demo
  echo
  echo "orvella: sign in as the platform operator or as the demo school's admin (above)."
fi
exec build/release/src/app/orvella "$@"
