// AutoCorrect: the options command with its lists and bounds, the word
// corrections made while typing, and what undoing a correction teaches.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "autocorrect/handlers.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "jsonkit/write.hpp"
#include "core_base/text.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using session::AutoCorrectPrefs;
using session::Selection;
using session::Session;

namespace autocorrect_tests {

// An empty string stands for an empty argument object, so a caller can pass "" where no options
// are meant and the parser still gets valid JSON.
jsonkit::Value opts(std::string_view json_text) {
    return support::J(json_text.empty() ? "{}" : json_text);
}

// Runs "tools.autocorrect"; gives the error text, empty on success.
std::string options(Session& s, std::string_view args) {
    auto r = s.run("tools.autocorrect", opts(args));
    return r.ok() ? std::string() : r.error().text();
}

std::string text_at(const Session& s, const Pos& at = Pos::body(0, 0)) {
    const Paragraph* p = s.document.para_at(at);
    return p ? p->text : std::string("<none>");
}

// Only the story and path of the position are used; its own offset is replaced by the length of
// the text in bytes. The paragraph must exist, because the pointer is used without a check.
void caret_to_end(Session& s, const Pos& at = Pos::body(0, 0)) {
    s.selection = Selection::caret(Pos{at.story, at.path, s.document.para_at(at)->text.size()});
}

// Types the keys one character at a time, as the keyboard sends them.
void type(Session& s, std::string_view keys) {
    // Steps by whole UTF-8 characters: n grows while continuation bytes follow, so "é" goes out as
    // one insert of two bytes. Sending single bytes would split the character, and sending the
    // whole string at once would not finish the words one by one.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t n = 1;
        while (i + n < keys.size() && core_base::text::utf8_continuation(keys[i + n]))
            ++n;
        jsonkit::Object args{{"text", std::string(keys.substr(i, n))}};
        auto r = s.run("text.insert", jsonkit::Value(std::move(args)));
        // A fatal assertion leaves only this helper. The calling test carries on and then fails
        // again on its own text checks.
        ASSERT_TRUE(r.ok()) << r.error().text();
        i += n;
    }
}

// A null pointer or a value that is no array gives an empty list. Elements that are not strings
// are kept as their JSON text, so the count still matches the array.
std::vector<std::string> strings(const jsonkit::Value* arr) {
    std::vector<std::string> out;
    if (arr && arr->is_array())
        for (const auto& v : arr->get_array())
            out.push_back(v.is_string() ? v.get_string() : jsonkit::to_string(v));
    return out;
}

} // namespace autocorrect_tests

using namespace autocorrect_tests;

// ---- settings and lists ----

TEST(AutoCorrectOptions, ReportsSwitchesAndListsInOrder) {
    Session s(Document::from_text(""));
    auto r = s.run("tools.autocorrect", support::NONE);
    ASSERT_TRUE(r.ok());
    const jsonkit::Object& o = r.value().get_object();
    const char* keys[] = {"enabled",
                          "replaceText",
                          "twoInitialCaps",
                          "capSentences",
                          "capCells",
                          "capDays",
                          "capsLock",
                          "smartQuotes",
                          "fractions",
                          "ordinals",
                          "boldItalic",
                          "dashes",
                          "links",
                          "bullets",
                          "numbering",
                          "borderLines",
                          "tabIndent",
                          "headingStyles",
                          "doubleSpacePeriod",
                          "autoAddFirstLetter",
                          "autoAddInitialCaps",
                          "entries",
                          "user",
                          "exceptions",
                          "initialCapsExceptions"};
    // Stops the test if the counts differ, since the next loop indexes the expected names by the
    // position in the reply.
    ASSERT_EQ(o.size(), std::size(keys));
    for (std::size_t i = 0; i < o.size(); ++i)
        EXPECT_EQ(o.at(i).first, keys[i]);
    const std::set<std::string> off = {"boldItalic", "tabIndent", "headingStyles",
                                       "doubleSpacePeriod"};
    // The first 21 keys are the switches and the last four are lists, so get_bool() must not run
    // past index 20. A switch is expected on unless it is named in the set above.
    for (std::size_t i = 0; i < 21; ++i)
        EXPECT_EQ(o.at(i).second.get_bool(), !off.count(o.at(i).first)) << o.at(i).first;
    EXPECT_EQ(o.find("entries")->get_array().size(), 42u);
    EXPECT_TRUE(o.find("user")->get_array().empty());
    const auto exceptions = strings(o.find("exceptions"));
    ASSERT_EQ(exceptions.size(), 24u);
    EXPECT_TRUE(std::is_sorted(exceptions.begin(), exceptions.end()));
    const auto caps = strings(o.find("initialCapsExceptions"));
    ASSERT_EQ(caps.size(), 10u);
    EXPECT_EQ(caps.front(), "CDs");
    EXPECT_EQ(caps.back(), "VMs");
    // The combined list is sorted by the lower-case key.
    const auto& entries = o.find("entries")->get_array();
    // Compares the keys byte by byte, which suits a fresh session. A key with a capital, such as
    // "Teh" after "abc", would fail here even in a list ordered by lower-case keys.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1].get("from")->get_string(), entries[i].get("from")->get_string());
}

