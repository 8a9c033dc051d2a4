# Shared by scripts/run and scripts/test: the Debian packages the project
# needs, installed only when missing, and the build.

OROLITH_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gdal-bin xvfb xauth time  # time: the benchmarks' whole-process peak memory
  clang libclang-rt-14-dev
  desktop-file-utils man-db file dpkg-dev  # the install checks, the Debian package
)

ensure_packages() {
  local missing=()
  local p
  for p in "${OROLITH_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# build <dir> [cmake flags...]
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$(nproc)"
}
