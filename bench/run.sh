#!/usr/bin/env bash
# Measures greet and keygreet beside what a user would otherwise run, and prints a table of
# medians and ratios. Figures only: nothing here passes or fails on a time.
#
#   bench/run.sh [RUNS]     RUNS: hyperfine runs per command (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000}

scripts/install-packages.sh cmake make g++ binutils googletest libgtest-dev musl-tools hyperfine \
  jq time
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGREET_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
bin=$build/bin           # linked dynamically against glibc
musl=$build/bin/static   # linked statically against musl: what is installed
tools=$build/bench
musl_tools=$build/static/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'ab' >"$work/keys"
cat >"$work/keygreet.bash" <<'SCRIPT'
read -rsn1
printf 'My First Program'
read -rsn1
SCRIPT

# time_all NAME COMMAND [NAME COMMAND...]: times every command, with standard output to a
# file and no shell in between, in $rounds rounds of $runs / $rounds runs each, one command
# after the other in every round and in a turning order, so that a drift in the machine's
# speed over the minutes, or a cost of running first, touches them all alike. $work/times.json gets each command's times pooled over the rounds.
rounds=50
time_all() {
  local names=() commands=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  local count=${#names[@]}
  for round in $(seq "$rounds"); do
    # Each round starts with the next command, so that none always runs first.
    local named=()
    for i in $(seq 0 $((count - 1))); do
      local k=$(((i + round) % count))
      named+=(-n "${names[k]}" "${commands[k]}")
    done
    hyperfine -N --warmup 3 --runs $((runs / rounds)) --output="$work/out" \
      --export-json "$work/round$round.json" "${named[@]}" >/dev/null 2>&1
  done
  jq -s '[.[].results[]] | group_by(.command)
         | map({command: .[0].command, times: (map(.times) | add)})' \
    "$work"/round*.json >"$work/times.json"
  rm -f "$work"/round*.json
}
# median_ms NAME: the median of the pooled times of command NAME, in milliseconds.
median_ms() {
  jq -r --arg name "$1" '.[] | select(.command == $name) | .times | sort
    | if length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end
    | . * 1000' "$work/times.json" | awk '{ printf "%.3f", $1 }'
}
# peak_kib COMMAND...: the median peak resident size over 21 runs, stdout to a file.
peak_kib() {
  for _ in $(seq 21); do
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out" <"$work/keys"
    cat "$work/rss"
  done | sort -n | sed -n 11p
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Every command at once. keygreet reads a two-byte file, set by a launcher that then execs
# the program: both sides pay for the launcher, whose own cost is timed too.
time_all \
  greet "$bin/greet" c_printf "$tools/c_printf" floor "$tools/syscall_floor" \
  coreutils "/usr/bin/printf 'My first Program'" \
  greet_glibc_static "$tools/greet_static" c_printf_glibc_static "$tools/c_printf_static" \
  greet_musl "$musl/greet" c_printf_musl "$musl_tools/c_printf" \
  keygreet "$tools/with_stdin $work/keys $bin/keygreet" \
  keygreet_glibc_static "$tools/with_stdin $work/keys $tools/keygreet_static" \
  keygreet_musl "$tools/with_stdin $work/keys $musl/keygreet" \
  bash "$tools/with_stdin $work/keys $(command -v bash) $work/keygreet.bash" \
  launcher "$tools/with_stdin $work/keys $tools/syscall_floor"
greet=$(median_ms greet)
c_printf=$(median_ms c_printf)
floor=$(median_ms floor)
coreutils=$(median_ms coreutils)
greet_glibc_static=$(median_ms greet_glibc_static)
c_printf_glibc_static=$(median_ms c_printf_glibc_static)
greet_musl=$(median_ms greet_musl)
c_printf_musl=$(median_ms c_printf_musl)
greet_rss=$(peak_kib "$bin/greet")
greet_musl_rss=$(peak_kib "$musl/greet")
c_printf_rss=$(peak_kib "$tools/c_printf")
floor_rss=$(peak_kib "$tools/syscall_floor")
coreutils_rss=$(peak_kib /usr/bin/printf 'My first Program')

keygreet=$(median_ms keygreet)
keygreet_glibc_static=$(median_ms keygreet_glibc_static)
keygreet_musl=$(median_ms keygreet_musl)
bash_script=$(median_ms bash)
# What the launcher itself adds: its run of the floor program, less the floor's own time.
launcher=$(awk -v l="$(median_ms launcher)" -v f="$floor" 'BEGIN { printf "%.3f", l - f }')
net_ratio() { awk -v a="$1" -v b="$2" -v l="$launcher" 'BEGIN { printf "%.2f", (a - l) / (b - l) }'; }
keygreet_rss=$(peak_kib "$bin/keygreet")
keygreet_musl_rss=$(peak_kib "$musl/keygreet")
bash_rss=$(peak_kib bash "$work/keygreet.bash")

# keygreet on a pseudo-terminal.
"$tools/pty_latency" 300 2 >"$work/pty"
latency_median=$(awk '$1 == "latency_median_us" { print $2 }' "$work/pty")
latency_p99=$(awk '$1 == "latency_p99_us" { print $2 }' "$work/pty")
wait_ticks=$(awk '$1 == "wait_cpu_ticks" { print $2 }' "$work/pty")

size() { stat -c %s "$1"; }
kib() { awk -v b="$(size "$1")" 'BEGIN { printf "%.1f KiB", b / 1024 }'; }

cat <<TABLE
| measurement | ours | compared with | theirs | ratio | target |
| --- | ---: | --- | ---: | ---: | --- |
| greet (musl, static) > file, median ms | $greet_musl | write + exit only (floor) | $floor | $(ratio "$greet_musl" "$floor") | ≤ 1.10 |
| greet (musl, static) > file, median ms | $greet_musl | C printf program, musl static | $c_printf_musl | $(ratio "$greet_musl" "$c_printf_musl") | |
| greet (musl, static) > file, median ms | $greet_musl | C printf program, glibc static | $c_printf_glibc_static | $(ratio "$greet_musl" "$c_printf_glibc_static") | |
| greet (musl, static) > file, median ms | $greet_musl | C printf program, glibc dynamic | $c_printf | $(ratio "$greet_musl" "$c_printf") | |
| greet (musl, static) > file, median ms | $greet_musl | coreutils printf | $coreutils | $(ratio "$greet_musl" "$coreutils") | ≤ 0.50 |
| greet (glibc, dynamic) > file, median ms | $greet | C printf program, same build | $c_printf | $(ratio "$greet" "$c_printf") | ≤ 1.10 |
| greet (glibc, dynamic) > file, median ms | $greet | write + exit only (floor) | $floor | $(ratio "$greet" "$floor") | |
| greet (glibc, dynamic) > file, median ms | $greet | coreutils printf | $coreutils | $(ratio "$greet" "$coreutils") | |
| greet (glibc, static) > file, median ms | $greet_glibc_static | C printf program, glibc static | $c_printf_glibc_static | $(ratio "$greet_glibc_static" "$c_printf_glibc_static") | |
| greet peak memory, KiB: musl static / glibc dynamic | $greet_musl_rss / $greet_rss | C printf (glibc) / floor / coreutils | $c_printf_rss / $floor_rss / $coreutils_rss | $(ratio "$greet_musl_rss" "$c_printf_rss") | |
| keygreet (musl, static) < 2-byte file, median ms (with launcher) | $keygreet_musl | bash read -rsn1 script | $bash_script | $(ratio "$keygreet_musl" "$bash_script") | |
| the same, less the launcher's $launcher ms | | | | $(net_ratio "$keygreet_musl" "$bash_script") | ≤ 0.25 |
| write + exit only (floor), less the launcher: the least any program can take | | bash read -rsn1 script | | $(net_ratio "$(median_ms launcher)" "$bash_script") | |
| keygreet (glibc, dynamic) < 2-byte file, median ms (with launcher) | $keygreet | bash read -rsn1 script | $bash_script | $(ratio "$keygreet" "$bash_script") | |
| the same, less the launcher | | | | $(net_ratio "$keygreet" "$bash_script") | ≤ 0.50 |
| keygreet (glibc, static), less the launcher | | bash read -rsn1 script | | $(net_ratio "$keygreet_glibc_static" "$bash_script") | |
| keygreet peak memory, KiB: musl static / glibc dynamic | $keygreet_musl_rss / $keygreet_rss | bash script | $bash_rss | $(ratio "$keygreet_musl_rss" "$bash_rss") | |
| key to greeting on a pty (glibc), µs | median $latency_median, p99 $latency_p99 | | | | |
| CPU ticks during a 2 s wait | $wait_ticks | | | | 0 |
| greet / keygreet (musl, static, stripped) | $(kib "$musl/greet") / $(kib "$musl/keygreet") | glibc static | $(kib "$tools/greet_static") / $(kib "$tools/keygreet_static") | | |
| greet.com / keygreet.com, bytes | $(size "$bin/greet.com") / $(size "$bin/keygreet.com") | | | | ≤ 1024 |
TABLE
if [ -e "$bin/greet.exe" ]; then
  echo "| greet.exe / keygreet.exe, bytes | $(size "$bin/greet.exe") / $(size "$bin/keygreet.exe") | | | | ≤ 16384 |"
fi
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'),"\
  "$(uname -sr); $runs runs per command in $rounds interleaved rounds (bench/run.sh $runs). musl static: the programs as"\
  "installed; glibc dynamic: the same sources linked against the system's shared C library;"\
  "glibc static: linked with -static, for comparison only."