TEST(AutoCorrectOptions, EditsEntriesAndExceptions) {
    Session s(Document::from_text(""));
    // A reference to the session's own settings, so the effect of each later command can be read
    // through it without fetching it again.
    const AutoCorrectPrefs& ac = s.autocorrect;
    // A user entry overrides the built-in one and shows once.
    EXPECT_EQ(options(s, R"({"add": {"from": "teh", "to": "tea"}})"), "");
    EXPECT_EQ(ac.replacement_in("teh", true), std::optional<std::string>("tea"));
    auto r = s.run("tools.autocorrect", support::NONE);
    int rows = 0;
    // Counts the rows instead of stopping at the first match, so a built-in "teh" listed beside
    // the user's would be noticed.
    for (const auto& e : r.value().get("entries")->get_array())
        if (e.get("from")->get_string() == "teh") {
            ++rows;
            EXPECT_FALSE(e.get("builtIn")->get_bool());
        }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(jsonkit::to_string(*r.value().get("user")), R"([["teh","tea"]])");

    // Deleting removes the user's entry; then the built-in one; then nothing is left.
    EXPECT_EQ(options(s, R"({"delete": "teh"})"), "");
    // One delete takes away the user's entry and also marks the built-in key as deleted, so the
    // lookup no longer falls back to "the" and a second delete already reports an error.
    EXPECT_EQ(ac.replacement_in("teh", true), std::nullopt);
    EXPECT_EQ(ac.deleted_builtin_entries(), std::vector<std::string>{"teh"});
    EXPECT_EQ(options(s, R"({"delete": "teh"})"), R"(no AutoCorrect entry "teh")");
    // The key is quoted in the message with JSON escapes: the quote and the line break inside it
    // come back as backslash sequences, which keeps the message on one line.
    EXPECT_EQ(options(s, R"({"delete": "a\"b\nc"})"), R"(no AutoCorrect entry "a\"b\nc")");
    // Adding it again brings the built-in key back into use.
    EXPECT_EQ(options(s, R"({"add": {"from": "teh", "to": "the"}})"), "");
    EXPECT_TRUE(ac.deleted_builtin_entries().empty());

    struct Bad {
        const char* args;
        const char* error;
    };
    // The expected messages are named strings because the table below stores only their c_str()
    // pointers; they have to outlive the loop that reads them.
    const std::string entry_error =
        "bad parameters: an entry replaces 1\u2013255 characters (one line) with at most 2000";
    const std::string add_error = R"(bad parameters: `add` is {"from": string, "to": string})";
    const std::string exception_error =
        R"(bad parameters: an exception is one abbreviation, like "approx.")";
    const std::string caps_error =
        R"(bad parameters: an INitial CAps exception is one word, like "IDs")";
    // A key of nothing but spaces counts as empty, and a line break is refused in the key as well
    // as in the replacement. A wrong type inside "add" and a wrong type for "add" itself share one
    // message.
    const Bad bad[] = {
        {R"({"add": {"from": "  ", "to": "x"}})", entry_error.c_str()},
        {R"({"add": {"from": "a\nb", "to": "x"}})", entry_error.c_str()},
        {R"({"add": {"from": "ab", "to": "x\ry"}})", entry_error.c_str()},
        {R"({"add": {"from": "ab", "to": 5}})", add_error.c_str()},
        {R"({"add": "ab"})", add_error.c_str()},
        {R"({"addException": "a b"})", exception_error.c_str()},
        {R"({"addException": "   "})", exception_error.c_str()},
        {R"({"addInitialCapsException": "SQ Ls"})", caps_error.c_str()},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(options(s, b.args), b.error) << b.args;
    // The single entry is "teh" from the earlier add, so none of the refused calls left anything
    // behind.
    EXPECT_EQ(ac.entries().size(), 1u);

    // Switches: a boolean sets, any other type is ignored.
    EXPECT_EQ(options(s, R"({"capsLock": "no", "links": false, "boldItalic": true})"), "");
    // The ignored "no" leaves the default in place and does not stop the other two switches in the
    // same call from being set.
    EXPECT_TRUE(ac.caps_lock);
    EXPECT_FALSE(ac.links);
    EXPECT_TRUE(ac.bold_italic);

    // Abbreviations: stored trimmed and lower-cased; a built-in one is restored, not added.
    EXPECT_EQ(options(s, R"({"deleteException": " E.G. "})"), "");
    // The argument was " E.G. ", so a match here needs both the trimming and the lower-casing on
    // deletion. The lookup and the listing are checked separately and must agree.
    EXPECT_FALSE(ac.is_exception("e.g."));
    auto listed = ac.exception_list();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "e.g."), 0);
    EXPECT_EQ(options(s, R"({"deleteException": "approx."})"), "");
    EXPECT_EQ(options(s, R"({"addException": "  APPROX.  "})"), "");
    // Deleting and adding "approx." again only switches the built-in abbreviation off and on; the
    // user's own list stays empty throughout.
    EXPECT_TRUE(ac.exceptions().empty());
    EXPECT_TRUE(ac.is_exception("approx."));
    EXPECT_EQ(options(s, R"({"addException": "Abbr."})"), "");
    EXPECT_EQ(ac.exceptions(), std::vector<std::string>{"abbr."});
    EXPECT_EQ(options(s, R"({"addException": "obj\uFFFC"})"), ""); // ignored without a message
    EXPECT_EQ(ac.exceptions().size(), 1u);

    // TWo INitial CApitals: built-ins are not added twice; others follow "VMs".
    EXPECT_EQ(options(s, R"({"addInitialCapsException": "IDs"})"), "");
    EXPECT_EQ(options(s, R"({"addInitialCapsException": " SQLs "})"), "");
    r = s.run("tools.autocorrect", support::NONE);
    const auto caps = strings(r.value().get("initialCapsExceptions"));
    // Ten built-in words plus "SQLs" make 11; "IDs" would make it 12 if a built-in word were
    // stored again. The assertion also guards the index 10 used below.
    ASSERT_EQ(caps.size(), 11u);
    EXPECT_EQ(caps[9], "VMs");
    EXPECT_EQ(caps[10], "SQLs");
    EXPECT_EQ(options(s, R"({"deleteInitialCapsException": "SQLs"})"), "");
    EXPECT_TRUE(ac.initial_caps_exceptions().empty());
}

