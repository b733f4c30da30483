// Legacy form data read from its markup text.
#include "scribola_doc/legacy_form.hpp"
#include "scribola_doc/para.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using scribola_doc::LegacyForm;
using CheckBox = LegacyForm::CheckBox;
using DropDown = LegacyForm::DropDown;
using TextInput = LegacyForm::TextInput;

namespace {

// Every box carries the name Box1, which the check box test expects in each row.
std::string box(const std::string &inner) { return "<w:ffData><w:name w:val=\"Box1\"/><w:checkBox>" + inner + "</w:checkBox></w:ffData>"; }

std::string list(const std::string &inner) { return "<w:ffData><w:ddList>" + inner + "</w:ddList></w:ffData>"; }

// Numbers the entries from 0, so the number in the text is also the index of the entry.
std::string entries(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<w:listEntry w:val=\"e" + std::to_string(i) + "\"/>";
    return s;
}

} // namespace

// A checked element beats the default, whatever the two say. The size is given in half points: 20
// becomes 10 and 20.5 becomes 10.25, while 4000 would be 2000 and is cut to 1584. Zero, negative
// or infinite sizes and text that is not wholly a decimal number leave the size unset, with white
// space around the number allowed.
TEST(LegacyForm, CheckBoxes) {
    struct Case {
        const char *name;
        std::string data;
        bool checked;
        std::optional<float> size;
    };
    const Case cases[] = {
        {"default 1", box("<w:default w:val=\"1\"/>"), true, {}},
        {"default false", box("<w:default w:val=\"false\"/>"), false, {}},
        {"no default", box(""), false, {}},
        {"checked without a value wins", box("<w:default w:val=\"0\"/><w:checked/>"), true, {}},
        {"checked 0 wins", box("<w:default w:val=\"1\"/><w:checked w:val=\"0\"/>"), false, {}},
        {"an empty value is true", box("<w:default w:val=\"\"/>"), true, {}},
        {"size 20 is 10 pt", box("<w:size w:val=\"20\"/>"), false, 10.0f},
        {"size 4000 is at most 1584", box("<w:size w:val=\"4000\"/>"), false, 1584.0f},
        {"size 0", box("<w:size w:val=\"0\"/>"), false, {}},
        {"size -4", box("<w:size w:val=\"-4\"/>"), false, {}},
        {"size a word", box("<w:size w:val=\"big\"/>"), false, {}},
        {"size in hexadecimal is no number", box("<w:size w:val=\"0x28\"/>"), false, {}},
        {"size with a fraction and spaces", box("<w:size w:val=\" 20.5 \"/>"), false, 10.25f},
        {"size with a unit after it", box("<w:size w:val=\"20pt\"/>"), false, {}},
        {"size infinite", box("<w:size w:val=\"inf\"/>"), false, {}},
        {"single quotes", box("<w:default w:val='1'/>"), true, {}},
        {"no-break spaces around 0", box("<w:default w:val=\"\u00A00\u00A0\"/>"), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = LegacyForm::parse(c.data);
        ASSERT_TRUE(f);
        const auto *b = std::get_if<CheckBox>(&f->v);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->name, "Box1");
        EXPECT_EQ(b->checked, c.checked);
        EXPECT_EQ(b->size, c.size);
    }
}

