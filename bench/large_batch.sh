#!/usr/bin/env bash
# A large batch side by side: 500 of the sample kit's pages (the four straight ones, 125 times)
# read by each quillon program given, in turn, twice over, with each number of jobs in JOBS
# (1 and 2 unless set); prints the wall time, the forms a second and the peak memory of each run.
# Usage: [JOBS="1 2"] bench/large_batch.sh QUILLON...   (for example build/release/cli/quillon and
#        the same program built from an earlier commit)
set -euo pipefail
cd "$(dirname "$0")/.."
(( $# > 0 )) || { echo "usage: $0 QUILLON..." >&2; exit 2; }

pages=()
for round in $(seq 125); do
  for number in 1 2 3 4; do pages+=("data/form-0420/pages/filled-0$number.tif"); done
done
for jobs in ${JOBS:-1 2}; do
  for pass in 1 2; do
    for program in "$@"; do
      /usr/bin/time -f "%e %M" -o /tmp/quillon-large-batch.time \
        "$program" read --jobs "$jobs" --data data/form-0420 "${pages[@]}" > /dev/null 2> /dev/null || true
      read -r seconds kilobytes < /tmp/quillon-large-batch.time
      awk -v p="$program" -v j="$jobs" -v n="$pass" -v s="$seconds" -v k="$kilobytes" \
        'BEGIN { printf "%s  %d jobs, pass %d: %6.1f s  %6.1f forms/s  %5d MB peak\n", p, j, n, s, 500 / s, k / 1024 }'
    done
  done
done
