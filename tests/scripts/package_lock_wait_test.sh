#!/usr/bin/env bash
# scripts/package-lock-wait against a stand-in for the package manager that
# fails as apt-get does while another process holds a real lock (flock on a
# scratch file): it waits while the lock is held, gives up at its time limit,
# and passes any other failure through at once.
#
#   package_lock_wait_test.sh <path of scripts/package-lock-wait>
set -uo pipefail
wait_script=$1
work=$(mktemp -d)
holders=()
cleanup() {
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

lock=$work/lock-frontend
fake=$work/fake-apt-get
cat >"$fake" <<FAKE
#!/usr/bin/env bash
# Fails like apt-get while the lock is taken; otherwise does its job.
if ! flock -n "$lock" true; then
  echo "E: Could not get lock $lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock ($lock), is another process using it?" >&2
  exit 100
fi
if [[ \${1:-} == fail ]]; then
  echo "E: Unable to locate package no-such-package" >&2
  exit 100
fi
echo "installed"
FAKE
chmod +x "$fake"

failures=0
check() {  # check <description> <condition...>
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((10#$t / 1000))
}

hold_lock_for() {  # a process that holds the lock for $1 seconds; killing it frees the lock
  (
    exec 9>"$lock"
    flock 9
    exec sleep "$1"
  ) &
  holders+=($!)
  # Until the holder has the lock.
  for _ in $(seq 100); do flock -n "$lock" true || return 0; sleep 0.05; done
  echo "the lock holder did not start" >&2
  exit 1
}

# 1. A lock held for 2 s: the wait says so and the command then succeeds.
hold_lock_for 2
start=$(now_ms)
out=$("$wait_script" --timeout 60 --interval 0.2 -- "$fake" 2>"$work/err1")
status=$?
elapsed=$(($(now_ms) - start))
check "waits for the lock, then runs the command (status $status)" test "$status" -eq 0
check "the command's output passes through" test "$out" = installed
check "says that it waits and for whom" grep -q "holds the package manager's lock (held by process 4242 (apt-get)); waiting up to 60 s" "$work/err1"
check "says so once" test "$(grep -c waiting "$work/err1")" -eq 1
check "waited until the lock was free (${elapsed} ms)" test "$elapsed" -ge 1500
wait

# 2. A lock held longer than the time limit: apt's exit status and a message.
hold_lock_for 30
start=$(now_ms)
"$wait_script" --timeout 1 --interval 0.2 -- "$fake" 2>"$work/err2" >/dev/null
status=$?
elapsed=$(($(now_ms) - start))
check "gives up with the command's status (status $status)" test "$status" -eq 100
check "gives up after the time limit, not before and not much later (${elapsed} ms)" \
  test "$elapsed" -ge 1000 -a "$elapsed" -lt 10000
check "says that it gives up and how to wait longer" grep -q "still holds the package manager's lock after .* TARVIK_PACKAGE_LOCK_TIMEOUT" "$work/err2"
check "shows the package manager's own message" grep -q "^E: Could not get lock" "$work/err2"
kill "${holders[-1]}" 2>/dev/null
wait

# 3. The time limit from the environment.
hold_lock_for 30
TARVIK_PACKAGE_LOCK_TIMEOUT=1 "$wait_script" --interval 0.2 -- "$fake" 2>"$work/err3" >/dev/null
status=$?
check "the environment sets the time limit (status $status)" test "$status" -eq 100
check "the environment's limit is the one announced" grep -q "waiting up to 1 s" "$work/err3"
kill "${holders[-1]}" 2>/dev/null
wait

# 4. Another failure ends at once, with its status and its message.
start=$(now_ms)
"$wait_script" --timeout 60 --interval 0.2 -- "$fake" fail 2>"$work/err4" >/dev/null
status=$?
elapsed=$(($(now_ms) - start))
check "another failure keeps its status (status $status)" test "$status" -eq 100
check "another failure is not waited on (${elapsed} ms)" test "$elapsed" -lt 1900
check "another failure's message passes through" grep -q "Unable to locate package" "$work/err4"
check "another failure is not announced as a wait" test "$(grep -c waiting "$work/err4")" -eq 0

# 5. A bad time limit is refused.
"$wait_script" --timeout soon -- true 2>/dev/null
check "a malformed time limit is refused" test $? -eq 2

exit $((failures != 0))