TEST(LegacyForm, DropDownsTextInputsAndNames) {
    // Returns a copy, because the parsed form is a temporary. The data has to parse as a
    // drop-down, since neither the optional nor the variant is checked first.
    auto dd = [](const std::string &data) { return std::get<DropDown>(LegacyForm::parse(data)->v); };
    EXPECT_EQ(dd(list(entries(70))).entries.size(), 64u);
    // The entry without a value does not use up one of the 64 places; if it did, the last entry
    // would be e62.
    EXPECT_EQ(dd(list("<w:listEntry/>" + entries(64))).entries.back(), "e63");
    EXPECT_EQ(dd(list(entries(3) + "<w:result w:val=\"2\"/>")).selected, 2u);
    // Three entries allow the indexes 0 to 2, so 5 is out of range and gives 0 although the
    // default names 1.
    EXPECT_EQ(dd(list(entries(3) + "<w:result w:val=\"5\"/><w:default w:val=\"1\"/>")).selected, 0u);
    EXPECT_EQ(dd(list(entries(3) + "<w:default w:val=\" +1 \"/>")).selected, 1u);
    // A result out of range selects the first entry without a look at the
    // default, however many digits it has; a result that is no number lets
    // the default decide.
    struct Pick {
        const char *result;
        std::uint32_t selected;
    };
    // The second row is the greatest 64-bit number and the third no longer fits in 64 bits; both
    // still count as numbers out of range. A letter at the end or a minus sign makes the text no
    // number, and the default 1 applies.
    const Pick picks[] = {{"5", 0},
                          {"18446744073709551615", 0},
                          {"99999999999999999999999", 0},
                          {"+99999999999999999999999", 0},
                          {"9999999999999999999999x", 1},
                          {"-1", 1}};
    for (const auto &p : picks)
        EXPECT_EQ(dd(list(entries(3) + "<w:result w:val=\"" + p.result + "\"/><w:default w:val=\"1\"/>")).selected,
                  p.selected)
            << p.result;
    // Character references, the ampersand last.
    const auto named = LegacyForm::parse("<w:name w:val=\"&amp;lt;a&quot;&apos;&gt;\"/><w:textInput/>");
    ASSERT_TRUE(named);
    // Were the ampersand replaced first, "&amp;lt;" would become "&lt;" and then "<". Replaced
    // last, it stays the literal text "&lt;".
    EXPECT_EQ(std::get<TextInput>(named->v).name, "&lt;a\"'>");
    // A longer name is not the element; both kinds make a check box; the
    // value must follow w:val= in quotes.
    EXPECT_FALSE(LegacyForm::parse("<w:checkBoxes><w:default w:val=\"1\"/></w:checkBoxes>"));
    // The list stands first in the data and the check box still wins, so the order in the text
    // does not decide.
    EXPECT_TRUE(std::holds_alternative<CheckBox>(LegacyForm::parse(list(entries(1)) + box(""))->v));
    EXPECT_EQ(scribola_doc::legacy_form::val_attr("<w:x w:val=1>"), std::nullopt);
    // Text inputs: an unclosed element has no limit, nor has 0 or too large a number.
    struct Case {
        const char *name;
        std::string data;
        std::optional<std::uint32_t> max;
    };
    // 4294967296 is 2 to the power of 32, one more than the 32-bit field can hold, and is treated
    // as no limit instead of wrapping to 0. The ideographic space U+3000 is trimmed like other
    // white space.
    const Case cases[] = {
        {"unclosed", "<w:textInput><w:maxLength w:val=\"5\"/>", {}},
        {"a limit", "<w:textInput><w:maxLength w:val=\"5\"/></w:textInput>", 5u},
        {"zero", "<w:textInput><w:maxLength w:val=\"0\"/></w:textInput>", {}},
        {"too large", "<w:textInput><w:maxLength w:val=\"4294967296\"/></w:textInput>", {}},
        {"ideographic space before", "<w:textInput><w:maxLength w:val=\"\u300012\"/></w:textInput>", 12u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = LegacyForm::parse(c.data);
        ASSERT_TRUE(f);
        EXPECT_EQ(std::get<TextInput>(f->v).max_length, c.max);
    }
    // A name alone does not say which kind of form it is, so nothing is returned.
    EXPECT_FALSE(LegacyForm::parse("<w:ffData><w:name w:val=\"x\"/></w:ffData>"));
    // Only fields with form data have a form.
    scribola_doc::InlineObject plain(scribola_doc::InlineObject::Field{"FORMCHECKBOX", "", false, false, false, ""});
    // The instruction FORMCHECKBOX is not enough; the last member of the field has to hold the
    // form markup.
    EXPECT_FALSE(plain.legacy_form());
    scribola_doc::InlineObject form(scribola_doc::InlineObject::Field{"FORMCHECKBOX", "", false, false, false, box("<w:checked/>")});
    ASSERT_TRUE(form.legacy_form());
    EXPECT_TRUE(std::get<CheckBox>(form.legacy_form()->v).checked);
}

// The first text is about four million bytes long. A scan that searched on to the end from every
// tag would go over it 200000 times, so the parser has to move forward without starting again.
TEST(LegacyForm, LongHostileDataStaysLinear) {
    // Many near-miss tags and an unclosed value: each is looked at once.
    std::string data;
    for (int i = 0; i < 200000; ++i) data += "<w:checkBo";
    data += "<w:ddList>";
    for (int i = 0; i < 100000; ++i) data += "<w:listEntry w:val=\"";
    // The list is never closed, and the near misses are no check box, so no form comes out.
    EXPECT_FALSE(LegacyForm::parse(data));
    // Entry tags that never close inside a closed list.
    std::string open_entries = "<w:ddList>";
    for (int i = 0; i < 100000; ++i) open_entries += "<w:listEntry w:val=\"x\" ";
    open_entries += "</w:ddList>";
    const auto f = LegacyForm::parse(open_entries);
    ASSERT_TRUE(f);
    // No closing bracket stands between the entry tags, so the whole run of 100000 gives a single
    // entry with the first value.
    EXPECT_EQ(std::get<DropDown>(f->v).entries, std::vector<std::string>{"x"});
}
