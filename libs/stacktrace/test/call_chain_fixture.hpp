// The tests read source lines of this file: its layout stays as written.
// clang-format off
// A known call chain in the test binary: outer -> middle -> inner -> collect.
#ifndef TARVIK_STACKTRACE_TEST_CALL_CHAIN_FIXTURE_HPP
#define TARVIK_STACKTRACE_TEST_CALL_CHAIN_FIXTURE_HPP

#include <cstddef>

namespace chain_fixture {

struct captured {
    const void* frames[16];
    std::size_t count;
};

// Collects with skip 0 from chain_inner; so frames[0] lies in collect,
// frames[1] in chain_inner, frames[2] in chain_middle, frames[3] in chain_outer.
captured capture_through_chain();

// The entry address of a function whose qualified name is longer than 255
// characters, and that name (without its parameter list, "(int)").
const void* long_named_function_address();
const char* long_named_function_name();

}  // namespace chain_fixture

#endif
