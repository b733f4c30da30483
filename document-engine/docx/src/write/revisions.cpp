// Revision markup: ids, authors and dates of tracked changes, the wrappers
// around runs, property changes and move ranges.
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

// Gives null for an index past the end of the list, so with three revisions rev 3 has no entry.
// Callers must handle that case, and they still write a mark for it.
const scribola_doc::Revision* find_revision(const scribola_doc::Document& doc, std::uint32_t rev) {
    const auto& list = doc.revisions.get();
    return rev < list.size() ? &list[rev] : nullptr;
}

// The wrapper element of a mark, or nothing for a formatting revision.
std::optional<std::string_view> wrapper(const scribola_doc::Document& doc, std::uint32_t rev, bool ins) {
    // A mark whose revision is not found counts as a plain insertion or deletion, so its text
    // stays tracked instead of turning into ordinary text.
    const auto* r = find_revision(doc, rev);
    if (r && r->kind == scribola_doc::Revision::Kind::Format)
        return std::nullopt;
    bool move = r && r->move_name;
    if (ins)
        return move ? "w:moveTo" : "w:ins";
    return move ? "w:moveFrom" : "w:del";
}

} // namespace

void write_start_owned(std::string& out, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& attrs) {
    std::vector<xml::Attr> view(attrs.begin(), attrs.end());
    xml::write_start(out, name, xml::Attrs(view));
}

void write_empty_owned(std::string& out, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& attrs) {
    std::vector<xml::Attr> view(attrs.begin(), attrs.end());
    xml::write_empty(out, name, xml::Attrs(view));
}

// Each call takes a new id, even for the same rev: with the counter at 4, two calls give "5" and
// "6". Call it once per element and keep the result if the id is needed again.
RevisionInfo revision_info(WriteCtx& ctx, std::uint32_t rev) {
    // The counter stops at its top rather than wrapping to 0: past four
    // thousand million marks later ones share the last id, where a wrap
    // would give two marks the low ids of the first ones.
    if (ctx.revision_ids != UINT32_MAX)
        ++ctx.revision_ids;
    RevisionInfo info;
    info.id = std::to_string(ctx.revision_ids);
    const auto* r = find_revision(*ctx.doc, rev);
    info.author = r && !r->author.empty() ? r->author : "Unknown";
    const auto& settings = ctx.doc->settings.get();
    // Runs after the fallback above, so it replaces both real authors and "Unknown".
    if (settings.remove_personal_info)
        info.author = "Author";
    // The date stays unset if the revision is missing, has no date or the settings drop dates;
    // callers then leave out w:date altogether.
    if (r && !settings.remove_date_time && !r->date.empty())
        info.date = r->date;
    return info;
}

std::vector<std::pair<std::string, std::string>> revision_attrs(WriteCtx& ctx, std::uint32_t rev) {
    RevisionInfo info = revision_info(ctx, rev);
    std::vector<std::pair<std::string, std::string>> out{{"w:id", info.id}, {"w:author", info.author}};
    if (info.date)
        out.emplace_back("w:date", *info.date);
    return out;
}

// The insertion is the outer wrapper and the deletion the inner one, so text with both opens as
// w:ins, then w:del. A formatting revision opens nothing and uses up no id.
void open_revision(WriteCtx& ctx, std::string& out, const scribola_doc::CharProps& props) {
    if (props.ins)
        if (auto name = wrapper(*ctx.doc, *props.ins, true))
            write_start_owned(out, *name, revision_attrs(ctx, *props.ins));
    if (props.del)
        if (auto name = wrapper(*ctx.doc, *props.del, false))
            write_start_owned(out, *name, revision_attrs(ctx, *props.del));
}

// Closes in the reverse order of open_revision. The names are worked out again, not remembered, so
// it needs the same props and unchanged revisions, or the tags won't match.
void close_revision(const scribola_doc::Document& doc, std::string& out, const scribola_doc::CharProps& props) {
    if (props.del)
        if (auto name = wrapper(doc, *props.del, false))
            xml::write_end(out, *name);
    if (props.ins)
        if (auto name = wrapper(doc, *props.ins, true))
            xml::write_end(out, *name);
}

