// The shared script runner of the command tests (kept out of the unity
// batches: the document form's namespace would meet the tests' using-directives).
#include "script_support.hpp"

#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "jsonkit/write.hpp"

#include <algorithm>

namespace script {


// The text from `at` for `len` bytes, each simple field's placeholder shown as
// "«instruction=result»"; `object` counts the placeholders passed so far.
std::string shown_with_fields(const scribola_doc::Paragraph& p, std::size_t at, std::size_t len,
                              std::size_t& object) {
    // U+FFFC in UTF-8, the character that holds an object's place in the text. It is three bytes
    // long, and offsets here count bytes.
    static constexpr std::string_view MARK = "\xEF\xBF\xBC";
    std::string out;
    const std::size_t end = std::min(at + len, p.text.size());
    while (at < end) {
        const std::size_t next = p.text.find(MARK, at);
        // A placeholder at or after `end` belongs to a later run, so the remaining text is copied
        // and `object` is left alone.
        if (next == std::string::npos || next >= end) {
            out.append(p.text, at, end - at);
            break;
        }
        out.append(p.text, at, next - at);
        // Placeholders and objects pair up by order. A field with instruction PAGE and result 1
        // shows as «PAGE=1»; another kind of object, or none, shows as the bare mark.
        const auto* f = object < p.objects.size()
                            ? p.objects[object].as<scribola_doc::InlineObject::Field>()
                            : nullptr;
        out += f ? "\u00AB" + f->instr + "=" + f->result + "\u00BB" : std::string(MARK);
        // Counted for non-fields too, or the next placeholder would be paired with the wrong
        // object.
        ++object;
        at = next + MARK.size();
    }
    return out;
}

std::string render_para(const scribola_doc::Paragraph& p) {
    // One count for the whole paragraph: each call for a run carries on where the last one
    // stopped.
    std::size_t object = 0;
    std::string out;
    scribola_doc::props::ParaProps props = p.props;
    const std::string pj =
        jsonkit::to_string(scribola_engine::json::to_value(props));
    // An empty JSON object means no direct properties and is left out, so a plain paragraph
    // renders as its text alone. The same test below decides whether a run gets its tags.
    if (pj != "{}")
        out += pj;
    std::size_t at = 0;
    for (const auto& r : p.runs) {
        const std::string cj = jsonkit::to_string(scribola_engine::json::to_value(r.props));
        const bool plain = cj == "{}";
        if (!plain)
            out += "<" + cj + ">";
        out += shown_with_fields(p, at, r.len, object);
        if (!plain)
            out += "</>";
        at += r.len;
    }
    if (at < p.text.size())
        out += shown_with_fields(p, at, std::string::npos, object);
    return out;
}

// Paragraphs a and b give `a | b`, and a two by two table gives `T[a ; b / c ; d]`. Cells go
// through this same function, so nested tables come out in the same notation.
std::string render_blocks(const Blocks& blocks) {
    std::string out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i)
            out += " | ";
        if (const auto* p = blocks[i]->para()) {
            out += render_para(*p);
        } else if (const auto* t = blocks[i]->table()) {
            out += "T[";
            for (std::size_t r = 0; r < t->rows.size(); ++r) {
                if (r)
                    out += " / ";
                for (std::size_t c = 0; c < t->rows[r].cells.size(); ++c) {
                    if (c)
                        out += " ; ";
                    out += render_blocks(t->rows[r].cells[c].blocks);
                }
            }
            out += "]";
        }
    }
    return out;
}

// Covers the body only; a change in a header or footer does not show in the result.
std::string render(const Document& d) { return render_blocks(d.body); }

// The selection as "path:off" for a caret, else "path:off-path:off" (anchor
// first), a path being its indices joined by ".".
std::string selection(const Session& s) {
    // The path 2, 0, 1 with offset 5 gives `2.0.1:5`.
    auto one = [](const scribola_doc::Pos& p) {
        std::string out;
        for (std::size_t i = 0; i < p.path.size(); ++i) {
            if (i)
                out += '.';
            out += std::to_string(p.path[i]);
        }
        return out + ":" + std::to_string(p.off);
    };
    if (s.selection.collapsed())
        return one(s.selection.focus);
    return one(s.selection.anchor) + "-" + one(s.selection.focus);
}


// The steps share one session, each starting from what the last one left. A failed ASSERT returns
// from here and drops the remaining steps.
void run(Session& s, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " " << st.id << " " << st.args);
        const Document before = s.document;
        const auto sel_before = s.selection;
        const std::size_t undo_before = s.undo_stack.size();
        const auto undo_stack_before = s.undo_stack;
        const auto ranges_before = s.editable_ranges;
        // An empty `args` stands for an empty JSON object. It must not be null, as it is
        // dereferenced.
        auto r = s.run(st.id, support::J(*st.args ? st.args : "{}"));
        // A failure is accepted if it leaves content, selection and undo stack alone. On success
        // the step goes on to the ordinary checks, and a step that names an error takes the branch
        // below.
        if (st.may_fail && !st.error && !r.ok()) {
            EXPECT_TRUE(s.document.same_content(before));
            EXPECT_EQ(s.selection, sel_before);
            EXPECT_EQ(s.undo_stack, undo_stack_before);
            continue;
        }
        if (st.error) {
            ASSERT_FALSE(r.ok()) << "expected an error";
            EXPECT_EQ(r.error().text(), st.error);
            EXPECT_TRUE(s.document.same_content(before));
            if (st.unchanged) {
                EXPECT_EQ(s.selection, sel_before);
                EXPECT_EQ(s.undo_stack, undo_stack_before);
                EXPECT_EQ(s.editable_ranges, ranges_before);
                EXPECT_EQ(*s.document.settings, *before.settings);
            }
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        if (st.result) {
            EXPECT_EQ(jsonkit::to_string(r.value()), st.result);
        }
        if (st.doc) {
            EXPECT_EQ(render(s.document), st.doc);
        }
        if (st.sel) {
            EXPECT_EQ(selection(s), st.sel);
        }
        // Undo is tried when the step both added undo entries and changed the content. With 3
        // entries before and 5 after, two undos must bring back the old content and selection.
        if (s.undo_stack.size() > undo_before &&
            !s.document.same_content(before)) {
            const Document after = s.document;
            const auto sel_after = s.selection;
            const std::size_t steps_left = s.undo_stack.size() - undo_before;
            for (std::size_t k = 0; k < steps_left; ++k) {
                ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
                if (k == 0 && st.first_undo) {
                    EXPECT_EQ(render(s.document), st.first_undo);
                }
            }
            EXPECT_TRUE(s.document.same_content(before))
                << render(s.document);
            EXPECT_EQ(s.selection, sel_before);
            // As many redos restore the step's result, so the next step starts from it and not
            // from the undone document.
            for (std::size_t k = 0; k < steps_left; ++k)
                ASSERT_TRUE(s.run("edit.redo", support::NONE).ok());
            EXPECT_TRUE(s.document.same_content(after))
                << render(s.document);
            EXPECT_EQ(s.selection, sel_after);
        }
    }
}

} // namespace script
