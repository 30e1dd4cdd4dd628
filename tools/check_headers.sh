#!/bin/sh
# Compiles every public header under include/tarvik/ on its own, so a header
# that leans on something its includer happened to pull in first shows up.
#
# usage: tools/check_headers.sh [compiler] [standard] [extra flags...]
#   compiler  default c++ (try g++, clang++, or "g++ -m32" via extra flags)
#   standard  default c++17 (e.g. c++20)
# Any warning counts as a failure. Prints each failing header with its
# diagnostics; exits 0 only when every header compiles cleanly.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${1:-c++}
std=${2:-c++17}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
count=0
# The Windows parts of the headers (detail/win32/) compile only for Windows.
for header in $(cd "$root/include" && find tarvik -name '*.hpp' -not -path '*/detail/win32/*' | sort); do
    count=$((count + 1))
    printf '#include <%s>\n' "$header" > "$work/tu.cpp"
    if ! "$cxx" -std="$std" -Wall -Wextra -Wpedantic -Werror "$@" \
            -I"$root/include" -fsyntax-only "$work/tu.cpp" > "$work/log" 2>&1; then
        echo "FAIL $header ($cxx -std=$std $*)"
        cat "$work/log"
        failed=$((failed + 1))
    fi
done
echo "$count headers, $failed failed ($cxx -std=$std $*)"
[ "$failed" -eq 0 ]
