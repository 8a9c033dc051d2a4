# Shared by scripts/run and scripts/test: the Debian packages the project
# needs, installed only when missing, the locale the tests need, and the build.

OROLITH_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gdal-bin libgdal-dev xvfb xauth
  proj-data proj-bin  # EGM96's geoid grid; cs2cs, the heights' peer in the tests
  time  # the benchmarks' whole-process peak memory
  clang libclang-rt-14-dev
  desktop-file-utils man-db file dpkg-dev lintian  # the install checks, the Debian package
  locales  # the decimal-comma locale the tests run the window and the tools in
  fonts-dejavu-core  # the font whose letters the layout tests measure by hand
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

# The tests run the window and the tools in this locale to see numbers with a
# decimal comma. A fresh system has no locale but C; generating one takes a
# few seconds and happens once (listed in /etc/locale.gen, so that an update
# of the locales package keeps it).
OROLITH_TEST_LOCALE=de_DE.UTF-8

ensure_locale() {
  if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    return 0
  fi
  echo "Generating the locale $OROLITH_TEST_LOCALE for the tests"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  if grep -q "^# *$OROLITH_TEST_LOCALE UTF-8" /etc/locale.gen; then
    "${sudo[@]}" sed -i "s/^# *\($OROLITH_TEST_LOCALE UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$OROLITH_TEST_LOCALE UTF-8" /etc/locale.gen; then
    echo "$OROLITH_TEST_LOCALE UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo[@]}" locale-gen
}

# build <dir> [cmake flags...] [-- targets...]: every target unless named.
build() {
  local dir=$1
  shift
  local flags=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do flags+=("$1"); shift; done
  if [ $# -gt 0 ]; then shift; fi
  for t in "$@"; do targets+=(--target "$t"); done
  cmake -S . -B "$dir" "${flags[@]}"
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