TEST(AutoCorrectOptions, ListsStayBounded) {
    Session s(Document::from_text(""));
    // Calls the settings directly, so a refused addition is seen as an AddEntry value and not only
    // as the command's error text.
    AutoCorrectPrefs& ac = s.autocorrect;
    // Key length counts characters, not bytes.
    std::string key255;
    // Each "é" takes two bytes, so the key has 255 characters but 510 bytes. A limit counted in
    // bytes would refuse it.
    for (int i = 0; i < 255; ++i)
        key255 += "\u00E9";
    EXPECT_EQ(ac.add_entry(key255, "x"), AutoCorrectPrefs::AddEntry::Added);
    EXPECT_EQ(ac.add_entry(key255 + "e", "x"), AutoCorrectPrefs::AddEntry::Invalid);
    EXPECT_EQ(ac.add_entry("k", std::string(2000, 'v')), AutoCorrectPrefs::AddEntry::Added);
    EXPECT_EQ(ac.add_entry("k", std::string(2001, 'v')), AutoCorrectPrefs::AddEntry::Invalid);
    // The refused value of 2001 characters must not damage the entry already stored under the same
    // key.
    EXPECT_EQ(ac.replacement_in("k", true), std::optional<std::string>(std::string(2000, 'v')));

    // Two entries exist by now, so the loop starts at 2 and adds "w2" to "w9999", which brings the
    // list to exactly 10000. The keys looked up below all come from this range.
    for (int i = static_cast<int>(ac.entries().size()); i < 10000; ++i)
        ASSERT_EQ(ac.add_entry("w" + std::to_string(i), "x"), AutoCorrectPrefs::AddEntry::Added);
    EXPECT_EQ(options(s, R"({"add": {"from": "new", "to": "x"}})"), "too many AutoCorrect entries");
    EXPECT_EQ(ac.entries().size(), 10000u);
    // Replacing an existing key still works and moves it to the end.
    EXPECT_EQ(options(s, R"({"add": {"from": "w5000", "to": "y"}})"), "");
    EXPECT_EQ(ac.entries().back().from, "w5000");
    EXPECT_EQ(ac.replacement_in("w5000", true), std::optional<std::string>("y"));
    // Moving "w5000" to the end shifts all the entries that followed it by one place. Its old
    // neighbour and the former last entry would be found wrongly, or not at all, if lookups relied
    // on outdated positions.
    EXPECT_EQ(ac.replacement_in("w5001", true), std::optional<std::string>("x"));
    EXPECT_EQ(ac.replacement_in("w9999", true), std::optional<std::string>("x"));
    // Lookups keep working after removals in the middle.
    EXPECT_EQ(options(s, R"({"delete": "w10"})"), "");
    EXPECT_EQ(ac.replacement_in("w10", true), std::nullopt);
    EXPECT_EQ(ac.replacement_in("w11", true), std::optional<std::string>("x"));
    EXPECT_EQ(ac.replacement_in("w9999", true), std::optional<std::string>("x"));

    // Tries five more than the limit on both lists. Additions past 10000 are dropped without an
    // error, so "a9999." is the last abbreviation kept and "a10003." is unknown.
    for (int i = 0; i < 10005; ++i) {
        ac.add_exception("a" + std::to_string(i) + ".");
        ac.add_initial_caps_exception("AB" + std::to_string(i));
    }
    EXPECT_EQ(ac.exceptions().size(), 10000u);
    EXPECT_EQ(ac.initial_caps_exceptions().size(), 10000u);
    EXPECT_FALSE(ac.is_exception("a10003."));
    EXPECT_TRUE(ac.is_exception("a9999."));
    ac.add_exception(std::string(256, 'a'));
    EXPECT_FALSE(ac.is_exception(std::string(256, 'a')));
}

