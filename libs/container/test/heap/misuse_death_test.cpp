#include "heap_test_support.hpp"
