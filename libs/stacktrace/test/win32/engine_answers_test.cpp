// The symbol sources behind the library on Windows. The test asks the debug
// engine itself, attached as the library attaches it, about a frame of the
// known call chain: where the engine answers, the library's texts are built
// from its "module!function" and file/line answers; where it declines a
// lookup (E_NOTIMPL), from the debug-help library's answers, which the test
// also asks directly. Either way the texts have the same shape.
#include <windows.h>
#include <initguid.h>
#include <dbgeng.h>
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <string>

#include <tarvik/stacktrace.hpp>

#include "../call_chain_fixture.hpp"
#include "../platform_support.hpp"

namespace {

namespace st = tarvik::stacktrace;

template <class Interface>
struct released {
    Interface* p = nullptr;
    ~released() {
        if (p != nullptr) p->Release();
    }
};

struct com_scope {
    HRESULT status = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~com_scope() {
        if (status == S_OK || status == S_FALSE) ::CoUninitialize();
    }
};

ULONG64 engine_offset(const void* address) {
    return static_cast<ULONG64>(static_cast<LONG64>(reinterpret_cast<LONG_PTR>(address)));
}

// The debug-help library's own answers for an address: function, file, line.
struct help_answers {
    std::string function, file;
    DWORD line = 0;
};

// Asks a debug-help state of the test's own, which knows only the module
// that contains `address`: made to know every module of the process, it
// spent half of this test's time on modules the question never touches.
help_answers ask_debug_help(const void* address) {
    help_answers answers;
    HMODULE module = nullptr;
    char path[MAX_PATH] = {};
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &module) ||
        ::GetModuleFileNameA(module, path, MAX_PATH) == 0)
        return answers;
    HANDLE process = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &process, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        return answers;
    ::SymSetOptions(::SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS);
    const auto base = static_cast<DWORD64>(reinterpret_cast<ULONG_PTR>(module));
    if (!::SymInitialize(process, nullptr, FALSE)) {
        ::CloseHandle(process);
        return answers;
    }
    if (::SymLoadModuleEx(process, nullptr, path, nullptr, base, 0, nullptr, 0) != 0) {
        alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 1024] = {};
        auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
        symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol->MaxNameLen = 1024;
        DWORD64 displacement = 0;
        const auto at = static_cast<DWORD64>(reinterpret_cast<ULONG_PTR>(address));
        if (::SymFromAddr(process, at, &displacement, symbol)) answers.function = symbol->Name;
        IMAGEHLP_LINE64 line{};
        line.SizeOfStruct = sizeof line;
        DWORD line_displacement = 0;
        if (::SymGetLineFromAddr64(process, at, &line_displacement, &line)) {
            answers.file = line.FileName;
            answers.line = line.LineNumber;
        }
    }
    ::SymCleanup(process);
    ::CloseHandle(process);
    return answers;
}

TEST(StacktraceEngine, TextsFollowWhicheverSourceAnswers) {
    const auto chain = chain_fixture::capture_through_chain();
    ASSERT_GE(chain.count, 2u);
    const st::frame inner(chain.frames[1]);

    // The engine, attached as the library attaches it.
    const com_scope com;
    released<IDebugClient> client;
    released<IDebugControl> control;
    released<IDebugSymbols> symbols;
    ASSERT_EQ(::DebugCreate(IID_IDebugClient, reinterpret_cast<void**>(&client.p)), S_OK);
    ASSERT_EQ(client.p->QueryInterface(IID_IDebugControl, reinterpret_cast<void**>(&control.p)), S_OK);
    ASSERT_EQ(client.p->AttachProcess(0, ::GetCurrentProcessId(),
                                      DEBUG_ATTACH_NONINVASIVE | DEBUG_ATTACH_NONINVASIVE_NO_SUSPEND),
              S_OK);
    ASSERT_EQ(control.p->WaitForEvent(DEBUG_WAIT_DEFAULT, INFINITE), S_OK);
    ASSERT_EQ(client.p->QueryInterface(IID_IDebugSymbols, reinterpret_cast<void**>(&symbols.p)), S_OK);

    char name_text[1024] = {};
    const HRESULT name_status = symbols.p->GetNameByOffset(engine_offset(inner.address), name_text,
                                                           sizeof name_text, nullptr, nullptr);
    ULONG engine_line = 0;
    char file_text[1024] = {};
    const HRESULT line_status = symbols.p->GetLineByOffset(engine_offset(inner.address), &engine_line,
                                                           file_text, sizeof file_text, nullptr, nullptr);
    const help_answers help = ask_debug_help(inner.address);

    if (name_status == E_NOTIMPL) {
        RecordProperty("name source", "debug-help library");
        EXPECT_EQ(inner.name(), help.function);
    } else {
        RecordProperty("name source", "debug engine");
        ASSERT_EQ(name_status, S_OK);
        const std::string text(name_text);
        EXPECT_EQ(inner.name(), text.substr(text.find('!') + 1)) << text;
    }
    if (line_status == E_NOTIMPL) {
        RecordProperty("line source", "debug-help library");
        EXPECT_EQ(inner.source_file(), help.file);
        EXPECT_EQ(inner.source_line(), help.line);
    } else {
        RecordProperty("line source", "debug engine");
        ASSERT_EQ(line_status, S_OK);
        EXPECT_EQ(inner.source_file(), file_text);
        EXPECT_EQ(inner.source_line(), engine_line);
    }
    // Whichever source answered, the function is the chain's and the text
    // has the documented shape.
    EXPECT_EQ(inner.name(), shown_function_name("chain_fixture::chain_inner", "(chain_fixture::captured&)"));
    EXPECT_EQ(st::to_string(inner),
              inner.name() + " at " + inner.source_file() + ":" + std::to_string(inner.source_line()));
}

}  // namespace
