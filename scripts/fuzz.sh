#!/usr/bin/env bash
# Real fuzzing, by hand (not part of CI): scripts/fuzz.sh TARGET SECONDS
# builds the fuzz targets with clang's libFuzzer in build/fuzz and runs
# fuzz/TARGET.cpp for the given time. The seed corpus fuzz/corpus/TARGET is
# read but never written: new inputs go to build/fuzz/corpus/TARGET, and a
# crashing input to build/fuzz/artifacts/.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS   (TARGET: one of fuzz/*.cpp without .cpp)" >&2
  exit 2
fi
target="$1"
seconds="$2"

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
if [ ! -f "$ZEBOR_ROOT/fuzz/$target.cpp" ]; then
  echo "no fuzz target fuzz/$target.cpp" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  ZEBOR_PACKAGES=(clang cmake ninja-build)
  zebor_install_packages
fi

build="$ZEBOR_ROOT/build/fuzz"
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$ZEBOR_ROOT" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEBOR_TESTS=OFF -DZEBOR_BENCH=OFF -DZEBOR_LIBFUZZER=ON &&
       cmake --build "$build" -j4 --target "libfuzz_$target"; } >"$log" 2>&1; then
  cat "$log"
  echo "building the fuzzer failed" >&2
  exit 1
fi

mkdir -p "$build/corpus/$target" "$build/artifacts"
exec "$build/libfuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/$target-" \
  "$build/corpus/$target" "$ZEBOR_ROOT/fuzz/corpus/$target"
