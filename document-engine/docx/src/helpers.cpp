/*
 * Reads and writes small pieces of WordprocessingML, and works out where content controls open and
 * close in a list of blocks. The control plan is the largest piece: block_controls pairs start and
 * end events, then settles for each pair whether it wraps whole blocks or stays inside paragraph
 * text. find_toc_heading uses that plan to turn down a table of contents that begins inside an
 * open control. No state is kept between calls.
 */
#include "scribola_docx/helpers.hpp"

#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "text_util.hpp"

namespace scribola_docx {

namespace {

using scribola_doc::para::OBJ;

// A name without a slash is its own last segment, and one that ends in a slash gives an empty
// segment.
std::string_view last_segment(std::string_view s) {
    auto slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

} // namespace

namespace read {
// The bare element means on, so a missing w:val gives true. So does any value outside the five
// spellings below: "OFF" or an empty string counts as on.
bool on_off(const xml::El& el) {
    auto v = el.attr("w:val");
    if (!v)
        return true;
    std::string_view t = core_base::text::trim_white_space(*v);
    return !(t == "0" || t == "off" || t == "false" || t == "False" || t == "FALSE");
}
} // namespace read

namespace util {
// Directories are ignored when the full names differ, so "a/item1.xml" matches "b/item1.xml".
bool names_match(std::string_view a, std::string_view b) {
    return a == b || last_segment(a) == last_segment(b);
}
} // namespace util

namespace write {
std::string pt_to_emu_text(float pt) {
    // NaN is caught first because clamp would pass it through, and turning it into an integer is
    // undefined. Clamping before the multiplication also brings infinities into range, so the
    // largest result is 14400 * 12700 = 182880000.
    double v = std::isnan(pt) ? 0.0 : std::clamp(static_cast<double>(pt), -14400.0, 14400.0);
    // There are 12700 EMU to a point: 1.5 pt gives 19050.
    auto emu = static_cast<long long>(std::round(v * 12700.0));
    return std::to_string(emu == 0 ? 0 : emu);
}
} // namespace write

namespace wordml2003 {
std::vector<std::pair<std::string, std::string>> annotation_attrs(std::string_view id, const xml::El& a) {
    std::vector<std::pair<std::string, std::string>> out{{"w:id", std::string(id)}};
    // One loop per attribute fixes the output order as id, author, date, whatever order the source
    // has. Each loop stops at its first match, so a repeated attribute is written once, and a
    // missing one is left out.
    for (const auto& [k, v] : a.attrs)
        if (k == "aml:author") {
            out.emplace_back("w:author", v);
            break;
        }
    for (const auto& [k, v] : a.attrs)
        if (k == "aml:createdate") {
            out.emplace_back("w:date", v);
            break;
        }
    return out;
}

std::vector<xml::El> element_list(std::string_view name, std::vector<std::pair<std::string, std::string>> attrs) {
    xml::El e{std::string(name)};
    e.attrs = std::move(attrs);
    std::vector<xml::El> out;
    // Pushed with a move, since a braced initializer list would have to copy the element.
    out.push_back(std::move(e));
    return out;
}
} // namespace wordml2003

namespace xml {
// A null element, or one without the named child, gives an empty list. Otherwise the result holds
// clones of at most the first 999 elements under that child, and the rest are dropped.
std::vector<El> child_elements_of(const El* el, std::string_view name) {
    std::vector<El> out;
    const El* child = el ? el->child(name) : nullptr;
    if (!child)
        return out;
    for (const El* c : child->elements()) {
        if (out.size() >= 999)
            break;
        out.push_back(c->clone());
    }
    return out;
}

// Maps a hex byte to the range 0 to 1: "80" is 128, which gives about 0.502, and "+0FF" gives 1.
// Missing, empty, non-hex and too large values all give nullopt, so the caller can't tell them
// apart.
std::optional<double> hex_fraction_attr(const El& el, std::string_view name) {
    auto v = el.attr(name);
    if (!v)
        return std::nullopt;
    std::string_view t = core_base::text::trim_white_space(*v);
    if (t.starts_with("+"))
        t.remove_prefix(1);
    if (t.empty())
        return std::nullopt;
    // Leading zeros are allowed; the value is one byte.
    int value = 0;
    for (char c : t) {
        int d = core_base::text::hex_value(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + d;
        // Tested after each digit, so a long string stops at the first excess ("100" reaches 256)
        // and the int can't overflow.
        if (value > 0xFF)
            return std::nullopt;
    }
    return value / 255.0;
}
} // namespace xml

namespace bibliography {
// Built whole rather than yielded one by one: its one reader takes every
// person, and the list holds pointers into the tree only.
std::vector<const xml::El*> name_list_persons(const xml::El& el) {
    // Names are compared without their prefix. Several lists are joined in document order, and the
    // pointers last no longer than the tree under `el`.
    std::vector<const xml::El*> out;
    for (const xml::El* list : el.elements())
        if (list->local() == "NameList")
            for (const xml::El* p : list->elements())
                if (p->local() == "Person")
                    out.push_back(p);
    return out;
}
} // namespace bibliography

// `at` is the byte offset of a mark that takes OBJ.size() bytes. True when nothing follows that
// mark, or when only whole marks standing for control ends do.
bool only_control_ends_after(const scribola_doc::Paragraph& p, std::size_t at) {
    std::size_t from = at + OBJ.size();
    if (from == p.text.size())
        return true;
    // The scan below starts at `from`, so an offset past the text or inside a character is refused
    // first.
    if (from > p.text.size() || !p.is_boundary(from))
        return false;
    for (std::size_t i = from; i < p.text.size(); i += OBJ.size()) {
        if (p.text.compare(i, OBJ.size(), OBJ) != 0)
            return false;
        const auto* obj = p.object_at(i);
        if (!obj || !obj->is<scribola_doc::InlineObject::ControlEnd>())
            return false;
    }
    return true;
}

namespace {

// Whether everything before the mark at `at` is control-start marks.
bool only_control_starts_before(const scribola_doc::Paragraph& p, std::size_t at) {
    // A prefix made only of marks has a length that is a multiple of the mark size. An `at` of 0
    // passes, as nothing stands before the mark.
    if (at % OBJ.size() != 0)
        return false;
    for (std::size_t i = 0; i < at; i += OBJ.size()) {
        if (p.text.compare(i, OBJ.size(), OBJ) != 0)
            return false;
        const auto* obj = p.object_at(i);
        if (!obj || !obj->is<scribola_doc::InlineObject::ControlStart>())
            return false;
    }
    return true;
}

} // namespace

// In the result, opens[b] lists controls that open before block b, closes[b] counts those that
// close after it, and inline_marks[b] holds byte offsets of marks that stay in the text. Events
// that name a block outside the list are left out.
BlockControls block_controls(const scribola_doc::Blocks& blocks) {
    using scribola_doc::control::ControlEvent;
    const std::size_t n = blocks.size();
    BlockControls plan;
    plan.opens.resize(n);
    plan.closes.assign(n, 0);
    plan.inline_marks.resize(n);

    auto events = scribola_doc::control::control_events(blocks);
    auto pairs = scribola_doc::control::pair_events(events).pairs;
    // Sorting by start puts an enclosing pair ahead of the pairs inside it. The stack below, the
    // parent test and the outer-first order of plan.opens all depend on this.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });

    // Enclosing pairs, by a stack of the open ones.
    std::vector<std::optional<std::size_t>> parent(pairs.size());
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Pairs that ended before this one starts can't enclose it or any later one. What is left
        // on top is the nearest enclosing pair.
        while (!stack.empty() && pairs[stack.back()].end < pairs[i].start)
            stack.pop_back();
        if (!stack.empty())
            parent[i] = stack.back();
        stack.push_back(i);
    }

