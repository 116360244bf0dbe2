#!/usr/bin/env bash
# Installs Firestore's .proto files (npm's google-proto-files, pinned) into .protos/, when they are
# missing or of another version; the build generates the gRPC client from them.
set -euo pipefail
cd "$(dirname "$0")/.."

version=6.0.1
folder=.protos
package="$folder/node_modules/google-proto-files"

installed=$(node -p "require('./$package/package.json').version" 2>/dev/null || true)
if [[ -f $package/google/firestore/v1/firestore.proto && $installed == "$version" ]]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "setup-protos: npm is missing; it is needed for Firestore's .proto files" >&2
  exit 1
fi
echo "setup-protos: installing google-proto-files $version into $folder/"
mkdir -p "$folder"
npm install --prefix "$folder" --no-audit --no-fund --loglevel=error "google-proto-files@$version" >/dev/null
