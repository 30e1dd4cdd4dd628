// The error foundation declares the few system functions it needs itself; a
// program that includes <windows.h> first sees the same declarations again.
#include <windows.h>

#include <tarvik/system.hpp>

#include <gtest/gtest.h>

namespace {

TEST(WindowsHeaderFirst, BothFormsOfTheTextAgree) {
    char buffer[256];
    EXPECT_EQ(tarvik::system::system_category().message(ERROR_ACCESS_DENIED),
              tarvik::system::system_category().message(ERROR_ACCESS_DENIED, buffer, sizeof buffer));
}

}  // namespace
