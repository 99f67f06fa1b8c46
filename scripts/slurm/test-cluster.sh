#!/usr/bin/env bash
# A real Slurm cluster of one node on this machine, for the sharded runs
# (make test-cluster; not part of make test):
#   scripts/slurm/test-cluster.sh VEKORA_CLI [N]
# Installs Debian's slurm-wlm and munge when they are missing (apt-get, as
# root), starts munged with a key of its own, slurmctld and slurmd,
# configured for localhost in a temporary folder on ports that are free,
# and checks the cluster with a small array job and a job that depends on
# it. Then it submits scripts/slurm/shards.sbatch as an array of N tasks
# (default 3) and scripts/slurm/merge.sbatch after it on the example study,
# waits for them, and compares the merged average, standard deviation and
# coverage images with those of one unsharded run, byte for byte.
# Everything it started is stopped at the end, whatever happens, and the
# folder removed. Runs as root (the daemons switch to the job's user).
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 VEKORA_CLI [N]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cli=$(realpath "$1")
shards=${2:-3}
study=$repo/examples/study.vek
options="--sd --coverage"
wait_seconds=${TEST_CLUSTER_WAIT:-900}

if [ "$(id -u)" -ne 0 ]; then
    echo "test-cluster: run as root (it installs packages and starts the cluster's daemons)" >&2
    exit 2
fi
if [ ! -x "$cli" ]; then
    echo "test-cluster: no program $cli (build it first: make build)" >&2
    exit 2
fi

missing=()
for p in slurm-wlm munge; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "test-cluster: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

tmp=$(mktemp -d /tmp/vekora-cluster.XXXXXX)
chmod 711 "$tmp"
pids=()
munged=""
jobs_submitted=()
cluster_up=0