TEST(AutoCorrectOptions, ReplacementLookup) {
    // The lookup needs no session or document; freshly built settings already know the built-in
    // entries.
    AutoCorrectPrefs ac;
    struct Case {
        const char* word;
        bool english;
        std::optional<std::string> expected;
    };
    // Word entries apply only when the text is English, while signs and fractions apply in any
    // language. A capital at the start carries over, so "Teh" and "TEH" both give "The" and not
    // "THE". The sign "(c)" must match in its exact case, and "I" counts as a match although it
    // does not change.
    const Case cases[] = {
        {"teh", true, "the"},
        {"Teh", true, "The"},
        {"TEH", true, "The"},
        {"Dont", true, "Don't"},
        {"I", true, "I"},
        {"i", true, "I"},
        {"(c)", true, "\u00A9"},
        {"(C)", true, std::nullopt},
        {"teh", false, std::nullopt},
        {"i", false, std::nullopt},
        {"(c)", false, "\u00A9"},
        {"1/2", false, "\u00BD"},
        {":|", true, "\U0001F610"},
        {"alot", true, "a lot"},
        {"tehx", true, std::nullopt},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(ac.replacement_in(c.word, c.english), c.expected) << c.word;
    }
    // The fraction switch acts inside the lookup itself, so every caller of replacement_in sees
    // it, not just the typing code.
    ac.fractions = false;
    EXPECT_EQ(ac.replacement_in("1/2", true), std::nullopt);
    // The user's entries come first and in the order they were added.
    ASSERT_EQ(ac.add_entry("Teh", "TEA"), AutoCorrectPrefs::AddEntry::Added);
    // The user's "Teh" answers only for the capitalised word. The lower-case "teh" passes it by
    // and still finds the built-in entry.
    EXPECT_EQ(ac.replacement_in("Teh", true), std::optional<std::string>("TEA"));
    EXPECT_EQ(ac.replacement_in("teh", true), std::optional<std::string>("the"));
}

// ---- typing ----

