/*
 * Checks the chat-style text markup in both directions. The write tests build documents from
 * side-format paragraphs and compare the text line by line. The read tests parse text and inspect
 * it through export_doc, with a resolver that decides which bare names are mentions. The two
 * directions are not exact opposites: some documents change when they are written and read back,
 * and several cases pin down how.
 */
#include <gtest/gtest.h>

#include <set>

#include "richtext_model/export.hpp"
#include "richtext_model/markup.hpp"
#include "rt_fixtures.hpp"

using namespace richtext_model;
using namespace rtfx;
namespace fm = scribola_formats::model;

namespace {

// The flags stand for bold, italic, strike and code, in that order.
fm::Fmt with(bool b, bool i, bool s, bool c) {
    fm::Fmt f;
    f.bold = b;
    f.italic = i;
    f.strike = s;
    f.code = c;
    return f;
}

// A resolver that knows nobody, so a bare name after "@" stays plain text.
std::optional<std::string> no_one(std::string_view) { return std::nullopt; }

// The side-format view of what the reader built.
fm::FDoc read_back(std::string_view text, const markup::Resolver &r = no_one) {
    return export_doc(markup::read(text, r));
}

} // namespace

TEST(MarkupWrite, WorkedExample) {
    auto num1 = item("první", true, 0, 1);
    auto doc = doc_of({kind(text("Plan"), fm::ParaKind::Heading, 1),
                       para({{"Ahoj ", {}},
                             {"všem", bold()},
                             {", viz ", {}},
                             {"web", linked("https://example.org/w")}}),
                       item("jedna", false), item("dvě", false), num1, item("druhá", true, 0, 1),
                       kind(text("citace"), fm::ParaKind::Quote),
                       kind(text("let x = 1;"), fm::ParaKind::Code),
                       kind(text("x += 1;"), fm::ParaKind::Code)});
    // The mention is a field object, so an empty engine paragraph is added first and the object is
    // then inserted at offset 0.
    doc.body.push_back(scribola_doc::para_block(scribola_doc::Paragraph()));
    {
        auto &p = *doc.body[doc.body.size() - 1].make_mut().para();
        ASSERT_TRUE(p.insert_object(0, mention_field("a b", "Designer Two"), {}).ok());
    }
    // The heading becomes bold, since the markup has no sign for one. The second numbered item is
    // written as 2 although its own start is 1, both code paragraphs share one fence, and the
    // space in the mention's id becomes %20.
    EXPECT_EQ(markup::write(doc), "*Plan*\n"
                                  "Ahoj *všem*, viz [web](https://example.org/w)\n"
                                  "• jedna\n• dvě\n1. první\n2. druhá\n> citace\n"
                                  "```\nlet x = 1;\nx += 1;\n```\n"
                                  "[@Designer Two](mention:a%20b)");
}

TEST(MarkupWrite, InlineCases) {
    const fm::Fmt plain;
    // Spaces at the edge of a marked run move outside the marks: bold "hello " followed by "x"
    // gives "*hello* x". Bold stands outside the other marks and also outside a link. A link whose
    // text equals its address is written bare. Plain text is not escaped, so signs that look like
    // markup go out as they are. Brackets are dropped from a mention's name because they would
    // break the link syntax around it.
    const std::pair<fm::Para, std::string> cases[] = {
        {text(""), ""},
        {para({{"hello world", bold()}, {" x", plain}}), "*hello world* x"},
        {para({{"hello ", bold()}, {"x", plain}}), "*hello* x"},
        {para({{"a", plain}, {"b", bold()}, {"c", plain}}), "a*b*c"},
        {para({{"t", with(true, true, false, false)}}), "*_t_*"},
        {para({{"t", with(true, false, true, false)}}), "*~t~*"},
        {para({{"t", with(false, true, false, true)}}), "_`t`_"},
        {para({{"a b", with(true, true, false, false)}}), "*_a b_*"},
        {para({{"x", linked("https://h/", bold())}}), "*[x](https://h/)*"},
        {para({{"https://h/", linked("https://h/")}}), "https://h/"},
        {para({{"*_~`[]()<@:\\", plain}}), "*_~`[]()<@:\\"},
        {para({{"a\nb", bold()}}), "*a\nb*"},
        // Whitespace between items takes what both neighbours share.
        {para({{"a", bold()}, {" \t ", plain}, {"b", bold()}}), "*a \t b*"},
        {para({{"a", linked("https://h/")}, {" ", bold()}, {"b", linked("https://h/")}}),
         "[a b](https://h/)"},
        {para({{" ", bold()}, {"a", bold()}, {" ", bold()}}), " *a* "},
        // Two mentions of one person from two items stay two.
        {para({{"@A", linked("#rt-mention-1")}, {"@A", linked("#rt-mention-1", bold())}}),
         "[@A](mention:1)[@A](mention:1)"},
        {para({{"@[x]", linked("#rt-mention-1")}}), "[@x](mention:1)"},
        // Undecodable mention links are plain text without marks.
        {para({{"@x", linked("#rt-mention-%G1", bold())}}), "@x"},
        {para({{"@x", linked("#rt-mention-", bold())}}), "@x"},
    };
    for (const auto &[p, want] : cases)
        EXPECT_EQ(markup::write(doc_of({p})), want) << want;
}