    std::vector<char> block_level(pairs.size(), 0), skipped(pairs.size(), 0);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const ControlEvent& s = events[pairs[i].start];
        const ControlEvent& e = events[pairs[i].end];
        if (s.kind != ControlEvent::Kind::Start) {
            skipped[i] = 1;
            continue;
        }
        if (s.at && e.at && s.block == e.block) {
            // A pair within one paragraph counts as block-level only if its parent is absent or
            // block-level, its control is flagged as block, and no text lies outside the pair. The
            // parent has a lower index, so its own answer is already known.
            bool ok = (!parent[i] || block_level[*parent[i]]) && s.control && s.control->block &&
                      s.block < n;
            const scribola_doc::Paragraph* p = ok ? blocks[s.block]->para() : nullptr;
            block_level[i] = p && only_control_starts_before(*p, *s.at) &&
                             only_control_ends_after(*p, *e.at);
        } else {
            // A pair that spans blocks, or has an end without a text offset, can't be shown by
            // marks within a single paragraph.
            block_level[i] = 1;
        }
    }

    // Where a block-level control opens when another one closes in its start block first.
    std::vector<std::size_t> start_block(pairs.size()), end_block(pairs.size());
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    // Keeps the two lowest end events per block, so that a pair whose own end is the lowest can
    // still be compared with another one.
    std::vector<std::pair<std::size_t, std::size_t>> smallest_ends(n, {NONE, NONE});
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (skipped[i] || !block_level[i])
            continue;
        start_block[i] = events[pairs[i].start].block;
        end_block[i] = events[pairs[i].end].block;
        if (end_block[i] < n) {
            auto& [a, b] = smallest_ends[end_block[i]];
            std::size_t idx = pairs[i].end;
            if (idx < a) {
                b = a;
                a = idx;
            } else if (idx < b) {
                b = idx;
            }
        }
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (skipped[i] || !block_level[i])
            continue;
        std::size_t s = start_block[i];
        if (s >= n)
            continue;
        auto [a, b] = smallest_ends[s];
        std::size_t other = (a == pairs[i].end) ? b : a;
        // Suppose block 3 holds an end at event 5 and a start at event 6. Opening before block 3
        // would put the new control inside the one still closing there, so it opens at block 4.
        // The min keeps it from opening after its own end block.
        if (other != NONE && other < pairs[i].start)
            start_block[i] = std::min(s + 1, end_block[i]);
    }

    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (skipped[i])
            continue;
        const ControlEvent& s = events[pairs[i].start];
        const ControlEvent& e = events[pairs[i].end];
        if (block_level[i]) {
            if (start_block[i] < n)
                plan.opens[start_block[i]].push_back(s.control);
            if (end_block[i] < n)
                plan.closes[end_block[i]] += 1;
        } else {
            if (s.at && s.block < n)
                plan.inline_marks[s.block].push_back(*s.at);
            if (e.at && e.block < n)
                plan.inline_marks[e.block].push_back(*e.at);
        }
    }
    for (auto& marks : plan.inline_marks) {
        std::sort(marks.begin(), marks.end());
        marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    }
    return plan;
}

