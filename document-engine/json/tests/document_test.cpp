// The top level of the document form: the document, its parts and the core
// properties.
#include "scribola_engine/json/document.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core_base/text.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "scribola_engine/json/anchor.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/table_props.hpp"
#include "scribola_engine/json/styles.hpp"
#include "scribola_engine/json/testing/generate.hpp"
#include "python_peer.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace doc = scribola_doc;

namespace {

// Runs the text route from the start of the given text and hands the Result back unopened, so a
// test can look at the document or at the error. It adds no check of its own after read_document
// returns.
core_base::Result<doc::Document, jsonkit::Error> read(std::string_view text) {
    jsonkit::Reader r(text);
    return sj::read_document(r);
}

// The keys of the written document's top level, in order.
std::vector<std::string> top_keys(const std::string& text) {
    auto v = jsonkit::parse(text);
    std::vector<std::string> keys;
    // Text that does not parse, or whose top value is not an object, gives an empty list, so a
    // caller's comparison fails in the ordinary way instead of dereferencing nothing.
    if (v && v->as_object())
        for (const auto& [key, value] : *v->as_object())
            keys.push_back(key);
    return keys;
}

// Every member the form holds, each checked on its own.
void expect_same(const doc::Document& a, const doc::Document& b) {
    // The checks are EXPECT and not ASSERT, so one differing member does not hide the others. A
    // member added to Document needs a line here, or the tests that rely on this function will not
    // compare it.
    EXPECT_TRUE(a.body == b.body);
    EXPECT_TRUE(a.last_section == b.last_section);
    EXPECT_TRUE(a.parts == b.parts);
    EXPECT_TRUE(a.styles == b.styles);
    EXPECT_TRUE(a.numbering == b.numbering);
    EXPECT_TRUE(a.comments == b.comments);
    EXPECT_TRUE(a.revisions == b.revisions);
    EXPECT_TRUE(a.settings == b.settings);
    EXPECT_TRUE(a.core == b.core);
    EXPECT_TRUE(a.sources == b.sources);
    EXPECT_TRUE(a.custom_props == b.custom_props);
    EXPECT_TRUE(a.footnote_separators == b.footnote_separators);
    EXPECT_TRUE(a.endnote_separators == b.endnote_separators);
    EXPECT_TRUE(a.media == b.media);
    EXPECT_TRUE(a.passthrough == b.passthrough);
    EXPECT_TRUE(a.glossary == b.glossary);
}

// Folds both outcomes into one string so that a table can mix accepted and refused texts: "read"
// stands for success, and anything else is the error's message. The tables compare that message
// whole, so rewording it in a reader breaks their rows.
std::string error_of(std::string_view text) {
    auto d = read(text);
    return d ? "read" : d.error().message;
}

} // namespace

// Reading starts from the values of Document::new_() and replaces what the text gives. Both the
// object form and the array form may be empty, and a member with an unknown name is skipped
// together with whatever is nested in it.
TEST(Document, AbsentMembersAreANewDocuments) {
    const doc::Document fresh = doc::Document::new_();
    for (const char* text : {"{}", "[]", R"({"unknown": [{"deep": [[[]]]}]})"}) {
        SCOPED_TRACE(text);
        auto d = read(text);
        ASSERT_TRUE(d) << d.error().text();
        EXPECT_TRUE(d->body == fresh.body);
        EXPECT_TRUE(d->last_section == fresh.last_section);
        EXPECT_TRUE(d->parts.empty());
        EXPECT_TRUE(d->core == fresh.core);
    }
    // A body that is given as empty is taken as given: the result holds no blocks.
    auto empty_body = read(R"({"body": []})");
    ASSERT_TRUE(empty_body);
    EXPECT_TRUE(empty_body->body.empty());
    // In the array form the place decides the member: the first element is the body and the second
    // the last section. The array ends there, so the core properties, which come later in the
    // order, keep their defaults.
    auto two = read(R"([[{"kind": "para", "text": "x", "runs": [{"len": 1}]}], {"pageWidth": 500}])");
    ASSERT_TRUE(two) << two.error().text();
    EXPECT_EQ(two->body.size(), 1u);
    EXPECT_TRUE(two->core == fresh.core);
}

// Covers one refusal or more for a good part of the top-level members, to show that an error deep
// inside a member comes out of read_document with its message unchanged.
TEST(Document, Errors) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"body": [], "body": []})", "duplicate field `body`"},
        {R"({"lastSection": null})", "invalid type: unit value, expected struct SectionProps"},
        {R"("x")", "invalid type: string \"x\", expected struct Document"},
        {"null", "invalid type: unit value, expected struct Document"},
        {R"([[], {}, {}, {}, {}, {}, [], {"protection": 1}])",
         "invalid type: integer `1`, expected a string"},
        {R"({"styles": {"styles": null}})", "invalid type: unit value, expected a sequence"},
        {R"({"styles": {"styles": [{"kind": "list"}]}})",
         "unknown variant `list`, expected one of `paragraph`, `character`, `table`, `numbering`"},
        {R"({"settings": {"trackChanges": 1}})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"media": {"a.png": "AQI"}})", "base64 text of length 3, which is not a multiple of 4"},
        {R"({"comments": {"x": {}}})", "invalid value: expected key to be a number in quotes"},
        {R"({"revisions": [{"kind": "move"}]})",
         "unknown variant `move`, expected one of `insert`, `delete`, `format`"},
        {R"({"core": {"title": 1}})", "invalid type: integer `1`, expected a string"},
        {R"({"parts": {"1": {"kind": "textbox", "blocks": []}}})",
         "unknown variant `textbox`, expected one of `header`, `footer`, `footnote`, "
         "`endnote`, `comment`, `textBox`"},
        {R"({"parts": {"1": {"kind": "header"}}})", "missing field `blocks`"},
        {R"({"parts": {"1": {"kind": "textBox", "blocks": [], "body": {"vert": "eaVert"}}}})",
         "unknown variant `eaVert`, expected one of `horz`, `vert`, `vert270`, `stacked`"},
    };
    // The row's text is streamed into the failure, since the line number would be the same for the
    // whole table.
    for (const auto& [text, error] : cases)
        EXPECT_EQ(error_of(text), error) << text;
    // Outside input: texts must be UTF-8, in values and in map names alike.
    for (const char* text : {"{\"core\": {\"title\": \"\xC3\"}}", "{\"media\": {\"\xFF\": \"\"}}"})
        EXPECT_NE(error_of(text), "read") << text;
    // An array of three elements: the body, the last section and the parts.
    EXPECT_EQ(error_of("[[], {}, {}]"), "read");
}

