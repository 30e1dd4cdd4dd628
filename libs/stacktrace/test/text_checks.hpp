// Checks on the texts of resolved frames, shared by the stack-trace tests.
#pragma once

#include <string>

// True when `text` ends with `tail`; a predicate for EXPECT_PRED2, which
// prints both texts when it fails.
inline bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
