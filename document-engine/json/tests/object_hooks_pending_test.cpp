// Objects whose members belong to families not built yet (drawings,
// placement, equations) are refused whole: not read half, not written as
// text that would not read back. Goes with src/object_hooks_pending.cpp.
#include <gtest/gtest.h>

#include "json/pull.hpp"
#include "json/read.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/pretty.hpp"

namespace sj = scribola_engine::json;
using scribola_doc::para::InlineObject;
using IO = InlineObject;

// Every row goes through both the value reader and the text reader, and each must refuse it with
// the same message.
TEST(ObjectHooksPending, ReadersRefuseTheKind) {
    // The bare "group" and "graphic" rows lack their other members and still report the kind, not
    // a missing field: the refusal comes first. An image is a known kind, so there the refused
    // member, "float" or "ole", is named in place of the kind.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "shape", "kind": "ellipse", "w": 1, "h": 1})", "unsupported object kind `shape`"},
        {R"({"type": "group"})", "unsupported object kind `group`"},
        {R"({"type": "graphic"})", "unsupported object kind `graphic`"},
        {R"({"type": "equation", "linear": "x"})", "unsupported object kind `equation`"},
        {R"({"type": "image", "media": "a", "w": 1, "h": 1, "float": {"wrap": "inline"}})",
         "unsupported object kind `float`"},
        {R"({"type": "image", "media": "a", "w": 1, "h": 1, "ole": {"xml": "", "refs": []}})",
         "unsupported object kind `ole`"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        auto v = sj::inline_object_from_value(*json::parse(text));
        ASSERT_FALSE(v);
        EXPECT_EQ(v.error().message, error);
        auto t = sj::inline_object_from_text(text);
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().message, error);
    }
    // Nothing of the paragraph survives.
    auto blocks = sj::from_text<sj::Blocks>(
        R"([{"kind": "para", "text": "\uFFFC", "runs": [{"len": 3}], "objects": [{"type": "shape"}]}])");
    // One refused object fails the whole list of blocks. The paragraph is otherwise consistent:
    // its one placeholder character is three bytes in UTF-8, as the run's length of 3 says.
    ASSERT_FALSE(blocks);
    EXPECT_EQ(blocks.error().message, "unsupported object kind `shape`");
}

TEST(ObjectHooksPending, WritersFailNamingTheMember) {
    // The placement is left at its default, and the write still fails at `float`: a default
    // placement is not quietly dropped.
    IO::Image img;
    img.media = "a.png";
    auto text = sj::to_pretty_text(InlineObject(img));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "cannot write `float`: unsupported object kind `float`");
    auto value = sj::inline_object_to_value(InlineObject(img));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "cannot write `float`: unsupported object kind `float`");

    // In a paragraph the object's kind stands where the member's name stood above, so `shape`
    // appears twice in the message.
    scribola_doc::Paragraph p;
    p.text = "\xEF\xBF\xBC";
    p.objects.push_back(InlineObject(IO::Shape{}));
    auto para = sj::paragraph_to_value(p);
    ASSERT_FALSE(para);
    EXPECT_EQ(para.error(), "cannot write `shape`: unsupported object kind `shape`");
    // The failure does not linger into the next conversion.
    p.objects = {InlineObject(IO::FieldEnd{})};
    // The same paragraph is converted again with only its objects replaced, so a leftover error
    // from the failed call would show here.
    EXPECT_TRUE(sj::paragraph_to_value(p));
}
