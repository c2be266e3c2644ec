#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ for SEGUNDOS seconds each and prints runs and crashes.
#   tests/fuzz/fuzzear.sh BUILD_DIR SEGUNDOS
# Each target keeps its corpus in BUILD_DIR/tests/fuzz/corpus/<target> between runs; a crash
# leaves its input as BUILD_DIR/tests/fuzz/<target>-crash-* (make it a fixture of the ordinary
# tests before fixing it).
set -uo pipefail
# Absolute, since a target may change its working folder (the control surface's works in one of its own).
build=$(cd "$1" && pwd)
segundos=$2
fuente=$(cd "$(dirname "$0")" && pwd)
dir=$build/tests/fuzz
fallos=0
printf '%-28s %12s %8s\n' target runs crashes
while read -r nombre semillas; do
  [ -n "$nombre" ] || continue
  corpus=$dir/corpus/$nombre
  generadas=$dir/semillas/$nombre
  mkdir -p "$corpus" "$generadas"
  "$dir/fuzz_semillas" "$nombre" "$generadas"
  extra=()
  [ -n "$semillas" ] && extra+=("$fuente/$semillas")
  registro=$dir/$nombre.log
  "$dir/$nombre" -max_total_time="$segundos" -seed=1 -print_final_stats=1 -artifact_prefix="$dir/$nombre-" \
    "$corpus" "$generadas" "${extra[@]}" >"$registro" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$registro" | grep -o '[0-9]*$' | tail -n 1)
  crashes=$(find "$dir" -maxdepth 1 -name "$nombre-crash-*" -o -maxdepth 1 -name "$nombre-leak-*" \
    -o -maxdepth 1 -name "$nombre-timeout-*" -o -maxdepth 1 -name "$nombre-oom-*" | wc -l)
  [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ] && crashes="1 (exit $rc, see $registro)"
  printf '%-28s %12s %8s\n' "$nombre" "${runs:-?}" "$crashes"
  [ "$rc" -ne 0 ] && fallos=1
done <"$dir/objetivos.txt"
exit $fallos
