// The std::error_category adaptors of the collection's categories: one per
// category for the whole process, made on first use and kept to the end.
#include <tarvik/system/std_bridge.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <tarvik/system/generic_category.hpp>
#include <tarvik/system/system_category.hpp>

namespace tarvik::system {
namespace {

error_category const& adapted_by(std::error_category const& category) noexcept;
bool is_adaptor(std::error_category const& category) noexcept;

class std_category_adaptor final : public std::error_category {
public:
    explicit std_category_adaptor(system::error_category const& adapted) noexcept : adapted_(adapted) {}

    system::error_category const& adapted() const noexcept { return adapted_; }

    char const* name() const noexcept override { return adapted_.name(); }

    std::string message(int value) const override { return adapted_.message(value); }

    std::error_condition default_error_condition(int value) const noexcept override {
        error_condition const c = adapted_.default_error_condition(value);
        if (c.category() == system::generic_category())
            return std::error_condition(c.value(), std::generic_category());
        // Only a first use of another category can fail; answer without it.
        try {
            return std::error_condition(c.value(), std_category(c.category()));
        } catch (...) {
            return std::error_condition(value, *this);
        }
    }

    // Is the condition, in whichever of the two worlds it is stated, one
    // that `value` of this category stands for? The category decides.
    bool equivalent(int value, std::error_condition const& condition) const noexcept override {
        if (condition.category() == std::generic_category())
            return adapted_.equivalent(value, error_condition(condition.value(), system::generic_category()));
        if (is_adaptor(condition.category()))
            return adapted_.equivalent(value,
                                       error_condition(condition.value(), adapted_by(condition.category())));
        return default_error_condition(value) == condition;
    }

    bool equivalent(std::error_code const& code, int condition) const noexcept override {
        if (code.category() == std::generic_category())
            return adapted_.equivalent(error_code(code.value(), system::generic_category()), condition);
        if (is_adaptor(code.category()))
            return adapted_.equivalent(error_code(code.value(), adapted_by(code.category())), condition);
        return *this == code.category() && code.value() == condition;
    }

private:
    system::error_category const& adapted_;
};

bool is_adaptor(std::error_category const& category) noexcept {
    return dynamic_cast<std_category_adaptor const*>(&category) != nullptr;
}

error_category const& adapted_by(std::error_category const& category) noexcept {
    return static_cast<std_category_adaptor const&>(category).adapted();
}

// The adaptors of categories other than the two built-in ones, by
// identifier, or by address for a category without one. Reached through a
// pointer that is never freed: the adaptors outlive every static destructor.
struct adaptor_table {
    std::mutex lock;
    std::map<std::uint64_t, std_category_adaptor const*> by_id;
    std::map<error_category const*, std_category_adaptor const*> by_address;
};

adaptor_table& table() {
    static adaptor_table* const t = new adaptor_table;
    return *t;
}

}  // namespace

std::error_category const& std_category(error_category const& category) {
    // The built-in categories are adapted through this library's own copies,
    // which live as long as the adaptors.
    if (category == generic_category()) {
        static std_category_adaptor const generic(generic_category());
        return generic;
    }
    if (category == system_category()) {
        static std_category_adaptor const system(system_category());
        return system;
    }
    adaptor_table& t = table();
    std::lock_guard<std::mutex> const guard(t.lock);
    std_category_adaptor const*& slot = category.id() != 0 ? t.by_id[category.id()] : t.by_address[&category];
    if (slot == nullptr) slot = new std_category_adaptor(category);
    return *slot;
}

}  // namespace tarvik::system