// Part ids are JSON object names that have to hold a u32. The reader applies its number rules to
// the inside of the quotes, so a name can fail as a number, as a u32 or at the closing quote.
TEST(Document, PartIds) {
    // The upper limit is 4294967295, and one more is refused. "-0" and "1e5" count as floating
    // point even though their values are whole, and so does a run of twenty nines, which is too
    // large for a 64-bit integer. "01" breaks the JSON rule against leading zeros, and " 1" fails
    // at once because a number cannot begin with a space.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "read"},
        {"7", "read"},
        {"4294967295", "read"},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"1.0", "invalid type: floating point `1.0`, expected u32"},
        {"-0", "invalid type: floating point `-0.0`, expected u32"},
        {"01", "invalid number"},
        {" 1", "invalid value: expected key to be a number in quotes"},
        {"a", "invalid value: expected key to be a number in quotes"},
        // The id is one JSON number standing right after the quote, read
        // from the key as written: the closing quote must follow it at once.
        {"1a", "expected `\"`"},
        {"1 ", "expected `\"`"},
        {"\\u0031", "invalid value: expected key to be a number in quotes"},
        {"-", "invalid number"},
        {"1e5", "invalid type: floating point `100000.0`, expected u32"},
        {"99999999999999999999",
         "invalid type: floating point `100000000000000000000.0`, expected u32"},
    };
    for (const auto& [key, error] : cases) {
        // The key is spliced in without escaping, so the row holding a backslash reaches the
        // reader as a JSON escape and not as the digit it stands for.
        const std::string text = std::string(R"({"parts": {")") + key +
                                 R"(": {"kind": "footer", "blocks": []}}})";
        EXPECT_EQ(error_of(text), error) << key;
    }
    // A map name given twice is not an error, unlike a struct's field, which gives "duplicate
    // field". The later entry replaces the earlier, so part 2 ends up a comment and the map holds
    // two parts. The map is ordered by id, which is why part 1 comes first though it was written
    // second.
    auto d = read(R"({"parts": {"2": {"kind": "footer", "blocks": []},
                                "1": {"kind": "header", "blocks": []},
                                "2": {"kind": "comment", "blocks": []}}})");
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->parts.size(), 2u);
    EXPECT_EQ(d->parts.begin()->first, 1u);
    EXPECT_EQ(d->parts.at(2).kind, doc::PartKind::Comment);
}

// A part's forms, required members and text-box settings.
TEST(Document, PartForms) {
    // Wraps one part as id 1 of an otherwise empty document, so the rows hold just the part's own
    // text and the message still travels through the whole document reader.
    auto part_error = [](const char* part) {
        return error_of(std::string(R"({"parts": {"1": )") + part + "}}");
    };
    // "kind" and "blocks" are required, and the body may be left out. The array form follows the
    // same rule: ["textBox"] is refused at length 1, although the message speaks of 3 elements,
    // while two elements are enough in the accepted text further down. Names of kinds are matched
    // with their case, so "TextBox" is unknown.
    const std::pair<const char*, const char*> errors[] = {
        {"null", "invalid type: unit value, expected struct Part"},
        {R"({"blocks": []})", "missing field `kind`"},
        {R"({"kind": "header", "blocks": null})", "invalid type: unit value, expected a sequence"},
        {R"(["textBox"])", "invalid length 1, expected struct Part with 3 elements"},
        {"[]", "invalid length 0, expected struct Part with 3 elements"},
        {R"({"kind": "TextBox", "blocks": []})",
         "unknown variant `TextBox`, expected one of `header`, `footer`, `footnote`, `endnote`, "
         "`comment`, `textBox`"},
        {R"({"kind": "textBox", "blocks": [], "body": null})",
         "invalid type: unit value, expected struct TextBody"},
        {R"({"kind": "textBox", "blocks": [], "body": {"inset": [1, 2, 3]}})",
         "invalid length 3, expected an array of length 4"},
        {R"({"kind": "textBox", "blocks": [], "body": {"inset": [-1, 0, 0, 0]}})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"kind": "textBox", "blocks": [], "body": {"anchor": "middle"}})",
         "unknown variant `middle`, expected one of `top`, `center`, `bottom`"},
        {R"({"kind": "textBox", "blocks": [], "body": {"next": -1}})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"kind": "textBox", "blocks": [], "body": {"vert": {"vert": 1}}})",
         "invalid type: integer `1`, expected unit"},
        {R"({"kind": "textBox", "blocks": [], "body": {"vert": 1}})",
         "invalid type: integer `1`, expected string or map"},
    };
    for (const auto& [part, error] : errors)
        EXPECT_EQ(part_error(part), error) << part;
    // The parts are a map from id to part and have no array form, unlike the structs, for which []
    // can stand for a value with its defaults.
    EXPECT_EQ(error_of(R"({"parts": []})"), "invalid type: sequence, expected a map");

    // Parts 1 and 2 spell the same plain text box in two ways: by place, and by name with a
    // one-key kind and an empty body array. In part 3 the body's single element lands in "vert",
    // the first setting. Parts 4 and 5 then set values by name, with 5 written before 4 because
    // the order in the text does not matter.
    auto d = read(R"({"parts": {"1": ["textBox", []], "2": {"kind": {"textBox": null}, "blocks": [],
                                  "body": []},
                                "3": {"kind": "textBox", "blocks": [], "body": ["stacked"]},
                                "5": {"kind": "textBox", "blocks": [],
                                      "body": {"vert": {"vert270": null}, "anchor": {"bottom": null}}},
                                "4": {"kind": "textBox", "blocks": [],
                                      "body": {"vert": "vert270", "anchor": "bottom", "next": 9,
                                               "inset": [91440, 45720, 91440, 45720],
                                               "autoFit": true, "autoColor": null}}}})");
    ASSERT_TRUE(d) << d.error().text();
    const doc::Part plain = d->parts.at(1);
    EXPECT_EQ(plain.kind, doc::PartKind::TextBox);
    // Equality here shows that leaving the body out and giving an empty one lead to the same
    // settings; the next lines pin what those defaults are.
    EXPECT_TRUE(plain == d->parts.at(2));
    EXPECT_EQ(plain.vert, "horz");
    EXPECT_EQ(plain.anchor, "top");
    EXPECT_EQ(d->parts.at(3).vert, "stacked");
    const doc::Part& set = d->parts.at(4);
    EXPECT_EQ(set.anchor, "bottom");
    EXPECT_EQ(set.next, 9u);
    // The parentheses around the array keep the commas in its type and its values from being taken
    // as separators of macro arguments.
    EXPECT_EQ(set.inset, (std::array<std::uint32_t, 4>{91440, 45720, 91440, 45720}));
    EXPECT_TRUE(set.auto_fit);
    // A null "autoColor" is accepted and leaves the colour unset, whereas a null body in the table
    // above is refused.
    EXPECT_FALSE(set.auto_color);
    // "vert" and "anchor" take the one-key form of a name as well, on every route.
    EXPECT_EQ(d->parts.at(5).vert, "vert270");
    EXPECT_EQ(d->parts.at(5).anchor, "bottom");
    // The same part is read from a parsed value tree, so the one-key name form is checked away
    // from the text reader too. The parse result is dereferenced directly because the literal is
    // valid JSON.
    auto from_value = sj::part_from_value(*jsonkit::parse(
        R"({"kind": "textBox", "blocks": [], "body": {"vert": {"vert270": null}, "anchor": "center"}})"));
    ASSERT_TRUE(from_value) << from_value.error().text();
    EXPECT_EQ(from_value->vert, "vert270");
    EXPECT_EQ(from_value->anchor, "center");
}

