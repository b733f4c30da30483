// Captions and sequence numbers: the caption command builds a paragraph with
// SEQ (and, for chapter numbers, STYLEREF) fields; `update_seq` renumbers the
// body's SEQ fields and fills its STYLEREF fields in document order.
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>

#include "core_base/text.hpp"
#include "references/handlers.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/styleref.hpp"

namespace scribola_engine::cmd::references {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

constexpr std::uint32_t kSeqMax = std::numeric_limits<std::uint32_t>::max();

using core_base::text::plus_digits;

// Saturates at kSeqMax instead of wrapping, so a sequence set to a very high number with `\r`
// cannot fall back to 0. Used for the sequence numbers and for the heading counts.
std::uint32_t seq_inc(std::uint32_t v) { return v == kSeqMax ? v : v + 1; }

} // namespace

// Maps either spelling of a format name to the word written after `\*` in a SEQ field. Case
// matters: "roman" and "ROMAN" are different formats. An unknown name gives "ARABIC" rather than
// an error.
std::string seq_format(std::string_view name) {
    if (name == "roman" || name == "lowerRoman") return "roman";
    if (name == "ROMAN" || name == "upperRoman") return "ROMAN";
    if (name == "alphabetic" || name == "lowerLetter") return "alphabetic";
    if (name == "ALPHABETIC" || name == "upperLetter") return "ALPHABETIC";
    return "ARABIC";
}

// Takes the level from the style id, with white space allowed before the digit: "Heading2" and
// "Heading 2" both give 2, while "Heading10" gives nothing. update_seq relies on the 1 to 9 range
// when it indexes its nine counters with level - 1.
std::optional<std::uint8_t> heading_level(const scribola_doc::Paragraph& p) {
    if (!p.props.style) return std::nullopt;
    std::string_view id = *p.props.style;
    if (id.substr(0, 7) != "Heading") return std::nullopt;
    const auto v = plus_digits(core_base::text::trim_white_space(id.substr(7)));
    if (!v || *v < 1 || *v > 9) return std::nullopt;
    return std::uint8_t(*v);
}

namespace {

// Whether the body holds an unlocked field the numbering pass gives a result
// to; without one the pass would change nothing.
bool has_numbered_field(const scribola_doc::Document& doc) {
    bool found = false;
    for (const auto& block : doc.body) {
        scribola_doc::for_each_para(*block, [&](const Paragraph& p) {
            // The callback cannot end the walk over the block's paragraphs, so `!found` keeps a
            // later paragraph from overwriting a hit with false.
            for (std::size_t i = 0; i < p.objects.size() && !found; ++i)
                if (const auto* f = p.objects[i].as<InlineObject::Field>(); f && !f->locked) {
                    const FieldCode code = FieldCode::parse(f->instr);
                    found = code.name == "SEQ" || code.name == "STYLEREF";
                }
        });
        if (found)
            return true;
    }
    return false;
}

} // namespace

