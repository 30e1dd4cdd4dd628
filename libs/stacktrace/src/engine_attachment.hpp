// The attachment to the symbol engine (a symbol session) owned for the span
// of one exported call.
#ifndef TARVIK_LIBS_STACKTRACE_SRC_ENGINE_ATTACHMENT_HPP
#define TARVIK_LIBS_STACKTRACE_SRC_ENGINE_ATTACHMENT_HPP

#include "platform.hpp"

namespace tarvik::stacktrace::detail {

// Opens a session on construction and closes it on destruction. Not ready
// (every answer empty) when the symboliser could not attach.
class engine_attachment {
public:
    engine_attachment() noexcept : session_(platform::open_symbol_session()) {}
    ~engine_attachment() { platform::close_symbol_session(session_); }
    engine_attachment(const engine_attachment&) = delete;
    engine_attachment& operator=(const engine_attachment&) = delete;

    bool ready() const noexcept { return session_ != nullptr; }
    platform::symbol_session& session() const noexcept { return *session_; }

private:
    platform::symbol_session* session_;
};

}  // namespace tarvik::stacktrace::detail

#endif  // TARVIK_LIBS_STACKTRACE_SRC_ENGINE_ATTACHMENT_HPP