// A comment id given twice keeps the later comment, as a part id does, on
// the text and buffered routes alike (a value tree holds a key once).
TEST(Document, CommentIdGivenTwiceKeepsTheLater) {
    const char* text = R"({"comments": {"3": {"author": "A"}, "1": {"author": "C"},
                                         "3": {"author": "B"}}})";
    jsonkit::Reader r(text);
    jsonkit::Value node;
    // The buffered route needs a node first, so the text is read once into it here and once more
    // from the start by read() below.
    ASSERT_TRUE(jsonkit::read_value(r, node, true));
    auto from_text = read(text);
    auto buffered = sj::document_from_buffer(node);
    // Going over pointers to the two results lets one set of checks run on both routes without
    // copying a document.
    for (const auto* d : {&from_text, &buffered}) {
        ASSERT_TRUE(*d) << d->error().text();
        const auto& comments = *(*d)->comments;
        ASSERT_EQ(comments.size(), 2u);
        EXPECT_EQ(comments.begin()->first, 1u);
        EXPECT_EQ(comments.at(3).author, "B");
    }
    // Zero and minus zero are equal as numbers, but this is not treated as an id given twice: "-0"
    // is read as floating point and refused before it could replace comment 0.
    EXPECT_EQ(error_of(R"({"comments": {"0": {"author": "A"}, "-0": {"author": "B"}}})"),
              "invalid type: floating point `-0.0`, expected u32");
}

// Takes the same parts through the pretty writer and back, then through the value form and back,
// so a change to a part's members has to be made in the writer and the reader of both forms.
TEST(Document, PartsWrittenAndReadBack) {
    std::map<std::uint32_t, doc::Part> parts;
    // Indexing the map creates a part with default settings, and the lines that follow change just
    // what the test needs: one part with no settings, one with a single setting and one with
    // several.
    parts[10].kind = doc::PartKind::Footer;
    parts[2].kind = doc::PartKind::TextBox;
    parts[2].auto_fit = true;
    parts[3].kind = doc::PartKind::TextBox;
    parts[3].vert = "vert270";
    parts[3].inset = std::array<std::uint32_t, 4>{1, 2, 3, 4};
    parts[3].auto_color = doc::Rgb{1, 2, 3};
    sj::PrettyWriter w;
    ASSERT_TRUE(sj::write_parts(w, parts));
    const std::string text = w.output();
    // Ids are written in numeric order. Sorted as strings, "10" would come before "2", so this
    // fails if the keys are ever turned into text before sorting.
    EXPECT_LT(text.find("\"2\""), text.find("\"10\""));
    // Once a body is written, "next" and "inset" appear as null when unset, but an unset colour is
    // left out altogether: there is no "autoColor" line here although the body is complete.
    EXPECT_NE(text.find("\"2\": {\n    \"kind\": \"textBox\",\n    \"blocks\": [],\n"
                        "    \"body\": {\n      \"vert\": \"horz\",\n      \"anchor\": \"top\",\n"
                        "      \"next\": null,\n      \"inset\": null,\n      \"autoFit\": true\n"
                        "    }\n  }"),
              std::string::npos)
        << text;
    // A part whose settings are all defaults has no "body".
    EXPECT_NE(text.find("\"10\": {\n    \"kind\": \"footer\",\n    \"blocks\": []\n  }"),
              std::string::npos)
        << text;
    jsonkit::Reader r(text);
    auto back = sj::read_parts(r);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(*back == parts);
    // The value form is checked part by part, so a failure concerns one part and not the map
    // around it.
    for (const auto& [id, part] : parts) {
        auto v = sj::part_to_value(part);
        ASSERT_TRUE(v) << v.error();
        auto from_value = sj::part_from_value(*v);
        ASSERT_TRUE(from_value) << from_value.error().text();
        EXPECT_TRUE(*from_value == part);
    }
    // Part 3 has a colour, so its settings have six members: the five shown in the text above plus
    // "autoColor". "autoFit" is counted although it is false for this part.
    EXPECT_EQ(sj::text_box_props_to_value(parts[3]).get_object().size(), 6u);
}

// Checks the core properties' member count and order in the value form, then a round trip through
// text.
TEST(Document, CoreProps) {
    doc::CoreProps core;
    core.title = "T";
    core.revision = 4;
    const jsonkit::Value v = sj::core_props_to_value(core);
    // Two properties were set, yet ten members come out, so unset properties are written with
    // their defaults and not dropped.
    EXPECT_EQ(v.get_object().size(), 10u);
    // Members are fetched by place, so this pins the order as well as the name: "lastModifiedBy"
    // is the seventh. A new property inserted before it would move it and fail here.
    EXPECT_EQ(v.get_object().at(6).first, "lastModifiedBy");
    auto text = sj::to_pretty_text(core);
    ASSERT_TRUE(text);
    jsonkit::Reader r(*text);
    auto back = sj::read_core_props(r);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == core);
}

