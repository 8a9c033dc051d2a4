# Shared by the compare scripts (sourced).

# best_time OUTPUT COMMAND...: the best wall seconds of three runs of
# COMMAND, OUTPUT removed and the disks synced before each, so that every run
# writes a new file.
best_time() {
  local output=$1 best="" s e
  shift
  for _ in 1 2 3; do
    rm -f "$output"
    sync
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s.%N)
    best=$(awk -v s="$s" -v e="$e" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; print b }')
  done
  echo "$best"
}

# paired_times PAIRS "OUTPUTS" COMMAND_A... -- COMMAND_B...: runs A and B in
# turn PAIRS times, OUTPUTS removed and the disks synced before each run, and
# prints one line per pair: A's wall seconds, then B's. A failed run stops it.
paired_times() {
  local pairs=$1 outputs=$2 a=() b=() seen=0 arg
  shift 2
  for arg in "$@"; do
    if [ "$seen" = 0 ] && [ "$arg" = "--" ]; then seen=1; continue; fi
    if [ "$seen" = 0 ]; then a+=("$arg"); else b+=("$arg"); fi
  done
  local ta tb
  for _ in $(seq "$pairs"); do
    ta=$(wall_time "$outputs" "${a[@]}") || return 1
    tb=$(wall_time "$outputs" "${b[@]}") || return 1
    echo "$ta $tb"
  done
}

# wall_time "OUTPUTS" COMMAND...: the wall seconds of one run of COMMAND.
wall_time() {
  local outputs=$1 s e
  shift
  # shellcheck disable=SC2086  # a list of names
  rm -f $outputs
  sync
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}
