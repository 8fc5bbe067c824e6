# Sourced by the scripts that install what they need with apt-get; they set
# the array `apt` (apt-get with sudo where not root) before calling these.

# installed <package>: whether dpkg has it installed.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

# install_keeping_all <package...>: installs them, unless apt would remove or
# replace a package the machine has (returns 2 then, without installing);
# returns 1 when apt fails.
install_keeping_all() {
  local simulated
  # Read whole: grep -q stopping at the first match would fail the pipe
  # under pipefail, and the check with it.
  simulated="$("${apt[@]}" -s install --no-install-recommends "$@" 2>&1)" || true
  if grep -q '^Remv' <<<"$simulated"; then return 2; fi
  "${apt[@]}" install -y -qq --no-install-recommends "$@" >/dev/null || return 1
}
