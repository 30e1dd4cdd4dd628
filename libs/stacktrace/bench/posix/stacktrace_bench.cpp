// Capture against backtrace(3), and rendering against the same work done by
// an addr2line subprocess, each on 32 frames of this program's own stack;
// the public trace type (capture and look-up of every frame, inlined calls
// included) against backtrace(3) with backtrace_symbols(3), which names
// exported functions only, and against the addr2line subprocess.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include <tarvik/stacktrace.hpp>

namespace {

namespace st = tarvik::stacktrace;
constexpr std::size_t frame_count = 32;

// Runs `body` below `depth` frames of this program, so that every captured
// frame belongs to it.
__attribute__((noinline)) int run_deep(int depth, const std::function<void()>& body) {
    if (depth == 0) {
        body();
        return 0;
    }
    const int r = run_deep(depth - 1, body);
    asm volatile("" ::: "memory");
    return r + 1;
}

void collect_32(benchmark::State& state) {
    run_deep(frame_count, [&] {
        const void* frames[frame_count];
        for (auto _ : state) {
            benchmark::DoNotOptimize(st::detail::this_thread_frames::collect(frames, frame_count, 0));
            benchmark::ClobberMemory();
        }
    });
}
BENCHMARK(collect_32);

void glibc_backtrace_32(benchmark::State& state) {
    run_deep(frame_count, [&] {
        void* frames[frame_count];
        for (auto _ : state) {
            benchmark::DoNotOptimize(backtrace(frames, frame_count));
            benchmark::ClobberMemory();
        }
    });
}
BENCHMARK(glibc_backtrace_32);

// 32 frames of run_deep, all inside this program.
void capture_program_frames(st::frame (&frames)[frame_count]) {
    run_deep(frame_count + 8,
             [&] { st::detail::this_thread_frames::collect(&frames[0].address, frame_count, 2); });
}

void to_string_32(benchmark::State& state) {
    st::frame frames[frame_count];
    capture_program_frames(frames);
    for (auto _ : state) benchmark::DoNotOptimize(st::detail::to_string(frames, frame_count));
}
BENCHMARK(to_string_32)->Unit(benchmark::kMillisecond);

void addr2line_subprocess_32(benchmark::State& state) {
    st::frame frames[frame_count];
    capture_program_frames(frames);
    std::uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            *static_cast<std::uintptr_t*>(out) = info->dlpi_addr;
            return 1;
        },
        &bias);
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[length > 0 ? length : 0] = '\0';
    std::ostringstream command;
    command << "addr2line -f -C -e '" << exe << "'" << std::hex;
    for (const auto& f : frames) command << " 0x" << reinterpret_cast<std::uintptr_t>(f.address) - bias;
    const std::string text = command.str();
    for (auto _ : state) {
        FILE* pipe = popen(text.c_str(), "r");
        std::string output;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        if (pipe) pclose(pipe);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(addr2line_subprocess_32)->Unit(benchmark::kMillisecond);

void stacktrace_current_32(benchmark::State& state) {
    run_deep(frame_count, [&] {
        for (auto _ : state) benchmark::DoNotOptimize(st::stacktrace::current(0, frame_count));
    });
}
BENCHMARK(stacktrace_current_32)->Unit(benchmark::kMillisecond);

void glibc_backtrace_symbols_32(benchmark::State& state) {
    run_deep(frame_count, [&] {
        void* frames[frame_count];
        for (auto _ : state) {
            const int n = backtrace(frames, frame_count);
            char** names = backtrace_symbols(frames, n);
            benchmark::DoNotOptimize(names);
            std::free(names);
        }
    });
}
BENCHMARK(glibc_backtrace_symbols_32)->Unit(benchmark::kMillisecond);

}  // namespace
