// Execution contexts: a generator whose body runs on a stack of its own and
// hands values to the showcase one switch at a time.
#include <string>

#include <tarvik/context.hpp>

#include "generator.hpp"
#include "showcase_section.hpp"

SHOWCASE_SECTION(70, "execution contexts") {
    using tarvik::context::stack_traits;
    out << "page size " << stack_traits::page_size() << " bytes, default stack "
        << stack_traits::default_size() << " bytes\n";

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
}
