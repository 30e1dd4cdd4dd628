// A program for the tests of the preloaded allocator's tuning and statistics
// entry points. Its arguments are a script of steps, run in order; each step
// prints what it observes as one "name value..." line:
//   mallopt NAME VALUE  the result of mallopt(M_NAME, VALUE)
//   cycle BYTES         allocates and frees one block; whether its memory
//                       went back to the system at once (a mapped block)
//   churn COUNT BYTES   allocates COUNT blocks, frees them all; whether the
//                       footprint dropped by half of them on the way
//   cache_trim          frees small blocks into this thread's cache (once a
//                       second thread has run); fsmblks as another thread
//                       sees it, before and after malloc_trim(0)
//   trim PAD            malloc_trim(PAD), and whether the footprint dropped
//   growth BYTES        allocates blocks of BYTES (kept) until the footprint
//                       changes; by how much it grew
//   hold BYTES          allocates a block (touched) and keeps it
//   info                every field of mallinfo2
//   stats               malloc_stats()
//   xml OPTIONS         malloc_info(OPTIONS, stdout), then its result and errno
//   thread_cache        frees small blocks on a second thread; fsmblks while
//                       that thread lives, and once it has ended
// The footprint is mallinfo2's arena.
#include <errno.h>
#include <malloc.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Every block's address is stored here, so the compiler cannot drop an
// allocation whose memory is otherwise never read.
void* volatile g_escape = nullptr;

std::size_t footprint() { return mallinfo2().arena; }

std::size_t number(const char* text) { return std::strtoull(text, nullptr, 0); }

int option_number(const char* name) {
    struct named {
        const char* name;
        int number;
    };
    static const named options[] = {{"TRIM_THRESHOLD", M_TRIM_THRESHOLD}, {"TOP_PAD", M_TOP_PAD},
                                    {"MMAP_THRESHOLD", M_MMAP_THRESHOLD}, {"MMAP_MAX", M_MMAP_MAX},
                                    {"ARENA_MAX", M_ARENA_MAX},           {"PERTURB", M_PERTURB}};
    for (const named& o : options) {
        if (std::strcmp(o.name, name) == 0) return o.number;
    }
    std::fprintf(stderr, "unknown option %s\n", name);
    std::exit(2);
}

void cycle(std::size_t bytes) {
    const std::size_t before = footprint();
    auto* p = static_cast<char*>(std::malloc(bytes));
    if (p == nullptr) std::exit(1);
    std::memset(p, 1, bytes);
    g_escape = p;
    const std::size_t during = footprint();
    std::free(p);
    const std::size_t after = footprint();
    std::printf("cycle %zu returned_at_once %d\n", bytes,
                during - before >= bytes && after == before ? 1 : 0);
}

void churn(std::size_t count, std::size_t bytes) {
    std::vector<void*> blocks;
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(std::malloc(bytes));
        if (blocks.back() == nullptr) std::exit(1);
        std::memset(blocks.back(), 1, bytes);
        g_escape = blocks.back();
    }
    const std::size_t during = footprint();
    for (void* p : blocks) std::free(p);
    std::printf("churn footprint_dropped %d\n", footprint() + count * bytes / 2 <= during ? 1 : 0);
}

void growth(std::size_t bytes) {
    const std::size_t before = footprint();
    for (int i = 0; i < 100000 && footprint() == before; ++i) {
        void* p = std::malloc(bytes);
        if (p == nullptr) std::exit(1);
        g_escape = p;
    }
    std::printf("growth %zu\n", footprint() - before);
}

void trim(std::size_t pad) {
    const std::size_t before = footprint();
    const int result = malloc_trim(pad);
    std::printf("trim %d footprint_dropped %d\n", result, footprint() < before ? 1 : 0);
}

