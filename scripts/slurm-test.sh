#!/usr/bin/env bash
# Runs README's Slurm job array, exactly as README prints it, on a real one-node Slurm cluster
# started for the purpose: munged with a fresh key, slurmctld and slurmd from a configuration in a
# temporary folder. Checks that the tasks' records, put together, are the records quillon read
# writes for the same pages run directly, and that a batch with an unreadable page fails its task
# and is found by README's grep. Every daemon it started is stopped by its process id, and its
# folder removed, however the test ends.
# Usage: scripts/slurm-test.sh [QUILLON]   (the quillon to run; default build/debug/cli/quillon)
# QUILLON_SLURM_SIZES, when set, is passed to sbatch before the script, to try other sizes
# ("--array=0-1 --cpus-per-task=1"); the test itself runs README's script as it stands.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
quillon=$(realpath "${1:-build/debug/cli/quillon}")
started=$SECONDS

if [[ $(id -u) != 0 ]]; then
  echo "SKIPPED: the Slurm test starts munged, slurmctld and slurmd, which needs root; README's Slurm recipe is not tested"
  exit 0
fi
scripts/setup.sh slurm

work=$(mktemp -d /tmp/quillon-slurm.XXXXXX)
chmod 755 "$work"  # munged's socket must be reachable
daemons=()         # process ids, in the order started
jobs_submitted=()
cleanup() {
  local status=$?
  export SLURM_CONF=$work/slurm.conf
  for job in "${jobs_submitted[@]}"; do scancel "$job" 2>/dev/null || true; done
  for (( i = ${#daemons[@]} - 1; i >= 0; i-- )); do kill "${daemons[i]}" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  if (( status != 0 )); then
    for log in "$work"/*.log; do [[ -f $log ]] && { echo "-- $log"; tail -n 20 "$log"; }; done
  fi
  rm -rf "$work"
  (( status != 0 )) || echo "daemons stopped and folder removed: $((SECONDS - started)) s in all"
  exit "$status"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A TCP port nothing listens on.
free_port() {
  local port
  for (( port = 20000 + RANDOM % 20000; ; port++ )); do
    [[ -z $(ss -Htln "sport = :$port") ]] && { echo "$port"; return; }
  done
}

# The one node and its controller are found at 127.0.0.1, not by name: a machine need not resolve
# its own name.
host=$(hostname -s)
mkdir -p "$work/state" "$work/spool"
mungekey --create --keyfile "$work/munge.key"
munged --foreground --force --key-file="$work/munge.key" --socket="$work/munge.socket" \
  --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munged.seed" 2>> "$work/munged.log" &
daemons+=($!)
ctld_port=$(free_port)
slurmd_port=$(free_port)
(( slurmd_port != ctld_port )) || slurmd_port=$((ctld_port + 1))
cat > "$work/slurm.conf" <<EOF
ClusterName=quillon-test
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=batch Nodes=$host Default=YES MaxTime=10 State=UP
EOF
export SLURM_CONF=$work/slurm.conf
for (( i = 0; i < 50; i++ )); do [[ -S $work/munge.socket ]] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" 2>> "$work/slurmctld.log" &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" 2>> "$work/slurmd.log" &
daemons+=($!)
for (( i = 0; i < 100; i++ )); do
  [[ $(timeout 5 sinfo -h -o %T 2>/dev/null) == idle ]] && break
  sleep 0.2
done
[[ $(timeout 5 sinfo -h -o %T) == idle ]] || fail "the node did not come up"
echo "cluster up in $((SECONDS - started)) s ($(nproc) cores on $host)"

# README's array script, as README prints it: the block after "With a Slurm job array".
script=$(awk '/^With a Slurm job array/ { found = 1 } found && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside' README.md)
[[ $script == "#!/bin/bash"* ]] || fail "README's Slurm job array script was not found"

# A folder laid out as README's recipe expects: the program, the data directory, 40 kit pages.
batch_folder() {
  local folder=$1
  mkdir -p "$folder/build/release/cli" "$folder/data" "$folder/pages"
  ln -s "$quillon" "$folder/build/release/cli/quillon"
  ln -s "$repo/data/form-0420" "$folder/data/form-0420"
  printf '%s\n' "$script" > "$folder/read-array.sh"
  local kit=("$repo"/data/form-0420/pages/*.tif)
  for (( i = 0; i < 40; i++ )); do
    ln -s "${kit[i % ${#kit[@]}]}" "$folder/pages/page-$(printf %02d "$i").tif"
    echo "pages/page-$(printf %02d "$i").tif"
  done > "$folder/pages.txt"
}

# Runs README's job in `folder` (waiting at most a minute), puts the tasks' records together as
# README says, and reads the same pages directly; `expected` is the exit status of both.
run_batch() {
  local folder=$1 expected=$2 status=0
  cd "$folder"
  local job submitted=$SECONDS
  job=$(sbatch --parsable ${QUILLON_SLURM_SIZES:-} read-array.sh) || fail "sbatch refused README's script"
  jobs_submitted+=("$job")
  for (( i = 0; i < 600; i++ )); do
    [[ -z $(squeue -h -j "$job" 2>/dev/null) ]] && break
    sleep 0.1
  done
  [[ -z $(squeue -h -j "$job") ]] || fail "the job did not end within a minute"
  job_seconds=$((SECONDS - submitted))
  cat forms-*.jsonl > forms.jsonl
  local failed
  failed=$(scontrol show job "$job" | grep -c 'ExitCode=[1-9]' || true)
  (( (failed > 0 ? 1 : 0) == expected )) || fail "array tasks that failed: $failed, expected status $expected"
  "$quillon" read --quiet --jobs "$(nproc)" --data data/form-0420 --pages-from pages.txt > direct.jsonl 2> direct.err || status=$?
  (( status == expected )) || fail "quillon read run directly ended with $status, not $expected"
  local records=$(wc -l < forms.jsonl)
  (( records == 40 )) || fail "the tasks wrote $records records for 40 pages"
  cmp <(sed -E 's/,"seconds":[^,}]*//' forms.jsonl | sort) <(sed -E 's/,"seconds":[^,}]*//' direct.jsonl | sort) ||
    fail "the tasks' records differ from quillon read's on the same pages"
  cd "$repo"
}

batch_folder "$work/batch"
run_batch "$work/batch" 0
[[ -z $(grep '"error"' "$work/batch/forms.jsonl") ]] || fail "README's grep finds failed pages in a batch without any"
echo "40 pages read in $(ls "$work"/batch/forms-*.jsonl | wc -l) array tasks in $job_seconds s, the same records as quillon read's"

batch_folder "$work/damaged"
rm "$work/damaged/pages/page-17.tif"
echo "not a page" > "$work/damaged/pages/page-17.tif"
run_batch "$work/damaged" 1
found=$(grep '"error"' "$work/damaged/forms.jsonl")
[[ $(wc -l <<< "$found") == 1 && $found == *'"file":"pages/page-17.tif"'* && $found == *'"kind":"unreadable-page"'* ]] ||
  fail "README's grep does not find the unreadable page alone: $found"
grep -q '^quillon read: pages/page-17.tif: ' "$work"/damaged/slurm-*.out ||
  fail "the unreadable page is not named in its task's output"
echo "an unreadable page fails its task and README's grep finds it ($job_seconds s)"
