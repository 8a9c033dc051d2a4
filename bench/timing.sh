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
