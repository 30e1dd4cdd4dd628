// The showcase: every library of the collection doing its job, one section
// each (see showcase_section.hpp and the folders beside this file).
// The CPU-timer folder adds a timer of the whole program, which reports after
// main returns.
#include <algorithm>
#include <iostream>

#include "showcase_section.hpp"

int main() {
    auto& all = showcase::sections();
    std::sort(all.begin(), all.end(),
              [](const showcase::section& a, const showcase::section& b) { return a.order < b.order; });
    for (const auto& s : all) {
        std::cout << "== " << s.title << " ==\n";
        s.run(std::cout);
        std::cout << '\n';
    }
    return 0;
}
