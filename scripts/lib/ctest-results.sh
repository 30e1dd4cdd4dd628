# Sourced by scripts/test and scripts/wine-ctest.

# count_results: reads CTest output on stdin; prints the failed and total
# counts of the summary lines of its runs ("N% tests passed, F tests failed
# out of T"), summed: "0 0" when there is none. wine-ctest's own summing
# lines ("wine-ctest: ...") are left out, so its output sums the same way.
count_results() {
  grep -v "^wine-ctest:" | grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" |
    sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/' |
    awk '{ f += $1; t += $2 } END { print f + 0, t + 0 }'
}