// Reads one text that holds a small example of several document-level records, checks the fields
// that landed, and writes the building blocks and the revision out again.
TEST(Document, DocumentLevelRecords) {
    auto d = read(R"({
        "comments": {"4": {"author": "A", "parent": null, "part": 9, "dateUtc": "2026"},
                     "5": {"author": "B", "parent": 4, "resolved": true}},
        "revisions": [{"kind": "delete", "author": "A", "date": "d", "move_name": "m"}],
        "sources": [{"tag": "Kni", "title": "T", "doi": "10.1/x"}],
        "customProps": [{"name": "n", "kind": "text", "value": "v"}],
        "media": {"a.png": "AQID", "b.bin": [255, 0]},
        "passthrough": {"scribola:x": ""},
        "glossary": [{"name": "Sig", "gallery": "autoText", "category": "General",
                      "types": ["bbPlcHdr"],
                      "blocks": [{"kind": "para", "text": "x", "runs": [{"len": 1}]}]}]})");
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->comments->size(), 2u);
    EXPECT_EQ(d->comments->at(4).part, 9u);
    EXPECT_EQ(d->comments->at(4).date_utc, "2026");
    // The parent is the id of another comment: comment 5 answers comment 4.
    EXPECT_EQ(d->comments->at(5).parent, 4u);
    ASSERT_EQ(d->revisions->size(), 1u);
    EXPECT_EQ((*d->revisions)[0].kind, doc::Revision::Kind::Delete);
    EXPECT_EQ((*d->revisions)[0].move_name, "m");
    EXPECT_EQ(d->sources.at(0).doi, "10.1/x");
    EXPECT_EQ(d->custom_props.at(0).value, "v");
    // Media bytes may be given as Base64 or as an array of numbers. "AQID" decodes to 1, 2, 3, and
    // the array in "b.bin" is taken number by number.
    EXPECT_EQ(*d->media.at("a.png"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(*d->media.at("b.bin"), (std::vector<std::uint8_t>{255, 0}));
    // An empty string still makes an entry: the name is present and its content has no bytes.
    EXPECT_TRUE(d->passthrough.at("scribola:x")->empty());
    ASSERT_EQ(d->glossary.size(), 1u);
    EXPECT_EQ(d->glossary[0].blocks.size(), 1u);

    // The records write back as they read.
    auto glossary = sj::to_pretty_text(d->glossary);
    ASSERT_TRUE(glossary);
    auto back = sj::from_text<std::vector<doc::BuildingBlock>>(*glossary);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(*back == d->glossary);
    // The block in the text gave no description, and the writer leaves the member out instead of
    // writing an empty one.
    EXPECT_EQ(glossary->find("description"), std::string::npos);
    auto revision = sj::to_pretty_text((*d->revisions)[0]);
    ASSERT_TRUE(revision);
    // The whole text is compared, which pins the order of the members and the name "move_name",
    // written with an underscore while other names in the form, such as "dateUtc", are not.
    EXPECT_EQ(*revision, "{\n  \"kind\": \"delete\",\n  \"author\": \"A\",\n  \"date\": \"d\",\n"
                         "  \"move_name\": \"m\"\n}");
}

// Covers three things in turn: the defaults of a style sheet, a table style with regions, and the
// numbering. The last two go out and come back and must compare equal.
TEST(Document, StylesAndNumbering) {
    const doc::styles::StyleSheet builtin = doc::styles::StyleSheet::builtin();
    auto absent = read("{}");
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->styles == doc::Document::new_().styles);
    // An empty list of styles is taken as given and is not filled up with the built-in styles. The
    // sheet's other members, absent from the text, still come from the built-in sheet.
    auto none = read(R"({"styles": {"styles": []}})");
    ASSERT_TRUE(none) << none.error().text();
    EXPECT_TRUE(none->styles->styles.empty());
    EXPECT_TRUE(none->styles->default_chr == builtin.default_chr);
    EXPECT_EQ(none->styles->default_para_present, builtin.default_para_present);

    doc::styles::Style table_style;
    table_style.id = "Grid";
    table_style.kind = doc::styles::StyleKind::Table;
    table_style.based_on = "Normal";
    table_style.locked = true;
    // The table part is optional and has to be given a value before its fields can be set through
    // the arrow.
    table_style.table = doc::styles::TableStyleParts{};
    table_style.table->band_size = 2;
    table_style.table->header_fill = doc::Rgb{1, 2, 3};
    // The bottom-corner region is put in before the band, the reverse of the order expected in the
    // text, so the order check below cannot pass by following the order of insertion.
    table_style.table->regions[doc::styles::TablePart::SwCell].v_align = doc::props::VAlign::Bottom;
    table_style.table->regions[doc::styles::TablePart::Band2Horz].fill = doc::Rgb{4, 5, 6};
    doc::styles::StyleSheet sheet = builtin;
    sheet.styles.push_back(table_style);
    sheet.latent_styles = "<w:latentStyles/>";
    auto text = sj::to_pretty_text(sheet);
    ASSERT_TRUE(text) << text.error();
    auto back = sj::from_text<doc::styles::StyleSheet>(*text);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_TRUE(*back == sheet);
    auto style_text = sj::to_pretty_text(table_style);
    ASSERT_TRUE(style_text);
    // Unset members fall into two groups: "next" is written as null, while "default" is left out.
    // The closing quote in the second search keeps longer names that begin with the same word from
    // matching.
    EXPECT_NE(style_text->find("\"next\": null"), std::string::npos) << *style_text;
    EXPECT_NE(style_text->find("\"locked\": true"), std::string::npos);
    EXPECT_EQ(style_text->find("\"default\""), std::string::npos);
    // Regions are keyed by part name, in part order.
    auto band = style_text->find("\"band2Horz\": {"), corner = style_text->find("\"swCell\": {");
    EXPECT_TRUE(band != std::string::npos && corner != std::string::npos && band < corner);
    EXPECT_NE(style_text->find("\"vAlign\": \"bottom\""), std::string::npos);
    // Names of regions are matched with their case, and an unknown one is an error. That differs
    // from an unknown member of a struct, which is skipped.
    auto unknown = sj::from_text<doc::styles::TableStyleParts>(R"({"regions": {"FirstRow": {}}})");
    EXPECT_FALSE(unknown);

    doc::Numbering numbering;
    doc::Numbering::AbstractNum abstract;
    abstract.id = 3;
    abstract.levels.resize(2);
    // Zero is a value here and not the same as unset, so it has to come back from the round trip
    // as a present 0.
    abstract.levels[1].restart_after = 0;
    abstract.levels[1].style = "ListParagraph";
    numbering.abstracts.push_back(abstract);
    // This instance overrides the start of level 0 with 5 and has no level overrides. The next one
    // is the other way round, so both lists are seen filled and empty.
    doc::Numbering::Num plain{1, 3, {{0, 5}}, {}};
    numbering.nums.push_back(plain);
    numbering.nums.push_back(doc::Numbering::Num{2, 3, {}, {{1, abstract.levels[0]}}});
    auto numbering_text = sj::to_pretty_text(numbering);
    ASSERT_TRUE(numbering_text);
    // An override is written as an array of two numbers, the level and then the start, and not as
    // an object keyed by level. That is what lets two entries for one level stand side by side.
    EXPECT_NE(numbering_text->find("\"startOverrides\": [\n        [\n          0,\n          5\n"),
              std::string::npos)
        << *numbering_text;
    // The first and the last occurrence being the same means the name is not written twice: the
    // instance without level overrides leaves the member out.
    EXPECT_EQ(numbering_text->find("levelOverrides"), numbering_text->rfind("levelOverrides"));
    auto numbering_back = sj::from_text<doc::Numbering>(*numbering_text);
    ASSERT_TRUE(numbering_back) << numbering_back.error().text();
    EXPECT_TRUE(*numbering_back == numbering);
    // The value form takes its own path from the text form, so the round trip is repeated through
    // it.
    auto v = sj::from_value<doc::Numbering>(sj::to_value(numbering));
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_TRUE(*v == numbering);
}

// A generated document with every record kind reads back equal from its
// text, and its text is written again byte for byte.
TEST(Document, GeneratedDocumentRoundTrips) {
    const doc::Document d = sj::testing::generated_document(120);
    auto text = sj::document_to_text(d);
    // Writing can fail, and its error is a plain string that is streamed as it is, while a reading
    // error is turned into a message with text().
    ASSERT_TRUE(text) << text.error();
    auto back = read(*text);
    ASSERT_TRUE(back) << back.error().text();
    expect_same(*back, d);
    // Writing the document that was read back tests more than equality does: a detail that
    // operator== ignored but the writer showed would change the text.
    auto again = sj::document_to_text(*back);
    ASSERT_TRUE(again);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two long texts, as EXPECT_EQ
    // would.
    EXPECT_TRUE(*again == *text);
    // The body through the value form as well.
    auto value = sj::blocks_to_value(d.body);
    ASSERT_TRUE(value) << value.error();
    auto from_value = sj::blocks_from_value(*value);
    ASSERT_TRUE(from_value) << from_value.error().text();
    EXPECT_TRUE(*from_value == d.body);
    // Another reader takes the text as this form's reader does.
    auto peer = peer::python_compact(*text, "generated_document");
    ASSERT_TRUE(peer);
    auto peer_tree = jsonkit::parse(*peer);
    ASSERT_TRUE(peer_tree);
    // The two trees are compared and not the two texts, because the peer's output is laid out
    // differently. The text itself was already accepted by read() above, so its parse is
    // dereferenced without a check.
    EXPECT_TRUE(*peer_tree == *jsonkit::parse(*text));
}