// The href is dropped, but the run's marks are kept, as the bold variant shows. A mailto link is
// accepted.
TEST(MarkupWrite, UnsafeLinksWriteTheirText) {
    for (std::string href : {"javascript:alert(1)", "JaVaScRiPt:alert(1)", "java\tscript:x",
                             "data:text/html,<b>", "//evil.example/", "\\\\evil\\x",
                             "vbscript:x"}) {
        EXPECT_EQ(markup::write(doc_of({para({{"t", linked(href)}})})), "t") << href;
        EXPECT_EQ(markup::write(doc_of({para({{"t", linked(href, bold())}})})), "*t*") << href;
    }
    EXPECT_EQ(markup::write(doc_of({para({{"m", linked("mailto:a@b.c")}})})),
              "[m](mailto:a@b.c)");
}

TEST(MarkupWrite, Numbering) {
    auto lines = [](std::vector<fm::FBlock> b) { return markup::write(doc_of(std::move(b))); };
    // Within one unbroken list only the first start counts; the later items go on from 5 whatever
    // their own start says.
    EXPECT_EQ(lines({item("a", true, 0, 5), item("b", true, 0, 1), item("c", true, 0, 1)}),
              "5. a\n6. b\n7. c");
    // A bullet in between ends the count, so the last item begins again at its own start, 3.
    EXPECT_EQ(lines({item("a", true, 0, 5), item("b", false), item("c", true, 0, 3)}),
              "5. a\n• b\n3. c");
    // A start of 0 is written as 1.
    EXPECT_EQ(lines({item("a", true, 0, 5), text("p"), item("c", true, 0, 0)}), "5. a\np\n1. c");
    EXPECT_EQ(lines({kind(item("q", true, 0, 1), fm::ParaKind::Quote)}), "> 1. q");
    // An empty paragraph is an empty line, and reading it back gives three blocks again.
    EXPECT_EQ(lines({text("a"), text(""), text("b")}), "a\n\nb");
    auto back = read_back("a\n\nb");
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_EQ(back.blocks[1].para()->text(), "");
}

TEST(MarkupRead, Blocks) {
    // Empty text still gives one empty paragraph, and a final newline adds an empty one after the
    // text.
    auto d = read_back("");
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].para()->text(), "");

    d = read_back("a\n");
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_EQ(d.blocks[1].para()->text(), "");

    // Both "3)" and "7." are read as numbers. The 4 typed after the bullet is not kept: that item
    // has a start of 1.
    d = read_back("3) a\n7. b\n• c\n4. d");
    ASSERT_EQ(d.blocks.size(), 4u);
    EXPECT_EQ(d.blocks[0].para()->list->start, 3u);
    EXPECT_FALSE(d.blocks[2].para()->list->ordered);
    EXPECT_EQ(d.blocks[3].para()->list->start, 1u);
    // Only the first number of a list is kept, so 3 and 7 are written back as 3 and 4.
    EXPECT_EQ(markup::write(markup::read("3) a\n7. b", no_one)), "3. a\n4. b");

    // A line takes one block prefix only. After the quote sign, "1. " is part of the text and
    // makes no list.
    d = read_back("> 1. text");
    EXPECT_EQ(d.blocks[0].para()->kind, fm::ParaKind::Quote);
    EXPECT_EQ(d.blocks[0].para()->text(), "1. text");

    // A fence that is not closed runs to the end of the text, and what follows the opening fence
    // on its line is dropped. Writing adds the closing fence.
    auto doc = markup::read("```x\ncode", no_one);
    d = export_doc(doc);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].para()->kind, fm::ParaKind::Code);
    EXPECT_EQ(markup::write(doc), "```\ncode\n```");
}