TEST(AutoCorrectTyping, CorrectsTheFinishedWord) {
    struct Case {
        const char* name;
        const char* before; // paragraph text before typing, caret at its end
        const char* keys;
        const char* after;
        // Left null by rows that keep the default settings. The lambdas in the table capture
        // nothing, so they convert to this plain function pointer.
        void (*setup)(AutoCorrectPrefs&) = nullptr;
    };
    // Several corrections can meet in one word: "teh " in an empty paragraph first becomes "the"
    // and then "The", because it also opens a sentence. The two rows that switch off one of these
    // steps show them apart, giving "Teh " and "the ".
    const Case cases[] = {
        {"replacement then capital", "", "teh ", "The "},
        {"replacement inside a sentence", "It is", " teh ", "It is the "},
        {"trigger sign", "It is", " teh,", "It is the,"},
        {"capital after a full stop", "End.", " next ", "End. Next "},
        {"no capital after a listed abbreviation", "See e.g.", " this ", "See e.g. this "},
        {"no capital after an initial", "J.", " smith ", "J. smith "},
        {"no capital after two full stops", "Wait..", " more ", "Wait.. more "},
        {"capital after a closing quote", "He said \"stop.\"", " now ", "He said \"stop.\" Now "},
        {"two initial capitals", "", "THe ", "The "},
        {"built-in two-capital word", "X", " CDs ", "X CDs "},
        {"caps lock", "X", " cAPS ", "X Caps "},
        {"caps lock term", "X", " iOS ", "X iOS "},
        {"ellipsis", "X", " wow... ", "X wow\u2026 "},
        {"emoticon at a word end", "X", " smile:) ", "X smile\u263A "},
        {"fraction", "X", " 1/2 ", "X \u00BD "},
        {"fraction off", "X", " 1/2 ", "X 1/2 ", [](AutoCorrectPrefs& a) { a.fractions = false; }},
        {"day name", "X on", " monday, ", "X on Monday, "},
        {"plural day name", "X on", " mondays ", "X on mondays "},
        {"enabled off", "", "teh ", "teh ", [](AutoCorrectPrefs& a) { a.enabled = false; }},
        {"replace text off", "", "teh ", "Teh ",
         [](AutoCorrectPrefs& a) { a.replace_text = false; }},
        {"sentences off", "", "teh ", "the ", [](AutoCorrectPrefs& a) { a.cap_sentences = false; }},
        {"a word that is no word stays", "X", " a1b ", "X a1b "},
        {"emphasis off leaves asterisks", "X", " *b* ", "X *b* "},
        {"lone asterisk", "X", " * word ", "X * word ",
         [](AutoCorrectPrefs& a) { a.bold_italic = true; }},
        {"empty emphasis", "X", " ** ", "X ** ", [](AutoCorrectPrefs& a) { a.bold_italic = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Document::from_text(c.before));
        // The switches have to be set before any key is typed, since corrections happen during the
        // inserts and are not repeated afterwards.
        if (c.setup)
            c.setup(s.autocorrect);
        caret_to_end(s);
        type(s, c.keys);
        EXPECT_EQ(text_at(s), c.after);
        // The caret has to follow a change of length. Typing " 1/2 " after "X" would leave it at
        // byte 6, but the fraction sign takes two bytes instead of three, so it must end at 5.
        EXPECT_EQ(s.selection, Selection::caret(Pos::body(0, std::string_view(c.after).size())));
    }
}

TEST(AutoCorrectTyping, FormatsOrdinalsEmphasisAndLinks) {
    // Ordinal suffixes in superscript, only with the right suffix.
    const auto super = scribola_doc::props::VertAlign::Superscript;
    for (const char* word : {"21st", "112th", "3rd"}) {
        Session s(Document::from_text("X "));
        caret_to_end(s);
        type(s, std::string(word) + " ");
        const Paragraph& p = *s.document.para_at(Pos::body(0, 0));
        // The offset asks for the properties of the character that ends there. In "X 21st" the end
        // is 6, so props_at(6) reads the "t" and props_at(4) the "1", which must stay on the line.
        const std::size_t end = 2 + std::strlen(word);
        EXPECT_EQ(p.props_at(end).vert_align, super) << word;
        EXPECT_NE(p.props_at(end - 2).vert_align, super) << word;
    }
    // The first two have the wrong suffix for their number. The third has a fitting suffix but ten
    // digits, and is left plain as well.
    for (const char* word : {"11st", "1th", "1234567890th"}) {
        Session s(Document::from_text("X "));
        caret_to_end(s);
        type(s, std::string(word) + " ");
        for (const auto& run : s.document.para_at(Pos::body(0, 0))->runs)
            EXPECT_NE(run.props.vert_align, super) << word;
    }

    // *bold* and _italic_: the delimiters go, the caret stays after the space.
    Session em(Document::from_text("X "));
    // Emphasis by delimiters is off by default, so it has to be turned on before typing.
    em.autocorrect.bold_italic = true;
    caret_to_end(em);
    type(em, "*bold* _it_ ");
    const Paragraph& ep = *em.document.para_at(Pos::body(0, 0));
    EXPECT_EQ(ep.text, "X bold it ");
    // In "X bold it " the "b" ends at byte 3 and the "i" at byte 8. Offset 7 reads the space
    // between the words, which must not pick up the bold of the word before it.
    EXPECT_EQ(ep.props_at(3).bold, std::optional<bool>(true));
    EXPECT_EQ(ep.props_at(3).bold_cs, std::optional<bool>(true));
    EXPECT_EQ(ep.props_at(8).italic, std::optional<bool>(true));
    EXPECT_NE(ep.props_at(7).bold, std::optional<bool>(true));
    // Fourteen bytes stand in the paragraph or are typed, and four delimiters go, so the caret
    // ends at 10.
    EXPECT_EQ(em.selection, Selection::caret(Pos::body(0, 10)));

    // Links: web and e-mail addresses only; trailing signs stay outside.
    struct LinkCase {
        const char* word;
        std::size_t linked; // bytes of the word that carry the link
        const char* target;
    };
    const LinkCase links[] = {
        {"www.abc.com,", 11, "http://www.abc.com"},
        {"https://a.org/x).", 15, "https://a.org/x"},
        {"HTTP://abc.de", 13, "HTTP://abc.de"},
        {"me@mail.example.cz", 18, "mailto:me@mail.example.cz"},
        {"www.abcd", 0, nullptr},
        {"javascript:alert(1)", 0, nullptr},
        {"file:///etc/passwd", 0, nullptr},
        {"me@host", 0, nullptr},
        {".me@host.cz", 0, nullptr},
    };
    for (const LinkCase& c : links) {
        SCOPED_TRACE(c.word);
        Session s(Document::from_text("X "));
        caret_to_end(s);
        type(s, std::string(c.word) + " ");
        const Paragraph& p = *s.document.para_at(Pos::body(0, 0));
        // Making a link changes only the properties; the characters stay as typed, including the
        // trailing signs.
        EXPECT_EQ(p.text, "X " + std::string(c.word) + " ");
        if (!c.target) {
            // All runs are checked, because a link on just a part of the word would be wrong too.
            for (const auto& run : p.runs)
                EXPECT_FALSE(run.props.link);
            continue;
        }
        EXPECT_EQ(p.props_at(3).link, std::optional<std::string>(c.target));
        EXPECT_EQ(p.props_at(3).style, std::optional<std::string>("Hyperlink"));
        EXPECT_EQ(p.props_at(2 + c.linked).link, std::optional<std::string>(c.target));
        EXPECT_FALSE(p.props_at(3 + c.linked).link);
        // Typing goes on outside the link (the paragraph is read anew: typing replaces it).
        const std::size_t before = p.text.size();
        type(s, "z");
        // The offset before + 1 reads the "z" just typed, which came after the space that closed
        // the word.
        EXPECT_FALSE(s.document.para_at(Pos::body(0, 0))->props_at(before + 1).link);
    }
}

TEST(AutoCorrectTyping, TurkicCaseRules) {
    Document d = Document::from_text("");
    scribola_doc::props::CharProps tr;
    tr.lang = "tr-TR";
    // The language sits on the existing "X", and the text typed after it is handled as Turkish
    // too, with no change to the session's default language.
    ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "X", tr).ok());
    Session s(std::move(d));
    caret_to_end(s);
    // This is the caps lock correction under Turkish rules: "i" becomes the dotted capital U+0130
    // and the final "I" becomes the dotless U+0131. The plain mapping of the same keys gives
    // "Iki".
    type(s, " iKI ");
    EXPECT_EQ(text_at(s), "X \u0130k\u0131 ");
    // Outside Turkic text the plain mappings apply.
    Session en(Document::from_text("X"));
    caret_to_end(en);
    type(en, " iKI ");
    EXPECT_EQ(text_at(en), "X Iki ");
    // Text without a language anywhere takes the session's default language.
    for (const bool turkish : {true, false}) {
        SCOPED_TRACE(turkish);
        Document bare = Document::from_text("X");
        // Both the document defaults and the Normal style can supply a language. Each has to be
        // cleared, or the session's default would not be reached.
        bare.styles.mut().default_chr.lang.reset();
        if (auto* normal = bare.styles.mut().get_mut("Normal"))
            normal->chr.lang.reset();
        Session t(std::move(bare));
        if (turkish)
            t.default_language = "tr-TR";
        caret_to_end(t);
        type(t, " iSTANBUL ");
        // Only the first letter tells the two languages apart here, as the rest of the word has no
        // letter "I" to lower.
        EXPECT_EQ(text_at(t), turkish ? "X \u0130stanbul " : "X Istanbul ");
    }
}

