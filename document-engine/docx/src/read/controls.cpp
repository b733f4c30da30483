// Content controls: their properties, and the block-level ones placed
// round the blocks they hold.
#include <algorithm>

#include "core_base/text.hpp"
#include "read/props.hpp"
#include "read/tables.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::ControlKind;
using scribola_doc::control::ControlLock;
using scribola_doc::control::ListItem;

constexpr std::size_t MAX_KEPT_XML = 65536;

bool is_control_char(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool sdt_on_off(const El& el) {
    auto v = el.attr("w:val");
    if (!v)
        v = el.attr("w14:val");
    if (!v)
        v = el.attr("w15:val");
    return !v || !exact_off(*v);
}

std::optional<std::int64_t> parse_id(std::string_view raw) {
    std::string_view t = core_base::text::trim_white_space(raw);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        int d = c - '0';
        if (negative ? n < (INT64_MIN + d) / 10 : n > (INT64_MAX - d) / 10)
            return std::nullopt;
        n = negative ? n * 10 - d : n * 10 + d;
    }
    return n;
}

std::string child_val(const El& el, std::string_view name) {
    const El* c = el.child(name);
    return clean_sdt_text(c ? c->attr("w:val") : std::nullopt);
}

std::vector<ListItem> read_list_items(const El& el) {
    std::vector<ListItem> out;
    for (const El* c : el.elements()) {
        if (c->name != "w:listItem")
            continue;
        if (out.size() >= 1000)
            break;
        out.push_back({clean_sdt_text(c->attr("w:displayText")), clean_sdt_text(c->attr("w:value"))});
    }
    return out;
}

std::pair<char32_t, std::string> read_check_state(const El* el, char32_t fallback) {
    if (!el)
        return {fallback, {}};
    char32_t ch = fallback;
    auto n = hex_number(el->attr("w14:val").value_or(""));
    if (n && *n >= 0x20 && *n <= 0x10FFFF && !(*n >= 0xD800 && *n <= 0xDFFF) && *n != 0xFFFC)
        ch = static_cast<char32_t>(*n);
    return {ch, clean_sdt_text(el->attr("w14:font"))};
}

ControlKind::CheckBox read_check_box(const El& el) {
    ControlKind::CheckBox box;
    const El* checked = el.child("w14:checked");
    box.checked = checked && sdt_on_off(*checked);
    std::tie(box.checked_char, box.checked_font) = read_check_state(el.child("w14:checkedState"), 0x2612);
    std::tie(box.unchecked_char, box.unchecked_font) = read_check_state(el.child("w14:uncheckedState"), 0x2610);
    return box;
}

// The start and end marks of a block-level control go round its blocks.
void mark_blocks(Blocks& blocks, const scribola_doc::ContentControl& control) {
    scribola_doc::Block& first = blocks[0].make_mut();
    if (auto* t = first.table()) {
        t->controls.open.insert(t->controls.open.begin(), control);
    } else if (auto* p = first.para()) {
        CharProps props = p->mark;
        for (const auto& r : p->runs)
            if (r.len != 0) {
                props = r.props;
                break;
            }
        (void)p->insert_object(0, InlineObject(InlineObject::ControlStart{scribola_doc::Boxed<scribola_doc::ContentControl>(control)}),
                               props);
    }
    scribola_doc::Block& last = blocks[blocks.size() - 1].make_mut();
    if (auto* t = last.table()) {
        if (t->controls.close < UINT32_MAX)
            ++t->controls.close;
    } else if (auto* p = last.para()) {
        CharProps props = p->runs.empty() ? p->mark : p->runs.back().props;
        (void)p->insert_object(p->text.size(), InlineObject(InlineObject::ControlEnd{}), props);
    }
}

} // namespace

std::string clean_sdt_text(std::optional<std::string_view> text) {
    std::string out;
    if (!text)
        return out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text->size() && kept < 1024;) {
        auto d = core_base::text::utf8_decode(*text, i);
        if (!is_control_char(d.c) && d.c != 0xFFFC) {
            out.append(*text, i, d.length);
            ++kept;
        }
        i += d.length;
    }
    return out;
}

std::string clean_placeholder(std::string_view text) {
    std::string out;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < 1024; ++n) {
        auto d = core_base::text::utf8_decode(text, i);
        if (is_control_char(d.c))
            out.push_back(' ');
        else
            out.append(text, i, d.length);
        i += d.length;
    }
    return std::string(core_base::text::trim_white_space(out));
}

std::string element_xml_capped(const El* el) {
    if (!el)
        return {};
    std::string xml = el->to_xml();
    if (xml.size() > MAX_KEPT_XML)
        xml.clear();
    return xml;
}