core_base::Result<void, CmdError> update_seq(Session& s) {
    const auto& doc = s.document;
    if (!has_numbered_field(doc))
        return {};
    // For each SEQ identifier, the current number and the heading count stored at its last `\s`
    // restart. Both start at 0, so the first plain field of a sequence shows 1.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> seqs;
    std::array<std::uint32_t, 9> headings{};
    std::unique_ptr<scribola_layout::styleref::StyleIndex> index;
    for (const auto& path : doc.para_paths(StoryRef::body())) {
        const auto* b = s.document.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p) continue;
        // Counted before the paragraph's own fields are read, so a SEQ field inside a heading
        // already sees that heading.
        if (auto L = heading_level(*p)) headings[*L - 1] = seq_inc(headings[*L - 1]);
        std::vector<std::pair<std::size_t, std::string>> results;
        for (std::size_t i = 0; i < p->objects.size(); ++i) {
            const auto* f = p->objects[i].as<InlineObject::Field>();
            if (!f || f->locked) continue;
            const FieldCode code = FieldCode::parse(f->instr);
            if (code.name == "STYLEREF") {
                // Built at the first unlocked STYLEREF field and kept for the rest of the pass, so
                // a document with SEQ fields alone does not pay for it.
                if (!index)
                    index = std::make_unique<scribola_layout::styleref::StyleIndex>(
                        scribola_layout::styleref::StyleIndex::build(s.document));
                auto at = index->by_path.find(path);
                // A paragraph the index does not list gives no position to evaluate from, so the
                // field keeps the result it has.
                if (at == index->by_path.end()) continue;
                results.emplace_back(i, switches::apply_case_switch(
                                            f->instr, index->eval(f->instr, scribola_layout::styleref::Scope::body(at->second))));
            } else if (code.name == "SEQ") {
                if (code.args.empty()) continue;
                auto& [v, snap] = seqs[code.args.front()];
                // `\s n` restarts the sequence when the count of level n headings differs from the
                // stored one. With `\s 1`, a stored count of 1 and a current count of 2, v drops
                // to 0 and the step below makes it 1. The next such field finds 2 equal to 2 and
                // shows 2.
                if (const auto* sw = code.find(U's'); sw && *sw) {
                    const auto n = plus_digits(**sw);
                    if (n && *n >= 1 && *n <= 9 && headings[*n - 1] != snap) v = 0, snap = headings[*n - 1];
                }
                bool reset = false;
                // Handled after `\s` so that an explicit number wins over a restart. `\r 5` shows
                // 5 and the next plain field shows 6. A value above kSeqMax is ignored and the
                // field counts on as usual.
                if (const auto* sw = code.find(U'r'); sw && *sw) {
                    const auto n = plus_digits(**sw);
                    if (n && *n <= kSeqMax) v = std::uint32_t(*n), reset = true;
                }
                if (!reset && !code.find(U'c')) v = seq_inc(v);
                // A hidden field stores an empty result, but its counter has already moved, so the
                // next visible field skips that number.
                if (code.find(U'h')) {
                    results.emplace_back(i, std::string());
                } else {
                    const auto fmt = switches::format_switch(f->instr).value_or(scribola_doc::NumFormat::Decimal);
                    results.emplace_back(i, switches::field_number(f->instr, fmt, v));
                }
            }
        }
        if (results.empty()) continue;
        // Only a paragraph with new results is opened for writing. The collected indexes still
        // fit, because the loop replaces field results and neither adds nor removes objects.
        SEVO_TRY(auto para, s.document.para_mut(StoryRef::body(), path));
        for (auto& [i, text] : results)
            if (auto* f = para->objects[i].as<InlineObject::Field>()) {
                f->result = std::move(text);
                f->dirty = false;
            }
        para->touch();
    }
    return {};
}

} // namespace scribola_engine::cmd::references

namespace scribola_engine::cmd::handlers {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;

// The paragraph holding the one selected drawing object.
std::optional<Path> selected_object_para(const Session& s) {
    if (auto o = objects::object_selection(s))
        return o->pos.path;
    return std::nullopt;
}

// The label ends up inside a SEQ instruction, so quotes, backslashes and control characters are
// dropped. The limit of 40 counts kept characters, not bytes or dropped ones. A label with nothing
// left after trimming becomes "Figure".
std::string caption_label(const jsonkit::Value& args) {
    namespace t = core_base::text;
    const auto raw = p::str(args, "label").value_or("Figure");
    std::string kept;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < raw.size() && chars < 40;) {
        const auto d = t::utf8_decode(raw, i);
        const char32_t c = d.c;
        if (!(c == '"' || c == '\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F))) {
            kept.append(raw.substr(i, d.length));
            ++chars;
        }
        i += d.length;
    }
    std::string label(core_base::text::trim_white_space(kept));
    return label.empty() ? "Figure" : label;
}

} // namespace

