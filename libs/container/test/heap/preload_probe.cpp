// A program for the preloaded-allocator tests: makes a few allocations
// through the process's malloc and prints what it observes, one "name value"
// line each. With the argument "threads" it starts (and ends) a second
// thread first, so the allocator sees a multi-threaded program.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool all_bytes_are(const void* block, std::size_t n, unsigned char value) {
    const auto* b = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] != value) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "threads") == 0) std::thread([] {}).join();
    void* p = std::malloc(2000);
    if (p == nullptr) return 1;
    std::printf("usable_2000 %zu\n", malloc_usable_size(p));
    std::memset(p, 0x5A, 2000);

    void* q = std::realloc(p, 1500);
    if (q == nullptr) return 1;
    std::printf("shrunk_to_1500_same_block %d\n", q == p ? 1 : 0);
    std::printf("usable_after_shrinking_to_1500 %zu\n", malloc_usable_size(q));

    void* r = std::realloc(q, 3000);
    if (r == nullptr) return 1;
    std::printf("grown_to_3000_kept_contents %d\n", all_bytes_are(r, 1500, 0x5A) ? 1 : 0);

    void* s = std::realloc(r, 100);
    if (s == nullptr) return 1;
    std::printf("usable_after_shrinking_to_100 %zu\n", malloc_usable_size(s));
    std::printf("shrunk_to_100_kept_contents %d\n", all_bytes_are(s, 100, 0x5A) ? 1 : 0);
    std::free(s);
    return 0;
}
