#!/usr/bin/env bash
# Load benchmark of tumbrelix-services on loopback, side by side with raw Redis doing the same
# commands. For each count of replicas in REPLICAS it starts a Redis (services/redis.conf, in a
# temporary folder, a board seeded with SEED players), that many replicas (which serve reads with
# the primary and confirm each post, ACKS of them), and SERVERS server processes on one port. Then
# ROUNDS rounds, each of four phases of DURATION seconds with CLIENTS keep-alive clients:
# the server's posts, raw posts, the server's reads, raw reads (server and raw take turns at going
# first). Raw is services_raw_redis: as many plain Redis clients, each sending a post's script and
# its own WAIT, or a read's script. It prints each round, then the medians and their ratios.
#
# The machine is shared: each kind of process has cores of its own (taskset), so that a loader never
# takes a turn from a Redis or the server. REDIS_CPUS (one core for each Redis), SERVER_CPUS and
# LOAD_CPUS (loaders and raw clients) are taskset lists; by default they split the cores this
# script may use: three for Redis, half the rest for the server, the others for the loaders.
# LOADERS client processes share the clients. After the last
# setting, services_slow_clients times health checks while IDLE idle and SLOW slow connections stay
# open (SLOW_CLIENTS=0 skips it). KEEP=1 keeps the temporary folders and their logs.
#   bench/services/load.sh [BUILD_DIR]     (default build/release)
#   REPLICAS="0 1 2" ROUNDS=5 CLIENTS=64 DURATION=3 LOADERS=2 bench/services/load.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
clients=${CLIENTS:-64}
seconds=${DURATION:-3}
rounds=${ROUNDS:-5}
seed=${SEED:-100000}
threads=${THREADS:-128}
fsync=${FSYNC:-always}
idle=${IDLE:-2000}
slow=${SLOW:-200}
replica_counts=${REPLICAS:-0 1 2}
servers=${SERVERS:-1}
loaders=${LOADERS:-2}
for f in "$build/services/tumbrelix-services" "$build/bench/services/services_load" "$build/bench/services/services_slow_clients" "$build/bench/services/services_raw_redis"; do
  test -x "$f" || { echo "load.sh: $f is missing; build first (cmake --build $build)" >&2; exit 1; }
done