scribola_doc::ContentControl read_sdt_pr(const El* sdt_pr, bool block) {
    scribola_doc::ContentControl c;
    c.block = block;
    if (!sdt_pr)
        return c;
    std::size_t extra_bytes = 0;
    for (const El* e : sdt_pr->elements()) {
        const std::string_view name = e->name;
        auto val = e->attr("w:val");
        if (name == "w:id") {
            c.id = val ? parse_id(*val) : std::nullopt;
        } else if (name == "w:tag") {
            c.tag = clean_sdt_text(val);
        } else if (name == "w:alias") {
            c.title = clean_sdt_text(val);
        } else if (name == "w:lock") {
            std::string_view v = val.value_or("");
            c.lock = v == "sdtContentLocked" ? ControlLock::SdtContentLocked
                     : v == "contentLocked"  ? ControlLock::ContentLocked
                     : v == "sdtLocked"      ? ControlLock::SdtLocked
                                             : ControlLock::Unlocked;
        } else if (name == "w:placeholder") {
            const El* part = e->child("w:docPart");
            c.placeholder = clean_sdt_text(part ? part->attr("w:val") : std::nullopt);
        } else if (name == "w:showingPlcHdr") {
            c.showing_placeholder = sdt_on_off(*e);
        } else if (name == "w:temporary") {
            c.temporary = sdt_on_off(*e);
        } else if (name == "w:rPr") {
            c.rpr_xml = e->to_xml();
        } else if (name == "w:richText") {
            c.kind.v = ControlKind::RichText{};
        } else if (name == "w:text") {
            auto m = e->attr("w:multiLine");
            c.kind.v = ControlKind::Text{m && !exact_off(*m)};
        } else if (name == "w:picture") {
            c.kind.v = ControlKind::Picture{};
        } else if (name == "w14:checkbox") {
            c.kind.v = read_check_box(*e);
        } else if (name == "w:comboBox") {
            c.kind.v = ControlKind::ComboBox{read_list_items(*e), clean_sdt_text(e->attr("w:lastValue"))};
        } else if (name == "w:dropDownList") {
            c.kind.v = ControlKind::DropDown{read_list_items(*e), clean_sdt_text(e->attr("w:lastValue"))};
        } else if (name == "w:date") {
            c.kind.v = ControlKind::Date{clean_sdt_text(e->attr("w:fullDate")), child_val(*e, "w:dateFormat"),
                                         child_val(*e, "w:lid"), child_val(*e, "w:calendar"),
                                         child_val(*e, "w:storeMappedDataAs")};
        } else if (name == "w:docPartObj" || name == "w:docPartList") {
            ControlKind::Gallery g;
            g.list = name == "w:docPartList";
            g.gallery = child_val(*e, "w:docPartGallery");
            g.category = child_val(*e, "w:docPartCategory");
            const El* unique = e->child("w:docPartUnique");
            g.unique = unique && sdt_on_off(*unique);
            c.kind.v = std::move(g);
        } else if (name == "w15:repeatingSection") {
            ControlKind::RepeatingSection r;
            if (const El* t = e->child("w15:sectionTitle")) {
                auto v = t->attr("w:val");
                r.title = clean_sdt_text(v ? v : t->attr("w15:val"));
            }
            const El* no = e->child("w15:doNotAllowInsertDeleteSection");
            r.no_insert_delete = no && sdt_on_off(*no);
            c.kind.v = std::move(r);
        } else if (name == "w15:repeatingSectionItem") {
            c.kind.v = ControlKind::RepeatingSectionItem{};
        } else {
            std::string xml = e->to_xml();
            if (!xml.empty() && extra_bytes + xml.size() <= MAX_KEPT_XML) {
                extra_bytes += xml.size();
                c.extra.push_back(std::move(xml));
            }
        }
    }
    return c;
}

void read_block_sdt(ReadCtx& ctx, StoryState& st, const El& sdt, const Rels& rels, Blocks& out,
                    std::size_t depth) {
    const El* content = sdt.child("w:sdtContent");
    if (!content)
        return;
    const El* pr = sdt.child("w:sdtPr");
    scribola_doc::ContentControl control = read_sdt_pr(pr, true);
    control.end_pr_xml = element_xml_capped(sdt.child("w:sdtEndPr"));
    if (const El* rpr = pr ? pr->child("w:rPr") : nullptr)
        control.run_props = read_run_props(ctx, *rpr);
    Blocks blocks;
    read_blocks(ctx, st, *content, rels, blocks, depth + 1);
    if (blocks.empty())
        return;
    if (control.showing_placeholder)
        if (const Paragraph* p = blocks[0]->para())
            control.placeholder_text = clean_placeholder(p->plain_text());
    mark_blocks(blocks, control);
    for (const auto& b : blocks)
        out.push_back(b);
}

} // namespace scribola_docx::read
