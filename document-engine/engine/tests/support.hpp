#pragma once
// Helpers shared by the engine's tests.
#include <string_view>

#include <gtest/gtest.h>

#include "json/read.hpp"

namespace support {

// A JSON value from its text; a text that does not parse fails the test.
inline json::Value J(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? v.value() : json::Value();
}

// No arguments.
inline const json::Value NONE{json::Object{}};

} // namespace support
