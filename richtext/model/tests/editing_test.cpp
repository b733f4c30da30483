// Text and picture editing through the model on a real session.
#include "model_fixtures.hpp"

#include "core_base/text.hpp"

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace {

using namespace rtm;
using rtfx::text;

// Both halves start from the same "**b**" and add one space at its end. Typing it completes the
// markup and leaves "b ", while pasting it keeps the asterisks.
TEST(Editing, InsertTextRunsAutoformatAndPasteTextDoesNot) {
    Model typed = model_of({text("**b**")});
    ASSERT_TRUE(typed.insert_text(" ").ok());
    EXPECT_EQ(text_of(typed), "b ");

    Model pasted = model_of({text("**b**")});
    ASSERT_TRUE(pasted.paste_text(" ").ok());
    EXPECT_EQ(text_of(pasted), "**b** ");
}

TEST(Editing, EmptyInsertDeletesTheSelectionOnly) {
    Model m = model_of({text("abcd")});
    ASSERT_TRUE(m.insert_text("").ok()); // a caret: nothing happens
    // An empty insert at a caret must not add an undo step that changes nothing.
    EXPECT_EQ(undo_depth(m), 0u);
    EXPECT_EQ(text_of(m), "abcd");
    ASSERT_TRUE(m.select(at({0}, 1), at({0}, 3)).ok());
    ASSERT_TRUE(m.insert_text("").ok());
    EXPECT_EQ(text_of(m), "ad");
    ASSERT_TRUE(m.delete_selection().ok()); // now a caret again
    // The depth is still 1 from the deletion of "bc"; deleting at the caret succeeds without
    // adding a step.
    EXPECT_EQ(undo_depth(m), 1u);
}

// "a", a picture, "b", a mention, "c".
Model with_picture_and_mention() {
    // Byte offsets in the finished text: "a" at 0, the picture from 1 to 4, "b" at 4, the mention
    // from 5 to 8, "c" at 8. The selections in the tests below rely on them.
    fm::Para p = text("a");
    p.inlines.push_back(picture(40, 30));
    p.inlines.push_back(fm::Text{"b", {}});
    auto doc = rtfx::doc_of({p});
    auto &para = *doc.body[0].make_mut().para();
    // Inserting at the current text size appends, so the mention has to go in before the "c".
    EXPECT_TRUE(para.insert_object(para.text.size(), rtfx::mention_field("1", "Al"), {}).ok());
    EXPECT_TRUE(para.insert_text(para.text.size(), "c", {}).ok());
    return model_of(std::move(doc));
}

TEST(Editing, SelectedPictureIsExactlyOneImage) {
    Model m = with_picture_and_mention();
    // The mention also takes up a single object character, so its case shows that the kind of
    // object is checked and not just the length of the selection.
    const struct {
        const char *name;
        std::size_t anchor, focus;
        bool found;
    } cases[] = {
        {"the picture", 1, 4, true},
        {"the picture, backwards", 4, 1, true},
        {"the picture and a letter", 1, 5, false},
        {"the mention field", 5, 8, false},
        {"a caret before the picture", 1, 1, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(m.select(at({0}, c.anchor), at({0}, c.focus)).ok()) << c.name;
        auto pic = m.selected_picture();
        ASSERT_EQ(pic.has_value(), c.found) << c.name;
        if (pic) {
            // The position is the start of the picture even when the selection was made from 4
            // back to 1.
            EXPECT_EQ(pic->pos, at({0}, 1));
            EXPECT_EQ(pic->w, 40.0f);
            EXPECT_EQ(pic->h, 30.0f);
        }
    }
}

TEST(Editing, ResizeClampsTheWidthAndSendsNoNumberAsNull) {
    Model m = with_picture_and_mention();
    Recorder rec(m);
    ASSERT_TRUE(m.resize_picture(100).ok()); // no picture selected: nothing is sent
    EXPECT_TRUE(rec.lines().empty());
    const struct {
        float given;
        const char *sent;
    } cases[] = {{0, "1.0"}, {10000, "4000.0"}, {250.5f, "250.5"}};
    // The width is held between 1 and 4000: 0 is sent as 1.0, 10000 as 4000.0, and 250.5 passes
    // unchanged. The picture is selected anew for each case.
    for (const auto &c : cases) {
        ASSERT_TRUE(m.select(at({0}, 1), at({0}, 4)).ok());
        ASSERT_TRUE(m.resize_picture(c.given).ok()) << c.given;
        EXPECT_EQ(rec.last_change(), std::string("picture.size {\"width\":") + c.sent + "}");
    }
    // JSON has no way to write NaN, so the command carries null. The result is dropped on purpose,
    // as just the sent line matters here.
    ASSERT_TRUE(m.select(at({0}, 1), at({0}, 4)).ok());
    (void)m.resize_picture(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rec.last_change(), "picture.size {\"width\":null}");
}

TEST(Editing, InsertImagePutsThePictureAtTheCaret) {
    Model m = model_of({text("ab")});
    caret(m, at({0}, 1));
    Recorder rec(m);
    ASSERT_TRUE(m.insert_image(png_bytes()).ok());
    const auto bytes = png_bytes();
    EXPECT_EQ(rec.last_change(),
              "insert.picture {\"data\":\"" +
                  core_base::text::base64(std::string_view(
                      reinterpret_cast<const char *>(bytes.data()), bytes.size())) +
                  "\"}")
        << "the picture travels in the command itself";
    const auto &p = para(m, {0});
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(p.text, "a\xEF\xBF\xBC"
                      "b");
    ASSERT_EQ(p.objects.size(), 1u);
    const auto *img = p.objects[0].as<scribola_doc::para::InlineObject::Image>();
    ASSERT_NE(img, nullptr);
    const auto &media = m.session().document.media;
    ASSERT_EQ(media.count(img->media), 1u);
    // The stored media must equal the input byte for byte, so the picture was not encoded again on
    // its way through base64.
    EXPECT_EQ(*media.at(img->media), png_bytes()); // the bytes as given, in one undo step
    // One undo has to bring back "ab", which holds only if the whole insertion is a single step.
    ASSERT_TRUE(m.session().run("edit.undo", jsonkit::Value(jsonkit::Object{})).ok());
    EXPECT_EQ(para(m, {0}).text, "ab");
    EXPECT_FALSE(m.insert_image({1, 2, 3}).ok()); // not a picture: the engine's error
}

TEST(Editing, ImageExtPrefersTheBytesOverTheName) {
    const std::vector<std::uint8_t> unknown = {1, 2, 3, 4};
    // Recognised bytes win over the name, so PNG data called x.jpg gives "png". Otherwise the part
    // after the last dot counts: "archive.tar.gz" gives "gz", a name without a dot comes back
    // whole, and a trailing dot gives an empty string.
    const struct {
        const char *name;
        std::vector<std::uint8_t> bytes;
        const char *want;
    } cases[] = {
        {"x.jpg", png_bytes(), "png"},
        {"photo.heic", unknown, "heic"},
        {"archive.tar.gz", unknown, "gz"},
        {"photo", unknown, "photo"},
        {"a.", unknown, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(richtext_model::image_ext(c.name, c.bytes), c.want) << c.name;
}

} // namespace
