#pragma once
// Runs one JSON text through the three readers of a type (text, buffered
// node, value tree) and checks that they agree with the expected value or
// error message.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "scribola_engine/json/form.hpp"

namespace three {

namespace sj = scribola_engine::json;

// Which readers a case runs through: a value tree cannot hold a repeated key,
// so such cases skip it.
enum Paths { All, TextAndBuffer };

template <class T> struct Case {
    const char* json;
    std::optional<T> want; // the value read, when no error
    const char* error = ""; // the message of every path
    // The message of the two tree paths, when it differs from the text's.
    const char* tree_error = nullptr;
    Paths paths = All;
};

template <class R, class T>
void expect_outcome(const char* path, const Case<T>& c, R&& got, const char* error) {
    SCOPED_TRACE(std::string(path) + ": " + c.json);
    if (c.want) {
        ASSERT_TRUE(got) << got.error().text();
        EXPECT_TRUE(*got == *c.want);
    } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, error);
    }
}

template <class T> void check(const Case<T>& c) {
    expect_outcome("text", c, sj::from_text<T>(c.json), c.error);
    const char* tree_error = c.tree_error ? c.tree_error : c.error;
    jsonkit::Reader r(c.json);
    jsonkit::Value node;
    ASSERT_TRUE(jsonkit::read_value(r, node, true)) << c.json;
    expect_outcome("buffer", c, sj::from_buffer<T>(node), tree_error);
    if (c.paths == All) {
        auto v = jsonkit::parse(c.json);
        ASSERT_TRUE(v) << c.json;
        expect_outcome("value", c, sj::from_value<T>(*v), tree_error);
    }
}

template <class T, std::size_t N> void check_all(const Case<T> (&cases)[N]) {
    for (const auto& c : cases)
        check(c);
}

} // namespace three
