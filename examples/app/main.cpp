// Rolls a die with the system's random source, then prints where it was
// called from: one call into each of two tarvik libraries.
#include <tarvik/random.hpp>
#include <tarvik/stacktrace.hpp>

#include <iostream>
#include <random>

int main() {
    tarvik::random::random_device device;
    std::uniform_int_distribution<int> die(1, 6);
    std::cout << "a die shows " << die(device) << '\n';

    auto const trace = tarvik::stacktrace::stacktrace::current();
    std::cout << "called from:\n" << trace;
    return trace.empty() ? 1 : 0;
}
