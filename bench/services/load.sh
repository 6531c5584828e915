#!/usr/bin/env bash
# Load benchmark of tumbrelix-services on loopback: starts a Redis (services/redis.conf, in a
# temporary folder, a board seeded with SEED players) and a server, runs services_load against them
# with CLIENTS keep-alive clients for DURATION seconds per phase, then services_slow_clients (health
# checks while IDLE idle and SLOW slow connections stay open), and stops both.
#   bench/services/load.sh [BUILD_DIR]     (default build/release)
#   CLIENTS=64 DURATION=5 SEED=100000 THREADS=128 FSYNC=always IDLE=2000 SLOW=200 bench/services/load.sh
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
for f in "$build/services/tumbrelix-services" "$build/bench/services/services_load" "$build/bench/services/services_slow_clients"; do
  test -x "$f" || { echo "load.sh: $f is missing; build first (cmake --build $build)" >&2; exit 1; }
done

dir=$(mktemp -d /tmp/tumbrelix-services-load.XXXXXX)
redis_pid=""; server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
redis-server services/redis.conf --port "$port" --appendfsync "$fsync" --dir "$dir" --daemonize no --logfile "$dir/redis.log" &
redis_pid=$!
for _ in $(seq 200); do redis-cli -p "$port" ping 2>/dev/null | grep -q PONG && break; sleep 0.05; done
redis-cli -p "$port" eval "for i = 1, tonumber(ARGV[1]) do
  redis.call('ZADD', KEYS[1], i, 'seed' .. i)
  redis.call('HSET', 'player:seed' .. i, 'name', 'Seed ' .. i)
end" 1 "board:Top Score" "$seed" >/dev/null

# Generous limits: the benchmark measures the work of a request, not how fast it is refused.
"$build/services/tumbrelix-services" --port 0 --redis-port "$port" --threads "$threads" \
  --rate-burst 1000000000 --rate-per-second 1000000000 --signup-burst 100000 >"$dir/server.out" 2>"$dir/server.err" &
server_pid=$!
for _ in $(seq 200); do grep -q listening "$dir/server.out" 2>/dev/null && break; sleep 0.05; done
server_port=$(sed -n 's/.*listening on .*:\([0-9]*\)$/\1/p' "$dir/server.out")
[ -n "$server_port" ] || { cat "$dir/server.err"; echo "load.sh: the server did not start" >&2; exit 1; }

echo "tumbrelix-services load: $clients clients, $seconds s per phase, a board of $seed players, $threads server threads, appendfsync $fsync, $(nproc) cores"
"$build/bench/services/services_load" --port "$server_port" --clients "$clients" --seconds "$seconds"
"$build/bench/services/services_slow_clients" --port "$server_port" --idle "$idle" --slow "$slow" --seconds "$seconds"