TEST(AutoCorrectTyping, TableCellsFollowTheirOwnSwitch) {
    // Builds a table with one empty cell, followed by an empty body paragraph. The typing goes
    // into the cell, so the word opens both a cell and a sentence.
    const auto cell_doc = [] {
        scribola_doc::Table table = scribola_doc::Table::new_(1, 1, 400);
        table.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("", {}))};
        Document d = Document::new_();
        d.body = {scribola_doc::table_block(std::move(table)),
                  scribola_doc::para_block(Paragraph::with_text("", {}))};
        return d;
    };
    const Pos cell{scribola_doc::StoryRef::body(), scribola_doc::Path{0, 0, 0, 0}, 0};
    // Runs all four combinations. The result follows cap_cells alone: with sentences on and cells
    // off the word stays "word", and with cells on and sentences off it is still capitalised.
    for (const bool cells : {true, false}) {
        for (const bool sentences : {true, false}) {
            Session s(cell_doc());
            s.autocorrect.cap_cells = cells;
            s.autocorrect.cap_sentences = sentences;
            s.selection = Selection::caret(cell);
            type(s, "word ");
            EXPECT_EQ(text_at(s, cell), cells ? "Word " : "word ") << cells << sentences;
        }
    }
}

TEST(AutoCorrectTyping, EnterCorrectsTheLastWord) {
    Session s(Document::from_text(""));
    type(s, "teh");
    ASSERT_TRUE(s.run("text.newParagraph", support::NONE).ok());
    // No space or sign was typed after the word, so the paragraph break itself acts as the
    // trigger, and the break is still made after the correction.
    EXPECT_EQ(text_at(s), "The");
    EXPECT_EQ(text_at(s, Pos::body(1, 0)), "");
    // A correction at Enter teaches nothing later.
    EXPECT_FALSE(s.autocorrect_undo);

    Session em(Document::from_text(""));
    em.autocorrect.bold_italic = true;
    type(em, "X *b*");
    ASSERT_TRUE(em.run("text.newParagraph", support::NONE).ok());
    EXPECT_EQ(text_at(em), "X b");
    EXPECT_EQ(em.document.para_at(Pos::body(0, 0))->props_at(3).bold, std::optional<bool>(true));
    // The new paragraph's mark must not inherit the bold that the correction gave to the last
    // word, or typing there would start in bold.
    EXPECT_NE(em.document.para_at(Pos::body(1, 0))->mark.bold, std::optional<bool>(true));
}

TEST(AutoCorrectTyping, UndoRestoresExactly) {
    Session s(Document::from_text("teh"));
    s.autocorrect.bold_italic = true;
    // The correction is an undo step of its own: after the space gives "The ", one undo returns
    // "teh " with the space still there. The same holds for the full stop after "*x*", where the
    // caret lands at 6 because both asterisks are gone.
    script::run(
        s, {
               {.id = "caret.set",
                .args = R"({"pos": {"block": 0, "off": 3}})",
                .doc = "teh",
                .sel = "0:3"},
               {.id = "text.insert",
                .args = R"({"text": " "})",
                .doc = "The ",
                .sel = "0:4",
                .first_undo = "teh "},
               {.id = "text.insert", .args = R"({"text": "*x*"})", .doc = "The *x*", .sel = "0:7"},
               {.id = "text.insert",
                .args = R"({"text": "."})",
                .sel = "0:6",
                .first_undo = "The *x*."},
               {.id = "text.insert", .args = R"({"text": " THe"})", .sel = "0:10"},
               {.id = "text.insert", .args = R"({"text": " "})", .sel = "0:11"},
               {.id = "text.insert", .args = R"({"text": "cAPS 21st www.abc.com"})", .sel = "0:32"},
               {.id = "text.insert", .args = R"({"text": ","})", .sel = "0:33"},
               {.id = "text.insert", .args = R"({"text": " 4th"})", .sel = "0:37"},
               {.id = "text.insert", .args = R"({"text": " "})", .sel = "0:38"},
               {.id = "text.insert", .args = R"({"text": "monday"})", .sel = "0:44"},
               {.id = "text.newParagraph", .sel = "1:0"},
           });
    EXPECT_EQ(text_at(s), "The x. The cAPS 21st www.abc.com, 4th Monday");
    const Paragraph& p = *s.document.para_at(Pos::body(0, 0));
    // The address starts at byte 21, so offset 22 reads its first letter. Offset 37 is the end of
    // "4th" and reads the raised "h".
    EXPECT_EQ(p.props_at(22).link, std::optional<std::string>("http://www.abc.com"));
    EXPECT_EQ(p.props_at(37).vert_align, scribola_doc::props::VertAlign::Superscript);
}

// ---- learning from undo ----

