// Alternate content of runs that holds drawings the model keeps as markup:
// Word 2010 ink and the chartex charts, each shown by its fallback picture.
#include "read/drawing.hpp"

namespace scribola_docx::read {

namespace {

constexpr std::string_view INK_URI = "http://schemas.microsoft.com/office/word/2010/wordprocessingInk";
constexpr std::string_view CHARTEX_URI = "http://schemas.microsoft.com/office/drawing/2014/chartex";

// Only a "w:drawing" that is a direct child counts. A missing "uri" attribute reads as empty text,
// which matches neither address above.
bool drawing_of_uri(const El& choice, std::string_view uri) {
    const El* drawing = choice.child("w:drawing");
    if (!drawing)
        return false;
    const El* data = drawing->find("a:graphicData");
    return data && data->attr("uri").value_or("") == uri;
}

} // namespace

// Both branches are cloned, so the tree being read stays whole. Other choices of the block and its
// own attributes are not carried over.
El rebuilt_block(const El& choice, const El& fallback) {
    El block("mc:AlternateContent");
    block.push(choice.clone());
    block.push(fallback.clone());
    return block;
}

std::optional<InlineObject> first_vml_object(ReadCtx& ctx, std::uint32_t depth, bool header_footer, const El& pict,
                                             const Rels& rels) {
    // Only the first object is used, the rest are dropped. The list can be empty for a header or
    // footer watermark, since that becomes a document setting.
    auto objects = read_pict(ctx, depth, header_footer, pict, rels);
    if (objects.empty())
        return std::nullopt;
    return std::move(objects.front());
}

std::optional<InlineObject> read_ink_alternate(ReadCtx& ctx, std::uint32_t depth, bool header_footer, const El& block,
                                               const Rels& rels) {
    const El* branch = choose_alternate(block);
    // The ink test also guarantees the "w:drawing" child that is dereferenced further down, so it
    // must stay ahead of that call.
    if (!branch || branch->name != "mc:Choice" || branch->elements().empty() || !drawing_of_uri(*branch, INK_URI))
        return std::nullopt;
    const El* fallback = block.child("mc:Fallback");
    std::optional<InlineObject> shown;
    if (fallback)
        if (const El* pict = fallback->child("w:pict"))
            shown = first_vml_object(ctx, depth, header_footer, *pict, rels);
    auto obj = read_anchor(ctx, depth, *branch->child("w:drawing"), rels);
    // Without a readable drawing the fallback picture stands alone, and if there is none either
    // the result is empty.
    if (!obj)
        return shown;
    if (auto* g = obj->as<InlineObject::Graphic>(); g && g->graphic) {
        // The changes go into a copy, which replaces the held graphic once it is complete.
        scribola_doc::drawing::Graphic own = *g->graphic;
        if (shown)
            if (const auto* im = shown->as<InlineObject::Image>()) {
                // One image filling the whole frame replaces the items read from the drawing.
                // Without a fallback image those items stay.
                own.items.clear();
                own.items.push_back({scribola_doc::graphic::ImageItem{{0, 0, g->w, g->h}, im->media}});
            }
        // The source set by the anchor reader is replaced only when the whole block could be
        // captured.
        if (fallback)
            if (auto kept = capture_embedded(ctx, rebuilt_block(*branch, *fallback), rels))
                own.source = std::move(kept);
        g->graphic = std::move(own);
    }
    return obj;
}

std::optional<InlineObject> read_chartex_alternate(ReadCtx& ctx, std::uint32_t depth, const El& block,
                                                   const Rels& rels) {
    const El* choice = nullptr;
    // The choices are searched directly here, without choose_alternate, and the first one with a
    // chartex drawing is taken.
    for (const El* c : block.elements())
        if (c->name == "mc:Choice" && !c->elements().empty() && drawing_of_uri(*c, CHARTEX_URI)) {
            choice = c;
            break;
        }
    if (!choice)
        return std::nullopt;
    // "Requires" is split at white space. It must hold at least one word, and a word that is just
    // "?" rejects the block: "a b" passes, "a ?" and "  " do not.
    std::string_view req = choice->attr("Requires").value_or("");
    bool any = false;
    for (std::size_t i = 0; i < req.size();) {
        while (i < req.size() && (req[i] == ' ' || req[i] == '\t' || req[i] == '\n' || req[i] == '\r'))
            ++i;
        std::size_t start = i;
        while (i < req.size() && !(req[i] == ' ' || req[i] == '\t' || req[i] == '\n' || req[i] == '\r'))
            ++i;
        if (i > start) {
            if (req.substr(start, i - start) == "?")
                return std::nullopt;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    const El* fallback = block.child("mc:Fallback");
    if (!fallback)
        return std::nullopt;
    // Without the kept markup there is nothing to write back, so this is settled before the
    // picture is read.
    auto kept = capture_embedded(ctx, rebuilt_block(*choice, *fallback), rels);
    if (!kept)
        return std::nullopt;
    const El* drawing = fallback->child("w:drawing");
    auto pic = drawing ? read_anchor(ctx, depth, *drawing, rels) : std::nullopt;
    const auto* im = pic ? pic->as<InlineObject::Image>() : nullptr;
    if (!im)
        return std::nullopt;
    // Size, alternative text and placement all come from the fallback picture, not from the
    // chart's own frame. "im" points into "pic", which must outlive these copies.
    scribola_doc::drawing::Graphic g;
    g.kind = scribola_doc::graphic::GraphicKind::Chart;
    g.items.push_back({scribola_doc::graphic::ImageItem{{0, 0, im->w, im->h}, im->media}});
    g.source = std::move(kept);
    g.w = im->w;
    g.h = im->h;
    InlineObject::Graphic obj;
    obj.w = im->w;
    obj.h = im->h;
    obj.alt = im->alt;
    obj.float_ = im->float_;
    obj.graphic = std::move(g);
    return InlineObject(std::move(obj));
}

} // namespace scribola_docx::read
