#!/usr/bin/env bash
# Installs the build in BUILD_DIR (default build, relative to the repository)
# into a temporary prefix, then configures and builds this project against
# the installed package and runs it. Fails when any step does.
#   tests/consumer/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S tests/consumer -B "$tmp/build" -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/build"
mkdir "$tmp/out"
"$tmp/build/consumer" "$tmp/out"