# shellcheck disable=SC2317 # called by the trap
stop_all() {
    local status=$?
    set +e
    if [ ${#jobs_submitted[@]} -gt 0 ] && [ -f "$tmp/slurm.conf" ]; then
        SLURM_CONF=$tmp/slurm.conf scancel "${jobs_submitted[@]}" 2>/dev/null
    fi
    if [ -f "$tmp/slurmctld.pid" ]; then
        SLURM_CONF=$tmp/slurm.conf scontrol shutdown >/dev/null 2>&1
    fi
    # what we started and is still there, by its process number: the
    # daemons of Slurm end on the shutdown above, munged when told
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    done
    if [ -n "$munged" ]; then
        pid=$munged
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    fi
    # the daemons' logs when the cluster itself failed
    if [ "$status" -ne 0 ] && [ "$cluster_up" = 0 ] && [ -d "$tmp/log" ]; then
        for log in "$tmp"/log/* "$tmp"/work/*.log; do
            [ -f "$log" ] || continue
            echo "---- $log (last lines)"
            tail -n 30 "$log"
        done
    fi
    rm -rf "$tmp"
    exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# A TCP port nobody listens on (from /proc, so no tool is needed).
listening() {
    local hex
    hex=$(printf ':%04X ' "$1")
    grep -qi " [0-9A-F:]*${hex}[0-9A-F:]* 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
free_port() {
    local port
    for _ in $(seq 200); do
        port=$((20000 + RANDOM % 20000))
        if ! listening "$port" && ! listening "$((port + 1))"; then
            echo "$port"
            return
        fi
    done
    echo "test-cluster: no free port found" >&2
    return 1
}

# munge, with its own key and socket
mkdir -p "$tmp/munge" "$tmp/log" "$tmp/state" "$tmp/spool" "$tmp/work"
chmod 700 "$tmp/munge" "$tmp/state" "$tmp/spool"
chmod 711 "$tmp/work"
mungekey --create --keyfile="$tmp/munge/munge.key" --bits=1024
munged --force --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/munge.socket" \
    --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/log/munged.log" --seed-file="$tmp/munge/munged.seed"
munged=$(cat "$tmp/munge/munged.pid")
chmod 755 "$tmp/munge"
munge --socket="$tmp/munge/munge.socket" -n | unmunge --socket="$tmp/munge/munge.socket" >/dev/null

# slurmctld and slurmd for this machine alone
host=$(hostname -s)
cpus=$(nproc)
memory=$(awk '/^MemTotal:/ { print int($2 / 1024) - 1024 }' /proc/meminfo)
port=$(free_port)
cat >"$tmp/slurm.conf" <<EOF
ClusterName=vekoratest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf
slurmctld -i
pids+=("$(cat "$tmp/slurmctld.pid")")
slurmd
pids+=("$(cat "$tmp/slurmd.pid")")
for _ in $(seq 100); do
    state=$(sinfo -h -n "$host" -o %T 2>/dev/null || true)
    [ "$state" = idle ] && break
    sleep 0.2
done
if [ "$state" != idle ]; then
    echo "test-cluster: the node did not come up (state: ${state:-none})" >&2
    exit 1
fi
echo "test-cluster: a cluster of one node ($host, $cpus CPUs) on port $port"

# Waits for a job to end; fails unless it completed.
wait_job() { # job-id what
    local state=""
    for _ in $(seq $((wait_seconds * 2))); do
        state=$(scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -n 1)
        case $state in
        COMPLETED) return 0 ;;
        FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | BOOT_FAIL | DEADLINE | PREEMPTED)
            echo "test-cluster: $2 ended $state" >&2
            return 1
            ;;
        esac
        sleep 0.5
    done
    echo "test-cluster: $2 still ${state:-unknown} after $wait_seconds s" >&2
    return 1
}

# The cluster itself: an array of three tasks and a job after them.
cd "$tmp/work"
cat >hello.sbatch <<'EOF'
#!/bin/bash
#SBATCH --output=hello-%A_%a.log
echo "task $SLURM_ARRAY_TASK_ID of $SLURM_ARRAY_TASK_COUNT" > "hello-$SLURM_ARRAY_TASK_ID.txt"
EOF
hello=$(sbatch --parsable --array=1-3 --cpus-per-task=1 --mem=50M hello.sbatch)
hello=${hello%;*}
jobs_submitted+=("$hello")
after=$(sbatch --parsable --dependency=afterok:"$hello" --kill-on-invalid-dep=yes --cpus-per-task=1 --mem=50M \
    --output=after.log --wrap 'cat hello-1.txt hello-2.txt hello-3.txt > hello.txt')
after=${after%;*}
jobs_submitted+=("$after")
wait_job "$after" "the job after the array"
if [ "$(cat hello.txt)" != "$(printf 'task 1 of 3\ntask 2 of 3\ntask 3 of 3')" ]; then
    echo "test-cluster: the array's tasks did not run as asked" >&2
    exit 1
fi
echo "test-cluster: the cluster runs array jobs and jobs that depend on them"
cluster_up=1

# The sharded run of the example study, as a user submits it.
export VEKORA_CLI=$cli VEKORA_DATA=$study VEKORA_OUT=$tmp/work/sharded VEKORA_OPTIONS=$options
array=$(sbatch --parsable --array=1-"$shards" --cpus-per-task=1 --mem=1G "$repo/scripts/slurm/shards.sbatch")
array=${array%;*}
jobs_submitted+=("$array")
merge=$(sbatch --parsable --dependency=afterok:"$array" --kill-on-invalid-dep=yes --cpus-per-task=1 --mem=1G \
    "$repo/scripts/slurm/merge.sbatch")
merge=${merge%;*}
jobs_submitted+=("$merge")
echo "test-cluster: shards submitted as array job $array (1-$shards), the merge as job $merge"
if ! wait_job "$merge" "the merge"; then
    for log in vekora-shard-*.log vekora-merge-*.log; do
        [ -f "$log" ] || continue
        echo "---- $log"
        tail -n 20 "$log"
    done
    exit 1
fi

# The same study unsharded, on this machine.
# shellcheck disable=SC2086 # the options are words
"$cli" consensus "$study" -o "$tmp/work/whole" --quiet $options
status=0
for f in average.png sd.png coverage.png; do
    if cmp -s "$tmp/work/whole/$f" "$tmp/work/sharded/$f"; then
        echo "test-cluster: $f of $shards shards is the unsharded run's, byte for byte"
    else
        echo "test-cluster: $f of $shards shards differs from the unsharded run's" >&2
        status=1
    fi
done
exit $status
