#!/usr/bin/env bash
# Measures greet and keygreet beside what a user would otherwise run, and prints a table of
# medians and ratios. Figures only: nothing here passes or fails on a time.
#
#   bench/run.sh [RUNS]     RUNS: hyperfine runs per command (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000}

scripts/install-packages.sh cmake make g++ binutils googletest libgtest-dev hyperfine jq time
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGREET_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
bin=$build/bin
tools=$build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'ab' >"$work/keys"
cat >"$work/keygreet.bash" <<'SCRIPT'
read -rsn1
printf 'My First Program'
read -rsn1
SCRIPT

# median_ms NAME: the median of hyperfine's runs of command NAME in $work/times.json.
median_ms() {
  jq -r --arg name "$1" \
    '.results[] | select(.command == $name) | .median * 1000 | . * 1000 | round / 1000' \
    "$work/times.json"
}
# peak_kib COMMAND...: the median peak resident size over 21 runs, stdout to a file.
peak_kib() {
  for _ in $(seq 21); do
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out" <"$work/keys"
    cat "$work/rss"
  done | sort -n | sed -n 11p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# greet, standard output to a file, without a shell in between.
hyperfine -N --warmup 100 --runs "$runs" --output="$work/out" --export-json "$work/times.json" \
  -n greet "$bin/greet" -n c_printf "$tools/c_printf" -n floor "$tools/syscall_floor" \
  -n coreutils "/usr/bin/printf 'My first Program'" \
  -n greet_static "$tools/greet_static" -n c_printf_static "$tools/c_printf_static" \
  2>/dev/null >/dev/null
greet=$(median_ms greet)
c_printf=$(median_ms c_printf)
floor=$(median_ms floor)
coreutils=$(median_ms coreutils)
greet_static=$(median_ms greet_static)
c_printf_static=$(median_ms c_printf_static)
greet_rss=$(peak_kib "$bin/greet")
c_printf_rss=$(peak_kib "$tools/c_printf")
floor_rss=$(peak_kib "$tools/syscall_floor")
coreutils_rss=$(peak_kib /usr/bin/printf 'My first Program')

# keygreet, standard input from a two-byte file, set by a launcher that then execs the
# program: both sides pay for the launcher, and no shell is timed.
hyperfine -N --warmup 100 --runs "$runs" --output="$work/out" --export-json "$work/times.json" \
  -n keygreet "$tools/with_stdin $work/keys $bin/keygreet" \
  -n keygreet_static "$tools/with_stdin $work/keys $tools/keygreet_static" \
  -n bash "$tools/with_stdin $work/keys $(command -v bash) $work/keygreet.bash" \
  -n launcher "$tools/with_stdin $work/keys $tools/syscall_floor" >/dev/null
keygreet=$(median_ms keygreet)
keygreet_static=$(median_ms keygreet_static)
bash_script=$(median_ms bash)
# What the launcher itself adds: its run of the floor program, less the floor's own time.
launcher=$(awk -v l="$(median_ms launcher)" -v f="$floor" 'BEGIN { printf "%.3f", l - f }')
net_ratio() { awk -v a="$1" -v b="$2" -v l="$launcher" 'BEGIN { printf "%.2f", (a - l) / (b - l) }'; }
keygreet_rss=$(peak_kib "$bin/keygreet")
bash_rss=$(peak_kib bash "$work/keygreet.bash")

# keygreet on a pseudo-terminal.
"$tools/pty_latency" 300 2 >"$work/pty"
latency_median=$(awk '$1 == "latency_median_us" { print $2 }' "$work/pty")
latency_p99=$(awk '$1 == "latency_p99_us" { print $2 }' "$work/pty")
wait_ticks=$(awk '$1 == "wait_cpu_ticks" { print $2 }' "$work/pty")

greet_com=$(stat -c %s "$bin/greet.com")
keygreet_com=$(stat -c %s "$bin/keygreet.com")

cat <<TABLE
| measurement | ours | compared with | theirs | ratio | target |
| --- | ---: | --- | ---: | ---: | --- |
| greet > file, median ms | $greet | C printf program, same build | $c_printf | $(ratio "$greet" "$c_printf") | ≤ 1.10 |
| greet > file, median ms | $greet | write + exit only (floor) | $floor | $(ratio "$greet" "$floor") | |
| greet > file, median ms | $greet | coreutils printf | $coreutils | $(ratio "$greet" "$coreutils") | ≤ 0.50 |
| greet linked statically, median ms | $greet_static | C printf program, static | $c_printf_static | $(ratio "$greet_static" "$c_printf_static") | |
| greet linked statically, median ms | $greet_static | coreutils printf | $coreutils | $(ratio "$greet_static" "$coreutils") | ≤ 0.50 |
| greet peak memory, KiB | $greet_rss | C printf / floor / coreutils | $c_printf_rss / $floor_rss / $coreutils_rss | $(ratio "$greet_rss" "$c_printf_rss") | |
| keygreet < 2-byte file, median ms (with launcher) | $keygreet | bash read -rsn1 script | $bash_script | $(ratio "$keygreet" "$bash_script") | |
| the same, less the launcher's $launcher ms | | | | $(net_ratio "$keygreet" "$bash_script") | ≤ 0.50 |
| keygreet linked statically, less the launcher | | bash read -rsn1 script | | $(net_ratio "$keygreet_static" "$bash_script") | ≤ 0.50 |
| keygreet peak memory, KiB | $keygreet_rss | bash script | $bash_rss | $(ratio "$keygreet_rss" "$bash_rss") | |
| key to greeting on a pty, µs | median $latency_median, p99 $latency_p99 | | | | |
| CPU ticks during a 2 s wait | $wait_ticks | | | | 0 |
| greet.com, bytes | $greet_com | | | | ≤ 1024 |
| keygreet.com, bytes | $keygreet_com | | | | ≤ 1024 |
TABLE
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
  "$(uname -sr); $runs runs per command. The programs as built link the C library"\
  "dynamically; the static rows show what start-up costs without the dynamic loader."
