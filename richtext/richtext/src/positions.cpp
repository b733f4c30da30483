// Caret points, hit testing and row extents against the paragraph layouts of
// the latest pass, and the offset mappings between document and shown text.
#include <algorithm>

#include "richtext/layout.hpp"

namespace richtext::layout {

namespace {

const ParaLayout *find_para(const std::vector<ParaLayout> &paras, const scribola_doc::Path &path) {
    for (const ParaLayout &p : paras)
        if (p.path == path.ix)
            return &p;
    return nullptr;
}

const ParaLayout *hit_para(const std::vector<ParaLayout> &paras, float x, float y) {
    if (paras.empty())
        return nullptr;
    const ParaLayout *hit = nullptr;
    for (auto it = paras.rbegin(); it != paras.rend() && !hit; ++it)
        if (it->top <= y && it->left - 6 <= x && x <= it->text_x + it->width + 6)
            hit = &*it;
    for (auto it = paras.rbegin(); it != paras.rend() && !hit; ++it)
        if (it->top <= y)
            hit = &*it;
    return hit ? hit : &paras.front();
}

// The row holding a shown offset: the row whose range holds it, else an
// empty row standing at it, else the last row starting at or before it.
std::size_t row_of(const Rows &rows, std::size_t s) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].start <= s && s < rows[i].end)
            return i;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].start == s && rows[i].end == s)
            return i;
    std::size_t pick = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].start <= s)
            pick = i;
    return std::min(pick, rows.empty() ? 0 : rows.size() - 1);
}

// A shown offset as a document offset. Inside an object's shown text a hit
// takes the nearer side (the middle going after it); an object row starting
// there stands for the position before that object.
std::size_t source_of(const Shown &shown, std::size_t s, bool nearer) {
    for (const Piece &pc : shown.pieces) {
        if (pc.shown.end < s)
            continue;
        if (s <= pc.span.start)
            return pc.doc.start;
        if (pc.kind == PieceKind::Text)
            return pc.doc.start + std::min(s - pc.span.start, pc.doc.end - pc.doc.start);
        if (s >= pc.span.end)
            return pc.doc.end;
        if (!nearer)
            return pc.doc.start;
        return (s - pc.span.start) < (pc.span.end - s) ? pc.doc.start : pc.doc.end;
    }
    return shown.pieces.empty() ? 0 : shown.pieces.back().doc.end;
}

} // namespace

std::size_t to_shown(const Shown &shown, std::size_t o) {
    for (const Piece &pc : shown.pieces) {
        if (o > pc.doc.end)
            continue;
        if (o <= pc.doc.start)
            return pc.span.start;
        if (pc.kind == PieceKind::Text)
            return pc.span.start + (o - pc.doc.start);
        return pc.span.end;
    }
    return shown.text.size();
}

std::size_t to_doc(const Shown &shown, std::size_t s) { return source_of(shown, s, true); }

std::optional<std::size_t> para_of(const std::vector<ParaLayout> &paras,
                                   const scribola_doc::Pos &pos) {
    if (const ParaLayout *p = find_para(paras, pos.path))
        return std::size_t(p - paras.data());
    return std::nullopt;
}

std::optional<std::size_t> para_at_point(const std::vector<ParaLayout> &paras, float x, float y) {
    if (const ParaLayout *p = hit_para(paras, x, y))
        return std::size_t(p - paras.data());
    return std::nullopt;
}

CaretPoint caret_point(const std::vector<ParaLayout> &paras, const scribola_doc::Pos &pos) {
    if (paras.empty())
        return {0, 0, 16};
    const ParaLayout *p = find_para(paras, pos.path);
    if (!p)
        p = &paras.back();
    // A paragraph kept by its measures alone has no rows to place the caret in.
    if (!p->rows || !p->shown)
        return {p->text_x, p->top, p->line_height};
    std::size_t s = to_shown(*p->shown, pos.off);
    const Rows &rows = *p->rows;
    if (rows.empty())
        return {p->text_x, p->top, p->line_height};
    const rows::Row &row = rows[row_of(rows, s)];
    auto c = row.caret_at(s, p->ascent, p->caret_height);
    return {p->text_x + c.x, p->top + row.y + c.y, c.height};
}

scribola_doc::Pos pos_at_point(const std::vector<ParaLayout> &paras, float x, float y) {
    const ParaLayout *hit = hit_para(paras, x, y);
    if (!hit)
        return scribola_doc::Pos::body(0, 0);
    if (!hit->rows || !hit->shown)
        return {scribola_doc::StoryRef::body(), scribola_doc::Path(hit->path), 0};
    std::size_t s = 0;
    const Rows &rows = *hit->rows;
    if (!rows.empty()) {
        float yr = y - hit->top;
        std::size_t pick = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].y <= yr)
                pick = i;
        s = rows[pick].index_at(pick + 1 == rows.size(), x - hit->text_x);
    }
    return {scribola_doc::StoryRef::body(), scribola_doc::Path(hit->path),
            to_doc(*hit->shown, s)};
}

std::optional<std::pair<float, float>> row_span(const std::vector<ParaLayout> &paras,
                                                const scribola_doc::Pos &pos) {
    const ParaLayout *p = find_para(paras, pos.path);
    if (!p || !p->rows || !p->shown || p->rows->empty())
        return std::nullopt;
    const rows::Row &row = (*p->rows)[row_of(*p->rows, to_shown(*p->shown, pos.off))];
    return std::pair{p->top + row.y, p->top + row.y + row.height};
}

std::optional<ObjectBox> object_box(const ParaLayout &para, const rows::Row &row,
                                    const rows::Frag &frag) {
    const auto *pic = std::get_if<rows::PictureFrag>(&frag);
    if (!pic)
        return std::nullopt;
    // A picture's start maps to the position before its object character.
    ObjectBox box;
    box.pos = {scribola_doc::StoryRef::body(), scribola_doc::Path(para.path),
               source_of(*para.shown, pic->start, false)};
    box.x = para.text_x + row.x + pic->x;
    box.y = para.top + row.y + row.baseline - pic->h;
    box.w = pic->w;
    box.h = pic->h;
    return box;
}

} // namespace richtext::layout
