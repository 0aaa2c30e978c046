#!/usr/bin/env bash
# The front end headless, driven by an input script on the stepped clock:
#  - start-up to the first front-end frame: a run whose intro is skipped
#    with Escape and which captures the set-up screen as soon as it is up
#    and ends there (wall time of the whole process);
#  - the set-up screen's frame loop (a dispatch, a redraw, a flip every
#    frame): two runs that stay on the screen for different lengths; the
#    difference in wall time over the difference in timer ticks gives the
#    screen's ticks per wall second (120 is real time).
# Not part of the tests; figures depend on the machine.
#
#   bench/frontend.sh [BUILDDIR] [RUNS]
#
# BUILDDIR holds zebor and zebor-mkdata (default build/release); RUNS is the
# number of runs of each kind (default 5); the medians are printed.
set -euo pipefail

BUILD="${1:-$(dirname "$0")/../build/release}"
RUNS="${2:-5}"
for tool in zebor zebor-mkdata; do
  if [ ! -x "$BUILD/$tool" ]; then
    echo "frontend: $BUILD/$tool not found (build first)" >&2
    exit 1
  fi
done

SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
mkdir -p "$SCRATCH/run" "$SCRATCH/shots"
DATA="$BUILD/data"
if [ ! -d "$DATA" ]; then
  DATA="$SCRATCH/data"
  "$BUILD/zebor-mkdata" "$DATA" >/dev/null
fi
run_env() {
  env TZ=UTC ZEBOR_PLATFORM=headless ZEBOR_SETTINGS="$SCRATCH/settings.reg" HOME="$SCRATCH" \
    XDG_RUNTIME_DIR="$SCRATCH/run" XDG_CONFIG_HOME= "$@"
}
run_env "$BUILD/zebor-mkdata" --install "$DATA" "$SCRATCH/home" >/dev/null

# Escape at tick 1300 skips the intro (the label movie plays then); the
# set-up screen is up by tick 3000.
FIRST=3000
SHORT=4000
LONG=10000
printf '1300 tap 1\n%d shot first\n%d end\n' "$FIRST" "$FIRST" >"$SCRATCH/first.txt"
printf '1300 tap 1\n%d shot first\n%d end\n' "$FIRST" "$SHORT" >"$SCRATCH/short.txt"
printf '1300 tap 1\n%d shot first\n%d end\n' "$FIRST" "$LONG" >"$SCRATCH/long.txt"

# Wall milliseconds of one run of a script.
timed() {
  rm -f "$SCRATCH/shots/"*
  local start end
  start=$(date +%s%N)
  if ! run_env "$BUILD/zebor" --script "$1" --shots "$SCRATCH/shots" >/dev/null 2>"$SCRATCH/stderr.txt"; then
    echo "frontend: a run failed:" >&2
    cat "$SCRATCH/stderr.txt" >&2
    exit 1
  fi
  end=$(date +%s%N)
  if [ ! -s "$SCRATCH/shots/first.tga" ]; then
    echo "frontend: the set-up screen was not captured" >&2
    exit 1
  fi
  echo $(((end - start) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

first=() short=() long=()
for ((i = 1; i <= RUNS; i++)); do
  first+=("$(timed "$SCRATCH/first.txt")")
  short+=("$(timed "$SCRATCH/short.txt")")
  long+=("$(timed "$SCRATCH/long.txt")")
done
f=$(median "${first[@]}")
s=$(median "${short[@]}")
l=$(median "${long[@]}")
printf 'start-up to the first set-up screen frame (tick %d): %d ms (median of %d)\n' "$FIRST" "$f" "$RUNS"
if [ "$l" -gt "$s" ]; then
  printf 'set-up screen: %d ticks in %d ms: %d ticks per wall second\n' $((LONG - SHORT)) $((l - s)) \
    $(((LONG - SHORT) * 1000 / (l - s)))
else
  echo "set-up screen: too fast to measure at these lengths"
fi
