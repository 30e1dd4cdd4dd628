// tarvik/random.hpp: the random device (link tarvik::random).
#ifndef TARVIK_RANDOM_HPP
#define TARVIK_RANDOM_HPP

#include <tarvik/random/random_device.hpp>

#endif  // TARVIK_RANDOM_HPP
