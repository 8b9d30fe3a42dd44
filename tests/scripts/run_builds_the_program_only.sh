#!/usr/bin/env bash
# scripts/run builds what it runs and nothing more: the build it asks for names the program alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/stubs" "$work/build/bin"
cp "$top/scripts/run" "$top/scripts/build" "$work/scripts/"
for stub in install-deps sandbox; do printf '#!/bin/sh\nexit 0\n' >"$work/scripts/$stub"; done
printf '#!/bin/sh\necho "$@" >>"%s/cmake.calls"\n' "$work" >"$work/stubs/cmake"
printf '#!/bin/sh\nexit 0\n' >"$work/build/bin/orvandel"
touch "$work/build/build.ninja"
chmod +x "$work/scripts/"* "$work/stubs/cmake" "$work/build/bin/orvandel"
PATH="$work/stubs:$PATH" ORVANDEL_BUILD_DIR="$work/build" ORVANDEL_CMAKE_OPTIONS= "$work/scripts/run"
calls=$(cat "$work/cmake.calls")
echo "cmake was called with: $calls"
grep -q -- "--build .* --target orvandel" <<<"$calls"
