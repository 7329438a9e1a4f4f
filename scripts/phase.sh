# Sourced by the test scripts.
#   phase NAME COMMAND...   runs COMMAND and prints how long NAME took, also
#                           when it fails (its status is kept)
phase() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  local elapsed=$(( $(date +%s) - start ))
  printf '== phase %-18s %4dm%02ds%s\n' "$name" $(( elapsed / 60 )) $(( elapsed % 60 )) \
    "$([ "$status" -eq 0 ] || echo "  (falhou: código $status)")"
  return "$status"
}

# fuzz_all SECONDS: the libFuzzer targets at once, each into its own log,
# which is shown when that target fails.
fuzz_all() {
  local seconds=$1 dir status=0 pids=() names=(xml sql edoc) i
  dir=$(mktemp -d)
  for i in "${names[@]}"; do
    bash scripts/fuzz.sh "$i" "$seconds" >"$dir/$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!names[@]}"; do
    if wait "${pids[$i]}"; then
      grep -E '^(Done|stat::number_of_executed_units)' "$dir/${names[$i]}.log" | sed "s/^/fuzz-${names[$i]}: /" || true
    else
      status=1
      echo "fuzz-${names[$i]} falhou:" >&2
      tail -n 60 "$dir/${names[$i]}.log" >&2
    fi
  done
  rm -rf "$dir"
  return "$status"
}
