// Execution contexts: a generator whose body runs on a stack of its own and
// hands values to the showcase one switch at a time.
#include <string>

#include <tarvik/context.hpp>
#include <tarvik/execution_monitor.hpp>

#include "generator.hpp"
#include "showcase_section.hpp"

namespace {

volatile bool stop_deep = false;  // never set: the recursion has no end the optimiser could see

// About 1 KiB of stack per level, without end.
__attribute__((noinline)) int deep(int level) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(level);
    if (stop_deep) return frame[0];
    return deep(level + 1) + frame[0];
}

}  // namespace

SHOWCASE_SECTION(70, "execution contexts") {
    using tarvik::context::stack_traits;
    out << "page size " << stack_traits::page_size() << " bytes, default stack "
        << stack_traits::default_size() << " bytes, guard area below each guarded stack "
        << tarvik::context::guarded_stack_allocator::guard_size() << " bytes\n";

    {
        // An endless body: the generator is dropped after twelve values, and
        // dropping it unwinds the suspended body.
        generator<unsigned long long> fibonacci([&out](generator<unsigned long long>::yielder& yield) {
            struct farewell {
                std::ostream& out;
                ~farewell() { out << "(fibonacci body unwound when its generator went away)\n"; }
            } last_words{out};
            unsigned long long a = 0, b = 1;
            for (;;) {
                yield(a);
                b += a;
                a = b - a;
            }
        });
        out << "fibonacci:";
        for (int i = 0; i < 12; ++i) out << ' ' << *fibonacci.next();
        out << '\n';
    }

    generator<std::string> words([](generator<std::string>::yielder& yield) {
        for (const char* word : {"each", "word", "is", "one", "switch", "away"}) yield(word);
    });
    out << "words:";
    while (auto word = words.next()) out << ' ' << *word;
    out << " (body finished)\n";

    // A body that needs far more than its 16 KiB stack: it runs into the
    // guard below the stack, and the execution monitor reports the fault.
    tarvik::execution_monitor monitor;
    try {
        monitor.execute([] {
            generator<int> greedy([](generator<int>::yielder& yield) { yield(deep(0)); }, 16 * 1024);
            return *greedy.next();
        });
        out << "the greedy body fit its stack\n";
    } catch (tarvik::execution_exception const& e) {
        out << "a body that outgrows its 16 KiB guarded stack: failure " << static_cast<int>(e.code())
            << ", \"" << e.what() << "\"\n";
    }
}
