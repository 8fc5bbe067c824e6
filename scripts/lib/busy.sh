# Sourced by bench.sh and startup.sh: how busy the machine is, so a figure
# taken under load can be told apart from one taken on a quiet machine.

# Share of all cores busy over one second, from /proc/stat.
busy_percent() {
  local a b
  a=($(head -n1 /proc/stat)); sleep 1; b=($(head -n1 /proc/stat))
  local total=0 idle=$(( (b[4] + b[5]) - (a[4] + a[5]) )) i
  for i in 1 2 3 4 5 6 7 8; do total=$((total + b[i] - a[i])); done
  echo $(( total > 0 ? 100 * (total - idle) / total : 0 ))
}

# With WAIT_QUIET=N, waits up to N seconds for the machine to fall below 10 % busy.
wait_quiet() {
  local deadline=$((SECONDS + ${WAIT_QUIET:-0})) busy
  while busy="$(busy_percent)"; [ "$busy" -ge 10 ] && [ "$SECONDS" -lt "$deadline" ]; do :; done
  echo "$busy"
}
