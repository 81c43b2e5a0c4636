#!/usr/bin/env bash
# Processor time the program uses while the main menu waits for a key, in a real terminal
# (tmux), over a number of seconds (default 10). Prints the share of one core.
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
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz="$(getconf CLK_TCK)"
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle at the main menu: %.2f%% of one core over %d s (%d ticks of 1/%d s)\n", 100 * t / hz / s, s, t, hz }'