// Custom properties, building blocks and revisions: kept as given, in order,
// equal entries included.
TEST(Document, CustomPropsGlossaryAndRevisions) {
    // Records may be given by place, and a building block has nine places: the row with ten
    // elements reads them and then meets the 1 as trailing characters. A string is no short form
    // of a revision, even when it names a valid kind.
    const std::pair<const char*, const char*> errors[] = {
        {R"({"customProps": null})", "invalid type: unit value, expected a sequence"},
        {R"({"customProps": [null]})", "invalid type: unit value, expected struct CustomProp"},
        {R"({"customProps": [{"name": "a", "name": "b"}]})", "duplicate field `name`"},
        {R"({"customProps": [{"value": null}]})", "invalid type: unit value, expected a string"},
        {R"({"glossary": [{"types": null}]})", "invalid type: unit value, expected a sequence"},
        {R"({"glossary": [{"types": ["a", 1]}]})", "invalid type: integer `1`, expected a string"},
        {R"({"glossary": [{"blocks": {}}]})", "invalid type: map, expected a sequence"},
        {R"({"glossary": [["a", "b", "c", "", "", "", [], [], [], 1]]})", "trailing characters"},
        {R"({"glossary": [1]})", "invalid type: integer `1`, expected struct BuildingBlock"},
        {R"({"revisions": [{"kind": "Delete"}]})",
         "unknown variant `Delete`, expected one of `insert`, `delete`, `format`"},
        {R"({"revisions": ["insert"]})", "invalid type: string \"insert\", expected struct Revision"},
    };
    for (const auto& [text, error] : errors)
        EXPECT_EQ(error_of(text), error) << text;

    // Members left out, in the object form and the array form alike, take the record's defaults.
    // The two properties named "A" are both kept with their own values, since this is a list and
    // not a map.
    auto d = read(R"({"customProps": [{}, ["Client"], {"name": "A", "value": "1"},
                                      {"name": "A", "value": "2"}],
                      "glossary": [{}, ["Sig", "g", "c"]],
                      "revisions": [{}, [], {"kind": "delete"}, {"kind": {"delete": null}},
                                    {"move_name": null}, {"moveName": "m"}, ["format", "a", "d", "m"]]})");
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->custom_props.size(), 4u);
    EXPECT_TRUE(d->custom_props[0] == doc::CustomProp{});
    EXPECT_EQ(d->custom_props[1].name, "Client");
    EXPECT_EQ(d->custom_props[3].value, "2");
    ASSERT_EQ(d->glossary.size(), 2u);
    EXPECT_TRUE(d->glossary[0] == doc::BuildingBlock{});
    EXPECT_EQ(d->glossary[1].category, "c");
    EXPECT_TRUE(d->glossary[1].blocks.empty());
    const std::vector<doc::Revision>& revs = *d->revisions;
    ASSERT_EQ(revs.size(), 7u);
    // These four are all plain default revisions, for different reasons: 0 and 1 are empty, 4 sets
    // its optional name to null, and 5 spells the member "moveName", which is unknown and
    // therefore skipped.
    for (std::size_t i : {0u, 1u, 4u, 5u})
        EXPECT_TRUE(revs[i] == doc::Revision{}) << i;
    EXPECT_EQ(revs[2].kind, doc::Revision::Kind::Delete);
    // {"delete": null} is the one-key form of the name "delete" and gives an equal revision.
    EXPECT_TRUE(revs[3] == revs[2]);
    EXPECT_EQ(revs[6].kind, doc::Revision::Kind::Format);
    // By place a revision is its kind, author, date and move name, so "m" is the fourth element.
    EXPECT_EQ(revs[6].move_name, "m");
}

// Comments, note separators and core properties: their forms and errors.
TEST(Document, CommentsSeparatorsAndCore) {
    // Comment ids follow the same number rules as part ids. Inside a comment null is refused for
    // "part", "resolved" and "author", which are plain values, while the accepted text below gives
    // null for "parent" and "dateUtc", which are optional. The revision count has to be a number
    // and not a number in quotes.
    const std::pair<const char*, const char*> errors[] = {
        {R"({"comments": []})", "invalid type: sequence, expected a map"},
        {R"({"comments": null})", "invalid type: unit value, expected a map"},
        {R"({"comments": {"1.5": {}}})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"comments": {"4294967296": {}}})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"comments": {"1a": {}}})", "expected `\"`"},
        {R"({"comments": {"1": null}})", "invalid type: unit value, expected struct Comment"},
        {R"({"comments": {"7": {"part": null}}})", "invalid type: unit value, expected u32"},
        {R"({"comments": {"7": {"resolved": null}}})", "invalid type: unit value, expected a boolean"},
        {R"({"comments": {"7": {"author": null}}})", "invalid type: unit value, expected a string"},
        {R"({"comments": {"7": {"date": "a", "date": "b"}}})", "duplicate field `date`"},
        {R"({"footnoteSeparators": null})", "invalid type: unit value, expected struct NoteSeparators"},
        {R"({"endnoteSeparators": {"separator": "line"}})",
         "invalid type: string \"line\", expected a sequence"},
        {R"({"core": null})", "invalid type: unit value, expected struct CoreProps"},
        {R"({"core": {"revision": "3"}})", "invalid type: string \"3\", expected u32"},
        {R"({"core": {"revision": -1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"core": {"keywords": ["a", "b"]}})", "invalid type: sequence, expected a string"},
    };
    for (const auto& [text, error] : errors)
        EXPECT_EQ(error_of(text), error) << text;

    auto d = read(R"({"comments": {"3": {"id": 9}, "5": ["Ann", "A", "today", 2, true, 9],
                                   "0": {"parent": null, "dateUtc": null}},
                      "footnoteSeparators": {"separator": [], "continuationNotice": null},
                      "endnoteSeparators": [],
                      "core": ["T", "S"]})");
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->comments->size(), 3u);
    EXPECT_TRUE(d->comments->at(0) == doc::CommentInfo{});
    // The comment's id comes from the map name alone. The "id": 9 inside it is an unknown member,
    // so the comment under 3 equals an empty one.
    EXPECT_TRUE(d->comments->at(3) == doc::CommentInfo{});
    // The six elements are author, initials, date, parent, resolved and part. The array stops
    // there, so the durable id that follows stays unset.
    const doc::CommentInfo& ann = d->comments->at(5);
    EXPECT_EQ(ann.author, "Ann");
    EXPECT_EQ(ann.date, "today");
    EXPECT_EQ(ann.parent, 2u);
    EXPECT_TRUE(ann.resolved);
    EXPECT_EQ(ann.part, 9u);
    EXPECT_FALSE(ann.durable_id);
    // An empty list and a null are different states: the separator is present with no blocks,
    // while the continuation notice is not there at all.
    ASSERT_TRUE(d->footnote_separators->separator);
    EXPECT_TRUE(d->footnote_separators->separator->empty());
    EXPECT_FALSE(d->footnote_separators->continuation_notice);
    EXPECT_TRUE(*d->endnote_separators == doc::NoteSeparators{});
    // By place the title and the subject come first. The revision is further on in the order and
    // stays 0.
    EXPECT_EQ(d->core->title, "T");
    EXPECT_EQ(d->core->subject, "S");
    EXPECT_EQ(d->core->revision, 0u);
}