TEST(LastAutocorrect, UndoTeachesTheExceptionLists) {
    // A capital after an abbreviation that is not listed: undoing it lists it.
    Session s(Document::from_text("X"));
    // "approx." is a built-in exception, so it has to be removed first; otherwise no capital would
    // be set and there would be nothing to undo.
    ASSERT_EQ(options(s, R"({"deleteException": "approx."})"), "");
    caret_to_end(s);
    type(s, " approx. next ");
    EXPECT_EQ(text_at(s), "X approx. Next ");
    ASSERT_TRUE(s.autocorrect_undo);
    EXPECT_EQ(s.autocorrect_undo->abbreviation, "approx.");
    // The undo takes back the capital only; the word and the space typed after it remain. Because
    // the record of the correction is still there, the abbreviation is learned at this moment.
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_at(s), "X approx. next ");
    EXPECT_TRUE(s.autocorrect.is_exception("approx."));
    type(s, "word ");
    EXPECT_EQ(text_at(s), "X approx. next word ");

    // Undoing a TWo INitial CApitals fix keeps the word as typed from then on.
    Session caps(Document::from_text("X"));
    caret_to_end(caps);
    type(caps, " SQl ");
    EXPECT_EQ(text_at(caps), "X Sql ");
    ASSERT_TRUE(caps.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(text_at(caps), "X SQl ");
    // The word is stored with the capitals as typed, not in the corrected form "Sql", so the same
    // spelling is left alone next time.
    EXPECT_EQ(caps.autocorrect.initial_caps_exceptions(), std::vector<std::string>{"SQl"});
    type(caps, "SQl ");
    EXPECT_EQ(text_at(caps), "X SQl SQl ");

    // With learning off nothing is added.
    Session off(Document::from_text("X"));
    off.autocorrect.auto_add_initial_caps = false;
    caret_to_end(off);
    type(off, " SQl ");
    ASSERT_TRUE(off.run("edit.undo", support::NONE).ok());
    EXPECT_TRUE(off.autocorrect.initial_caps_exceptions().empty());

    // Undoing a later step teaches nothing.
    Session later(Document::from_text("X"));
    caret_to_end(later);
    // The "w" comes after the corrected word as a separate insert, so the undo that follows
    // removes only that letter and the capitals fix still stands.
    type(later, " SQl w");
    ASSERT_TRUE(later.run("edit.undo", support::NONE).ok());
    EXPECT_TRUE(later.autocorrect.initial_caps_exceptions().empty());
}

TEST(LastAutocorrect, RetypingOverACapitalLearnsTheAbbreviation) {
    Session s(Document::from_text("X"));
    caret_to_end(s);
    type(s, " abc. next ");
    EXPECT_EQ(text_at(s), "X abc. Next ");
    // The user erases the capitalised word and types it again in lower case.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(s.run("text.backspace", support::NONE).ok());
    ASSERT_TRUE(s.autocorrect_undo);
    EXPECT_TRUE(s.autocorrect_undo->retouched);
    type(s, "next ");
    EXPECT_EQ(text_at(s), "X abc. next ");
    // Finishing the word in lower case at the same place is taken as a refusal of the capital: the
    // abbreviation is learned, the new word is left alone, and the record is used up.
    EXPECT_TRUE(s.autocorrect.is_exception("abc."));
    EXPECT_FALSE(s.autocorrect_undo);
}

TEST(LastAutocorrect, MatchNeedsTheMarkAndTheSamePlaceAndWord) {
    using scribola_doc::Path;
    using scribola_doc::StoryRef;
    session::LastAutocorrect m;
    m.story = StoryRef::part(7);
    m.path = Path{2, 0, 1, 0};
    m.word_start = 5;
    m.abbreviation = "abc.";
    m.retouched = true;
    struct Case {
        const char* what;
        bool retouched;
        StoryRef story;
        // Held as a vector so that each row can give its own path length; the Path is built from
        // it at the call.
        std::vector<std::uint32_t> path;
        std::size_t off;
        std::string_view word;
        bool match;
    };
    // Each of the other rows differs from the first in one respect only, so a failing row names
    // the comparison that is missing. The word is compared with its case, and a shorter path does
    // not match as a prefix.
    const Case cases[] = {
        {"all equal", true, StoryRef::part(7), {2, 0, 1, 0}, 5, "abc.", true},
        {"mark clear", false, StoryRef::part(7), {2, 0, 1, 0}, 5, "abc.", false},
        {"other part id", true, StoryRef::part(8), {2, 0, 1, 0}, 5, "abc.", false},
        {"body, not the part", true, StoryRef::body(), {2, 0, 1, 0}, 5, "abc.", false},
        {"shorter path", true, StoryRef::part(7), {2, 0, 1}, 5, "abc.", false},
        {"other index", true, StoryRef::part(7), {2, 0, 2, 0}, 5, "abc.", false},
        {"other offset", true, StoryRef::part(7), {2, 0, 1, 0}, 4, "abc.", false},
        {"other case", true, StoryRef::part(7), {2, 0, 1, 0}, 5, "Abc.", false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Only the mark changes on the record itself; the other values of a row go in as arguments
        // and are compared with the fixed fields set above.
        m.retouched = c.retouched;
        EXPECT_EQ(autocorrect::matches_last_autocorrect(m, c.story, Path(c.path), c.off, c.word),
                  c.match)
            << c.what;
    }
    // Without a record nothing matches, even though the place and word passed are those that
    // matched in the first row.
    EXPECT_FALSE(autocorrect::matches_last_autocorrect(std::nullopt, m.story, m.path, 5, "abc."));
}

TEST(LastAutocorrect, AListMadeByASpaceForgetsTheLastCorrection) {
    // The step's result passes through; only a change drops the record.
    Session s(Document::from_text(""));
    using R = core_base::Result<bool, cmd::CmdError>;
    s.autocorrect_undo = session::LastAutocorrect{};
    // The order of the three calls matters: the record set above has to survive the "no change"
    // result and the error before the successful change clears it.
    EXPECT_FALSE(autocorrect::forget_autocorrect_on_autoformat(R(false), s).value());
    EXPECT_TRUE(s.autocorrect_undo);
    const R failed = autocorrect::forget_autocorrect_on_autoformat(
        R(core_base::err(cmd::CmdError::failed("broken"))), s);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "broken");
    EXPECT_TRUE(s.autocorrect_undo);
    EXPECT_TRUE(autocorrect::forget_autocorrect_on_autoformat(R(true), s).value());
    EXPECT_FALSE(s.autocorrect_undo);

    // Typed: a capital leaves a record that Enter keeps; "* " in the new
    // paragraph becomes a list and the record goes with it.
    Session t(Document::from_text("X"));
    caret_to_end(t);
    // The capital on "Next" is set when its space is typed, so the word is already finished before
    // Enter and the record comes from typing, not from the paragraph break.
    type(t, " abc. next ");
    ASSERT_TRUE(t.autocorrect_undo);
    ASSERT_TRUE(t.run("text.newParagraph", support::NONE).ok());
    type(t, "*");
    ASSERT_TRUE(t.autocorrect_undo);
    type(t, " ");
    // The asterisk and space are consumed when the paragraph turns into a list, so its text is
    // empty again. The asterisk alone changed nothing, which is why the record was still there one
    // key earlier.
    EXPECT_EQ(text_at(t, Pos::body(1, 0)), "");
    EXPECT_FALSE(t.autocorrect_undo);
}

