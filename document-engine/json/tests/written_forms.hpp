#pragma once
// Checks of what the writers give: the pretty text and the value of a record
// agree member for member, and a record survives both round trips.
#include <gtest/gtest.h>

#include <re2/re2.h>
#include <string>

#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace written {

namespace sj = scribola_engine::json;

// A value printed compactly, whole floats without their ".0", as the text
// form writes them.
inline std::string compact(const jsonkit::Value& v) {
    static const re2::RE2 whole(R"((\d)\.0([,\]}]))");
    std::string text = jsonkit::to_string(v);
    re2::RE2::GlobalReplace(&text, whole, R"(\1\2)");
    return text;
}

// The pretty text and the value of a record have the same members in the
// same order: the text, parsed, prints as the value does. Gives that print.
template <class T> std::string both_forms(const T& v) {
    auto text = sj::to_pretty_text(v);
    EXPECT_TRUE(text) << text.error();
    if (!text)
        return {};
    const std::string value = compact(sj::to_value(v));
    EXPECT_EQ(compact(*jsonkit::parse(*text)), value) << *text;
    return value;
}

// Text → model → text is byte-equal; model → text → model, model → value →
// model and model → value read as buffered content → model are equal.
template <class T> void round_trips(const T& v) {
    auto text = sj::to_pretty_text(v);
    ASSERT_TRUE(text) << text.error();
    auto back = sj::from_text<T>(*text);
    ASSERT_TRUE(back) << back.error().text() << "\n" << *text;
    EXPECT_TRUE(*back == v) << *text;
    EXPECT_EQ(*sj::to_pretty_text(*back), *text);
    auto via_value = sj::from_value<T>(sj::to_value(v));
    ASSERT_TRUE(via_value) << via_value.error().text();
    EXPECT_TRUE(*via_value == v);
    auto via_buffer = sj::from_buffer<T>(sj::to_value(v));
    ASSERT_TRUE(via_buffer) << via_buffer.error().text();
    EXPECT_TRUE(*via_buffer == v);
}

} // namespace written
