// Stories reached through inline objects: shown stories, pruned text boxes,
// the notes in a text box, note conversion; and the floating-object and
// content-control helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "scribola_doc/object_helpers.hpp"
#include "scribola_doc/story_walk.hpp"
#include "support.hpp"

namespace {

using namespace scribola_doc;
using support::text_para;

// The id is not looked up here, so a test can cite an id it never got from add_part, as 999 and
// 100 do below.
InlineObject note(std::uint32_t id, para::NoteKind kind = para::NoteKind::Footnote) {
    return InlineObject::NoteRef{kind, id, {}};
}
// Names a text box by its part id and leaves the rest of the shape at its defaults.
InlineObject shape(std::uint32_t story) {
    InlineObject::Shape s;
    s.story = story;
    return s;
}

// A paragraph holding the text and then the objects.
Paragraph with(std::string_view text, std::vector<InlineObject> objs, std::string_view style = {}) {
    CharProps props;
    Paragraph p = text_para(text);
    // Each object goes in at the current end of the text. The end is read again every time because
    // an insertion adds a placeholder to the text, so the objects keep their order in the list.
    for (auto& o : objs) {
        CharProps ref;
        if (!style.empty())
            ref.style = style;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A failed
        // insertion is reported and the paragraph still comes back, without that object.
        EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), ref).ok());
    }
    return p;
}

Blocks blocks_of(std::vector<Paragraph> paras) {
    Blocks b;
    for (auto& p : paras)
        b.push_back(para_block(std::move(p)));
    return b;
}

// The character style of the paragraph's last character.
std::string last_style(const Paragraph& p) {
    const auto& style = p.props_at(p.text.size()).style;
    return style ? *style : std::string("(none)");
}

// A space follows every story, the last one too, so an expected string has to end in a space.
std::string shown(const std::vector<StoryRef>& stories) {
    std::string out;
    for (const auto& s : stories)
        out += s.text() + " ";
    return out;
}

// The expected list starts with the body, then takes the box the body shows and the note cited in
// that box, then the headers section by section, and last the note cited in a header. The comment
// part and the id 999 are cited like notes but yield no story.
TEST(StoryWalk, ShownStoriesFollowSectionsNotesAndBoxes) {
    Document d = Document::new_();
    std::uint32_t h1 = d.add_part(PartKind::Header, blocks_of({text_para("h1")}));
    std::uint32_t note_in_header = d.add_part(PartKind::Footnote, blocks_of({text_para("n")}));
    std::uint32_t h2 =
        d.add_part(PartKind::Header, blocks_of({with("h2", {note(note_in_header)})}));
    std::uint32_t even = d.add_part(PartKind::Header, blocks_of({text_para("even")}));
    std::uint32_t note_in_box = d.add_part(PartKind::Endnote, blocks_of({text_para("e")}));
    std::uint32_t c = d.add_part(PartKind::TextBox, blocks_of({text_para("c")}));
    std::uint32_t b = d.add_part(PartKind::TextBox, blocks_of({text_para("b")}));
    std::uint32_t a = d.add_part(PartKind::TextBox, blocks_of({with("a", {note(note_in_box)})}));
    // Links a to b and b to c. The body holds shapes for all three, yet only a is expected in the
    // list, so a box that continues another is not a story of its own.
    d.parts.at(a).next = b;
    d.parts.at(b).next = c;
    std::uint32_t comment = d.add_part(PartKind::Comment, blocks_of({text_para("c")}));
    std::uint32_t missing = 999;

    // Section 1 shows h1; section 2 (the last) only names a first-page header.
    Paragraph end1 = with("one", {shape(a), shape(b), shape(c), note(comment), note(missing)});
    section::SectionProps s1;
    s1.headers.default_ = h1;
    s1.headers.even = even;
    end1.section = s1;
    d.body = blocks_of({std::move(end1), text_para("two")});
    // The first-page header h2 is shown only with the title page on, so both the flag and the
    // header are set on the last section.
    d.last_section.mut().title_page = true;
    d.last_section.mut().headers.first = h2;

    EXPECT_EQ(shown(d.shown_stories()), "Body Part(" + std::to_string(a) + ") Part(" +
                                           std::to_string(note_in_box) + ") Part(" +
                                           std::to_string(h1) + ") Part(" + std::to_string(h2) +
                                           ") Part(" + std::to_string(note_in_header) + ") ");
    // The even header was named by section 1 all along and was left out above. This setting alone
    // brings it in; the check looks for its presence, not its place.
    d.settings.mut().even_odd_headers = true;
    EXPECT_NE(shown(d.shown_stories()).find("Part(" + std::to_string(even) + ")"),
              std::string::npos);
}

