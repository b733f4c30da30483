// Document operations the .docx reader and writer lean on: changing inline
// objects in place across every story, and following text-box chains.
#include <algorithm>
#include <map>

#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_doc {

namespace {

using ObjectTest = std::function<bool(const InlineObject&)>;
using ObjectChange = std::function<void(InlineObject&)>;

bool block_has_object(const Block& b, const ObjectTest& test) {
    if (const Paragraph* p = b.para()) {
        for (const auto& o : p->objects)
            if (test(o))
                return true;
        return false;
    }
    for (const auto& row : b.table()->rows)
        for (const auto& cell : row.cells)
            for (const auto& inner : cell.blocks)
                if (block_has_object(*inner, test))
                    return true;
    return false;
}

void change_paragraph(Paragraph& p, const ObjectTest& test, const ObjectChange& change) {
    bool changed = false;
    for (auto& o : p.objects)
        if (test(o)) {
            change(o);
            changed = true;
        }
    if (changed)
        p.touch();
}

void change_block(Block& b, const ObjectTest& test, const ObjectChange& change) {
    if (Paragraph* p = b.para()) {
        change_paragraph(*p, test, change);
        return;
    }
    for (auto& row : b.table()->rows)
        for (auto& cell : row.cells)
            for (std::size_t i = 0; i < cell.blocks.size(); ++i)
                change_block(cell.blocks[i].make_mut(), test, change);
}

void change_story(Blocks& blocks, const ObjectTest& test, const ObjectChange& change) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Blocks& view = blocks;
        if (!block_has_object(*view[i], test))
            continue;
        change_block(blocks[i].make_mut(), test, change);
    }
}

} // namespace

void Document::objects_mut(const ObjectTest& test, const ObjectChange& change) {
    change_story(body, test, change);
    for (auto& [id, part] : parts)
        change_story(part.blocks, test, change);
}

std::vector<std::vector<std::uint32_t>> Document::text_box_chains() const {
    constexpr std::size_t MAX_CHAIN = 256;
    auto is_box = [&](std::uint32_t id) {
        auto it = parts.find(id);
        return it != parts.end() && it->second.kind == PartKind::TextBox;
    };
    std::map<std::uint32_t, std::uint32_t> pred;
    for (const auto& [id, part] : parts)
        if (part.kind == PartKind::TextBox && part.next && *part.next != id && is_box(*part.next))
            pred.emplace(*part.next, id);
    std::vector<std::vector<std::uint32_t>> chains;
    for (const auto& [id, part] : parts) {
        if (part.kind != PartKind::TextBox || pred.count(id) || !part.next)
            continue;
        auto p = pred.find(*part.next);
        if (p == pred.end() || p->second != id)
            continue;
        std::vector<std::uint32_t> chain{id};
        std::uint32_t cur = id;
        while (chain.size() < MAX_CHAIN) {
            const auto& next = parts.at(cur).next;
            if (!next)
                break;
            auto np = pred.find(*next);
            if (np == pred.end() || np->second != cur ||
                std::find(chain.begin(), chain.end(), *next) != chain.end())
                break;
            chain.push_back(*next);
            cur = *next;
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

} // namespace scribola_doc
