// The reader's spine: the main part, the order in which the parts it points
// to are read, and the passes that finish the document.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "read/parts.hpp"
#include "read/drawing.hpp"
#include "read/story.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/read.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

// Revisions keep a move name only when both sides of the move and all four of
// its range markers were met.
// A watermark whose size is, to a rounding, the one it takes by itself on
// the page (as the writer gives every watermark a size) follows the page.
void settle_watermark_size(scribola_doc::Document& doc) {
    const auto& wm = doc.settings->watermark;
    if (!wm || !wm->size)
        return;
    scribola_doc::Watermark fitted = *wm;
    fitted.size.reset();
    const auto [w, h] = fitted.frame(doc.last_section->page_w, doc.last_section->page_h);
    if (std::fabs(w - wm->size->first) < 0.06f && std::fabs(h - wm->size->second) < 0.06f)
        doc.settings.mut().watermark->size.reset();
}

void settle_move_names(ReadCtx& ctx) {
    const auto& revisions = ctx.doc.revisions.get();
    std::unordered_map<std::string, unsigned> sides;
    for (const auto& r : revisions)
        if (r.move_name)
            sides[*r.move_name] |= r.kind == scribola_doc::Revision::Kind::Delete ? 1u : 2u;
    bool any = std::any_of(revisions.begin(), revisions.end(), [&](const auto& r) {
        if (!r.move_name)
            return false;
        auto bits = ctx.move_names.find(*r.move_name);
        return !(sides[*r.move_name] == 3u && bits != ctx.move_names.end() && bits->second == 15u);
    });
    if (!any)
        return;
    for (auto& r : ctx.doc.revisions.mut()) {
        if (!r.move_name)
            continue;
        auto bits = ctx.move_names.find(*r.move_name);
        if (!(sides[*r.move_name] == 3u && bits != ctx.move_names.end() && bits->second == 15u))
            r.move_name.reset();
    }
}

} // namespace

DocxResult<scribola_doc::Document> read(std::string_view bytes) {
    // An encrypted package asks for its password rather than failing as a zip.
    if (crypt::is_encrypted(bytes))
        return read_with_password(bytes, std::nullopt);
    SEVO_TRY(package::Package pkg, package::open_zip(bytes));
    return read_main_part(std::move(pkg));
}

