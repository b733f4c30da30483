// Mentions in the model: listing them, inserting one, the two completions of
// a typed query, and turning mention links back into mention fields.
#include "core_base/text.hpp"
#include "model_util.hpp"
#include "richtext_model/mention.hpp"
#include "richtext_model/model.hpp"

namespace richtext_model {

using detail::args;
using scribola_doc::Paragraph;

// Gives one entry per id, in reading order and with tables included. When an id comes up again
// under another name, the name met first is kept.
std::vector<mention::Mention> Model::mentions() const {
    std::vector<mention::Mention> out;
    detail::walk_body(made().document,
                      [&](const std::vector<std::uint32_t> &, const Paragraph &p) {
                          for (const auto &obj : p.objects) {
                              auto m = mention::Mention::from_object(obj);
                              if (!m)
                                  continue;
                              bool seen = false;
                              for (const auto &e : out)
                                  seen = seen || e.id == m->id;
                              if (!seen)
                                  out.push_back(std::move(*m));
                          }
                          return true;
                      });
    return out;
}

// Puts in the field and, unless white space already follows, a space after it, then joins both
// into one undo step. An error returns before the join, so whatever had been done by then stays in
// the history as it is.
Status Model::insert_mention(const mention::Mention &m) {
    const std::uint64_t mark = undo_mark();
    if (auto st = exec("insert.field", args({{"instr", jsonkit::Value(mention::mention_instr(m.id))},
                                             {"result", jsonkit::Value("@" + m.name)}}));
        !st.ok())
        return st;
    // Read after the field has gone in, because the space belongs where that command left the
    // caret.
    const Pos caret = made().selection.focus;
    // The order of the tests matters: char_at needs an offset on a boundary and below the end. At
    // the end of the paragraph nothing follows, so a space is added.
    const Paragraph *p = detail::focus_para(made());
    const bool space_follows = p && caret.off < p->text.size() && p->is_boundary(caret.off) &&
                               core_base::text::is_white_space(detail::char_at(p->text, caret.off));
    if (!space_follows)
        if (auto st = exec("text.insert", args({{"text", jsonkit::Value(" ")}})); !st.ok())
            return st;
    merge_undo_since(mark);
    return {};
}

// Selects the typed query so that the insertion after it replaces it. With "hi @an", the caret at
// 6 and the query "@an", the range is 3 to 6. If the text before the caret is something else, the
// selection stays as it is and the result is still a success, so the completion goes in at the
// caret.
Status Model::select_before_caret(std::string_view query) {
    const auto &sel = made().selection;
    if (!sel.collapsed())
        return {};
    const Paragraph *p = detail::focus_para(made());
    const Pos caret = sel.focus;
    // Also keeps the subtraction below from wrapping when the query is longer than the text before
    // the caret.
    if (!p || caret.off < query.size())
        return {};
    const std::size_t start = caret.off - query.size();
    if (!p->is_boundary(start) || !p->is_boundary(caret.off) ||
        std::string_view(p->text).substr(start, query.size()) != query)
        return {};
    return select(detail::at_off(caret, start), caret);
}

Status Model::complete_mention(std::string_view query, const mention::Mention &m) {
    // Taken before the selection changes, so the outer merge takes in the step insert_mention has
    // already joined.
    const std::uint64_t mark = undo_mark();
    if (auto st = select_before_caret(query); !st.ok())
        return st;
    if (auto st = insert_mention(m); !st.ok())
        return st;
    merge_undo_since(mark);
    return {};
}

Status Model::complete_text(std::string_view query, std::string_view replacement) {
    const std::uint64_t mark = undo_mark();
    if (auto st = select_before_caret(query); !st.ok())
        return st;
    if (auto st = insert_text(replacement); !st.ok())
        return st;
    merge_undo_since(mark);
    return {};
}

namespace mention {

namespace {

// Bounds the loop in convert_links, where a pass searches from the start of the document again.
// Links beyond this number stay links.
constexpr std::size_t MAX_CONVERSIONS = 512;

jsonkit::Value top_level_pos(std::size_t block, std::size_t off) {
    jsonkit::Array path;
    path.push_back(jsonkit::Value(static_cast<std::uint64_t>(block)));
    return args({{"path", jsonkit::Value(std::move(path))},
                 {"off", jsonkit::Value(static_cast<std::uint64_t>(off))}});
}

} // namespace

core_base::Result<void, std::string> convert_links(Model &model) {
    auto &s = model.session();
    const auto kept = s.selection;
    std::size_t converted = 0;
    while (converted < MAX_CONVERSIONS) {
        const auto target = find_link(s.document);
        if (!target)
            break;
        const jsonkit::Value range = args({{"anchor", top_level_pos(target->block, target->start)},
                                        {"focus", top_level_pos(target->block, target->end)}});
        // The link has to go, or the next search would find it again. The range is selected a
        // second time so that the field replaces the same text whatever the removal left selected.
        const std::pair<std::string_view, jsonkit::Value> steps[] = {
            {"select.range", range},
            {"insert.removeLink", detail::no_args()},
            {"select.range", range},
            {"insert.field", args({{"instr", jsonkit::Value(mention_instr(target->mention.id))},
                                   {"result", jsonkit::Value("@" + target->mention.name)}})},
        };
        for (const auto &[id, a] : steps) {
            auto r = s.run(id, a);
            // Stops at the first failing step; links converted before it stay converted.
            if (!r)
                return core_base::err(r.error().text());
        }
        ++converted;
    }
    if (converted == 0)
        s.selection = kept;
    return {};
}

} // namespace mention

} // namespace richtext_model
