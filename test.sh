#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and -Werror, and runs the
# whole test suite. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

zebor_install_packages
BUILD="$ZEBOR_ROOT/build/test"
# Assertions stay on in the test build. Line tables (-g1) are all the
# sanitizers' reports need, and they build and link faster than full
# debug information.
zebor_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1" \
  -DZEBOR_SANITIZE=ON -DZEBOR_WERROR=ON
zebor_generate_data "$BUILD" --small

export ZEBOR_PLATFORM=headless
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
