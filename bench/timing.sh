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
