#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (in build-fuzz/) and runs each for the
# given number of seconds (default 60), at most FUZZ_JOBS (default 2) at a time, at the lowest
# priority. Each run starts from the committed seeds in tests/fuzz/corpus/<target>/ and keeps what
# it finds in build-fuzz/corpus/<target>/ (the committed seeds are never written); a crashing
# input lands in build-fuzz/crashes/. Prints executions and coverage per target and fails when a
# target crashed.
#
#   bash scripts/fuzz.sh            # 60 s per target
#   bash scripts/fuzz.sh 600        # ten minutes per target
#   bash scripts/fuzz.sh 5 semver_fuzz manifest_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-2}
build=build-fuzz

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTARVELA_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs"

if (($# > 0)); then
  targets=("$@")
else
  targets=()
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

mkdir -p "$build/corpus" "$build/crashes" "$build/logs"
run_one() {
  local target=$1
  mkdir -p "$build/corpus/$target"
  # -timeout: an input that takes this long counts as a hang, which is a fault like a crash; it is
  # generous because a process at the lowest priority on a busy machine can wait that long.
  # -max_len: the seeds are small, and the default would cap new inputs at the largest seed.
  nice -n 19 "$build/fuzz/$target" "$build/corpus/$target" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=60 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target-" >"$build/logs/$target.log" 2>&1
}

declare -A status=()
running=()
for target in "${targets[@]}"; do
  [[ -x $build/fuzz/$target ]] || { echo "no fuzz target $target" >&2; exit 1; }
  while ((${#running[@]} >= jobs)); do
    wait -n || true
    still=()
    for pid in "${running[@]}"; do kill -0 "$pid" 2>/dev/null && still+=("$pid"); done
    running=("${still[@]}")
  done
  echo "fuzzing $target for ${seconds} s"
  (run_one "$target"; echo $? >"$build/logs/$target.status") &
  running+=("$!")
done
wait

failed=0
printf '%-20s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft result
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  rc=$(cat "$build/logs/$target.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if [[ $rc != 0 ]]; then
    result="FAILED (see $log)"
    failed=1
  fi
  printf '%-20s %12s %8s %8s %8s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit "$failed"
