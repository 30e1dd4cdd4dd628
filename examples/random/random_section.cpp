// The random device: a few draws from the system's default source, a die
// rolled through a standard distribution, and the error a wrong token gives.
#include <tarvik/random.hpp>
#include <tarvik/system.hpp>

#include <iomanip>
#include <random>

#include "showcase_section.hpp"

SHOWCASE_SECTION(40, "random device") {
    tarvik::random::random_device device;
    out << "default source: " << tarvik::random::default_token << '\n';
    out << "four draws:";
    for (int i = 0; i < 4; ++i) out << " 0x" << std::hex << std::setw(8) << std::setfill('0') << device();
    out << std::dec << std::setfill(' ') << '\n';

    std::uniform_int_distribution<int> die(1, 6);
    out << "ten dice:";
    for (int i = 0; i < 10; ++i) out << ' ' << die(device);
    out << "\nentropy(): " << device.entropy() << '\n';

    try {
        tarvik::random::random_device wrong("no such source");
    } catch (const tarvik::system::system_error& e) {
        out << "unknown token: " << e.what() << '\n';
    }
}