void info() {
    const struct mallinfo2 m = mallinfo2();
    std::printf(
        "info arena %zu ordblks %zu smblks %zu hblks %zu hblkhd %zu usmblks %zu fsmblks %zu "
        "uordblks %zu fordblks %zu keepcost %zu\n",
        m.arena, m.ordblks, m.smblks, m.hblks, m.hblkhd, m.usmblks, m.fsmblks, m.uordblks, m.fordblks,
        m.keepcost);
}

void thread_cache() {
    std::mutex lock;
    std::condition_variable changed;
    bool freed = false;
    bool done = false;
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i) {
            blocks.push_back(std::malloc(48));
            g_escape = blocks.back();
        }
        for (void* p : blocks) std::free(p);
        std::unique_lock<std::mutex> hold(lock);
        freed = true;
        changed.notify_all();
        changed.wait(hold, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return freed; });
    }
    std::printf("cached_while_the_thread_lives %d\n", mallinfo2().fsmblks > 0 ? 1 : 0);
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        changed.notify_all();
    }
    worker.join();
    std::printf("cached_once_it_ended %zu\n", mallinfo2().fsmblks);
}

// A thread that reads mallinfo2's fsmblks on request: its statistics call
// gives back only its own (empty) cache, so it sees the others'. It runs
// from before the blocks are freed, so that starting it frees nothing into
// the calling thread's cache.
class observer {
public:
    observer() : m_thread([this] { run(); }) {}
    ~observer() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    std::size_t cached() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return !m_asked; });
        return m_cached;
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_changed.wait(hold, [&] { return m_asked || m_stop; });
            if (m_stop) return;
            m_cached = mallinfo2().fsmblks;
            m_asked = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_stop = false;
    std::size_t m_cached = 0;
    std::thread m_thread;
};

void cache_trim() {
    observer other;  // the caches engage once a second thread runs
    std::vector<void*> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(std::malloc(48));
        g_escape = blocks.back();
    }
    for (void* p : blocks) std::free(p);
    const std::size_t before = other.cached();
    malloc_trim(0);
    const std::size_t after = other.cached();
    std::printf("cached_before_trim %d\n", before > 0 ? 1 : 0);
    std::printf("cached_after_trim %zu\n", after);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("start\n");  // the output buffer exists before anything is measured
    for (int i = 1; i < argc; ++i) {
        const char* step = argv[i];
        const auto argument = [&] {
            if (i + 1 >= argc) std::exit(2);
            return argv[++i];
        };
        if (std::strcmp(step, "mallopt") == 0) {
            const int option = option_number(argument());
            const int value = static_cast<int>(std::strtol(argument(), nullptr, 0));
            std::printf("mallopt %d\n", mallopt(option, value));
        } else if (std::strcmp(step, "cycle") == 0) {
            cycle(number(argument()));
        } else if (std::strcmp(step, "churn") == 0) {
            const std::size_t count = number(argument());
            churn(count, number(argument()));
        } else if (std::strcmp(step, "growth") == 0) {
            growth(number(argument()));
        } else if (std::strcmp(step, "trim") == 0) {
            trim(number(argument()));
        } else if (std::strcmp(step, "hold") == 0) {
            const std::size_t bytes = number(argument());
            void* p = std::malloc(bytes);
            if (p == nullptr) return 1;
            std::memset(p, 1, bytes);
            g_escape = p;
        } else if (std::strcmp(step, "info") == 0) {
            info();
        } else if (std::strcmp(step, "stats") == 0) {
            std::fflush(stdout);
            malloc_stats();
        } else if (std::strcmp(step, "xml") == 0) {
            const int options = static_cast<int>(number(argument()));
            errno = 0;
            const int result = malloc_info(options, stdout);
            const int error = errno;
            std::printf("xml %d %s\n", result, error == EINVAL ? "EINVAL" : error == 0 ? "0" : "other");
        } else if (std::strcmp(step, "cache_trim") == 0) {
            cache_trim();
        } else if (std::strcmp(step, "thread_cache") == 0) {
            thread_cache();
        } else {
            std::fprintf(stderr, "unknown step %s\n", step);
            return 2;
        }
    }
    return 0;
}
