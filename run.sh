#!/usr/bin/env bash
# Installs what is missing, builds, generates and installs the data set, then
# starts the game.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

zebor_install_packages
BUILD="$ZEBOR_ROOT/build/release"
zebor_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEBOR_TESTS=OFF -DZEBOR_BENCH=OFF
zebor_generate_data "$BUILD"

ZEBOR_HOME="${ZEBOR_HOME:-$HOME/.local/share/zebor}"
"$BUILD/zebor-mkdata" --install "$BUILD/data" "$ZEBOR_HOME" >/dev/null

# Matches cannot be played yet: run what exists.
exec "$BUILD/zebor-match" --data "$ZEBOR_HOME"
