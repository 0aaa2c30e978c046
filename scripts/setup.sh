# Shared set-up of ./run.sh and ./test.sh: install what is missing, then
# configure and build one build tree. Sourced, not run.

ZEBOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the tests and the game need.
ZEBOR_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev xvfb xauth espeak-ng libespeak-ng-dev)

zebor_install_packages() {
  local missing=()
  local pkg
  for pkg in "${ZEBOR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# zebor_build DIR [cmake options...]: configure (first time) and build quietly;
# the full log is printed only when something fails.
zebor_build() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  local log="$dir/build.log"
  if ! cmake -S "$ZEBOR_ROOT" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
    cat "$log"
    echo "configure failed" >&2
    return 1
  fi
  if ! cmake --build "$dir" --parallel "$(nproc)" >>"$log" 2>&1; then
    cat "$log"
    echo "build failed" >&2
    return 1
  fi
}

# zebor_generate_data BUILDDIR [--small]: writes the data set into
# BUILDDIR/data (the tests' small set with --small).
zebor_generate_data() {
  local dir="$1"
  shift
  rm -rf "$dir/data.new"
  "$dir/zebor-mkdata" "$@" "$dir/data.new" >/dev/null
  rm -rf "$dir/data"
  mv "$dir/data.new" "$dir/data"
}