// A box stays when a shape leads to it from the body, a header or another box that stays. The
// header here is named by no section, and its box is kept all the same.
TEST(StoryWalk, PruneKeepsNamedBoxesOnly) {
    Document d = Document::new_();
    std::uint32_t kept = d.add_part(PartKind::TextBox, blocks_of({text_para("k")}));
    std::uint32_t inner = d.add_part(PartKind::TextBox, blocks_of({text_para("i")}));
    std::uint32_t orphan = d.add_part(PartKind::TextBox, blocks_of({text_para("o")}));
    std::uint32_t orphan_inner = d.add_part(PartKind::TextBox, blocks_of({text_para("oi")}));
    std::uint32_t pair1 = d.add_part(PartKind::TextBox, blocks_of({text_para("p1")}));
    std::uint32_t pair2 = d.add_part(PartKind::TextBox, blocks_of({with("p2", {shape(pair1)})}));
    // The two boxes name each other, so both have a reference while nothing outside leads to them.
    // Counting references would keep the pair; following shapes from the outside removes it. The
    // blocks are set afterwards because pair2 has no id until it is added.
    d.parts.at(pair1).blocks = blocks_of({with("p1", {shape(pair2)})});
    d.parts.at(orphan).blocks = blocks_of({with("o", {shape(orphan_inner)})});
    d.parts.at(kept).blocks = blocks_of({with("k", {shape(inner)})});
    std::uint32_t in_header = d.add_part(PartKind::TextBox, blocks_of({text_para("h")}));
    d.add_part(PartKind::Header, blocks_of({with("h", {shape(in_header)})}));
    // A continuation link is not a shape and does not keep its target. The orphan goes, and the
    // link must be cleared so that it does not point at a removed part.
    d.parts.at(kept).next = orphan;
    d.body = blocks_of({with("body", {shape(kept)})});

    // The four are orphan, the box inside it, and the pair.
    EXPECT_EQ(d.prune_text_boxes(), 4u);
    for (auto id : {kept, inner, in_header})
        EXPECT_TRUE(d.parts.count(id)) << id;
    for (auto id : {orphan, orphan_inner, pair1, pair2})
        EXPECT_FALSE(d.parts.count(id)) << id;
    EXPECT_FALSE(d.parts.at(kept).next);
    Document none = Document::new_();
    EXPECT_EQ(none.prune_text_boxes(), 0u);
}

// The result holds the notes of the box itself and of three levels below it. With boxes 0 to 4
// citing 100 to 104, the walk reaches box 3 and stops, so 104 is absent.
TEST(StoryWalk, NotesInATextBoxDownToThreeNestedLevels) {
    Document d = Document::new_();
    // Boxes nested five deep, each citing its own note, the first also itself.
    std::vector<std::uint32_t> boxes;
    // The boxes are added empty first, since a box can name the next one only once that one has an
    // id.
    for (int i = 0; i < 5; ++i)
        boxes.push_back(d.add_part(PartKind::TextBox, {}));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::vector<InlineObject> objs{note(100 + std::uint32_t(i))};
        if (i + 1 < boxes.size())
            objs.push_back(shape(boxes[i + 1]));
        // The first box also shows itself. The walk must end in spite of the loop, and 100 must be
        // listed once.
        if (i == 0)
            objs.push_back(shape(boxes[0]));
        d.parts.at(boxes[i]).blocks = blocks_of({with("x", std::move(objs))});
    }
    EXPECT_EQ(d.notes_in_text_box(boxes[0]), (std::vector<std::uint32_t>{100, 101, 102, 103}));
    std::uint32_t header = d.add_part(PartKind::Header, blocks_of({with("h", {note(7)})}));
    // A header that cites a note gives an empty list because it is not a text box, and so does an
    // id without a part.
    EXPECT_TRUE(d.notes_in_text_box(header).empty());
    EXPECT_TRUE(d.notes_in_text_box(4242).empty());
}

