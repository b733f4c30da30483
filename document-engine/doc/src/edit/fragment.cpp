// Fragments and copying: copying a range or a whole body, plain paragraphs from
// text, collecting pieces, and reading a fragment back as text; also the
// block-text walker that the text reading uses.
#include "scribola_doc/fragment.hpp"

#include <algorithm>

#include "core_base/text.hpp"

namespace scribola_doc {

namespace {

using core_base::text::utf8_decode;

constexpr char32_t OBJ_CHAR = 0xFFFC;

std::string para_text(const Paragraph& p, TextMode mode) {
    switch (mode) {
    case TextMode::Shown:
        return p.shown_text();
    case TextMode::WithoutDeletions:
        return p.text_without(p.deleted_ranges());
    case TextMode::All:
        break;
    }
    return p.plain_text();
}

void block_text(const Block& b, std::string& out, std::size_t depth, TextMode mode);

void block_text(const Block& b, std::string& out, std::size_t depth, TextMode mode) {
    if (const Paragraph* p = b.para()) {
        out += para_text(*p, mode);
        out += '\n';
        return;
    }
    for (const Row& row : b.table()->rows) {
        bool first = true;
        for (const Cell& cell : row.cells) {
            if (!first)
                out += '\t';
            first = false;
            std::string t;
            for (const BlockRef& inner : cell.blocks) {
                if (depth + 1 > MAX_WALK_DEPTH)
                    break;
                block_text(*inner, t, depth + 1, mode);
            }
            while (!t.empty() && t.back() == '\n')
                t.pop_back();
            std::replace(t.begin(), t.end(), '\n', ' ');
            out += t;
        }
        out += '\n';
    }
}

std::string fragment_text(const std::vector<Block>& blocks, TextMode mode) {
    std::string out;
    blocks_text(blocks, out, 0, mode);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Cuts a copied paragraph to [from, to); offsets past the text are capped and
// a cut at an offset that is no character boundary is left out.
void cut_copy(Paragraph& p, std::optional<std::size_t> to, std::optional<std::size_t> from) {
    if (to) {
        const std::size_t t = std::min(*to, p.text.size());
        (void)p.delete_(t, p.text.size());
    }
    if (from) {
        const std::size_t f = std::min(*from, p.text.size());
        (void)p.delete_(0, f);
    }
}

void push_text_boxes(const Block& b, std::vector<std::uint32_t>& stack) {
    for_each_para(b, [&](const Paragraph& p) {
        for (const InlineObject& o : p.objects)
            for (std::uint32_t id : o.text_boxes())
                stack.push_back(id);
    });
}

// Rewrites the text-box slots of the paragraphs under `b` through `ids`.
void renumber_text_boxes(Block& b, const std::map<std::uint32_t, std::uint32_t>& ids) {
    for_each_para_mut(b, [&](Paragraph& p) {
        bool changed = false;
        for (InlineObject& o : p.objects)
            for (std::optional<std::uint32_t>* slot : o.text_box_slots()) {
                if (!*slot)
                    continue;
                auto it = ids.find(**slot);
                if (it != ids.end() && it->second != **slot) {
                    *slot = it->second;
                    changed = true;
                }
            }
        if (changed)
            p.touch();
    });
}

std::vector<Block> take_blocks(Blocks list) {
    std::vector<Block> out;
    out.reserve(list.size());
    while (!list.empty())
        out.push_back(list.take(list.size() - 1).take());
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

// ---- paragraph text views ----

std::string_view para::object_text(const InlineObject& obj) {
    if (auto f = obj.as<InlineObject::Field>())
        return f->result;
    if (auto e = obj.as<InlineObject::Equation>())
        return e->linear;
    if (auto r = obj.as<InlineObject::Ruby>())
        return r->base;
    if (obj.is<InlineObject::PositionalTab>())
        return "\t";
    if (auto o = obj.as<InlineObject::Opaque>())
        return o->text;
    return {};
}

// ---- block text ----

void blocks_text(const Blocks& blocks, std::string& out, std::size_t depth, TextMode mode) {
    if (depth > MAX_WALK_DEPTH)
        return;
    for (const BlockRef& b : blocks)
        block_text(*b, out, depth, mode);
}

void blocks_text(const std::vector<Block>& blocks, std::string& out, std::size_t depth,
                 TextMode mode) {
    if (depth > MAX_WALK_DEPTH)
        return;
    for (const Block& b : blocks)
        block_text(b, out, depth, mode);
}

// ---- text boxes ----

std::map<std::uint32_t, Part> collect_text_box_parts(const std::map<std::uint32_t, Part>& src,
                                                     const std::vector<Block>& blocks) {
    std::map<std::uint32_t, Part> out;
    std::vector<std::uint32_t> stack;
    for (const Block& b : blocks)
        push_text_boxes(b, stack);
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        if (out.count(id))
            continue;
        auto it = src.find(id);
        if (it == src.end() || it->second.kind != PartKind::TextBox)
            continue;
        for (const BlockRef& b : it->second.blocks)
            push_text_boxes(*b, stack);
        out.emplace(id, it->second);
    }
    return out;
}

// ---- copying ----

edit::Fragment Document::copy_range(const Pos& a, const Pos& b) const {
    auto [s, e] = edit::ordered(a, b);
    edit::Fragment f;
    if (!(s.story == e.story))
        return f;
    Blocks copied;
    const bool same_list = s.path.size() == e.path.size() && !s.path.empty() &&
                           std::equal(s.path.ix.begin(), s.path.ix.end() - 1, e.path.ix.begin());
    if (!same_list) {
        // The ends lie in different block lists: a flat run of paragraphs.
        for (const Path& p : paths_between(s, e)) {
            const Block* blk = block(s.story, p);
            const Paragraph* para = blk ? blk->para() : nullptr;
            if (!para)
                continue;
            Paragraph copy = *para;
            cut_copy(copy, p == e.path ? std::optional(e.off) : std::nullopt,
                     p == s.path ? std::optional(s.off) : std::nullopt);
            copy.section.reset();
            copied.push_back(para_block(std::move(copy)));
        }
    } else {
        const Blocks* list = container(s.story, s.path);
        if (!list)
            return f;
        const std::uint32_t si = s.path.last(), ei = e.path.last();
        for (std::uint32_t i = si; i <= ei && i < list->size(); ++i) {
            const Block& blk = *(*list)[i];
            const Paragraph* para = blk.para();
            if (!para) {
                copied.push_back((*list)[i]); // a table whole, shared until written
                continue;
            }
            Paragraph copy = *para;
            if (i == ei && e.off < para->text.size())
                copy.section.reset();
            cut_copy(copy, i == ei ? std::optional(e.off) : std::nullopt,
                     i == si ? std::optional(s.off) : std::nullopt);
            copied.push_back(para_block(std::move(copy)));
        }
    }
    control::balance_blocks(copied);
    f.blocks = take_blocks(std::move(copied));
    f.parts = collect_text_box_parts(parts, f.blocks);
    return f;
}

edit::Fragment Document::body_fragment() const {
    edit::Fragment f;
    f.blocks.reserve(body.size());
    for (const BlockRef& b : body)
        f.blocks.push_back(*b);
    f.parts = collect_text_box_parts(parts, f.blocks);
    return f;
}

// ---- media ----

std::string Document::add_media(Bytes bytes, std::string_view ext) {
    static const std::vector<std::uint8_t> no_bytes;
    const std::vector<std::uint8_t>& given = bytes ? *bytes : no_bytes;
    for (const auto& [name, stored] : media)
        if ((stored ? *stored : no_bytes) == given)
            return name;
    std::size_t n = media.size() + 1;
    std::string name;
    for (;; ++n) {
        name = "image" + std::to_string(n) + "." + std::string(ext);
        if (!media.count(name))
            break;
    }
    media.emplace(name, bytes ? std::move(bytes) : Bytes(no_bytes));
    return name;
}

std::string Document::add_media(std::vector<std::uint8_t> bytes, std::string_view ext) {
    return add_media(Bytes(std::move(bytes)), ext);
}

namespace edit {

Fragment Fragment::from_text(std::string_view text) {
    Fragment f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        std::string_view piece =
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        while (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        f.blocks.emplace_back(Paragraph::with_text(piece, CharProps{}));
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    return f;
}

namespace {
bool ends_in_empty_para(const std::vector<Block>& blocks) {
    if (blocks.size() <= 1)
        return false;
    const Paragraph* last = blocks.back().para();
    return last && last->text.empty();
}
} // namespace

void Fragment::append_piece(Fragment piece) {
    if (piece.blocks.empty())
        return;
    if (!ends_in_empty_para(piece.blocks)) {
        Paragraph brk;
        if (const Paragraph* last = piece.blocks.back().para())
            brk.props = last->props;
        piece.blocks.emplace_back(std::move(brk));
    }
    std::uint32_t next = parts.empty() ? 1
                         : parts.rbegin()->first == UINT32_MAX
                             ? UINT32_MAX
                             : parts.rbegin()->first + 1;
    std::map<std::uint32_t, std::uint32_t> ids;
    bool exhausted = false;
    for (const auto& [id, _] : piece.parts) {
        if (exhausted)
            break;
        ids.emplace(id, next);
        if (next == UINT32_MAX)
            exhausted = true;
        else
            ++next;
    }
    for (Block& b : piece.blocks)
        renumber_text_boxes(b, ids);
    for (auto& [id, part] : piece.parts) {
        auto to = ids.find(id);
        if (to == ids.end())
            continue; // no id left for it
        for (std::size_t i = 0; i < part.blocks.size(); ++i)
            renumber_text_boxes(part.blocks[i].make_mut(), ids);
        if (part.next) {
            // A link to a following box in the same piece follows its renumbering.
            if (auto n = ids.find(*part.next); n != ids.end())
                part.next = n->second;
        }
        parts.insert_or_assign(to->second, std::move(part));
    }
    if (ends_in_empty_para(blocks))
        blocks.pop_back();
    for (Block& b : piece.blocks)
        blocks.push_back(std::move(b));
}

std::string Fragment::plain_text() const { return fragment_text(blocks, TextMode::All); }

std::string Fragment::clipboard_text() const { return fragment_text(blocks, TextMode::Shown); }

std::optional<std::pair<std::string, bool>> Fragment::sole_equation() const {
    if (blocks.empty())
        return std::nullopt;
    const InlineObject::Equation* found = nullptr;
    for (const Block& b : blocks) {
        const Paragraph* p = b.para();
        if (!p)
            return std::nullopt;
        for (std::size_t i = 0; i < p->text.size();) {
            auto d = utf8_decode(p->text, i);
            const std::size_t len = d.length ? d.length : 1;
            const char32_t c = d.valid ? d.c : 0xFFFD;
            const bool space = core_base::text::is_white_space(c);
            if (!space) {
                if (c != OBJ_CHAR || found || p->objects.empty())
                    return std::nullopt;
                found = p->objects.front().as<InlineObject::Equation>();
                if (!found)
                    return std::nullopt;
            }
            i += len;
        }
    }
    if (!found)
        return std::nullopt;
    return std::pair{found->linear, found->display};
}

} // namespace edit

} // namespace scribola_doc
