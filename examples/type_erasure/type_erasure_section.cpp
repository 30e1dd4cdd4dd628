// The function registry: implementations registered by the types of their
// arguments, then chosen at call time from the dynamic types of the values.
#include <tarvik/type_erasure.hpp>

#include <string>
#include <typeinfo>

#include "showcase_section.hpp"

namespace {

namespace te = tarvik::type_erasure;

struct shape {
    virtual ~shape() = default;
};
struct circle : shape {};
struct square : shape {};

std::string collide_circle_square(const shape&, const shape&) {
    return "circle meets square: roll off the edge";
}
std::string collide_square_square(const shape&, const shape&) { return "square meets square: stack them"; }

using collide_fn = std::string(const shape&, const shape&);

// Dispatch on the dynamic types of both arguments.
std::string collide(const shape& a, const shape& b) {
    return te::lookup_function<collide_fn>({&typeid(a), &typeid(b)})(a, b);
}

}  // namespace

SHOWCASE_SECTION(60, "function registry (dispatch on argument types)") {
    te::register_function(te::key_of<circle, square>(), &collide_circle_square);
    te::register_function(te::key_of<square, square>(), &collide_square_square);

    circle c;
    square s1, s2;
    out << collide(c, s1) << '\n' << collide(s1, s2) << '\n';
    try {
        collide(s1, c);
    } catch (const te::bad_any_cast& e) {
        out << "square meets circle: nothing registered\n  (" << e.what() << ")\n";
    }
}
