#!/usr/bin/env bash
# Writes the golden frames of the seeded match again
# (tests/fixtures/golden/matchframes): only on purpose, after a change that
# is meant to change what the match looks like. Commit them with the reason
# in the commit message.
#
# usage: scripts/regold-frames.sh [BUILDDIR]   (default build/test)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/test}"
if [ ! -x "$build/test_arena" ] || [ ! -x "$build/zebor-match" ]; then
  echo "regold-frames: build test_arena, zebor-mkdata and zebor-match in $build first" >&2
  exit 1
fi
cd "$build"
ZEBOR_PLATFORM=headless ZEBOR_UPDATE_GOLDEN=1 ./test_arena \
  --gtest_filter='MatchFrames.EveryShotAtBothTicksIsTheGoldenFrame'
echo "regold-frames: golden frames written to $root/tests/fixtures/golden/matchframes"
git -C "$root" status --short tests/fixtures/golden/matchframes
