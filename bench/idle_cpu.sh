#!/usr/bin/env bash
# Processor time the program uses while the main menu waits for a key, in a real terminal
# (tmux), over a number of seconds (default 10). Prints the share of one core, and the same
# as a row of the README's performance table.
#   bench/idle_cpu.sh [build/reelbox] [seconds]
set -euo pipefail
program="$(realpath "${1:-build/reelbox}")"
seconds="${2:-10}"
socket="reelbox-idle-$$"
dir="$(mktemp -d)"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

tmux -L "$socket" -f /dev/null new-session -d -s idle -x 80 -y 25 -c "$dir" "$program" >/dev/null
wait_for() {
  for _ in $(seq 200); do
    tmux -L "$socket" capture-pane -p -t idle | grep -q "$1" && return 0
    sleep 0.05
  done
  echo "idle_cpu: '$1' did not appear" >&2
  exit 1
}
wait_for "Press Any key"
tmux -L "$socket" send-keys -t idle Space
wait_for "8  - QUIT"
pid="$(tmux -L "$socket" display-message -p -t idle '#{pane_pid}')"
# The scheduler's count in nanoseconds where the kernel keeps it, else clock ticks.
if [ -r "/proc/$pid/schedstat" ]; then
  used() { awk '{print $1}' "/proc/$pid/schedstat"; }
  per_second=1000000000
else
  used() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  per_second="$(getconf CLK_TCK)"
fi
before="$(used)"
sleep "$seconds"
after="$(used)"
awk -v u=$((after - before)) -v hz="$per_second" -v s="$seconds" 'BEGIN {
  printf "idle at the main menu in tmux: %.3f%% of one core over %d s (%.1f ms of processor time)\n", 100 * u / hz / s, s, 1000 * u / hz
  printf "| processor time idle at the main menu, %d s, in tmux | %.3f%% of one core (%.1f ms of processor time) | target: at most 0.05%% | `bench/idle_cpu.sh build-bench/reelbox` |\n", s, 100 * u / hz / s, 1000 * u / hz
}'
