// Reads each library's dynamic symbol table and checks that it exports
// exactly the twenty C functions of its width and the six classification
// templates for its own type (the list in exports.txt), and that the long
// double library's nextafterl and nexttowardl are one entry point.
#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

#if defined(__LP64__)
using Ehdr = Elf64_Ehdr;
using Shdr = Elf64_Shdr;
using Sym = Elf64_Sym;
#  define SYM_BIND ELF64_ST_BIND
#else
using Ehdr = Elf32_Ehdr;
using Shdr = Elf32_Shdr;
using Sym = Elf32_Sym;
#  define SYM_BIND ELF32_ST_BIND
#endif

// Defined global symbols of a shared library, demangled, with their values.
std::map<std::string, std::uint64_t> exported_symbols(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::uint64_t> out;
    if (image.size() < sizeof(Ehdr)) return out;
    Ehdr eh;
    std::memcpy(&eh, image.data(), sizeof eh);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        std::memcpy(&sh, image.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        if (sh.sh_type != SHT_DYNSYM) continue;
        Shdr strings;
        std::memcpy(&strings, image.data() + eh.e_shoff + sh.sh_link * eh.e_shentsize, sizeof strings);
        for (std::size_t off = sh.sh_entsize; off < sh.sh_size; off += sh.sh_entsize) {
            Sym s;
            std::memcpy(&s, image.data() + sh.sh_offset + off, sizeof s);
            const int bind = SYM_BIND(s.st_info);
            if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            std::string name = image.data() + strings.sh_offset + s.st_name;
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> plain(
                abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
            out[status == 0 ? std::string(plain.get()) : name] = s.st_value;
        }
    }
    return out;
}

// The list in exports.txt (shared with the Windows check of the DLLs), with
// @S@ and @T@ replaced by the width's suffix and type.
std::set<std::string> expected(const std::string& suffix, const std::string& type) {
    std::set<std::string> out;
    std::ifstream list(TARVIK_MATH_EXPORTS_LIST);
    std::string line;
    while (std::getline(list, line)) {
        line = line.substr(0, line.find('#'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"@S@", suffix}, {"@T@", type}}) {
            for (auto at = line.find(key); at != std::string::npos; at = line.find(key, at + value.size())) {
                line.replace(at, key.size(), value);
            }
        }
        out.insert(line);
    }
    return out;
}

struct library {
    const char* path;
    const char* suffix;
    const char* type;
};

TEST(Exports, EachLibraryExportsExactlyItsWidth) {
    const library libs[] = {{TARVIK_MATH_C99F_PATH, "f", "float"},
                            {TARVIK_MATH_C99_PATH, "", "double"},
                            {TARVIK_MATH_C99L_PATH, "l", "long double"}};
    for (const library& lib : libs) {
        SCOPED_TRACE(lib.path);
        const auto symbols = exported_symbols(lib.path);
        std::set<std::string> names;
        for (const auto& [name, value] : symbols) {
            // Linker-made markers of the file layout are not part of the interface.
            if (name == "_init" || name == "_fini" || name == "_edata" || name == "_end" ||
                name == "__bss_start") {
                continue;
            }
            names.insert(name);
        }
        EXPECT_EQ(names, expected(lib.suffix, lib.type));
    }
    const auto l = exported_symbols(TARVIK_MATH_C99L_PATH);
    ASSERT_TRUE(l.count("tarvik_nextafterl") && l.count("tarvik_nexttowardl"));
    EXPECT_EQ(l.at("tarvik_nextafterl"), l.at("tarvik_nexttowardl"));
    const auto d = exported_symbols(TARVIK_MATH_C99_PATH);
    EXPECT_NE(d.at("tarvik_nextafter"), d.at("tarvik_nexttoward"));
}

}  // namespace