// Sources and media: their forms, what each refuses, and that nothing is
// merged (two sources of one tag stay two; a part name given twice keeps
// the later bytes, as a map's name may).
TEST(Document, SourcesAndMedia) {
    // A source has eighteen members, which makes the nineteenth string trailing. The year is text,
    // so the number 2024 is refused. Media bytes have to be whole numbers from 0 to 255: 256 and
    // -1 are out of range, and 1.0 is the wrong type.
    const std::pair<const char*, const char*> errors[] = {
        {R"({"sources": {}})", "invalid type: map, expected a sequence"},
        {R"({"sources": null})", "invalid type: unit value, expected a sequence"},
        {R"({"sources": [null]})", "invalid type: unit value, expected struct Source"},
        {R"({"sources": [{"tag": "A", "tag": "B"}]})", "duplicate field `tag`"},
        {R"({"sources": [{"year": 2024}]})", "invalid type: integer `2024`, expected a string"},
        {R"({"sources": [["1","2","3","4","5","6","7","8","9","10","11","12","13","14","15",
                           "16","17","18","19"]]})",
         "trailing characters"},
        {R"({"media": []})",
         "invalid type: sequence, expected a map of part names to base64 text or byte arrays"},
        {R"({"media": null})",
         "invalid type: unit value, expected a map of part names to base64 text or byte arrays"},
        {R"({"media": {"a": {}}})", "invalid type: map, expected base64 text or an array of bytes"},
        {R"({"media": {"a": true}})",
         "invalid type: boolean `true`, expected base64 text or an array of bytes"},
        {R"({"media": {"a": [256]}})", "invalid value: integer `256`, expected u8"},
        {R"({"media": {"a": [-1]}})", "invalid value: integer `-1`, expected u8"},
        {R"({"media": {"a": [1.0]}})", "invalid type: floating point `1.0`, expected u8"},
        {R"({"media": {"a": ["a"]}})", "invalid type: string \"a\", expected u8"},
    };
    for (const auto& [text, error] : errors)
        EXPECT_EQ(error_of(text), error) << text;
    // Base64 decodes strictly (padding exact, spare bits zero, nothing else),
    // and a refusal says what is wrong, from text and from a value tree.
    const std::pair<const char*, const char*> base64[] = {
        {"AQ", "base64 text of length 2, which is not a multiple of 4"},
        {"AQ===", "base64 text of length 5, which is not a multiple of 4"},
        {"A===", "invalid base64 padding: 3 `=` at the end"},
        {"AR==", "invalid last base64 character `R` at offset 1: its unused bits are not zero"},
        {"A Q==", "invalid base64 character byte 0x20 at offset 1"},
        {"AQ==\\n", "base64 padding `=` at offset 2 before the end"},
        {"-_8=", "invalid base64 character `-` at offset 0"},
        {"AQ=D", "base64 padding `=` at offset 2 before the end"},
        {"AQ==AQ==", "base64 padding `=` at offset 2 before the end"},
    };
    // "Q" is 16, or 010000 in six bits: its top two bits complete the first byte and the other
    // four are spare and zero, so "AQ==" would be valid. "R" is 17, or 010001, and leaves a spare
    // bit set. "A Q==" has five characters, yet the space is what gets reported, so a bad
    // character takes precedence over a wrong length.
    for (const auto& [bad, fault] : base64) {
        // The text goes in unescaped, so the row ending in a backslash and an n is read by JSON as
        // a line feed after the padding.
        const std::string text = std::string(R"({"media": {"a": ")") + bad + "\"}}";
        EXPECT_EQ(error_of(text), fault) << bad;
        // The same text goes through a value tree as well, and both routes have to give the same
        // message. The ASSERT below it guards the call to error(), which needs a failed result.
        auto from_value = sj::document_from_value(*jsonkit::parse(text));
        ASSERT_FALSE(from_value) << bad;
        EXPECT_EQ(from_value.error().message, fault) << bad;
    }

    // Every text of up to eight characters over a few letters and the
    // padding decodes to what the strict decoder gives, or fails where it
    // fails.
    const std::string letters = "AB/=";
    // The list grows by length, starting from the empty text. The letters are chosen so that both
    // outcomes occur: "A" is 0 and leaves no spare bits set, "B" is 1 and does, "/" is 63, the
    // highest value, and "=" may turn up in wrong places.
    std::vector<std::string> texts = {""};
    for (std::size_t from = 0; texts.back().size() < 8;) {
        // The end is fixed before anything is added, so a round extends just the texts of the
        // previous length: 1 text gives 4, those give 16, and so on to 65536 texts of length 8, or
        // 87381 in all. Indices are used because push_back may move the elements and would leave
        // iterators dangling.
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (char c : letters)
                texts.push_back(texts[i] + c);
        from = to;
    }
    for (const std::string& b64 : texts) {
        // Lengths 0, 4 and 8 remain, which is 65793 texts. Wrong lengths have their own rows in
        // the table above.
        if (b64.size() % 4 != 0)
            continue;
        const auto want = core_base::text::base64_decode(b64);
        auto got = sj::document_from_value(*jsonkit::parse(R"({"media": {"a": ")" + b64 + "\"}}"));
        // A mismatch stops the test here, because the lines below open both results and need them
        // to agree.
        ASSERT_EQ(bool(got), bool(want)) << b64;
        if (want) {
            // The decoder gives a string and the document a vector of bytes, so the bytes are
            // copied into a string before comparing.
            EXPECT_EQ(std::string(got->media.at("a")->begin(), got->media.at("a")->end()), *want)
                << b64;
        }
    }

    // The name "b" comes twice, first as Base64 and then as an array, and the two forms do not
    // keep the entries apart: the later one wins. Two sources share the tag "K" and both stay,
    // since sources are a list.
    auto d = read(R"({"sources": [{"tag": "K", "kind": "Book", "year": "1999"}, ["K", "Web", "Ann"],
                                  {"unknown": 1}],
                      "media": {"b": "AQID", "a": [1, 2, 3], "c": "", "d": [], "e": "/w==",
                                "b": [9]}})");
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->sources.size(), 3u);
    EXPECT_EQ(d->sources[0].year, "1999");
    EXPECT_EQ(d->sources[0].title, "");
    EXPECT_EQ(d->sources[1].tag, "K");
    EXPECT_EQ(d->sources[1].author, "Ann");
    EXPECT_TRUE(d->sources[2] == doc::Source{});
    std::vector<std::string> names;
    for (const auto& [name, bytes] : d->media)
        names.push_back(name);
    // Six entries were read under five names, and they come out in the order of the names and not
    // as they were written.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(*d->media.at("a"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(*d->media.at("b"), (std::vector<std::uint8_t>{9}));
    EXPECT_TRUE(d->media.at("c")->empty());
    // "/" is 63 and "w" is 48, or 110000, so the first byte is eight set bits, 255, and the four
    // spare bits are zero.
    EXPECT_EQ(*d->media.at("e"), (std::vector<std::uint8_t>{255}));
}

