#!/usr/bin/env bash
# Long crash runs, by hand (not part of CI): scripts/crash.sh [TRIALS] [MODE] [SEED]
# kills the child of every write path TRIALS times (default 1000) and checks
# each fresh start. MODE "hook" (default) kills at a counted change point of
# the write; "delay" kills after a random time, as a user's kill -9 would.
# Uses the test build in build/test (./test.sh or the configure line of
# README.md makes it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
trials="${1:-1000}"
mode="${2:-hook}"
seed="${3:-89}"
exe="$root/build/test/test_reliability"
if [ ! -x "$exe" ]; then
  echo "no $exe: build the tests first (cmake --build build/test --target test_reliability)" >&2
  exit 1
fi
ZEBOR_PLATFORM=headless ZEBOR_CRASH_TRIALS="$trials" ZEBOR_CRASH_MODE="$mode" ZEBOR_CRASH_SEED="$seed" \
  "$exe" --gtest_brief=1
