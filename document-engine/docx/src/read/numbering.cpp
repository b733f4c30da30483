// The numbering part: abstract list definitions with their nine levels, and
// the instances paragraphs refer to, with their start and level overrides.
#include <cmath>

#include "core_base/text.hpp"
#include "read/parts.hpp"
#include "read/props.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::Numbering;

// Builds the document's numbering in a local object and hands it over at the end, so a part that
// does not parse leaves the document's numbering as it was. Abstract definitions are read first,
// then instances, and links to numbering styles are resolved last, because a link leads from style
// to instance to definition and needs both lists complete. read_level serves definitions and
// instance overrides alike. The link step looks styles up in the document's sheet, so the styles
// must be read before this.
constexpr std::size_t MAX_DEFINITIONS = 10'000;
constexpr std::size_t MAX_LEVEL_TEXT = 64;

// Accepts a null element, so callers can pass the result of child() directly. Numbers outside 32
// bits are pinned, not dropped: "-3" gives 0 and "5000000000" gives 4294967295.
std::optional<std::uint32_t> number_attr(const El* el, std::string_view name) {
    if (!el)
        return std::nullopt;
    auto v = el->attr(name);
    if (!v)
        return std::nullopt;
    auto n = xml::parse_number(*v);
    if (!n)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(*n, 0, UINT32_MAX));
}