// The first flag turns footnotes into endnotes and the second turns endnotes into footnotes. The
// part's kind, the references to it and the matching note styles have to change together.
TEST(NoteConversion, FlipsPartsReferencesAndStyles) {
    Document d = Document::new_();
    auto note_text = [](std::string_view t) {
        Paragraph p = text_para(t);
        p.props.style = "FootnoteText";
        p.mark.style = "FootnoteText";
        return p;
    };
    std::uint32_t f1 = d.add_part(PartKind::Footnote, blocks_of({note_text("f1")}));
    std::uint32_t f2 = d.add_part(PartKind::Footnote, blocks_of({note_text("f2"), note_text("")}));
    Paragraph endp = text_para("e");
    endp.props.style = "EndnoteText";
    std::uint32_t e1 = d.add_part(PartKind::Endnote, blocks_of({std::move(endp)}));
    // The comment cites f2 as well, so references outside the body must be converted too.
    std::uint32_t comment =
        d.add_part(PartKind::Comment, blocks_of({with("c", {note(f2)}, "FootnoteReference")}));
    d.body = blocks_of(
        {with("a", {note(f1)}, "FootnoteReference"), with("b", {note(f2)}, "Emphasis"),
         with("c", {note(e1, para::NoteKind::Endnote)}, "EndnoteReference"), text_para("plain")});
    Document before = d;

    // The count is of notes, not references: f2 is cited twice and counted once, which gives 2
    // with f1.
    EXPECT_EQ(d.convert_notes(true, false), 2u);
    EXPECT_EQ(d.parts.at(f1).kind, PartKind::Endnote);
    EXPECT_EQ(d.parts.at(e1).kind, PartKind::Endnote);
    const Paragraph& a = *d.body[0]->para();
    EXPECT_EQ(a.objects[0].as<InlineObject::NoteRef>()->kind, para::NoteKind::Endnote);
    EXPECT_EQ(last_style(a), "EndnoteReference");
    const Paragraph& b = *d.body[1]->para();
    // Only the standard reference style is swapped. A reference in another style, here Emphasis,
    // keeps it.
    EXPECT_EQ(last_style(b), "Emphasis");
    // The second paragraph of the note is empty, and its paragraph style and its mark style still
    // change.
    EXPECT_EQ(*d.parts.at(f2).blocks[1]->para()->props.style, "EndnoteText");
    EXPECT_EQ(*d.parts.at(f2).blocks[1]->para()->mark.style, "EndnoteText");
    EXPECT_EQ(d.parts.at(comment).blocks[0]->para()->objects[0].as<InlineObject::NoteRef>()->kind,
              para::NoteKind::Endnote);
    // Blocks without a converting reference are still shared with the copy.
    EXPECT_TRUE(d.body[2].same(before.body[2]));
    EXPECT_TRUE(d.body[3].same(before.body[3]));

    // After the first call all three notes are endnotes, so with both flags on there are no
    // footnotes to turn and three endnotes become footnotes.
    EXPECT_EQ(d.convert_notes(true, true), 3u);
    EXPECT_EQ(d.parts.at(e1).kind, PartKind::Footnote);
    EXPECT_EQ(d.parts.at(f1).kind, PartKind::Footnote);
    Document none = Document::new_();
    EXPECT_EQ(none.convert_notes(true, true), 0u);
}

TEST(ObjectHelpers, FloatMeasuresAndNewControls) {
    para::Float f;
    f.effect = {-2, 3, NAN, 5000};
    // Negative and NaN extents become 0, 3 stays, and 5000 is cut to 1584.
    EXPECT_EQ(f.effect_extent(), (std::array<float, 4>{0, 3, 0, 1584}));
    f.rot = 90;
    // The padding is half the difference between the turned and the unturned size. A quarter turn
    // makes 100 by 20 into 20 by 100, so h is (20 - 100) / 2 = -40 and v is (100 - 20) / 2 = 40.
    auto [h, v] = f.spin_pad(100, 20);
    EXPECT_NEAR(h, -40, 1e-3);
    EXPECT_NEAR(v, 40, 1e-3);
    auto [h4000, v4000] = f.spin_pad(10000, 0);
    // The side of 10000 counts as 4000, so the result is half of that, 2000, and not 5000.
    EXPECT_NEAR(h4000, -2000, 1e-2);
    EXPECT_NEAR(v4000, 2000, 1e-2);
    f.rot = 0;
    EXPECT_EQ(f.spin_pad(100, 20), (std::pair<float, float>{0, 0}));

    EXPECT_EQ(
        control::new_control(control::ControlKind{control::ControlKind::Date{}}).placeholder_text,
        "Pick a date.");
    auto box = control::new_control(control::ControlKind{control::ControlKind::CheckBox{}});
    EXPECT_EQ(box.placeholder_text, "");
    EXPECT_EQ(box.lock, control::ControlLock::Unlocked);
    // The index is the position of CheckBox among the alternatives of the kind, so inserting one
    // ahead of it changes this number.
    EXPECT_TRUE(box.kind.v.index() == 2);
}

} // namespace
