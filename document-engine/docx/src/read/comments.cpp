// The comments part: each comment's text becomes a story, and the companion
// parts add reply threads, the resolved state, durable ids and UTC dates.
#include "core_base/text.hpp"
#include "read/parts.hpp"

namespace scribola_docx::read {

namespace {

// Compared with all the document's parts, not only its comments. At the limit the remaining
// comments are left out and the read still succeeds.
constexpr std::size_t MAX_PARTS = 50'000;

// The first attribute of that local name.
std::optional<std::string_view> attr_local(const El& e, std::string_view local) {
    for (const auto& [k, v] : e.attrs) {
        // Cutting at the last colon lets "w16cid:paraId" and a bare "paraId" both match "paraId",
        // whatever prefix the part declares.
        auto colon = k.rfind(':');
        if ((colon == std::string::npos ? std::string_view(k) : std::string_view(k).substr(colon + 1)) == local)
            return std::string_view(v);
    }
    return std::nullopt;
}

// None for text that is no number or does not fit 32 bits, such as "4294967296"; `read_comments`
// then picks a free number.
std::optional<std::uint32_t> comment_number(std::string_view text) {
    if (text.starts_with("-"))
        return std::nullopt;
    auto n = core_base::text::plus_digits(text);
    if (!n || *n > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

// Changes ASCII letters only. It makes the keys of `by_durable`, so "1a2b" in one part meets
// "1A2B" in another.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool durable_ok(std::string_view text) {
    if (text.starts_with("+"))
        text.remove_prefix(1);
    // One to eight hex digits are certain past this point, so `stoull` can neither throw nor
    // overflow.
    if (text.empty() || text.size() > 8 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return core_base::text::hex_value(c) >= 0; }))
        return false;
    auto v = std::stoull(std::string(text), nullptr, 16);
    // The upper bound is 7FFFFFFE in hex, so "00000000" and "7FFFFFFF" are both refused.
    return v >= 1 && v <= 2147483646;
}

// Looks at length and characters only and does not parse the date.
bool date_utc_ok(std::string_view text) {
    return text.size() <= 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' ||
                      c == '-' || c == '.' || c == '+';
           });
}

} // namespace

// The order of the passes matters: the comments fill `by_para`, the ids part uses it to fill
// `by_durable`, and the dates are found through that. Without a comments part the companions are
// not read.
DocxResult<void> read_comments(ReadCtx& ctx, const Rels& rels) {
    SEVO_TRY(auto part, load_related(ctx, rels, "comments"));
    if (!part)
        return {};
    const El& root = part->root;
    // The comments' content is read with this part's own relationships; the companion parts are
    // looked up in `rels`.
    Rels own = package::read_rels(*ctx.parts, part->rel->target);

    std::map<std::uint32_t, scribola_doc::CommentInfo> comments;
    std::unordered_map<std::string, std::uint32_t> by_para, by_durable;
    std::uint32_t fresh = 0, counter = 0;
    for (const El* c : root.elements()) {
        if (c->name != "w:comment")
            continue;
        if (ctx.doc.parts.size() >= MAX_PARTS)
            break;
        std::string id_text(c->attr("w:id").value_or(""));
        // Of comments with the same id text, the first is kept.
        if (ctx.comment_ids.count(id_text))
            continue;
        std::uint32_t id;
        if (auto n = comment_number(id_text); n && !comments.count(*n)) {
            id = *n;
        } else {
            // Ids "0", "x", "y" become 0, 1, 2: for "x", 0 is taken and the counter gives 1; "y"
            // starts from 1 and moves on to 2. A later comment whose own number was given away
            // here gets a free one too.
            std::uint32_t candidate = fresh;
            while (comments.count(candidate))
                candidate = ++counter;
            fresh = id = candidate;
        }
        StoryState st;
        Blocks blocks;
        read_blocks(ctx, st, *c, own, blocks, 0);
        finish_story(st, blocks);
        scribola_doc::CommentInfo info;
        info.author = c->attr("w:author").value_or("");
        info.initials = c->attr("w:initials").value_or("");
        info.date = c->attr("w:date").value_or("");
        info.part = ctx.doc.add_part(scribola_doc::PartKind::Comment, std::move(blocks));
        // The companion parts name a comment by its last paragraph. If that one has no id, an
        // earlier paragraph does not stand in and the comment gets no companion data.
        const El* last_p = nullptr;
        for (const El* p : c->elements())
            if (p->name == "w:p")
                last_p = p;
        if (last_p)
            if (auto para_id = last_p->attr("w14:paraId"))
                by_para[std::string(*para_id)] = id;
        comments.emplace(id, std::move(info));
        ctx.comment_ids.emplace(std::move(id_text), id);
    }

    if (auto ex = related_part(ctx, rels, "http://schemas.microsoft.com/office/2011/relationships/commentsExtended"))
        for (const El* e : ex->elements()) {
            if (e->local() != "commentEx")
                continue;
            auto para = e->attr("w15:paraId");
            auto it = para ? by_para.find(std::string(*para)) : by_para.end();
            if (it == by_para.end())
                continue;
            // `by_para` holds only numbers of stored comments, so the lookup does not create an
            // empty one.
            auto& info = comments[it->second];
            info.parent.reset();
            // A parent that is unknown or the comment itself is ignored, which leaves the comment
            // without a parent. The reset above lets a later entry replace an earlier one.
            if (auto parent = e->attr("w15:paraIdParent"))
                if (auto p = by_para.find(std::string(*parent)); p != by_para.end() && p->second != it->second)
                    info.parent = p->second;
            auto done = e->attr("w15:done");
            info.resolved = done == "1" || done == "true";
        }

    if (auto ids = related_part(ctx, rels, "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds"))
        for (const El* e : ids->elements()) {
            if (e->local() != "commentId")
                continue;
            auto para = attr_local(*e, "paraId");
            auto it = para ? by_para.find(std::string(*para)) : by_para.end();
            auto durable = attr_local(*e, "durableId");
            // A refused id is not entered in `by_durable` either, so no UTC date can reach the
            // comment through it.
            if (it == by_para.end() || !durable || !durable_ok(*durable))
                continue;
            std::string key = upper(*durable);
            comments[it->second].durable_id = key;
            by_durable[key] = it->second;
        }

    if (auto ext = related_part(ctx, rels, "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible"))
        for (const El* e : ext->elements()) {
            if (e->local() != "commentExtensible")
                continue;
            auto durable = attr_local(*e, "durableId");
            auto it = durable ? by_durable.find(upper(*durable)) : by_durable.end();
            if (it == by_durable.end())
                continue;
            auto date = attr_local(*e, "dateUtc");
            if (date && date_utc_ok(*date))
                comments[it->second].date_utc = std::string(*date);
        }

    ctx.doc.comments = std::move(comments);
    return {};
}

} // namespace scribola_docx::read
