// Links both stack-trace libraries, bypassing the build's refusal: it must
// not get past loading. Were it to run, it would print its trace.
#include <iostream>

#include <tarvik/stacktrace.hpp>

int main() {
    std::cout << "ran with " << tarvik::stacktrace::stacktrace::current().size() << " frames\n";
    return 0;
}