TEST(MarkupRead, SpansAndRoundTrips) {
    auto first = [](const fm::FDoc &d) { return std::get<fm::Text>(d.blocks[0].para()->inlines[0]); };
    auto t = first(read_back("*_x_*"));
    EXPECT_TRUE(t.fmt.bold && t.fmt.italic);
    // Not every pair of marks nests when read: italic works inside bold, but strike and links do
    // not, although the writer can put both there.
    t = first(read_back("*~x~*"));
    EXPECT_TRUE(t.fmt.bold && !t.fmt.strike);
    t = first(read_back("*[x](https://h/)*"));
    EXPECT_TRUE(t.fmt.bold);
    EXPECT_FALSE(t.fmt.link);
    // An address without a scheme gets https in its link.
    t = first(read_back("www.example.org"));
    EXPECT_EQ(t.fmt.link, "https://www.example.org");
    t = first(read_back("<https://h/a>"));
    EXPECT_EQ(t.text, "https://h/a");
    EXPECT_EQ(t.fmt.link, "https://h/a");
    // Shortcodes, backslash escapes and unknown tags have no meaning to the reader, and a star
    // between letters or digits opens no mark. Each text must stay a single run.
    for (std::string plain : {":smile:", "\\*x\\*", "2*3*4", "a*b*c", "<other>"}) {
        auto d = read_back(plain);
        EXPECT_EQ(d.blocks[0].para()->text(), plain);
        EXPECT_EQ(d.blocks[0].para()->inlines.size(), 1u) << plain;
    }
    // The final dot is not part of the address, which leaves three runs: the text before, the link
    // and the dot.
    auto d = read_back("see https://h/x.");
    ASSERT_EQ(d.blocks[0].para()->inlines.size(), 3u);
    EXPECT_EQ(std::get<fm::Text>(d.blocks[0].para()->inlines[1]).fmt.link, "https://h/x");

    // A mention survives writing and reading as a mention link.
    d = read_back("[@Designer Two](mention:a%20b)");
    t = first(d);
    EXPECT_EQ(t.text, "@Designer Two");
    EXPECT_EQ(t.fmt.link, "#rt-mention-a%20b");
    // Bare names go to the resolver, the final "." included.
    std::vector<std::string> asked;
    markup::Resolver r = [&](std::string_view n) -> std::optional<std::string> {
        asked.emplace_back(n);
        if (n == "bob")
            return "id 7";
        return std::nullopt;
    };
    d = read_back("@designer. @bob", r);
    // An unknown name stays as typed. A known one becomes a mention link with its id
    // percent-encoded, so "id 7" ends as id%207.
    EXPECT_EQ(asked, (std::vector<std::string>{"designer.", "bob"}));
    EXPECT_EQ(d.blocks[0].para()->text(), "@designer. @bob");
    EXPECT_EQ(std::get<fm::Text>(d.blocks[0].para()->inlines.back()).fmt.link,
              "#rt-mention-id%207");

    // Text that looks like markup is read as markup.
    d = read_back(markup::write(doc_of({text("- not a list")})));
    EXPECT_TRUE(d.blocks[0].para()->list);
    // A heading comes back as bold body text.
    d = read_back(markup::write(doc_of({kind(text("H"), fm::ParaKind::Heading, 1)})));
    EXPECT_EQ(d.blocks[0].para()->kind, fm::ParaKind::Normal);
    EXPECT_TRUE(first(d).fmt.bold);
}

// A text of thousands of lines is read and written a stretch of blocks at a
// time: a list across a stretch's end stays one list, and code far down
// takes the code style a short text's code has.
TEST(MarkupRead, LongTextsReadAsShortOnes) {
    std::string text;
    // Newlines go between lines and not after the last one, because a final newline would read as
    // one more empty paragraph.
    auto add = [&](const std::string &line) {
        if (!text.empty())
            text += '\n';
        text += line;
    };
    // These 1020 lines put the twelve list items at blocks 1020 to 1031. Changing the count moves
    // the list and may stop it from crossing a stretch's end.
    for (int i = 0; i < 1020; ++i)
        add("řádek *" + std::to_string(i) + "*");
    for (int i = 1; i <= 12; ++i)
        add(std::to_string(i) + ". bod");
    for (int i = 0; i < 2100; ++i)
        add(i % 7 ? "další řádek" : "> citace");
    add("```");
    add("let x = 1;");
    add("```");
    add("konec");

    const auto doc = markup::read(text, no_one);
    // The text uses only forms that the writer produces itself, so it must come back unchanged.
    EXPECT_EQ(markup::write(doc), text);

    std::set<std::uint32_t> lists;
    // Points into doc, which is const and outlives the pointer.
    const scribola_doc::Paragraph *code = nullptr;
    for (std::size_t i = 0; i < doc.body.size(); ++i) {
        const auto *p = doc.body[i]->para();
        ASSERT_NE(p, nullptr);
        if (p->props.numbering)
            lists.insert(p->props.numbering->num);
        if (p->text == "let x = 1;")
            code = p;
    }
    // All twelve items must share one numbering id; a second id would mean that the list was cut
    // in two.
    EXPECT_EQ(lists.size(), 1u);
    ASSERT_NE(code, nullptr);
    // A short text serves as the reference, so the test does not have to spell out what the code
    // style contains.
    const auto short_doc = markup::read("```\nlet x = 1;\n```", no_one);
    const auto &short_code = *short_doc.body[0]->para();
    EXPECT_EQ(code->props.style, short_code.props.style);
    ASSERT_NE(doc.styles->get("Code"), nullptr);
    EXPECT_EQ(doc.styles->get("Code")->para, short_doc.styles->get("Code")->para);
}
