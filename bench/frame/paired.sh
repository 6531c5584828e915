#!/usr/bin/env bash
# Paired, interleaved frame rates of the page and the native build on level 1's first sub-level,
# both pinned to the same cores: RUNS rounds of one page run then one native run, each figure and
# the medians, with the machine's load before and after.
#   bench/frame/paired.sh SITE_DIR GAME [RUNS] [CORES]
#   e.g. bench/frame/paired.sh build/web/site build/release/tumbrelix 6 2-5
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=$1
game=$2
runs=${3:-6}
cores=${4:-2-5}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
pages=() natives=()
for ((i = 1; i <= runs; ++i)); do
    p=$(taskset -c "$cores" node "$root/web/test/frame-rate.mjs" "$site" 5 | awk '/page fps/ { print $3 }')
    n=$(taskset -c "$cores" "$here/native-frame-rate.sh" "$game" 150 | awk '/native fps/ { print $3 }')
    echo "run $i: page $p native $n"
    pages+=("$p")
    natives+=("$n")
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
mp=$(printf '%s\n' "${pages[@]}" | median)
mn=$(printf '%s\n' "${natives[@]}" | median)
awk -v p="$mp" -v n="$mn" 'BEGIN { printf "median: page %.2f fps, native %.2f fps, page/native %.2f\n", p, n, p / n }'
