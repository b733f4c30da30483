#pragma once
// Helpers shared by the engine's tests.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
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

// The selection as "block:off" for a caret, else "block:off-block:off" (anchor first).
inline std::string sel_text(const scribola_engine::session::Session& s) {
    auto one = [](const scribola_doc::Pos& p) {
        return std::to_string(p.path.last()) + ":" + std::to_string(p.off);
    };
    if (s.selection.collapsed())
        return one(s.selection.focus);
    return one(s.selection.anchor) + "-" + one(s.selection.focus);
}

} // namespace support
