#include <gtest/gtest.h>

#include "richtext_model/export.hpp"
#include "richtext_model/mention.hpp"
#include "rt_fixtures.hpp"

using namespace richtext_model;
using mention::Mention;
namespace fm = scribola_formats::model;

TEST(MentionId, EncodeDecodeTable) {
    EXPECT_EQ(mention::encode_id("a b"), "a%20b");
    EXPECT_EQ(mention::encode_id("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(mention::encode_id("Az09-._~"), "Az09-._~");
    EXPECT_EQ(mention::encode_id("\"\\/%"), "%22%5C%2F%25");
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a%20b", "a b"},  {"a%2", std::nullopt},   {"a%zz", std::nullopt},
        {"%FF", std::nullopt}, {"%", std::nullopt}, {"", ""},
        {"%c3%a9", "\xC3\xA9"}, {"plain+text", "plain+text"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(mention::decode_id(in), want) << in;
    for (std::string id : {"42", "a\"b\\c", "é ř", ""})
        EXPECT_EQ(mention::decode_id(mention::encode_id(id)), id);
    EXPECT_EQ(mention::id_of_link("#rt-mention-"), std::nullopt);
    EXPECT_EQ(mention::id_of_link("#rt-mention-%G1"), std::nullopt);
    EXPECT_EQ(mention::id_of_link("#rt-mention-a%20b"), "a b");
    EXPECT_EQ(mention::id_of_link("https://x"), std::nullopt);
}

TEST(MentionField, InstructionAndRecognition) {
    EXPECT_EQ(mention::mention_instr("42"), "MENTION \"42\"");
    EXPECT_EQ(mention::mention_instr("a\"b\\c"), "MENTION \"a\\\"b\\\\c\"");
    auto field = [](std::string instr, std::string result) {
        scribola_doc::InlineObject::Field f;
        f.instr = std::move(instr);
        f.result = std::move(result);
        return Mention::from_object(scribola_doc::InlineObject(f));
    };
    EXPECT_EQ(field("MENTION \"42\"", "@Alfa"), (Mention{"42", "Alfa"}));
    EXPECT_EQ(field(mention::mention_instr("a\"b\\c"), "@X"), (Mention{"a\"b\\c", "X"}));
    EXPECT_EQ(field("  MENTION \"7\" \xE2\x80\x83", "@@Bo"), (Mention{"7", "Bo"}));
    EXPECT_EQ(field("MENTION\"7\"", "Plain"), (Mention{"7", "Plain"}));
    EXPECT_EQ(field("MENTION \"a\\\"", "@x"), (Mention{"a", "x"})); // trailing backslash dropped
    EXPECT_EQ(field("mention \"7\"", "@x"), std::nullopt);
    EXPECT_EQ(field("MENTION \"7", "@x"), std::nullopt);
    EXPECT_EQ(field("MENTION \"", "@x"), std::nullopt);
    EXPECT_EQ(field("MENTION", "@x"), std::nullopt);
    scribola_doc::InlineObject::BookmarkStart b;
    EXPECT_EQ(Mention::from_object(scribola_doc::InlineObject(b)), std::nullopt);
}

TEST(MentionLinks, FindTargetRules) {
    using rtfx::linked;
    using rtfx::para;
    // Runs with the same link join; the leading "@" leaves the name.
    auto d1 = rtfx::doc_of({rtfx::text("intro"),
                            para({{"x ", {}},
                                  {"@Des", linked("#rt-mention-42", rtfx::bold())},
                                  {"igner", linked("#rt-mention-42")},
                                  {" y", {}}})});
    auto t = mention::find_link(d1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->block, 1u);
    EXPECT_EQ(t->start, 2u);
    EXPECT_EQ(t->end, 11u);
    EXPECT_EQ(t->mention, (Mention{"42", "Designer"}));

    // An undecodable mention link hides a later good one in its paragraph,
    // but not one in the next paragraph.
    auto d2 = rtfx::doc_of({para({{"@a", linked("#rt-mention-%G1")},
                                  {" ", {}},
                                  {"@b", linked("#rt-mention-9")}}),
                            para({{"@c", linked("#rt-mention-")}, {"@d", linked("#rt-mention-5")}}),
                            para({{"@e", linked("#rt-mention-6")}})});
    t = mention::find_link(d2);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->block, 2u);
    EXPECT_EQ(t->mention.id, "6");

    // Tables are not entered.
    fm::FTable table;
    table.rows = {{fm::Cell{}}};
    table.rows[0][0].blocks.emplace_back(para({{"@z", linked("#rt-mention-1")}}));
    EXPECT_FALSE(mention::find_link(rtfx::doc_of({table, rtfx::text("none")})));
}

TEST(WriterPreparation, MentionsBecomeLinkedText) {
    scribola_doc::props::CharProps boldp;
    boldp.bold = true;
    auto doc = rtfx::with_mention("Hi ", "a b", "Designer Two", "", boldp);
    const auto before = *doc.body[0]->para();
    auto f = export_doc(doc);
    EXPECT_EQ(*doc.body[0]->para(), before); // the editor's document is untouched
    EXPECT_EQ(doc.body[0]->para()->rev, before.rev);
    ASSERT_EQ(f.blocks.size(), 1u);
    const auto &inl = f.blocks[0].para()->inlines;
    ASSERT_EQ(inl.size(), 2u);
    const auto &m = std::get<fm::Text>(inl[1]);
    EXPECT_EQ(std::get<fm::Text>(inl[0]).text, "Hi ");
    EXPECT_EQ(m.text, "@Designer Two");
    EXPECT_EQ(m.fmt.link, "#rt-mention-a%20b");
    EXPECT_TRUE(m.fmt.bold);

    // Another object keeps its place; only the mention becomes text.
    auto d2 = rtfx::with_mention("a", "1", "B", "c");
    {
        auto &p = *d2.body[0].make_mut().para();
        scribola_doc::InlineObject::Field page;
        page.instr = "PAGE";
        page.result = "7";
        ASSERT_TRUE(p.insert_object(0, scribola_doc::InlineObject(page), {}).ok());
        ASSERT_TRUE(p.insert_object(p.text.size(), rtfx::mention_field("2", "C"), {}).ok());
    }
    EXPECT_EQ(export_doc(d2).blocks[0].para()->text(), "7a@Bc@C");

    // Without mentions the paragraph goes through unchanged, stamp included.
    auto plain = rtfx::doc_of({rtfx::text("x")});
    EXPECT_EQ(export_doc(plain), scribola_formats::model::from_doc(plain, false));
}

TEST(WriterPreparation, ParaListSkipsCoveredCells) {
    fm::FTable t;
    t.rows.resize(1);
    for (const char *s : {"a", "b", "c"}) {
        fm::Cell c;
        c.blocks.emplace_back(rtfx::text(s));
        t.rows[0].push_back(std::move(c));
    }
    t.rows[0][1].covered = true;
    fm::FTable outer;
    fm::Cell holder;
    holder.blocks.emplace_back(t);
    outer.rows = {{holder}};
    std::vector<fm::FBlock> blocks{rtfx::text("top"), outer};
    std::vector<std::string> texts;
    for (const auto *p : para_list(blocks))
        texts.push_back(p->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"top", "a", "c"}));
}
