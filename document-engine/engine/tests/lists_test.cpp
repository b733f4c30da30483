// List commands and indent steps as typed scripts: toggling bullets and
// numbers on and off, continuing the list above, new lists, list levels,
// restarting a list, and indent and outdent in and out of lists.
#include "scribola_doc/numbering.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "script_support.hpp"

using scribola_doc::Document;
using scribola_engine::session::Session;

namespace {

// Selects from (block a, offset 0) to (block b, offset 1).
std::string range(int a, int b) {
    return R"({"anchor": {"block": )" + std::to_string(a) + R"(, "off": 0}, "focus": {"block": )" +
           std::to_string(b) + R"(, "off": 1}})";
}

} // namespace

TEST(Lists, BulletsToggleContinueAndReuse) {
    Session s(Document::from_text("a\nb\nc\nd"));
    const std::string first_two = range(0, 1), last = range(3, 3), third = range(2, 2);
    script::run(
        s,
        {
            {.id = "select.range", .args = first_two.c_str(), .sel = "0:0-1:1"},
            {.id = "para.bullets",
             .doc = R"({"style":"ListParagraph","numbering":{"num":1,"level":0}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":1,"level":0}}b | c | d)",
             .sel = "0:0-1:1"},
            // All in a bulleted list: the toggle takes them out and drops the list style.
            {.id = "para.bullets",
             .doc =
                 R"({"numbering":{"num":0,"level":0}}a | {"numbering":{"num":0,"level":0}}b | c | d)"},
            // Back on: the document's first bulleted list is used again.
            {.id = "para.bullets",
             .doc = R"({"style":"ListParagraph","numbering":{"num":1,"level":0}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":1,"level":0}}b | c | d)"},
            // Another bullet character does not match: the paragraphs move to a new list.
            {.id = "para.bullets",
             .args = R"({"kind": "-"})",
             .doc = R"({"style":"ListParagraph","numbering":{"num":2,"level":0}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":2,"level":0}}b | c | d)"},
            {.id = "para.listLevel",
             .args = R"({"level": 12})",
             .doc = R"({"style":"ListParagraph","numbering":{"num":2,"level":8}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":2,"level":8}}b | c | d)"},
            // Numbers never match bullets; each paragraph keeps its level.
            {.id = "para.numbering",
             .doc = R"({"style":"ListParagraph","numbering":{"num":3,"level":8}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":3,"level":8}}b | c | d)"},
            {.id = "para.listLevel",
             .args = R"({"level": "x"})",
             .doc = R"({"style":"ListParagraph","numbering":{"num":3,"level":0}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":3,"level":0}}b | c | d)"},
            // Separated by a paragraph outside any list: a list of its own.
            {.id = "select.range", .args = last.c_str()},
            {.id = "para.numbering"},
            {.id = "select.range", .args = third.c_str()},
            {.id = "para.listLevel", .args = R"({"level": 3})"},
            // Directly below a matching numbered paragraph: the list goes on.
            {.id = "para.numbering",
             .doc = R"({"style":"ListParagraph","numbering":{"num":3,"level":0}}a | )"
                    R"({"style":"ListParagraph","numbering":{"num":3,"level":0}}b | )"
                    R"({"style":"ListParagraph","numbering":{"num":3,"level":0}}c | )"
                    R"({"style":"ListParagraph","numbering":{"num":4,"level":0}}d)"},
            {.id = "select.range", .args = range(0, 3).c_str()},
            {.id = "para.multilevel",
             .args = R"({"off": true})",
             .doc = R"({"numbering":{"num":0,"level":0}}a | {"numbering":{"num":0,"level":0}}b | )"
                    R"({"numbering":{"num":0,"level":0}}c | {"numbering":{"num":0,"level":0}}d)"},
        });
}

TEST(Lists, RestartWalksTheListUntilTextOutsideIt) {
    Session s(Document::from_text("1\n2\n3\n4\n5\n\n6\nplain\n7"));
    auto& numbering = s.document.numbering.mut();
    const std::uint32_t num = numbering
                                  .try_add_list(scribola_doc::numbering::ListKind(
                                      scribola_doc::numbering::ListKind::Numbered))
                                  .value();
    for (std::uint32_t i : {0u, 1u, 2u, 3u, 4u, 6u, 8u})
        s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i})
            .value()
            ->props.numbering = scribola_doc::props::NumRef{num, 0};
    const std::string lst = R"({"numbering":{"num":)" + std::to_string(num) + R"(,"level":0}})";
    const std::string nxt = R"({"numbering":{"num":)" + std::to_string(num + 1) + R"(,"level":0}})";
    const std::string after = lst + "1 | " + lst + "2 | " + nxt + "3 | " + nxt + "4 | " + nxt +
                              "5 |  | " + nxt + "6 | plain | " + lst + "7";
    script::run(
        s, {
               {.id = "select.range",
                .args = R"({"anchor": {"block": 7, "off": 0}, "focus": {"block": 7, "off": 0}})"},
               {.id = "para.restartNumbering", .error = "not in a numbered list"},
               {.id = "select.range",
                .args = R"({"anchor": {"block": 2, "off": 1}, "focus": {"block": 2, "off": 1}})"},
               {.id = "para.restartNumbering", .doc = after.c_str(), .sel = "2:1"},
           });
}

TEST(Lists, IndentStepsAndListLevels) {
    Session s(Document::from_text("a\nb"));
    s.document.settings.mut().default_tab = 36;
    s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0})
        .value()
        ->props.indent_left = 40;
    s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{1})
        .value()
        ->props.numbering = scribola_doc::props::NumRef{1, 8};
    script::run(
        s,
        {
            {.id = "para.indent",
             .doc =
                 R"({"indentLeft":72.0,"indentLeftChars":0.0}a | {"numbering":{"num":1,"level":8}}b)"},
            {.id = "para.outdent",
             .doc =
                 R"({"indentLeft":36.0,"indentLeftChars":0.0}a | {"numbering":{"num":1,"level":8}}b)"},
            {.id = "para.outdent"},
            {.id = "para.outdent",
             .doc =
                 R"({"indentLeft":0.0,"indentLeftChars":0.0}a | {"numbering":{"num":1,"level":8}}b)"},
            {.id = "select.range", .args = range(0, 1).c_str()},
            // A list paragraph changes level instead, within 0 to 8.
            {.id = "para.indent",
             .doc =
                 R"({"indentLeft":36.0,"indentLeftChars":0.0}a | {"numbering":{"num":1,"level":8}}b)"},
            {.id = "para.outdent",
             .doc =
                 R"({"indentLeft":0.0,"indentLeftChars":0.0}a | {"numbering":{"num":1,"level":7}}b)"},
        });
    // A default tab of 0 steps by 1 pt.
    s.document.settings.mut().default_tab = 0;
    script::run(
        s,
        {{.id = "para.indent",
          .doc =
              R"({"indentLeft":1.0,"indentLeftChars":0.0}a | {"numbering":{"num":1,"level":8}}b)"}});
}