void write_rpr_change(WriteCtx& ctx, std::string& out,
                      const scribola_doc::props::PropChange<scribola_doc::CharProps>& change) {
    write_start_owned(out, "w:rPrChange", revision_attrs(ctx, change.rev));
    xml::write_start(out, "w:rPr");
    write_rpr(out, change.old);
    xml::write_end(out, "w:rPr");
    xml::write_end(out, "w:rPrChange");
}

// True exactly when wrapper() would pick "w:del": a missing revision counts as deleted, while
// moved-away text and formatting revisions do not.
bool deleted_text(const scribola_doc::Document& doc, const scribola_doc::CharProps& props) {
    if (!props.del)
        return false;
    const auto* r = find_revision(doc, *props.del);
    return !r || (r->kind != scribola_doc::Revision::Kind::Format && !r->move_name);
}

std::vector<MoveEntry> move_list(const scribola_doc::Document& doc, const scribola_doc::CharProps& props) {
    std::vector<MoveEntry> out;
    if (props.del)
        if (const auto* r = find_revision(doc, *props.del); r && r->move_name)
            out.push_back({*props.del, false});
    if (props.ins)
        if (const auto* r = find_revision(doc, *props.ins); r && r->move_name)
            out.push_back({*props.ins, true});
    return out;
}

// Brings the open ranges in line with the moves given: ranges no longer listed are ended first,
// then new ones are started. An empty list ends every open range. A range is known by its rev and
// direction together, since one revision can have both a source and a destination.
void sync_move_ranges(WriteCtx& ctx, std::string& out, const std::vector<MoveEntry>& moves) {
    auto listed = [&](std::uint32_t rev, bool to) {
        for (const auto& m : moves)
            if (m.rev == rev && m.to == to)
                return true;
        return false;
    };
    std::vector<OpenMove> still;
    for (auto& open : ctx.open_moves) {
        if (listed(open.rev, open.to)) {
            still.push_back(std::move(open));
            continue;
        }
        // The end repeats the id its start was given, which is what pairs the two; a fresh id
        // would leave the range unclosed.
        xml::write_empty(out, open.to ? "w:moveToRangeEnd" : "w:moveFromRangeEnd", {{"w:id", open.id}});
    }
    ctx.open_moves = std::move(still);
    for (const auto& m : moves) {
        bool is_open = false;
        // Ranges started earlier in this loop are seen too, so a duplicate entry in moves opens
        // one range only.
        for (const auto& open : ctx.open_moves)
            is_open = is_open || (open.rev == m.rev && open.to == m.to);
        if (is_open)
            continue;
        RevisionInfo info = revision_info(ctx, m.rev);
        const auto* r = find_revision(*ctx.doc, m.rev);
        std::string name = r && r->move_name ? *r->move_name : std::string();
        std::vector<std::pair<std::string, std::string>> attrs{
            {"w:id", info.id}, {"w:name", name}, {"w:author", info.author}};
        if (info.date)
            attrs.emplace_back("w:date", *info.date);
        write_empty_owned(out, m.to ? "w:moveToRangeStart" : "w:moveFromRangeStart", attrs);
        // The id is stored because a later call needs it to write the range's end.
        ctx.open_moves.push_back({info.id, m.rev, m.to});
    }
}

// With a tracked formatting change the w:rPr element is opened here by hand, because w:rPrChange
// must sit inside it as the last child, after the current properties.
void write_run_props(WriteCtx& ctx, std::string& out, const scribola_doc::CharProps& props) {
    if (!props.rare->fmt_change) {
        write_rpr_element(out, props);
        return;
    }
    xml::write_start(out, "w:rPr");
    write_rpr(out, props);
    write_rpr_change(ctx, out, *props.rare->fmt_change);
    xml::write_end(out, "w:rPr");
}

} // namespace scribola_docx::write