// The document-level records as the writer gives them: what is always
// written, what is null and what is left out when unset.
TEST(Document, DocumentLevelRecordsWritten) {
    doc::Document d = doc::Document::new_();
    doc::CommentInfo reply;
    reply.author = "B";
    reply.parent = 9;
    reply.durable_id = "1A2B";
    // Comment 10 is added before comment 9, so the text expected below, with 9 first, shows
    // numeric order and not the order of adding.
    d.comments.mut()[10] = reply;
    d.comments.mut()[9] = doc::CommentInfo{};
    d.revisions.mut().push_back(doc::Revision{});
    d.sources.push_back(doc::Source{});
    doc::BuildingBlock block;
    block.name = "Sig";
    d.glossary.push_back(block);
    // Just one of the three stories is set, and to an empty list. The text has to tell it apart
    // from the other two: [] for the present one and null for those that are absent.
    d.footnote_separators.mut().separator = doc::Blocks{};
    // "b" and "B" are separate names. The capital has the lower byte value and is written first,
    // though it is added second.
    d.media["b"] = std::vector<std::uint8_t>{1};
    d.media["B"] = std::vector<std::uint8_t>{1, 2, 3};
    d.media["e"] = std::vector<std::uint8_t>{};
    // Names are escaped as texts are; "ž" sorts after ASCII by its bytes.
    d.media["a\"\\\n"] = std::vector<std::uint8_t>{};
    d.media["\xC5\xBE"] = std::vector<std::uint8_t>{};
    auto text = sj::document_to_text(d);
    ASSERT_TRUE(text) << text.error();
    auto tree = jsonkit::parse(*text);
    ASSERT_TRUE(tree);
    const jsonkit::Object& top = tree->get_object();
    // Gives a member's compact text, or "absent" when the top level lacks it, so one table can
    // check both presence and content. It looks into the parsed tree through a reference, and the
    // tree has to stay alive while it is used.
    auto member = [&](std::string_view key) {
        const jsonkit::Value* v = top.find(key);
        return v ? jsonkit::to_string(*v) : std::string("absent");
    };
    // Unset optional members follow two rules: a comment's "parent" is written as null, but
    // "durableId", "dateUtc" and a revision's "move_name" are left out. At the top level an empty
    // list of custom properties is still written as [], while an empty passthrough is not written.
    const std::pair<const char*, const char*> cases[] = {
        {"comments", R"({"9":{"author":"","initials":"","date":"","parent":null,"resolved":false,)"
                     R"("part":0},"10":{"author":"B","initials":"","date":"","parent":9,)"
                     R"("resolved":false,"part":0,"durableId":"1A2B"}})"},
        {"revisions", R"([{"kind":"insert","author":"","date":""}])"},
        {"sources", R"([{"tag":"","kind":"","author":"","title":"","year":"","publisher":"",)"
                    R"("city":"","journal":"","volume":"","pages":"","url":"","editor":"",)"
                    R"("edition":"","issue":"","month":"","day":"","accessed":"","doi":""}])"},
        {"customProps", "[]"},
        {"glossary", R"([{"name":"Sig","gallery":"","category":"","blocks":[]}])"},
        {"footnoteSeparators",
         R"({"separator":[],"continuationSeparator":null,"continuationNotice":null})"},
        {"endnoteSeparators", "absent"},
        {"media", "{\"B\":\"AQID\",\"a\\\"\\\\\\n\":\"\",\"b\":\"AQ==\",\"e\":\"\",\"\xC5\xBE\":\"\"}"},
        {"passthrough", "absent"},
    };
    for (const auto& [key, want] : cases)
        EXPECT_EQ(member(key), want) << key;
    jsonkit::Reader r(*text);
    auto back = sj::read_document(r);
    ASSERT_TRUE(back) << back.error().text();
    // The round trip adds what the table does not look at: the members left out of the text have
    // to come back as the defaults they stood for.
    expect_same(d, *back);
}

// Members in the form's order; the optional ones only when they hold
// something; nothing after the closing brace.
TEST(Document, WrittenMembersAndPresence) {
    auto fresh = sj::document_to_text(doc::Document::new_());
    ASSERT_TRUE(fresh);
    // The text ends with the brace itself, without a final line break.
    EXPECT_EQ(fresh->back(), '}');
    EXPECT_EQ(top_keys(*fresh),
              (std::vector<std::string>{"body", "lastSection", "parts", "styles", "numbering",
                                        "comments", "revisions", "settings", "core", "sources",
                                        "customProps"}));
    // An empty map stays on one line as {} and is not opened over two.
    EXPECT_NE(fresh->find("\n  \"parts\": {},\n"), std::string::npos);

    // The generator fills the optional members too, so the five that a new document lacks show up
    // here behind the other eleven, in a fixed order.
    doc::Document full = sj::testing::generated_document(3);
    auto text = sj::document_to_text(full);
    ASSERT_TRUE(text);
    EXPECT_EQ(top_keys(*text),
              (std::vector<std::string>{"body", "lastSection", "parts", "styles", "numbering",
                                        "comments", "revisions", "settings", "core", "sources",
                                        "customProps", "footnoteSeparators",
                                        "endnoteSeparators", "media", "passthrough",
                                        "glossary"}));
    // Bytes in Base64, names in byte order.
    EXPECT_NE(text->find("\"media\": {\n    \"chart1.png\": \"iVBORw==\",\n    "
                         "\"image1.emf\": \"AAEC//4=\"\n  }"),
              std::string::npos);
    // One present separator story is enough for its record.
    full.footnote_separators = doc::NoteSeparators{};
    // The record is changed in two steps so that it has a separator story with no blocks and no
    // continuation notice. An empty story still counts as present and keeps the member in the
    // text.
    full.endnote_separators.mut().continuation_notice.reset();
    full.endnote_separators.mut().separator = doc::Blocks{};
    text = sj::document_to_text(full);
    ASSERT_TRUE(text);
    const auto keys = top_keys(*text);
    // A record that was assigned but holds no story is treated like an unset one and is left out.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "footnoteSeparators"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "endnoteSeparators"), 1);
}

// The fuzz targets' seeds of the form, made by the same generator: run with
// FORM_SEED_DIR=fuzz/corpus, --gtest_also_run_disabled_tests and
// --gtest_filter='*WriteFuzzSeeds'.
TEST(Document, DISABLED_WriteFuzzSeeds) {
    const char* dir = std::getenv("FORM_SEED_DIR");
    // The variable has to be checked before the lambda builds a path from it, because making a
    // string from a null pointer is undefined.
    if (!dir)
        GTEST_SKIP() << "FORM_SEED_DIR names the corpus folder";
    // A failed ASSERT leaves just this lambda, so the seeds after it are still written. Binary
    // mode keeps line ends as the writer made them on any platform. The folders document_body and
    // document_form have to exist under the given one already, since an ofstream creates files but
    // not folders.
    auto write = [&](const std::string& name, core_base::Result<std::string, std::string> text) {
        ASSERT_TRUE(text) << text.error();
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << *text;
    };
    // A whole document goes to one corpus folder and the single property records go to the other.
    // The small size of 3 keeps the seed short.
    write("document_body/generated_document.json",
          sj::document_to_text(sj::testing::generated_document(3)));
    write("document_form/every_char_field.json",
          sj::to_pretty_text(sj::testing::every_char_field()));
    write("document_form/every_para_field.json",
          sj::to_pretty_text(sj::testing::every_para_field()));
    write("document_form/every_section_field.json",
          sj::to_pretty_text(sj::testing::every_section_field()));
    write("document_form/every_table_field.json",
          sj::to_pretty_text(sj::testing::every_table_field()));
    write("document_form/every_float_field.json",
          sj::to_pretty_text(sj::testing::every_float_field()));
}

