// tarvik/exception/error_info.hpp
//
// Attaching values to a thrown exception and reading them back: the one
// implementation of the attached-value container, and `error_info<Tag, T>`, a
// ready-made value type. Only code that attaches or reports values includes
// this header; throwing needs throw_exception.hpp alone.
//
//   using request_id = tarvik::error_info<struct request_id_tag, int>;
//   tarvik::exception_detail::set_info(x, request_id(42));
//
// Not thread-safe: one exception and its plain copies stay on one thread.
#ifndef TARVIK_EXCEPTION_ERROR_INFO_HPP
#define TARVIK_EXCEPTION_ERROR_INFO_HPP

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include <tarvik/exception/config.hpp>
#include <tarvik/exception/exception.hpp>

namespace tarvik::exception_detail {

// Invariant: `count_` is the number of refcount_ptr owners; the container is
// freed by the release() that takes it from 1 to 0.
class TARVIK_EXCEPTION_VISIBLE error_info_container_impl final : public error_info_container {
public:
    error_info_container_impl() = default;
    error_info_container_impl(error_info_container_impl const&) = delete;
    error_info_container_impl& operator=(error_info_container_impl const&) = delete;

    char const* attached_text(char const* header) const override {
        if (header) {
            std::string text = header;
            for (auto const& entry : values_) text += entry.second->name_value_text();
            text_ = std::move(text);
        }
        return text_.c_str();
    }

    std::shared_ptr<error_info_base> get(std::type_info const& type) const override {
        auto it = values_.find(std::type_index(type));
        return it == values_.end() ? std::shared_ptr<error_info_base>() : it->second;
    }

    void set(std::shared_ptr<error_info_base> const& value, std::type_info const& type) override {
        values_[std::type_index(type)] = value;
        text_.clear();
    }

    void add_ref() const override { ++count_; }

    bool release() const override {
        if (--count_ == 0) {
            delete this;
            return true;
        }
        return false;
    }

    refcount_ptr<error_info_container> clone() const override {
        refcount_ptr<error_info_container> result;
        auto* copy = new error_info_container_impl;
        result.adopt(copy);
        for (auto const& entry : values_)
            copy->values_.emplace(entry.first, std::shared_ptr<error_info_base>(entry.second->clone()));
        return result;
    }

private:
    ~error_info_container_impl() noexcept = default;

    // Ordered by std::type_info::before, the type identities' own order.
    std::map<std::type_index, std::shared_ptr<error_info_base>> values_;
    mutable std::string text_;  // cache of attached_text; emptied by set
    mutable int count_ = 0;
};

// The container of `x`, created empty when `x` has none yet. Throws
// std::bad_alloc.
inline error_info_container& info_container(tarvik::exception const& x) {
    if (error_info_container* c = exception_access::info(x)) return *c;
    auto* c = new error_info_container_impl;
    exception_access::set_info(x, c);
    return *c;
}

// Attaches `value` to `x` under its own dynamic type, replacing an earlier
// value of that type. Throws std::bad_alloc.
template <class Info>
void set_info(tarvik::exception const& x, Info const& value) {
    info_container(x).set(std::make_shared<Info>(value), typeid(Info));
}

// The value of type `Info` attached to `x`, or null. The pointer stays valid
// while `x` (or a copy sharing its container) lives and no other value of
// type `Info` is attached. Never throws.
template <class Info>
Info const* get_info(tarvik::exception const& x) {
    error_info_container* c = exception_access::info(x);
    if (!c) return nullptr;
    std::shared_ptr<error_info_base> p = c->get(typeid(Info));
    return static_cast<Info const*>(p.get());  // kept alive by the container
}

}  // namespace tarvik::exception_detail

namespace tarvik {

// error_info<Tag, T>
//
// An attached value of type T; `Tag` names it. Its report text is
// "[<tag type name>] = <value>\n", the value written with operator<<.
template <class Tag, class T>
class error_info : public exception_detail::error_info_base {
public:
    // Holds `value`; throws what moving a T throws.
    explicit error_info(T value) : value_(std::move(value)) {}
    // The held value. Never throw.
    T const& value() const noexcept { return value_; }
    T& value() noexcept { return value_; }

    // The report text above. May throw (allocation, the value's operator<<).
    std::string name_value_text() const override {
        std::ostringstream os;
        os << '[' << typeid(Tag*).name() << "] = " << value_ << '\n';
        return os.str();
    }
    // A new heap copy owned by the caller. Throws std::bad_alloc or what
    // copying a T throws.
    error_info* clone() const override { return new error_info(*this); }

private:
    T value_;
};

}  // namespace tarvik

#endif  // TARVIK_EXCEPTION_ERROR_INFO_HPP