// Takes exactly eight hexadecimal digits, without trimming or padding, and raises them to upper
// case: "00a1b2c3" gives "00A1B2C3".
std::optional<std::string> hex8(const El* el) {
    auto v = el ? el->attr("w:val") : std::nullopt;
    if (!v || v->size() != 8 || !std::all_of(v->begin(), v->end(), [](char c) { return core_base::text::hex_value(c) >= 0; }))
        return std::nullopt;
    std::string out(*v);
    for (char& c : out)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

Numbering::Level read_level(ReadCtx& ctx, const El& lvl) {
    Numbering::Level l;
    // These three are emptied because a new Level may hold defaults that the element never asked
    // for; the other items keep their defaults when the element is silent.
    l.text.clear();
    l.indent = 0;
    l.hanging = 0;
    if (auto n = number_attr(lvl.child("w:start"), "w:val"))
        l.start = *n;
    if (const El* f = lvl.child("w:numFmt"))
        if (auto v = f->attr("w:val"))
            l.format = scribola_doc::section::num_format_from_ooxml(*v);
    if (const El* t = lvl.child("w:lvlText"))
        l.text = first_chars(t->attr("w:val").value_or(""), MAX_LEVEL_TEXT);
    if (const El* jc = lvl.child("w:lvlJc"))
        if (auto v = jc->attr("w:val"))
            l.align = para_align(*v);
    if (const El* ppr = lvl.child("w:pPr")) {
        if (const El* ind = ppr->child("w:ind")) {
            auto left = twips(*ind, "w:left");
            // "w:left" wins over "w:start", which is tried only when the first gives nothing.
            l.indent = left ? *left : twips(*ind, "w:start").value_or(0);
            // One signed field holds both kinds of first-line offset: a hanging of 360 twips gives
            // 18 points, a first-line indent of 360 gives -18. The hanging value wins when both
            // are present.
            if (auto hanging = twips(*ind, "w:hanging"))
                l.hanging = *hanging;
            else if (auto first = twips(*ind, "w:firstLine"))
                l.hanging = -*first;
        }
        if (const El* tabs = ppr->child("w:tabs"))
            for (const El* tab : tabs->elements())
                if (tab->name == "w:tab" && tab->attr("w:val") == "num") {
                    // The finite check comes before the clamp because clamp would let a NaN
                    // through.
                    if (auto pos = twips(*tab, "w:pos"); pos && std::isfinite(*pos))
                        l.tab = std::clamp(*pos, -1584.0f, 1584.0f);
                    // Only the first "num" tab counts, even when its position could not be used.
                    break;
                }
    }
    if (const El* rpr = lvl.child("w:rPr"))
        l.chr = read_run_props(ctx, *rpr);
    if (const El* suff = lvl.child("w:suff")) {
        auto v = suff->attr("w:val");
        // A missing or unknown value means a tab; without the element the level keeps its default
        // suffix.
        l.suffix = v == "nothing" ? Numbering::LevelSuffix::Nothing
                   : v == "space" ? Numbering::LevelSuffix::Space
                                  : Numbering::LevelSuffix::Tab;
    }
    if (const El* lgl = lvl.child("w:isLgl"))
        l.legal = on_off(*lgl);
    if (const El* restart = lvl.child("w:lvlRestart"))
        if (auto v = restart->attr("w:val"))
            if (auto n = xml::parse_number(*v)) {
                // Zero turns restarting off, 1 to 9 is stored as given, and other numbers leave
                // both fields alone.
                if (*n == 0)
                    l.restart = false;
                else if (*n >= 1 && *n <= 9)
                    l.restart_after = static_cast<std::uint8_t>(*n);
            }
    if (const El* style = lvl.child("w:pStyle"))
        if (auto v = style->attr("w:val"); v && !v->empty())
            l.style = map_style_id(ctx, *v);
    return l;
}

DocxResult<void> read_numbering(ReadCtx& ctx, const Rels& rels) {
    SEVO_TRY(auto part, load_related(ctx, rels, "numbering"));
    if (!part)
        return {};
    const El& root = part->root;
    Numbering numbering;
    numbering.abstracts.clear();
    numbering.nums.clear();
    std::vector<std::pair<std::uint32_t, std::string>> links;

    std::size_t seen = 0;
    for (const El* a : root.elements()) {
        // The name test comes first, so other elements do not use up the cap. Definitions without
        // an id do count towards it.
        if (a->name != "w:abstractNum" || ++seen > MAX_DEFINITIONS)
            continue;
        auto id = number_attr(a, "w:abstractNumId");
        if (!id)
            continue;
        Numbering::AbstractNum def;
        def.id = *id;
        // All nine levels exist from the start, so a definition that gives only some of them can
        // still be indexed by any level from 0 to 8.
        def.levels.assign(9, Numbering::Level{});
        for (const El* lvl : a->elements()) {
            if (lvl->name != "w:lvl")
                continue;
            // A level without an index is taken as level 0, and one with an index past 8 is
            // dropped. A repeated index replaces the earlier level.
            std::uint32_t index = number_attr(lvl, "w:ilvl").value_or(0);
            if (index < 9)
                def.levels[index] = read_level(ctx, *lvl);
        }
        for (const El* c : a->elements())
            if (c->name == "w:numStyleLink" && c->attr("w:val")) {
                // The link is only noted here, since the instance it leads to has not been read
                // yet.
                links.emplace_back(def.id, std::string(*c->attr("w:val")));
                break;
            }
        if (const El* name = a->child("w:name"))
            if (auto v = name->attr("w:val"))
                def.name = std::string(*v);
        def.nsid = hex8(a->child("w:nsid"));
        def.tmpl = hex8(a->child("w:tmpl"));
        if (const El* mlt = a->child("w:multiLevelType"))
            if (auto v = mlt->attr("w:val"); v == "hybridMultilevel" || v == "singleLevel")
                def.multi_level_type = std::string(*v);
        numbering.abstracts.push_back(std::move(def));
    }

    // The instances get a cap of their own.
    seen = 0;
    for (const El* n : root.elements()) {
        if (n->name != "w:num" || ++seen > MAX_DEFINITIONS)
            continue;
        auto id = number_attr(n, "w:numId");
        auto abstract = number_attr(n->child("w:abstractNumId"), "w:val");
        if (!id || !abstract)
            continue;
        Numbering::Num num;
        num.id = *id;
        num.abstract_id = *abstract;
        std::size_t overrides = 0;
        for (const El* o : n->elements()) {
            if (o->name != "w:lvlOverride")
                continue;
            if (++overrides > 9)
                break;
            // An index past the end is pinned to the last level here, not dropped as in a
            // definition: 12 becomes 8.
            auto index = static_cast<std::uint8_t>(std::min<std::uint32_t>(number_attr(o, "w:ilvl").value_or(0), 8));
            const El* lvl = o->child("w:lvl");
            auto start = number_attr(o->child("w:startOverride"), "w:val");
            // An explicit "w:startOverride" wins; otherwise the start of the replacement level is
            // used. A replacement level starting at 5 therefore gives both a start override of 5
            // and a level override.
            if (!start && lvl)
                start = number_attr(lvl->child("w:start"), "w:val");
            if (start)
                num.start_overrides.emplace_back(index, *start);
            if (lvl)
                num.level_overrides.emplace_back(index, read_level(ctx, *lvl));
        }
        numbering.nums.push_back(std::move(num));
    }

    // A definition linked to a numbering style takes the levels of the list
    // that style uses.
    const auto& sheet = ctx.doc.styles.get();
    for (const auto& link : links) {
        const std::uint32_t own = link.first;
        const std::string& style_id = link.second;
        const auto* style = sheet.get(map_style_id(ctx, style_id));
        if (!style || !style->para.numbering)
            continue;
        auto num = std::find_if(numbering.nums.begin(), numbering.nums.end(),
                                [&](const auto& x) { return x.id == style->para.numbering->num; });
        // A style whose list already uses this definition has nothing to copy.
        if (num == numbering.nums.end() || num->abstract_id == own)
            continue;
        auto source = std::find_if(numbering.abstracts.begin(), numbering.abstracts.end(),
                                   [&](const auto& a) { return a.id == num->abstract_id; });
        auto target = std::find_if(numbering.abstracts.begin(), numbering.abstracts.end(),
                                   [&](const auto& a) { return a.id == own; });
        // Only the levels are copied; the target keeps its own id, name and other fields. If
        // definition 4 links to a style using instance 7, and instance 7 uses definition 2, then 4
        // takes the levels of 2. Links are applied in file order, so a source that is itself
        // linked passes on the levels it holds at that moment.
        if (source != numbering.abstracts.end() && target != numbering.abstracts.end())
            target->levels = source->levels;
    }

    ctx.doc.numbering = std::move(numbering);
    return {};
}

} // namespace scribola_docx::read
