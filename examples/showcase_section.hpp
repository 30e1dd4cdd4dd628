// The showcase prints one section per library. Each library adds a file in
// examples/<library>/ that registers its section:
//
//   SHOWCASE_SECTION(30, "memory resources") {
//       out << "...";
//   }
//
// Sections run in ascending order of their number, so the output reads in the
// order of the collection (foundation first).
#ifndef TARVIK_EXAMPLES_SHOWCASE_SECTION_HPP
#define TARVIK_EXAMPLES_SHOWCASE_SECTION_HPP

#include <ostream>
#include <vector>

namespace showcase {

using section_function = void (*)(std::ostream& out);

struct section {
    int order;
    const char* title;
    section_function run;
};

// All sections registered so far (filled before main by static registrars).
inline std::vector<section>& sections() {
    static std::vector<section> all;
    return all;
}

struct registrar {
    registrar(int order, const char* title, section_function run) {
        sections().push_back({order, title, run});
    }
};

}  // namespace showcase

#define SHOWCASE_CONCAT_INNER(a, b) a##b
#define SHOWCASE_CONCAT(a, b) SHOWCASE_CONCAT_INNER(a, b)
#define SHOWCASE_SECTION(order, title)                                            \
  static void SHOWCASE_CONCAT(showcase_section_, order)(std::ostream & out);      \
  static const ::showcase::registrar SHOWCASE_CONCAT(showcase_registrar_, order){ \
      order, title, &SHOWCASE_CONCAT(showcase_section_, order)};                  \
  static void SHOWCASE_CONCAT(showcase_section_, order)(std::ostream & out)

#endif
