// The showcase: every library of the collection doing its job, one section
// each (see showcase_section.hpp and the folders beside this file).
#include <algorithm>
#include <iostream>

#include <tarvik/timer.hpp>

#include "showcase_section.hpp"

int main() {
    // Times the whole showcase and reports when main returns.
    tarvik::timer::auto_cpu_timer whole_program(std::cout, 3, "showcase took %ws wall, %ts CPU (%p%)\n");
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