# The cores this script may run on, in order, and the split of them.
mapfile -t cores < <(python3 -c 'import os; print("\n".join(str(c) for c in sorted(os.sched_getaffinity(0))))')
[ "${#cores[@]}" -ge 6 ] || { echo "load.sh: needs 6 cores or more, has ${#cores[@]}" >&2; exit 1; }
join() { local IFS=,; echo "$*"; }
rest=$(( ${#cores[@]} - 3 ))
server_count=$(( rest / 2 > 1 ? rest / 2 : 2 ))
redis_cpus=(${REDIS_CPUS:+${REDIS_CPUS//,/ }})
[ "${#redis_cpus[@]}" -gt 0 ] || redis_cpus=("${cores[@]:0:3}")
server_cpus=${SERVER_CPUS:-$(join "${cores[@]:3:$server_count}")}
load_cpus=${LOAD_CPUS:-$(join "${cores[@]:$((3 + server_count))}")}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

dirs=(); pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  pids=()
}
cleanup() {
  stop_all
  for d in "${dirs[@]}"; do
    [ -n "${KEEP:-}" ] && { echo "load.sh: kept $d"; tail -3 "$d"/server*.err; } || rm -rf "$d"
  done
}
trap cleanup EXIT

results=$(mktemp /tmp/tumbrelix-services-results.XXXXXX)
dirs+=("$results")
echo "tumbrelix-services load: $clients clients in $loaders loader processes, $rounds rounds of $seconds s phases, a board of $seed players, $servers server processes of $threads threads, appendfsync $fsync; cores: Redis ${redis_cpus[*]}, server $server_cpus, loaders $load_cpus; load average $(cut -d' ' -f1-3 /proc/loadavg)"

last_server_port=""
for replicas in $replica_counts; do
  if [ "$replicas" -gt 0 ]; then acks=${ACKS:-1}; else acks=0; fi
  dir=$(mktemp -d /tmp/tumbrelix-services-load.XXXXXX)
  dirs+=("$dir")
  port=$(free_port)
  taskset -c "${redis_cpus[0]}" redis-server services/redis.conf --port "$port" --appendfsync "$fsync" --dir "$dir" \
    --daemonize no --logfile "$dir/redis.log" --repl-diskless-sync-delay 0 &
  pids+=($!)
  for _ in $(seq 200); do redis-cli -p "$port" ping 2>/dev/null | grep -q PONG && break; sleep 0.05; done
  redis-cli -p "$port" eval "for i = 1, tonumber(ARGV[1]) do
    redis.call('ZADD', KEYS[1], i, 'seed' .. i)
    redis.call('HSET', 'player:seed' .. i, 'name', 'Seed ' .. i)
  end" 1 "board:Top Score" "$seed" >/dev/null

  read_options=(); raw_replicas=()
  for r in $(seq "$replicas"); do
    rport=$(free_port)
    mkdir "$dir/replica$r"
    taskset -c "${redis_cpus[$(( r % ${#redis_cpus[@]} ))]}" redis-server services/redis.conf --port "$rport" \
      --appendfsync "$fsync" --dir "$dir/replica$r" --daemonize no --logfile "$dir/replica$r/redis.log" \
      --replicaof 127.0.0.1 "$port" &
    pids+=($!)
    read_options+=(--read-replica "127.0.0.1:$rport"); raw_replicas+=(--read-replica "$rport")
  done
  for _ in $(seq 400); do
    [ "$(redis-cli -p "$port" info replication | grep -c 'state=online')" -ge "$replicas" ] && break; sleep 0.05
  done

  # Generous limits: the benchmark measures the work of a request, not how fast it is refused.
  server_port=0
  for n in $(seq "$servers"); do
    taskset -c "$server_cpus" "$build/services/tumbrelix-services" --port "$server_port" --reuse-port \
      --redis-port "$port" --threads "$threads" "${read_options[@]}" --replica-acks "$acks" \
      --rate-burst 1000000000 --rate-per-second 1000000000 --signup-burst 1000000 \
      >"$dir/server$n.out" 2>"$dir/server$n.err" &
    pids+=($!)
    for _ in $(seq 200); do grep -q listening "$dir/server$n.out" 2>/dev/null && break; sleep 0.05; done
    server_port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$dir/server$n.out")
    [ -n "$server_port" ] || { cat "$dir/server$n.err"; echo "load.sh: the server did not start" >&2; exit 1; }
  done
  last_server_port=$server_port

  server_phase() {  # phase round
    local load_pids=() n
    for n in $(seq "$loaders"); do
      taskset -c "$load_cpus" "$build/bench/services/services_load" --port "$server_port" \
        --clients $((clients / loaders)) --seconds "$seconds" --phase "$1" >"$dir/load$n.out" &
      load_pids+=($!)
    done
    for n in "${load_pids[@]}"; do wait "$n"; done
    awk -v r="$replicas" -v round="$2" -v p="$1" '$1 == p { rate += $8 } END { printf "%s %s server %s %.0f\n", r, round, p, rate }' \
      "$dir"/load*.out | tee -a "$results"
  }
  raw_phase() {  # phase round
    taskset -c "$load_cpus" "$build/bench/services/services_raw_redis" --redis-port "$port" --clients "$clients" \
      --seconds "$seconds" --replica-acks "$acks" "${raw_replicas[@]}" --phase "$1" >"$dir/raw.out"
    awk -v r="$replicas" -v round="$2" -v p="$1" '$2 == p { printf "%s %s raw %s %.0f\n", r, round, p, $9 }' \
      "$dir/raw.out" | tee -a "$results"
  }
  echo "-- $replicas replicas serving reads, posts confirmed by $acks"
  for round in $(seq "$rounds"); do
    for phase in posts reads; do
      if [ $((round % 2)) -eq 1 ]; then server_phase $phase "$round"; raw_phase $phase "$round"
      else raw_phase $phase "$round"; server_phase $phase "$round"; fi
    done
  done
  if [ "$replicas" != "${replica_counts##* }" ] || [ "${SLOW_CLIENTS:-1}" = 0 ]; then stop_all; fi
done

python3 - "$results" <<'PY'
import statistics, sys
rates = {}
for line in open(sys.argv[1]):
    replicas, _, who, phase, rate = line.split()
    rates.setdefault((int(replicas), phase, who), []).append(float(rate))
print("\nmedians of %d rounds (requests/s); ratio = server / raw, of the medians and (min-max) of each round's" %
      max(len(v) for v in rates.values()))
print("| replicas | phase | server | raw | ratio | rounds' ratios |")
print("|---|---|---|---|---|---|")
for replicas in sorted({k[0] for k in rates}):
    for phase in ("posts", "reads"):
        server, raw = rates.get((replicas, phase, "server")), rates.get((replicas, phase, "raw"))
        if not server or not raw:
            continue
        each = [s / r for s, r in zip(server, raw) if r > 0]
        print("| %d | %s | %.0f | %.0f | %.2f | %.2f-%.2f |" % (
            replicas, phase, statistics.median(server), statistics.median(raw),
            statistics.median(server) / statistics.median(raw), min(each), max(each)))
PY

if [ "${SLOW_CLIENTS:-1}" != 0 ]; then
  taskset -c "$load_cpus" "$build/bench/services/services_slow_clients" --port "$last_server_port" --idle "$idle" \
    --slow "$slow" --seconds "$seconds"
fi