// Only the first word counts, without regard to case: "toc \o" matches and "TOCX" does not. The
// word is scanned by decoded characters, since white space can take more than one byte.
bool is_toc_instr(std::string_view instr) {
    std::string_view t = core_base::text::trim_white_space(instr);
    std::size_t end = 0;
    while (end < t.size()) {
        auto d = core_base::text::utf8_decode(t, end);
        if (core_base::text::is_white_space(d.c))
            break;
        end += d.length;
    }
    return core_base::text::ascii_iequal(t.substr(0, end), "toc");
}

namespace {
bool toc_field(const scribola_doc::InlineObject& obj) {
    // A field that already holds a result is passed over, even if its instruction is TOC.
    const auto* f = obj.as<scribola_doc::InlineObject::Field>();
    return f && f->result.empty() && is_toc_instr(f->instr);
}
} // namespace

// Returns the first and last block, both inclusive: a field in block 4 with entries in 5 to 7
// gives (4, 7). Only the first matching field is considered, so if its entries or controls rule it
// out, no later one is tried.
std::optional<std::pair<std::size_t, std::size_t>> find_toc_heading(const scribola_doc::Blocks& blocks) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < blocks.size() && !found; ++i)
        if (const auto* p = blocks[i]->para())
            for (const auto& obj : p->objects)
                if (toc_field(obj)) {
                    found = i;
                    break;
                }
    if (!found || *found + 1 >= blocks.size())
        return std::nullopt;
    std::size_t i = *found, count = 0;
    for (std::size_t j = i + 1; j < blocks.size(); ++j) {
        const auto* p = blocks[j]->para();
        // Entries must be consecutive. A block that isn't a paragraph, a paragraph carrying a
        // section, or a style that doesn't start with "TOC" ends the run, and "TOCHeading" ends it
        // too.
        if (!p || p->section)
            break;
        const auto& style = p->props.style;
        if (!style || style->size() < 3 || style->compare(0, 3, "TOC") != 0 || *style == "TOCHeading")
            break;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    BlockControls plan = block_controls(blocks);
    long long open = 0;
    // Closes of block i itself are not subtracted, because they come after it. A control wrapped
    // around the heading alone therefore still counts as open.
    for (std::size_t b = 0; b <= i; ++b) {
        open += static_cast<long long>(plan.opens[b].size());
        if (b < i)
            open -= plan.closes[b];
    }
    if (open > 0)
        return std::nullopt;
    return std::make_pair(i, i + count);
}

} // namespace scribola_docx
