#!/usr/bin/env bash
# Configures and builds one variant of the project.
#   scripts/build.sh [release|sanitize] [extra cmake -D options...]
# The build lands in build/<variant>; programs and libraries in build/<variant>/bin.
# TRESSIL_TARGETS, when set, names the targets to build (default: all).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-release}
shift || true
case "$variant" in
  release)  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) opts=(-DCMAKE_BUILD_TYPE=Debug -DTRESSIL_SANITIZE=ON -DTRESSIL_BENCHMARKS=OFF) ;;
  *) echo "unknown variant: $variant (release or sanitize)" >&2; exit 2 ;;
esac
jobs=${TRESSIL_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$top" -B "$top/build/$variant" -G Ninja -DTRESSIL_WERROR=ON "${opts[@]}" "$@" >/dev/null
targets=()
for target in ${TRESSIL_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$top/build/$variant" -j "$jobs" "${targets[@]}"
