# Sourced by the scripts that run Windows programs under Wine (wine-ctest,
# demo, test): where and how a Windows preset's programs run.

# The 32-bit virtual machine for kernels that refuse 32-bit programs.
readonly tarvik_vm=scripts/run-in-vm

# windows_route PRESET: sets `route` to how the preset's programs run here:
#   native  Wine on this machine's own kernel;
#   vm      Wine inside scripts/run-in-vm (a VM whose kernel runs 32-bit
#           programs), for win32 where this kernel refuses them, or anywhere
#           when TARVIK_32BIT_VM=1;
#   none    they cannot run here; `route_reason` says why.
# Inside the VM (TARVIK_IN_VM=1) the route is always native.
windows_route() {
  route=native route_reason=""
  [[ $1 == win32 && ${TARVIK_IN_VM:-0} != 1 ]] || return 0
  local why
  if [[ ${TARVIK_32BIT_VM:-0} == 1 ]]; then
    route=vm route_reason="TARVIK_32BIT_VM=1"
  elif ! why=$(scripts/can-run-win32 2>&1); then
    route=vm route_reason=$why
  else
    return 0
  fi
  if [[ ! -x /usr/lib/wine/wine ]]; then
    route=none route_reason="no 32-bit Wine loader (/usr/lib/wine/wine)"
  elif [[ ! -x $tarvik_vm ]]; then
    route=none route_reason="$route_reason, and no $tarvik_vm"
  fi
}

# in_32bit_vm SECONDS CMD...: runs CMD in the 32-bit VM (this folder and /tmp
# shared), killed after SECONDS; CMD sees TARVIK_IN_VM=1.
in_32bit_vm() {
  local seconds=$1
  shift
  echo "$(basename "$0"): running in a VM whose kernel runs 32-bit programs ($route_reason)" >&2
  TARVIK_IN_VM=1 "$tarvik_vm" --timeout "$seconds" -- "$@"
  local rc=$?
  # 125: the VM itself failed (QEMU has been seen to abort at start-up under
  # CPU emulation); once more, then that failure is the result.
  if [[ $rc == 125 ]]; then
    echo "$(basename "$0"): the VM failed; starting it once more" >&2
    TARVIK_IN_VM=1 "$tarvik_vm" --timeout "$seconds" -- "$@"
    rc=$?
  fi
  return $rc
}

# wine_environment PRESET: exports the Wine environment of the preset's build
# folder (its prefix, loader, server; written when the build is configured).
wine_environment() {
  local file=build/$1/wine-environment.sh
  if [[ ! -f $file ]]; then
    echo "$(basename "$0"): $file is missing: configure the $1 preset first" >&2
    return 1
  fi
  # shellcheck source=/dev/null
  source "$file"
  unset DISPLAY
}

# wine_boot: starts the prefix's Wine server and its services (making the
# prefix on first use: seconds natively, minutes under CPU emulation), all
# outputs to /dev/null: a service holding a pipe would keep its reader
# waiting.
wine_boot() {
  timeout 30 "$TARVIK_WINESERVER" -p60 </dev/null >/dev/null 2>&1
  timeout 900 "$TARVIK_WINE_LOADER" cmd /c exit </dev/null >/dev/null 2>&1
}

# wine_stop: ends the prefix's Wine server and its services.
wine_stop() {
  timeout 30 "$TARVIK_WINESERVER" -k </dev/null >/dev/null 2>&1
}
