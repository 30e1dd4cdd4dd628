// The registry's lookup failure and its text: the key's types and the
// function type asked for, by their readable names.
#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <tarvik/type_erasure/register_function.hpp>

namespace tarvik::type_erasure {

// Shared by the copies of one exception, so that copying (as throwing and
// catching by value do) never allocates.
struct bad_any_cast::shared_text {
    std::atomic<unsigned> owners;
    std::string text;
};

namespace {

constexpr const char plain_text[] = "bad cast";

// The demangled name of `type`, or its raw name when it does not demangle.
std::string readable_name(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string key_text(const key_type& key) {
    std::string text = "(";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i != 0) text += ", ";
        text += key[i] != nullptr ? readable_name(*key[i]) : std::string("<null type>");
    }
    return text + ")";
}

}  // namespace

bad_any_cast::bad_any_cast() noexcept = default;

bad_any_cast::bad_any_cast(const key_type& key, const std::type_info* requested) noexcept {
    try {
        std::string text = plain_text;
        text += ": no function ";
        if (requested != nullptr) text += "of type " + readable_name(*requested) + " ";
        text += "registered for the key " + key_text(key);
        text_ = new shared_text{{1}, std::move(text)};
    } catch (...) {
        // No memory for the text: the plain one still says what happened.
    }
}

bad_any_cast::bad_any_cast(const bad_any_cast& other) noexcept : std::bad_cast(other), text_(other.text_) {
    if (text_ != nullptr) text_->owners.fetch_add(1, std::memory_order_relaxed);
}

bad_any_cast& bad_any_cast::operator=(const bad_any_cast& other) noexcept {
    bad_any_cast copy(other);
    std::swap(text_, copy.text_);
    return *this;
}

bad_any_cast::~bad_any_cast() {
    if (text_ != nullptr && text_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete text_;
}

const char* bad_any_cast::what() const noexcept {
    return text_ != nullptr ? text_->text.c_str() : plain_text;
}

}  // namespace tarvik::type_erasure
