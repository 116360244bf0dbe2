#!/usr/bin/env bash
# Installs the Firebase emulators' command line (firebase-tools, pinned) into .emulators/ with npm,
# when it is missing or of another version. Without node and npm it says so and leaves the
# emulator tests to skip.
set -euo pipefail
cd "$(dirname "$0")/.."

version=13.35.1
folder=.emulators
binary="$folder/node_modules/.bin/firebase"

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "setup-emulators: node or npm is missing; the Auth emulator tests will be skipped"
  exit 0
fi
installed=$(node -p "require('./$folder/node_modules/firebase-tools/package.json').version" 2>/dev/null || true)
if [[ -x $binary && $installed == "$version" ]]; then
  exit 0
fi
echo "setup-emulators: installing firebase-tools $version into $folder/"
mkdir -p "$folder"
npm install --prefix "$folder" --no-audit --no-fund --loglevel=error "firebase-tools@$version" >/dev/null
