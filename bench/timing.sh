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

# wall_time COMMAND...: the wall seconds of one run of COMMAND, from its
# start to its end as the user waits for it, its output thrown away.
wall_time() {
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f\n", e - s }'
}

# median: the median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# peak_kib COMMAND...: the peak resident memory of one run of COMMAND, in
# KiB, as the system accounts it for the finished process.
peak_kib() {
  local report
  report=$(mktemp)
  /usr/bin/time -o "$report" -f %M "$@" >/dev/null 2>&1
  tail -n 1 "$report"
  rm -f "$report"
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
    ta=$(fresh_wall_time "$outputs" "${a[@]}") || return 1
    tb=$(fresh_wall_time "$outputs" "${b[@]}") || return 1
    echo "$ta $tb"
  done
}

# fresh_wall_time "OUTPUTS" COMMAND...: the wall seconds of one run of
# COMMAND, OUTPUTS removed and the disks synced first; a failed run fails it.
fresh_wall_time() {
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