// A numbering level and the numbering container on the three readers.
TEST(Document, NumberingLevelsAndContainer) {
    using Level = doc::Numbering::Level;
    // These are the levels the table expects. They start from the defaults and change just what
    // the matching text sets, so a default that moved in the reader but not in the type would show
    // up.
    Level five;
    five.start = 5;
    five.format = doc::NumFormat::LowerRoman;
    Level spaced;
    spaced.suffix = doc::Numbering::LevelSuffix::Space;
    spaced.restart = false;
    Level nothing;
    nothing.suffix = doc::Numbering::LevelSuffix::Nothing;
    // A case holds a text and the level it has to give, or nullopt and the message of the refusal.
    // "tab", "restartAfter" and "style" may be null and then equal a missing member, but "text"
    // may not. The suffix for no gap is spelled "nothing"; "none" is refused.
    const three::Case<Level> levels[] = {
        {"{}", Level{}},
        {R"({"tab": null, "restartAfter": null, "style": null})", Level{}},
        {R"([5, "lowerRoman"])", five},
        {R"({"suffix": {"space": null}, "restart": false})", spaced},
        {R"({"suffix": "nothing"})", nothing},
        {R"({"text": null})", std::nullopt, "invalid type: unit value, expected a string"},
        {R"({"suffix": "Tab"})", std::nullopt,
         "unknown variant `Tab`, expected one of `tab`, `space`, `nothing`"},
        {R"({"suffix": "none"})", std::nullopt,
         "unknown variant `none`, expected one of `tab`, `space`, `nothing`"},
        {R"({"restartAfter": 256})", std::nullopt, "invalid value: integer `256`, expected u8"},
    };
    three::check_all(levels);

    doc::Numbering seven;
    seven.abstracts.push_back({});
    seven.abstracts.back().id = 7;
    // Copies the last element onto the end of its own vector, which push_back allows. The
    // container then has two abstracts with the id 7, and the reader has to keep both.
    seven.abstracts.push_back(seven.abstracts.back());
    doc::Numbering instance;
    // Both overrides are for level 0, with starts 3 and 5. They are kept as a list in the order
    // given, without the later replacing the earlier.
    instance.nums.push_back(doc::Numbering::Num{3, 0, {{0, 3}, {0, 5}}, {}});
    // In the "seven" row one abstract is given by place and the other by name, where the null name
    // and the "multiLevelType" member leave it equal to the first. An override has to be an array
    // of exactly two, and its level has to fit in a u8. The row with three elements carries two
    // messages, the first being what the text reader says about overlong arrays in the tests
    // above.
    const three::Case<doc::Numbering> containers[] = {
        {"{}", doc::Numbering{}},
        {"[]", doc::Numbering{}},
        {R"({"abstracts": [[7], {"id": 7, "name": null, "multiLevelType": "x"}]})", seven},
        {R"({"nums": [{"id": 3, "startOverrides": [[0, 3], [0, 5]]}]})", instance},
        {R"({"abstracts": null})", std::nullopt, "invalid type: unit value, expected a sequence"},
        {R"({"nums": [{"startOverrides": [[1]]}]})", std::nullopt,
         "invalid length 1, expected a tuple of size 2"},
        {R"({"nums": [{"startOverrides": [[256, 1]]}]})", std::nullopt,
         "invalid value: integer `256`, expected u8"},
        {R"({"nums": [{"startOverrides": [[-1, 1]]}]})", std::nullopt,
         "invalid value: integer `-1`, expected u8"},
        {R"({"nums": [{"startOverrides": [{"0": 3}]}]})", std::nullopt,
         "invalid type: map, expected a tuple of size 2"},
        {R"({"nums": [{"levelOverrides": [[0, {}, 1]]}]})", std::nullopt, "trailing characters",
         "invalid length 3, expected 2 elements in sequence", three::TextAndBuffer},
        {R"({"nums": [{"levelOverrides": [[1]]}]})", std::nullopt,
         "invalid length 1, expected a tuple of size 2"},
    };
    three::check_all(containers);
}

// A list instance's level overrides and a table style's regions stand in the
// document's text, so they take the text's rules as the rest of it does: a
// one-key name holds null, a fixed array ends where it should, and a number
// beyond the float range is refused as such.
TEST(Document, OverridesAndRegionsReadByTheTextRules) {
    // A level has thirteen places, so the 1 that ends the long array is the fourteenth and is
    // refused. 1e39 is a valid JSON number but lies above the largest float, about 3.4e38, and is
    // reported as out of range instead of becoming infinity.
    const std::pair<const char*, const char*> numbering[] = {
        {R"({"nums": [{"levelOverrides": [[0, {"suffix": {"tab": {}}}]]}]})",
         "invalid type: map, expected unit"},
        {R"({"nums": [{"levelOverrides": [[0, {"indent": 1e39}]]}]})", "number out of range"},
        {R"({"nums": [{"levelOverrides": [[0, [1, "decimal", "", "left", 0, 0, "tab", {}, true,
                                               null, null, false, null, 1]]]}]})",
         "trailing characters"},
    };
    for (const auto& [text, error] : numbering) {
        // The same folding as error_of does for documents, here for a numbering container read on
        // its own. The conditional yields a std::string, so the comparison with the row is by
        // content.
        auto got = sj::from_text<doc::Numbering>(text);
        EXPECT_EQ(got ? "read" : got.error().message, error) << text;
    }
    // A region's format has five places, which makes the 1 in the array row the sixth. The names
    // of the regions form a closed list, and the message gives it in the order used for writing.
    const std::pair<const char*, const char*> regions[] = {
        {R"({"regions": {"firstRow": {"chr": {"underline": {"single": {}}}}}})",
         "invalid type: map, expected unit"},
        {R"({"regions": {"firstRow": [{}, null, null, null, null, 1]}})", "trailing characters"},
        {R"({"regions": {"firstRow": {"chr": {"size": 1e39}}}})", "number out of range"},
        {R"({"regions": {"header": {}}})",
         "unknown variant `header`, expected one of `wholeTable`, `firstRow`, `lastRow`, "
         "`firstCol`, `lastCol`, `band1Vert`, `band2Vert`, `band1Horz`, `band2Horz`, `neCell`, "
         "`nwCell`, `seCell`, `swCell`"},
        {R"({"regions": []})", "invalid type: sequence, expected a map"},
    };
    for (const auto& [text, error] : regions) {
        auto got = sj::from_text<doc::styles::TableStyleParts>(text);
        EXPECT_EQ(got ? "read" : got.error().message, error) << text;
    }
    // A part named twice keeps the later format; an empty one is no region.
    auto twice = sj::from_text<doc::styles::TableStyleParts>(
        R"({"regions": {"firstRow": {"fill": [255, 0, 0]}, "lastCol": {},
                        "firstRow": {"align": "center"}}})");
    ASSERT_TRUE(twice) << twice.error().text();
    // Three entries were read and one region is left: the two for "firstRow" share a key, and the
    // empty "lastCol" is dropped.
    ASSERT_EQ(twice->regions.size(), 1u);
    const doc::styles::PartFormat& first_row = twice->regions.at(doc::styles::TablePart::FirstRow);
    // The later entry replaces the earlier as a whole. Had the two been merged, the red fill of
    // the first would still be here beside the alignment of the second.
    EXPECT_FALSE(first_row.fill);
    EXPECT_EQ(first_row.align, doc::props::Align::Center);
}
