#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# the given number of seconds (default 60), or only the targets named:
#   scripts/fuzz.sh [seconds] [bridges|airfields|cities|map ...]
# Each starts from its seeds in fuzz/corpus/<target>/, copied into
# build-fuzz/corpus/<target>/ so that what a run learns is kept there and the
# repository's corpus stays small. A crash or broken invariant is saved under
# build-fuzz/findings/<target>/ and makes the script fail.
#
# Environment it reads:
#   TALVANE_FUZZ_BUILD  the build folder (default build-fuzz/)
#   TALVANE_FUZZ_CXX    the clang++ to build with (default: the newest found)
#   ASAN_OPTIONS, ASAN_SYMBOLIZER_PATH  as AddressSanitizer reads them
#                       (defaults: leak detection on; clang's own symbolizer)
#   JOBS                compilers at once (scripts/lib/common.sh)
# It sets TALVANE_FUZZ_TMP for the targets: the folder they write each input
# into.
set -euo pipefail
# Where this machine cannot fuzz (no clang with libFuzzer) it skips: exit
# 77, which the test script reports as skipped instead of failed.
me=fuzz.sh
. "$(dirname "$0")/lib/common.sh"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bridges airfields cities map)
build="${TALVANE_FUZZ_BUILD:-$root/build-fuzz}"

# Any clang with libFuzzer will do: the one asked for, else the newest found.
cxx="${TALVANE_FUZZ_CXX:-}"
if [ -z "$cxx" ]; then
  for c in clang++ clang++-{20..14}; do
    if command -v "$c" >/dev/null; then cxx="$c"; break; fi
  done
fi
[ -n "$cxx" ] && command -v "$cxx" >/dev/null ||
  skip "no clang++ found (scripts/install-deps.sh installs Debian's clang where it can)"
probe="$(mktemp -d)"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >"$probe/log" 2>&1; then
  cat "$probe/log" >&2
  rm -rf "$probe"
  skip "$cxx cannot build a libFuzzer target (its runtime, libclang-rt-dev, is missing)"
fi
rm -rf "$probe"

# Reports name files and lines only with a symbolizer; clang's own fits.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  llvm_bin="$(dirname "$(readlink -f "$(command -v "$cxx")")")"
  [ -x "$llvm_bin/llvm-symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$llvm_bin/llvm-symbolizer"
fi
echo "fuzz.sh: building with $("$cxx" --version | head -1)"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DTALVANE_BUILD_FUZZERS=ON -DTALVANE_BUILD_TESTS=OFF -DTALVANE_BUILD_BENCH=OFF \
  -DTALVANE_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target fuzzers -j"$jobs" >/dev/null

# The targets write each input to a file; in memory where possible.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
TALVANE_FUZZ_TMP="$(mktemp -d "$shm/talvane-fuzz.XXXXXX")"
export TALVANE_FUZZ_TMP
trap 'rm -rf "$TALVANE_FUZZ_TMP"' EXIT

failed=()
summary=()
for t in "${targets[@]}"; do
  case "$t" in
    bridges|airfields|cities) max_len=4096; dict="$root/fuzz/places.dict" ;;
    map) max_len=65536; dict="$root/fuzz/map.dict" ;;
    *) echo "fuzz.sh: no target '$t'" >&2; exit 2 ;;
  esac
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/fuzz-$t.log"
  mkdir -p "$corpus" "$findings"
  cp -n "$root/fuzz/corpus/$t/"* "$corpus/"
  echo "== fuzz_$t for ${seconds}s"
  status=0
  # The map target's picture lives on the heap, up to 4096 x 4096 pixels.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "$build/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -dict="$dict" \
    -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  done_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$done_line")
  line="fuzz_$t: ${execs:-?} executions, cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}"
  if [ "$status" -ne 0 ]; then
    line="$line, FINDING (exit $status): see $log and $findings/"
    failed+=("$t")
    grep -E 'ERROR|invariant broken|SUMMARY|runtime error' "$log" | head -5 || true
  fi
  echo "$line"
  summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]}" >&2
  exit 1
fi