DocxResult<scribola_doc::Document> read_main_part(package::Package pkg) {
    Rels top = package::read_rels(pkg, "");
    const Rel* office = find_rel(top, "officeDocument");
    std::string main = office ? office->target : "word/document.xml";
    // A main part held as elements (a converted document) is read from them;
    // any other part held so is written out as text for its reader.
    const package::DeferredPart* streamed = nullptr;
    if (!pkg.deferred.empty()) {
        streamed = package::find_deferred_ci(pkg, main);
        package::load_deferred(pkg, streamed);
    }
    const auto* bytes = package::find_part_ci(pkg, main);
    if (!bytes && !streamed)
        return core_base::err(DocxError::missing_part(shown(main)));
    Rels rels = package::read_rels(pkg, main);

    ReadCtx ctx;
    ctx.doc = scribola_doc::Document::new_();
    ctx.doc.body.clear();
    ctx.parts = &pkg;
    ctx.main_part = main;
    ctx.major_font = ctx.doc.settings->major_font;
    ctx.minor_font = ctx.doc.settings->minor_font;

    auto warn_if = [](std::string_view label, const DocxResult<void>& done) {
        if (!done)
            warn_unreadable(label, done.error());
    };
    // A part read whole into the model whose text nothing reads again: its
    // bytes go before the body is read beside them. One that another of the
    // main part's relationships names too stays.
    auto let_go = [&](const Rel* rel) {
        const auto* part = rel ? package::find_part_ci(pkg, rel->target) : nullptr;
        if (part == bytes ||
            std::count_if(rels.begin(), rels.end(), [&](const Rel& r) {
                return !r.external && package::find_part_ci(pkg, r.target) == part;
            }) != 1)
            return;
        for (auto it = pkg.parts.begin(); part && it != pkg.parts.end(); ++it)
            if (it->second && it->second.get() == part) {
                pkg.parts.erase(it);
                break;
            }
    };
    read_font_table(ctx, rels);
    read_theme(ctx, rels);
    read_theme_settings(ctx, rels);
    if (const Rel* styles = find_rel(rels, "styles")) {
        warn_if("styles", read_styles(ctx, styles->target));
        let_go(styles);
    }
    warn_if("numbering", read_numbering(ctx, rels));
    let_go(find_rel(rels, "numbering"));
    warn_if("settings", read_settings(ctx, rels));
    for (bool footnotes : {true, false})
        if (const Rel* notes = find_rel(rels, footnotes ? "footnotes" : "endnotes")) {
            warn_if(footnotes ? "footnotes" : "endnotes", read_notes_part(ctx, notes->target, footnotes));
            let_go(notes);
        }
    warn_if("comments", read_comments(ctx, rels));
    let_go(find_rel(rels, "comments"));
    read_bibliography_parts(ctx, top, rels);
    // The page background is read as the body opens (below): it comes before
    // the body in the part, and its picture is named before the body's.

    // The main part's relationships that its content may refer to: those it
    // does not are carried as roots of their own.
    for (const auto& r : rels)
        if (!r.external && ctx.known_rel_ids.size() < 1024)
            ctx.known_rel_ids.insert(r.id);

    // The body's elements are read as the parser ends each one, and let go
    // once read: the tree of a long part never stands whole beside the
    // document made from it. Nothing in a body element's reading looks at its
    // siblings; the section properties stay in the body for the section reader.
    struct BodyReader final : xml::ChildSink {
        ReadCtx& ctx;
        const Rels& rels;
        StoryState st;
        Blocks blocks;
        El one{"w:body"};
        bool background_read = false;
        BodyReader(ReadCtx& c, const Rels& r) : ctx(c), rels(r) {}
        void path_opens(std::span<const xml::Node> before) override {
            for (const auto& node : before)
                if (const El* e = node.element(); e && e->name == "w:background") {
                    read_background(ctx, *e, rels);
                    background_read = true;
                    return;
                }
        }
        std::optional<El> take(El child) override {
            if (!ctx.known_rel_ids.empty())
                mark_used_rel_ids(child, ctx.known_rel_ids, ctx.used_rel_ids, 2);
            one.children.clear();
            one.children.push_back(std::move(child));
            read_blocks(ctx, st, one, rels, blocks, 0);
            El* e = one.children.front().element();
            std::optional<El> kept;
            if (e->name == "w:sectPr")
                kept = std::move(*e);
            one.children.clear();
            return kept;
        }
    } body_reader(ctx, rels);
    static constexpr std::string_view body_path[] = {"w:document", "w:body"};
    auto parsed = [&] {
        if (streamed && streamed->elements)
            return streamed->elements->replay(body_path, body_reader);
        // Read as the parser ends each body element, never as a whole tree
        // beside the document made from it, an open stays within four times
        // the package's XML: the 300-page road benchmark peaks at 8.6 MiB
        // (3.7 times) so, at 12.7 MiB (5.5 times) with the tree made first.
        return xml::parse_streaming(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                    body_path, body_reader, true);
    }();
    SEVO_TRY(El root, std::move(parsed));
    pkg.deferred.clear();
    streamed = nullptr;
    if (root.name != "w:document")
        return core_base::err(DocxError::not_word_document("root element is " +
                                                             shown(root.name)));
    // Read now: its text need not stand beside the document made from it.
    for (auto it = pkg.parts.begin(); it != pkg.parts.end(); ++it)
        if (it->second && it->second.get() == bytes) {
            pkg.parts.erase(it);
            break;
        }
    bytes = nullptr;

    if (El* body = root.child_mut("w:body")) {
        // Text between the body's elements is not kept.
        std::vector<xml::Node> kept;
        for (auto& node : body->children)
            if (node.element())
                kept.push_back(std::move(node));
        body->children = std::move(kept);
        finish_story(body_reader.st, body_reader.blocks);
        ctx.doc.body = std::move(body_reader.blocks);
        toc_passes(ctx.doc);
        if (const El* sect = body->child("w:sectPr"))
            ctx.doc.last_section = scribola_doc::Cow<scribola_doc::SectionProps>(read_section(ctx, *sect, rels));
    }

    settle_watermark_size(ctx.doc);
    // A background that does not come before the body is read after it.
    if (const El* bg = root.child("w:background"); bg && !body_reader.background_read)
        read_background(ctx, *bg, rels);
    if (!ctx.known_rel_ids.empty())
        mark_used_rel_ids(root, ctx.known_rel_ids, ctx.used_rel_ids);
    read_package_properties(ctx, top);
    read_macro_project(ctx, rels);
    read_glossary(ctx, rels);
    keep_roots(ctx, top, rels);
    store_embedded_records(ctx);

    settle_move_names(ctx);
    finish_drawings(ctx);
    ctx.doc.ensure_nonempty();
    // Last, so the stamps it folds are those of the paragraphs handed over.
    keep_glossary_fingerprint(ctx, rels);
    return std::move(ctx.doc);
}

} // namespace scribola_docx::read