TEST(AutoCorrectTyping, TrackedChanges) {
    // Typed with changes tracked, the correction stays part of the insertion.
    Session s(Document::from_text("X"));
    s.document.settings.mut().track_changes = true;
    caret_to_end(s);
    type(s, " teh ");
    const Paragraph& p = *s.document.para_at(Pos::body(0, 0));
    EXPECT_EQ(p.text, "X the ");
    // Starts at 2, the space typed first, because offset 1 reads the "X" that was there before
    // tracking. The upper bound is included, since an offset reads the character that ends at it.
    for (std::size_t at = 2; at <= p.text.size(); ++at)
        EXPECT_TRUE(p.props_at(at).ins) << at;

    // A word running into text marked deleted is left as it is.
    Document d = Document::from_text("");
    scribola_doc::Revision rev;
    rev.kind = scribola_doc::Revision::Kind::Delete;
    rev.author = "Someone";
    d.revisions.mut().push_back(rev);
    scribola_doc::props::CharProps deleted;
    // The number is an index into the document's revisions, so the deletion has to be added to
    // that list before text refers to it.
    deleted.del = 0;
    ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "X te", {}).ok());
    // The "h" completes "teh", a word that would normally be replaced, but the letter is marked as
    // deleted. The text must stay the same and the letter must keep its mark.
    ASSERT_TRUE(d.insert_text(Pos::body(0, 4), "h", deleted).ok());
    Session del(std::move(d));
    caret_to_end(del);
    type(del, " ");
    EXPECT_EQ(text_at(del), "X teh ");
    EXPECT_TRUE(del.document.para_at(Pos::body(0, 0))->props_at(5).del);
}

TEST(AutoCorrectText, TrailingPunctuationComesOffTheEndOnly) {
    struct Case {
        std::string_view word, bare;
    };
    // Signs come off one after another from the end, so "etc.)" with a closing quote leaves "etc"
    // and "..." leaves nothing. Opening quotes and brackets stay, as do signs inside the word,
    // such as the apostrophe in "don’t". Curly quotes are removed as whole characters of three
    // bytes.
    const Case cases[] = {
        {"what?!", "what"},
        {"\u201Cquoted\u201D", "\u201Cquoted"},
        {"...", ""},
        {"semi;colon", "semi;colon"},
        {"etc.)\u201D", "etc"},
        {"(it's)", "(it's"},
        {"don\u2019t\u2019", "don\u2019t"},
        {"[a],\"", "[a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(autocorrect::strip_trailing_punctuation(c.word), c.bare) << c.word;
    }
}

// The primary subtag is trimmed of any white space before it is compared.
TEST(AutoCorrectTyping, TurkicRuleTrimsTheSubtagOfAnyWhiteSpace) {
    // The rows put a tab, a no-break space of two bytes and a plain space before the subtag, and
    // use codes of two and three letters. In "az-Latn" only the part before the hyphen counts.
    for (const char* lang : {"\taz-Latn", "\u00A0aze", " crh"}) {
        SCOPED_TRACE(lang);
        Document d = Document::from_text("");
        scribola_doc::props::CharProps props;
        props.lang = lang;
        ASSERT_TRUE(d.insert_text(Pos::body(0, 0), "X", props).ok());
        Session s(std::move(d));
        caret_to_end(s);
        type(s, " iSTANBUL ");
        // If the white space were left on, the subtag would not match and the plain mapping would
        // give "Istanbul" without the dot.
        EXPECT_EQ(text_at(s), "X \u0130stanbul ");
    }
}
