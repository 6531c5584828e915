#!/usr/bin/env bash
# Load benchmark of tumbrelix-services on loopback: starts a Redis (services/redis.conf, in a
# temporary folder, a board seeded with SEED players) and a server, runs services_load against them
# with CLIENTS keep-alive clients for DURATION seconds per phase, then services_slow_clients (health
# checks while IDLE idle and SLOW slow connections stay open), and stops both. Between the two,
# services_raw_redis sends the same Redis commands straight from the server's store code, for
# comparison. REPLICAS (0, 1 or 2) starts that many replicas, which serve reads with the primary;
# with any, a post waits for ACKS of them (default 1) to confirm it. SERVERS (1) server processes
# share the port, LOADERS (1) client processes drive it. KEEP=1 keeps the temporary folder and its logs.
#   bench/services/load.sh [BUILD_DIR]     (default build/release)
#   CLIENTS=64 DURATION=5 SEED=100000 THREADS=128 FSYNC=always IDLE=2000 SLOW=200 REPLICAS=0 SERVERS=1 LOADERS=1 bench/services/load.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
clients=${CLIENTS:-64}
seconds=${DURATION:-5}
seed=${SEED:-100000}
threads=${THREADS:-128}
fsync=${FSYNC:-always}
idle=${IDLE:-2000}
slow=${SLOW:-200}
replicas=${REPLICAS:-0}
servers=${SERVERS:-1}
loaders=${LOADERS:-1}
if [ "$replicas" -gt 0 ]; then acks=${ACKS:-1}; else acks=${ACKS:-0}; fi
for f in "$build/services/tumbrelix-services" "$build/bench/services/services_load" "$build/bench/services/services_slow_clients" "$build/bench/services/services_raw_redis"; do
  test -x "$f" || { echo "load.sh: $f is missing; build first (cmake --build $build)" >&2; exit 1; }
done

dir=$(mktemp -d /tmp/tumbrelix-services-load.XXXXXX)
redis_pid=""; server_pids=(); replica_pids=(); load_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  for pid in "${replica_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] && { echo "load.sh: kept $dir"; tail -5 "$dir"/server*.err; } || rm -rf "$dir"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
redis-server services/redis.conf --port "$port" --appendfsync "$fsync" --dir "$dir" --daemonize no --logfile "$dir/redis.log" \
  --repl-diskless-sync-delay 0 &
redis_pid=$!
for _ in $(seq 200); do redis-cli -p "$port" ping 2>/dev/null | grep -q PONG && break; sleep 0.05; done
redis-cli -p "$port" eval "for i = 1, tonumber(ARGV[1]) do
  redis.call('ZADD', KEYS[1], i, 'seed' .. i)
  redis.call('HSET', 'player:seed' .. i, 'name', 'Seed ' .. i)
end" 1 "board:Top Score" "$seed" >/dev/null

read_options=(); replica_ports=()
for r in $(seq "$replicas"); do
  rport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mkdir "$dir/replica$r"
  redis-server services/redis.conf --port "$rport" --appendfsync "$fsync" --dir "$dir/replica$r" --daemonize no \
    --logfile "$dir/replica$r/redis.log" --replicaof 127.0.0.1 "$port" &
  replica_pids+=($!)
  read_options+=(--read-replica "127.0.0.1:$rport"); replica_ports+=(--read-replica "$rport")
done
for _ in $(seq 400); do
  [ "$(redis-cli -p "$port" info replication | grep -c 'state=online')" -ge "$replicas" ] && break; sleep 0.05
done

# Generous limits: the benchmark measures the work of a request, not how fast it is refused.
# SERVERS processes share the port (--reuse-port): the kernel spreads the clients' connections.
server_port=0
for n in $(seq "$servers"); do
  "$build/services/tumbrelix-services" --port "$server_port" --reuse-port --redis-port "$port" --threads "$threads" \
    "${read_options[@]}" --replica-acks "$acks" \
    --rate-burst 1000000000 --rate-per-second 1000000000 --signup-burst 100000 >"$dir/server$n.out" 2>"$dir/server$n.err" &
  server_pids+=($!)
  for _ in $(seq 200); do grep -q listening "$dir/server$n.out" 2>/dev/null && break; sleep 0.05; done
  server_port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$dir/server$n.out")
  [ -n "$server_port" ] || { cat "$dir/server$n.err"; echo "load.sh: the server did not start" >&2; exit 1; }
done

echo "tumbrelix-services load: $clients clients, $seconds s per phase, a board of $seed players, $servers server processes of $threads threads, appendfsync $fsync, $replicas replicas serving reads, posts confirmed by $acks, $(nproc) cores"
# One client process tops out near 25,000 requests/s on its own; LOADERS processes share the clients
# (each its share) and their rates are added up.
for n in $(seq "$loaders"); do
  "$build/bench/services/services_load" --port "$server_port" --clients $((clients / loaders)) --seconds "$seconds" >"$dir/load$n.out" &
  load_pids+=($!)
done
for pid in "${load_pids[@]}"; do wait "$pid"; done
cat "$dir"/load*.out
[ "$loaders" -gt 1 ] && awk '{ rate[$1] += $8 } END { for (p in rate) printf "%-6s %8.0f /s in all (%d processes)\n", p, rate[p], '"$loaders"' }' "$dir"/load*.out | sort -r
"$build/bench/services/services_raw_redis" --redis-port "$port" --clients "$clients" --seconds "$seconds" \
  --replica-acks "$acks" "${replica_ports[@]}"
"$build/bench/services/services_slow_clients" --port "$server_port" --idle "$idle" --slow "$slow" --seconds "$seconds"
