#!/usr/bin/env bash
# Installs what is missing, builds, generates and installs the data set, then
# starts the game.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

zebor_install_packages
BUILD="$ZEBOR_ROOT/build/release"
zebor_build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEBOR_TESTS=OFF -DZEBOR_BENCH=OFF
zebor_generate_data "$BUILD" --speech

ZEBOR_HOME="${ZEBOR_HOME:-$HOME/.local/share/zebor}"
# ZEBOR_WITH_MODEM=1 also installs the emulated modem (zebor-mkdata --with-modem).
MODEM_OPTION=()
if [ "${ZEBOR_WITH_MODEM:-0}" = "1" ]; then MODEM_OPTION=(--with-modem); fi
"$BUILD/zebor-mkdata" --install "$BUILD/data" "$ZEBOR_HOME" "${MODEM_OPTION[@]}" >/dev/null

# The game itself where a display exists (and headless was not asked for);
# otherwise the headless match runner.
if [ "${ZEBOR_PLATFORM:-}" != "headless" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$BUILD/zebor"
fi
exec "$BUILD/zebor-match" --data "$ZEBOR_HOME"
