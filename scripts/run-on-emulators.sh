#!/usr/bin/env bash
# Runs Orvella with backend=firebase on the official emulators, on loopback: sets up, starts the Auth
# emulator and the Firestore emulator (with firestore.rules), seeds the demo school and the platform
# operator into them, runs the task worker, builds and starts the application, and stops all of it when
# it exits. Nothing is kept between runs.
# Cloud Storage has no emulator that starts offline: the tests' stand-in answers in its place, in memory.
# Ports: ORVELLA_AUTH_EMULATOR_PORT (9099), ORVELLA_FIRESTORE_EMULATOR_PORT (8080) and
# ORVELLA_STORAGE_STANDIN_PORT (9199), or the next free ones.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
bash scripts/setup-emulators.sh
bash scripts/setup-protos.sh
firebase_tools=${ORVELLA_FIREBASE_TOOLS:-$root/.emulators/node_modules/.bin/firebase}
firestore_emulator=${ORVELLA_FIRESTORE_EMULATOR:-/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator}
if [[ ! -x $firebase_tools ]]; then
  echo "run-on-emulators: the Auth emulator needs node and npm (scripts/setup-emulators.sh installs it)" >&2
  exit 1
fi
if [[ ! -x $firestore_emulator ]]; then
  echo "run-on-emulators: the Cloud Firestore emulator is not installed at $firestore_emulator" >&2
  echo "  (Google's package google-cloud-cli-firestore-emulator; or set ORVELLA_FIRESTORE_EMULATOR)" >&2
  exit 1
fi

# ORVELLA_BUILD_DIR picks another configured build folder (the tests' build/asan, say); it is brought up to date.
build=${ORVELLA_BUILD_DIR:-build/release}
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target orvella orvellactl orvella_storage_standin
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run-on-emulators: no display found; run it under a virtual one: xvfb-run -a bash $0" >&2
  exit 1
fi

# The first port from $1 on that nothing listens on.
free_port() {
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  echo "$port"
}

wait_for() { # PORT NAME LOG PID
  local i
  for ((i = 0; i < 600; i++)); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
      return 0
    fi
    if ! kill -0 "$4" 2>/dev/null; then
      break
    fi
    sleep 0.2
  done
  echo "run-on-emulators: the $2 emulator did not start; the end of its log:" >&2
  tail -n 30 "$3" >&2
  return 1
}

work=$(mktemp -d)
pids=()
stop_emulators() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_emulators EXIT
trap 'exit 130' INT TERM

project=demo-orvella
auth_port=$(free_port "${ORVELLA_AUTH_EMULATOR_PORT:-9099}")
firestore_port=$(free_port "${ORVELLA_FIRESTORE_EMULATOR_PORT:-8080}")
storage_port=$(free_port "${ORVELLA_STORAGE_STANDIN_PORT:-9199}")
hub_port=$(free_port $((auth_port + 300)))
logging_port=$(free_port $((hub_port + 1)))

# firebase-tools reads its ports from a firebase.json of its own, so that nothing clashes with the
# repository's deployment file.
mkdir -p "$work/auth" "$work/data"
cat >"$work/auth/firebase.json" <<EOF
{"emulators": {"auth": {"host": "127.0.0.1", "port": $auth_port},
               "hub": {"host": "127.0.0.1", "port": $hub_port},
               "logging": {"host": "127.0.0.1", "port": $logging_port},
               "ui": {"enabled": false}, "singleProjectMode": true}}
EOF
(cd "$work/auth" && exec setsid "$firebase_tools" emulators:start --only auth --project "$project" \
  >"$work/auth.log" 2>&1 </dev/null) &
pids+=($!)
setsid "$firestore_emulator" start --host=127.0.0.1 --port="$firestore_port" --rules="$root/firestore.rules" \
  >"$work/firestore.log" 2>&1 </dev/null &
pids+=($!)
setsid "$build"/tools/storage-standin/orvella_storage_standin --port "$storage_port" \
  --bucket "$project.appspot.com" >"$work/storage.log" 2>&1 </dev/null &
pids+=($!)
wait_for "$auth_port" Auth "$work/auth.log" "${pids[0]}"
wait_for "$firestore_port" Firestore "$work/firestore.log" "${pids[1]}"
wait_for "$storage_port" Storage "$work/storage.log" "${pids[2]}"

# The application's settings, as environment variables; its data folder (crash reports) is temporary.
password=${ORVELLA_DEFAULT_TEMPORARY_PASSWORD:-$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | head -c 12)}
export ORVELLA_DATA_DIR=$work/data
export ORVELLA_BACKEND=firebase
export ORVELLA_DEFAULT_TEMPORARY_PASSWORD=$password
export ORVELLA_FIREBASE_API_KEY=fake-api-key
export ORVELLA_FIREBASE_PROJECT_ID=$project
export ORVELLA_FIREBASE_STORAGE_BUCKET=$project.appspot.com
export ORVELLA_FIREBASE_APP_ID=1:0:web:0
export ORVELLA_FIREBASE_MESSAGING_SENDER_ID=0
export ORVELLA_FIREBASE_AUTH_DOMAIN=$project.firebaseapp.com
export ORVELLA_FIREBASE_AUTH_EMULATOR_HOST=127.0.0.1:$auth_port
export ORVELLA_FIREBASE_FIRESTORE_EMULATOR_HOST=127.0.0.1:$firestore_port
export ORVELLA_FIREBASE_STORAGE_EMULATOR_HOST=127.0.0.1:$storage_port
export -p | grep ' ORVELLA_' >"$work/environment.sh"

"$build"/tools/orvellactl/orvellactl seed-demo --backend firebase
# The task documents the application writes (a new school, accounts, resets) are carried out by the task
# worker, as the backend functions do in production.
setsid "$build"/tools/orvellactl/orvellactl process-tasks --backend firebase >"$work/tasks.log" 2>&1 </dev/null &
pids+=($!)
echo
echo "run-on-emulators: Auth emulator on 127.0.0.1:$auth_port, Firestore emulator on 127.0.0.1:$firestore_port," \
  "Storage stand-in on 127.0.0.1:$storage_port"
echo "run-on-emulators: from another terminal, the same project: source $work/environment.sh; then e.g."
echo "  $build/tools/orvellactl/orvellactl docs add subjects '{\"name\": \"Geology\", \"schoolId\": \"DEM\"}' --backend firebase"
echo "run-on-emulators: sign in as admin@dem.orvella.local (the school) or operator@orvella.local (the console)," \
  "with the password $password; the task worker's log: $work/tasks.log"
"$build"/src/app/orvella "$@"
