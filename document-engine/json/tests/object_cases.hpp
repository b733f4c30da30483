#pragma once
// Checks shared by the tests of inline objects: one JSON object through the
// readers with the expected object or error, its pretty text, and the round
// trips of a model object.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "three_readers.hpp"

namespace object_cases {

namespace sj = scribola_engine::json;
using scribola_doc::para::InlineObject;

struct Case {
    const char* json;
    std::optional<InlineObject> want;
    const char* error = "";
    bool repeated_key = false; // a value tree cannot hold it
    // A value tree names a kind only by its name: the error there.
    const char* value_error = nullptr;
};

template <class R> void expect(const char* path, const Case& c, const R& got) {
    three::expect_outcome(path, three::Case<InlineObject>{c.json, c.want, c.error}, got, c.error);
}

// Objects stand in paragraphs; read from a buffered node here. A
// paragraph's objects read from text give the same (Blocks.TagFirstReadsAsBuffered).
inline void check(const Case& c) {
    jsonkit::Reader r(c.json);
    jsonkit::Value node;
    ASSERT_TRUE(jsonkit::read_value(r, node, true)) << c.json;
    expect("buffer", c, sj::inline_object_from_buffer(node));
    const std::string list = std::string("[") + c.json + "]";
    jsonkit::Reader lr(list);
    jsonkit::Value list_node;
    ASSERT_TRUE(jsonkit::read_value(lr, list_node, true));
    auto objects = sj::inline_objects_from_buffer(list_node);
    if (c.want) {
        ASSERT_TRUE(objects) << objects.error().text();
        ASSERT_EQ(objects->size(), 1u);
        EXPECT_TRUE(objects->front() == *c.want);
    } else {
        ASSERT_FALSE(objects);
        EXPECT_EQ(objects.error().message, c.error);
    }
    if (c.value_error) {
        auto got = sj::inline_object_from_value(*jsonkit::parse(c.json));
        ASSERT_FALSE(got) << c.json;
        EXPECT_EQ(got.error().message, c.value_error);
    } else if (!c.repeated_key) {
        expect("value", c, sj::inline_object_from_value(*jsonkit::parse(c.json)));
    }
}

inline std::string pretty(const InlineObject& o) {
    auto t = sj::to_pretty_text(o);
    return t ? *t : "error: " + t.error();
}

// Text → model → text is byte-equal; the value is the text's tree; model →
// text → model, model → value → model and the value read as a buffered
// node are equal.
inline void round_trips(const InlineObject& o) {
    SCOPED_TRACE(o.type_name());
    const std::string text = pretty(o);
    auto back = sj::inline_object_from_text(text);
    ASSERT_TRUE(back) << back.error().text() << "\n" << text;
    EXPECT_TRUE(*back == o) << text;
    EXPECT_EQ(pretty(*back), text);
    auto value = sj::inline_object_to_value(o);
    ASSERT_TRUE(value) << value.error();
    EXPECT_TRUE(*jsonkit::parse(text) == *value) << text;
    auto from_value = sj::inline_object_from_value(*value);
    ASSERT_TRUE(from_value) << from_value.error().text();
    EXPECT_TRUE(*from_value == o);
    auto from_buffer = sj::inline_object_from_buffer(*value);
    ASSERT_TRUE(from_buffer) << from_buffer.error().text();
    EXPECT_TRUE(*from_buffer == o);
}

} // namespace object_cases