CmdResult references_caption(Session& s, const jsonkit::Value& args) {
    namespace t = core_base::text;
    const std::string label = caption_label(args);
    std::string ident;
    {
        // Builds the sequence identifier by joining the label's words with one underscore: "My
        // Label" becomes "My_Label". Field arguments are separated by white space, so an
        // identifier with spaces would be cut at its first word. The label is trimmed and not
        // empty, so the identifier is not empty either.
        std::size_t i = 0, start = std::string::npos;
        auto flush = [&](std::size_t end) {
            if (start == std::string::npos) return;
            if (!ident.empty()) ident += '_';
            ident.append(label, start, end - start);
            start = std::string::npos;
        };
        while (i < label.size()) {
            const auto d = t::utf8_decode(label, i);
            if (t::is_white_space(d.c)) flush(i);
            else if (start == std::string::npos) start = i;
            i += d.length;
        }
        flush(label.size());
    }
    const std::string text(p::str(args, "text").value_or(""));
    const auto pos_arg = p::str(args, "position");
    const bool above = pos_arg && *pos_arg == "above";
    const std::string format = references::seq_format(p::str(args, "format").value_or("ARABIC"));
    std::optional<unsigned> chapter;
    if (const auto* v = args.get("chapter"); v && v->as_number()) {
        const double d = v->as_number()->f64();
        // The range test comes before the cast and also rejects NaN. A fraction is cut off, so 2.7
        // means heading level 2; a value outside the range leaves the caption without a chapter
        // number.
        if (d >= 1 && d < 10) chapter = unsigned(d);
    }
    // A separator outside the accepted list is ignored and the hyphen stays.
    std::string sep = "-";
    if (const auto v = p::str(args, "separator"); v && (*v == "-" || *v == "." || *v == ":" || *v == "\xE2\x80\x94" || *v == "\xE2\x80\x93"))
        sep = std::string(*v);
    const bool exclude = p::boolean(args, "excludeLabel").value_or(false);

    Paragraph para;
    para.props.style = "Caption";
    const scribola_doc::props::CharProps plain;
    std::size_t at = 0;
    auto put_text = [&](const std::string& t) -> core_base::Result<void, CmdError> {
        if (t.empty()) return {};
        SEVO_CHECK(para.insert_text(at, t, plain));
        at += t.size();
        return {};
    };
    auto put_field = [&](std::string instr) -> core_base::Result<void, CmdError> {
        SEVO_CHECK(
            para.insert_object(at, InlineObject(InlineObject::Field{std::move(instr), ""}), plain));
        // An inline object takes three bytes in the paragraph text, the UTF-8 length of its
        // placeholder character, so the next insertion goes three bytes further on.
        at += 3;
        return {};
    };
    if (!exclude)
        if (auto r = put_text(label + " "); !r.ok()) return core_base::err(r.error());
    if (chapter) {
        if (auto r = put_field("STYLEREF " + std::to_string(*chapter) + " \\s"); !r.ok()) return core_base::err(r.error());
        if (auto r = put_text(sep); !r.ok()) return core_base::err(r.error());
    }
    // With label "Figure", chapter 1 and text "Cats" the paragraph reads `Figure `, STYLEREF 1 \s,
    // `-`, SEQ Figure \* ARABIC \s 1, `: Cats`. The `\s` on the SEQ field makes the number restart
    // where the chapter number changes.
    std::string seq = "SEQ " + ident + " \\* " + format;
    if (chapter) seq += " \\s " + std::to_string(*chapter);
    if (auto r = put_field(std::move(seq)); !r.ok()) return core_base::err(r.error());
    if (!text.empty())
        if (auto r = put_text(": " + text); !r.ok()) return core_base::err(r.error());
    // Taken before the paragraph is moved into the document. It stays right after numbering, since
    // a field's result is held in the object and not in the paragraph text.
    const std::size_t end = para.text.size();

    scribola_doc::StoryRef story = s.selection.focus.story;
    Path where;
    if (auto obj = selected_object_para(s)) {
        // The caption becomes a sibling of the object's paragraph. Taking the object's own index
        // pushes the object down, which puts the caption above it; the next index puts it below.
        story = s.selection.anchor.story;
        where = obj->with_last(above ? obj->last() : obj->last() + 1);
    } else {
        // With no object selected, the caption goes next to the top-level block that holds the
        // focus. From a focus path of 4, 0, 1 it is inserted at 4 for above or at 5 for below.
        const std::uint32_t top = s.selection.focus.path.empty() ? 0 : s.selection.focus.path[0];
        where = Path{above ? top : top + 1};
    }
    SEVO_CHECK(s.document.insert_block(story, where, scribola_doc::Block(std::move(para))));
    // The new fields were inserted with empty results. This pass fills them and also moves on the
    // numbers of the captions that follow.
    if (auto r = references::update_seq(s); !r.ok()) return core_base::err(r.error());
    s.selection = session::Selection::caret(Pos{story, where, end});
    return sel_result(s);
}

} // namespace scribola_engine::cmd::handlers
