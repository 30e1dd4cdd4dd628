// A whole program for the preloaded-allocator benchmark: 8 threads doing
// random malloc, free and realloc of 1 B to 1 MiB through the process's
// malloc, whichever library provides it. Exits 0 when every block kept its
// contents. Given a file name, writes there the peak resident size and the
// resident size after every block was freed, in KiB: the memory the
// allocator took and the memory it kept.
//
//   container_heap_mixed_workload [resident-size-file]
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int threads = 8;
constexpr int operations = 200000;
constexpr std::size_t live_blocks = 256;

bool work(unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> log_size(0.0, 20.0 * 0.6931471805599453);  // 1 B .. 1 MiB
    struct block {
        unsigned char* p = nullptr;
        std::size_t n = 0;
    };
    std::vector<block> live(live_blocks);
    bool ok = true;
    for (int i = 0; i < operations; ++i) {
        block& b = live[rng() % live_blocks];
        const auto n = static_cast<std::size_t>(std::exp(log_size(rng)));
        if (b.p != nullptr &&
            (b.p[b.n - 1] != 0x5A || (b.n > 1 && b.p[0] != static_cast<unsigned char>(b.n)))) {
            ok = false;
        }
        switch (rng() % 3) {
            case 0:
                std::free(b.p);
                b = {};
                break;
            case 1: {
                auto* q = static_cast<unsigned char*>(std::realloc(b.p, n));
                if (q == nullptr) return false;
                b = {q, n};
                break;
            }
            default:
                std::free(b.p);
                b = {static_cast<unsigned char*>(std::malloc(n)), n};
                if (b.p == nullptr) return false;
        }
        if (b.p != nullptr) {
            b.p[0] = static_cast<unsigned char>(b.n);
            b.p[b.n - 1] = 0x5A;
        }
    }
    for (block& b : live) std::free(b.p);
    return ok;
}

// The resident size now, in KiB; 0 when it cannot be read.
long resident_kib() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

bool write_resident_sizes(const char* path) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return false;
    std::fprintf(f, "%ld %ld\n", static_cast<long>(usage.ru_maxrss), resident_kib());
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::thread> pool;
    std::vector<char> results(threads, 0);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(
            [t, &results] { results[static_cast<std::size_t>(t)] = work(static_cast<unsigned>(t) + 1); });
    }
    for (auto& th : pool) th.join();
    for (char r : results) {
        if (!r) return 1;
    }
    return argc > 1 && !write_resident_sizes(argv[1]) ? 1 : 0;
}
