#!/usr/bin/env bash
# Start-up time of the game, headless: from the start of the process to the
# end of a run that reaches the front end and quits there (the front end
# answers "quit" until it is built), so the figure is an upper bound of the
# time to the front end. The goal is 0.3 s.
#
#   bench/startup.sh [BUILDDIR] [RUNS]
#
# BUILDDIR holds zebor and zebor-mkdata (default build/release); RUNS is the
# number of timed runs (default 7). Each run starts from the same installed
# data set and settings in a scratch directory. Prints every run and the
# median in seconds; exits 1 when a run fails or the median misses the goal.
set -euo pipefail

BUILD="${1:-$(dirname "$0")/../build/release}"
RUNS="${2:-7}"
GOAL_MS=300

for tool in zebor zebor-mkdata; do
  if [ ! -x "$BUILD/$tool" ]; then
    echo "startup: $BUILD/$tool not found (build first)" >&2
    exit 1
  fi
done

SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
mkdir -p "$SCRATCH/run"

# The data set: the build's own when it has one, else a fresh one.
DATA="$BUILD/data"
if [ ! -d "$DATA" ]; then
  DATA="$SCRATCH/data"
  "$BUILD/zebor-mkdata" "$DATA" >/dev/null
fi

run_env() {
  env ZEBOR_PLATFORM=headless ZEBOR_SETTINGS="$SCRATCH/settings.reg" HOME="$SCRATCH" \
    XDG_RUNTIME_DIR="$SCRATCH/run" XDG_CONFIG_HOME= "$@"
}
run_env "$BUILD/zebor-mkdata" --install "$DATA" "$SCRATCH/home" >/dev/null

times=()
for ((i = 1; i <= RUNS; i++)); do
  start=$(date +%s%N)
  if ! run_env "$BUILD/zebor" >/dev/null 2>"$SCRATCH/stderr.txt"; then
    echo "startup: run $i failed:" >&2
    cat "$SCRATCH/stderr.txt" >&2
    exit 1
  fi
  end=$(date +%s%N)
  if ! grep -q "front end" "$SCRATCH/stderr.txt"; then
    echo "startup: run $i did not reach the front end:" >&2
    cat "$SCRATCH/stderr.txt" >&2
    exit 1
  fi
  ms=$(((end - start) / 1000000))
  times+=("$ms")
  printf 'run %d: %d.%03d s\n' "$i" $((ms / 1000)) $((ms % 1000))
done

median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")
printf 'median: %d.%03d s (goal %d.%03d s)\n' $((median / 1000)) $((median % 1000)) \
  $((GOAL_MS / 1000)) $((GOAL_MS % 1000))
[ "$median" -le "$GOAL_MS" ]
