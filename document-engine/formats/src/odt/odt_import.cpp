// The ODT package reader: the archive opened, its XML parts read in passes
// (styles, page layouts and master pages, automatic styles, metadata,
// headers and footers, the body), and the result made a document.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core_base/text.hpp"
#include "odt/odt_reader.hpp"
#include "scribola_doc/document.hpp"

namespace scribola_formats::odt {

namespace sd = scribola_doc;

std::optional<Archive> Archive::open(std::string_view bytes, std::string &error) {
    auto opened = core_zip::Reader::open(bytes);
    if (!opened.ok()) {
        error = opened.error().message;
        return std::nullopt;
    }
    Archive a{std::move(opened).value(), {}};
    for (std::size_t i = 0; i < a.zip.entries().size(); ++i)
        a.index.emplace(a.zip.entries()[i].name, i);
    return a;
}

namespace {

std::string_view as_text(const std::vector<std::uint8_t> &v) {
    return {reinterpret_cast<const char *>(v.data()), v.size()};
}

// Reads entry i under the cap: nothing when it cannot be opened or read,
// when it declares more, or when more comes out of it than the cap, so an
// entry is never cut short and parsed as if whole.
std::optional<std::vector<std::uint8_t>> read_capped(const Archive &a, std::size_t i, std::uint64_t cap) {
    const auto &e = a.zip.entries()[i];
    if (e.size > cap || !a.zip.open_entry(i).ok())
        return std::nullopt;
    auto r = a.zip.read(i, cap, static_cast<std::size_t>(std::min<std::uint64_t>(e.size, cap)));
    if (!r.ok() || r.value().over)
        return std::nullopt;
    return std::move(r.value().data);
}

struct PartOut {
    sd::PartKind kind;
    std::vector<model::FBlock> blocks;
};

bool is_header(Slot s) { return s == Slot::Header || s == Slot::HeaderLeft || s == Slot::HeaderFirst; }

// Converts the collected headers and footers and files their numbers in the
// master pages' setups.
// About how tall a header's or footer's text stands: a line of each
// paragraph in its largest size, at the single spacing of common fonts
// (1.15 of the size) or the paragraph's own, with the paragraph's spacing;
// a table a line a row.
float text_height(const std::vector<model::FBlock> &blocks, float base_size) {
    float h = 0;
    for (const auto &b : blocks) {
        if (const auto *t = b.table()) {
            h += static_cast<float>(t->rows.size()) * base_size * 1.15f;
            continue;
        }
        const model::Para &p = *b.para();
        float size = 0;
        std::size_t lines = 1;
        for (const auto &i : p.inlines)
            if (const auto *t = std::get_if<model::Text>(&i)) {
                size = std::max(size, t->fmt.size.value_or(base_size));
                lines += static_cast<std::size_t>(std::count(t->text.begin(), t->text.end(), '\n'));
            }
        if (size <= 0)
            size = p.mark && p.mark->size ? *p.mark->size : base_size;
        float line = size * 1.15f;
        if (p.line_spacing) {
            if (p.line_spacing->rule == model::LineSpacing::Rule::Exactly)
                line = p.line_spacing->value;
            else if (p.line_spacing->rule == model::LineSpacing::Rule::AtLeast)
                line = std::max(line, p.line_spacing->value);
            else
                line *= p.line_spacing->value;
        }
        h += line * static_cast<float>(std::min<std::size_t>(lines, 64)) + p.space_before.value_or(0) +
             p.space_after.value_or(0);
    }
    return std::min(h, 1584.0f);
}

// A master page of one page that another follows (the first page of a
// letter or a title) starts a section of the following master's pages
// whose first page shows its own header and footer.
void first_pages_of_their_own(Styles &st) {
    std::vector<std::pair<std::string, SectionProps>> joined;
    for (const auto &[name, next] : st.next_master) {
        auto own = st.masters.find(name), then = st.masters.find(next);
        if (own == st.masters.end() || then == st.masters.end())
            continue;
        SectionProps p = then->second;
        const SectionProps &first = own->second;
        p.title_page = true;
        p.headers.first = first.title_page && first.headers.first ? first.headers.first : first.headers.default_;
        p.footers.first = first.title_page && first.footers.first ? first.footers.first : first.footers.default_;
        // The first page keeps its own style's margins and the room its own
        // header and footer take (none where it has none).
        if (first.margin_top != p.margin_top || first.margin_bottom != p.margin_bottom)
            p.first_margins = std::pair{first.margin_top, first.margin_bottom};
        joined.emplace_back(name, std::move(p));
    }
    for (auto &[name, p] : joined)
        st.masters[name] = std::move(p);
}

std::vector<PartOut> convert_parts(PageParts &pp, Styles &st, PictureLoader &loader,
                                   const LayoutSettings &settings, bool &any_left) {
    std::vector<PartOut> parts;
    // How much more than its least height each master page's header and
    // footer text takes.
    std::unordered_map<std::string, std::pair<float, float>> grown;
    // The master pages whose header or footer has no style in its page
    // layout: it starts at the page's margin and takes only its text's
    // height, with no spacing before the body.
    std::unordered_map<std::string, std::pair<bool, bool>> bare;
    float base_size = st.defaults.size.value_or(12.0f);
    if (auto it = st.styles.find("Standard"); it != st.styles.end() && !it->second.automatic && it->second.size)
        base_size = *it->second.size;
    std::vector<xml::Attr> attrs;
    for (auto &part : pp.parts) {
        Conv conv(st, std::nullopt, &loader);
        conv.set_in_text();
        conv.set_cell_spacing(settings.cell_space_start, settings.cell_space_end);
    conv.set_tabs_relative(settings.tabs_relative);
        for (const auto &se : part.events) {
            attrs.clear();
            for (const auto &[n, v] : se.attrs)
                attrs.push_back({n, v});
            Ev ev{se.kind, se.name, attrs, se.text};
            conv.feed(ev);
        }
        const bool header = is_header(part.slot);
        parts.push_back({header ? sd::PartKind::Header : sd::PartKind::Footer, conv.finish()});
        const auto number = static_cast<std::uint32_t>(parts.size());
        const auto room = st.rooms.find(part.master);
        const std::optional<HeaderRoom> *styled =
            room == st.rooms.end() ? nullptr : header ? &room->second.first : &room->second.second;
        float &more = header ? grown[part.master].first : grown[part.master].second;
        if (styled && *styled) {
            more = std::max(more, (*styled)->room(text_height(parts.back().blocks, base_size)) - (*styled)->room(0));
        } else {
            more = std::max(more, text_height(parts.back().blocks, base_size));
            (header ? bare[part.master].first : bare[part.master].second) = true;
        }
        auto it = st.masters.find(part.master);
        if (it == st.masters.end())
            continue;
        SectionProps &p = it->second;
        auto &set = header ? p.headers : p.footers;
        switch (part.slot) {
        case Slot::Header:
        case Slot::Footer:
            set.default_ = number;
            break;
        case Slot::HeaderLeft:
        case Slot::FooterLeft:
            set.even = number;
            any_left = true;
            break;
        case Slot::HeaderFirst:
        case Slot::FooterFirst:
            set.first = number;
            p.title_page = true;
            break;
        }
    }
    // The body keeps clear of the header's and footer's text as the file's
    // page shows it, below or above their least height.
    for (const auto &[master, more] : grown)
        if (auto it = st.masters.find(master); it != st.masters.end()) {
            SectionProps &p = it->second;
            const float cap = std::max(p.page_w, p.page_h);
            if (const auto b = bare.find(master); b != bare.end()) {
                if (b->second.first)
                    p.header = p.margin_top;
                if (b->second.second)
                    p.footer = p.margin_bottom;
            }
            p.margin_top = std::min(p.margin_top + std::max(more.first, 0.0f), cap);
            p.margin_bottom = std::min(p.margin_bottom + std::max(more.second, 0.0f), cap);
        }
    // A first page of its own style shows the header and footer of that
    // style, none where it has none.
    first_pages_of_their_own(st);
    // A master page without a header of its own shows an empty one rather
    // than the previous section's; with left pages every master has one.
    for (const bool header : {true, false}) {
        auto set_of = [&](SectionProps &p) -> sd::section::HeaderSet & {
            return header ? p.headers : p.footers;
        };
        bool any = false;
        for (auto &[n, p] : st.masters)
            any = any || set_of(p).default_ || set_of(p).even;
        if (!any)
            continue;
        std::optional<std::uint32_t> empty;
        for (auto &[n, p] : st.masters) {
            auto &set = set_of(p);
            if (!set.default_) {
                if (!empty) {
                    parts.push_back({header ? sd::PartKind::Header : sd::PartKind::Footer, {}});
                    empty = static_cast<std::uint32_t>(parts.size());
                }
                set.default_ = *empty;
            }
            if (any_left && !set.even)
                set.even = set.default_;
        }
    }
    return parts;
}

} // namespace

std::optional<std::string> read_entry(const Archive &a, std::string_view name, std::uint64_t cap) {
    auto it = a.index.find(std::string(name));
    if (it == a.index.end())
        return std::nullopt;
    auto bytes = read_capped(a, it->second, cap);
    if (!bytes)
        return std::nullopt;
    return std::string(as_text(*bytes));
}

// The bytes handed out are the cache's own, shared and never changed by
// anyone, so a picture shown many times is held once rather than once a
// showing.
std::optional<model::PictureBytes> PictureLoader::load_picture(std::string_view name) {
    if (auto c = cache_.find(name); c != cache_.end()) {
        if (!c->second || (*c->second)->size() > budget_)
            return std::nullopt;
        budget_ -= (*c->second)->size();
        return c->second;
    }
    std::optional<model::PictureBytes> out;
    if (budget_ > 0)
        if (auto it = archive_.index.find(std::string(name)); it != archive_.index.end()) {
            // One byte past the budget tells an entry whose declared size
            // lies from one that fits.
            const auto &e = archive_.zip.entries()[it->second];
            if (e.size <= budget_ && archive_.zip.open_entry(it->second).ok()) {
                auto r = archive_.zip.read(it->second, budget_,
                                           static_cast<std::size_t>(std::min(e.size, budget_)));
                if (r.ok() && !r.value().over) {
                    budget_ -= r.value().data.size();
                    out = model::PictureBytes(std::move(r.value().data));
                } else if (r.ok()) {
                    budget_ = 0;
                }
            }
        }
    cache_.emplace(std::string(name), out);
    return out;
}

std::optional<model::Equation> PictureLoader::formula(std::string_view name) {
    // The object's content counts against the budget each time it is shown,
    // as a picture does; what it reads as is worked out once.
    auto bytes = load_picture(name);
    if (!bytes)
        return std::nullopt;
    if (auto c = formulas_.find(name); c != formulas_.end())
        return c->second;
    auto out = read_formula(as_text(**bytes));
    formulas_.emplace(std::string(name), out);
    return out;
}

namespace {

// The "Standard" style the file defines, when it does.
const StyleInfo *standard_style(const Styles &st) {
    auto it = st.styles.find("Standard");
    return it != st.styles.end() && !it->second.automatic ? &it->second : nullptr;
}

} // namespace

LineCounts line_counts(const Styles &st,
                       std::span<const std::pair<std::string_view, const StyleInfo *>> chain) {
    std::optional<std::uint8_t> orphans, widows;
    const auto take = [&](const StyleInfo &s) {
        if (!orphans)
            orphans = s.orphans;
        if (!widows)
            widows = s.widows;
    };
    for (const auto &link : chain)
        take(*link.second);
    LineCounts out;
    out.own = orphans || widows;
    if (const StyleInfo *standard = standard_style(st))
        take(*standard);
    take(st.defaults);
    out.orphans = orphans.value_or(0);
    out.widows = widows.value_or(0);
    return out;
}

model::FStyle base_of(const Styles &st, bool with_standard) {
    const StyleInfo *standard = with_standard ? standard_style(st) : nullptr;
    model::FStyle base;
    for (const StyleInfo *s : {standard, &st.defaults}) {
        if (!s)
            continue;
        fill_para_props(base.para, *s);
        if (!base.fmt.size)
            base.fmt.size = s->size;
        if (!base.fmt.color)
            base.fmt.color = s->color;
        if (!base.fmt.scale)
            base.fmt.scale = s->text_scale;
        // The paragraphs of "Standard" take none of its text properties
        // of their own: its letters' spacing is every paragraph's.
        if (!base.fmt.spacing)
            base.fmt.spacing = s->letter_spacing;
    }
    // A "Standard" style in a fixed-pitch family sets every paragraph's
    // text in one.
    if (standard && standard->mono.value_or(false))
        base.fmt.code = true;
    base.para.indent_left = base.para.indent_right = base.para.indent_first = std::nullopt;
    // What neither says is the format's own initial value: no spacing,
    // single lines.
    if (!base.para.space_before)
        base.para.space_before = 0.0f;
    if (!base.para.space_after)
        base.para.space_after = 0.0f;
    if (!base.para.line_spacing)
        base.para.line_spacing = model::LineSpacing::multiple(1.0f);
    // Text of no size is in the size the office suite gives it.
    if (!base.fmt.size)
        base.fmt.size = 12.0f;
    if (!with_standard)
        base.fmt.font = st.default_font.value_or("Liberation Serif");
    return base;
}

namespace {

// The file's own styles of headings, the title and quotations: each with
// what its chain sets above the "Standard" style.
std::vector<model::FStyle> kind_styles(const Styles &st, const std::set<std::uint8_t> &bare_headings) {
    std::vector<std::pair<std::string_view, const StyleInfo *>> named;
    for (const auto &[name, info] : st.styles)
        if (!info.automatic)
            named.emplace_back(name, &info);
    std::sort(named.begin(), named.end());
    std::vector<model::FStyle> out;
    for (const auto &[name, info] : named) {
        auto kind = kind_by_name(name);
        if (!kind && info->display_name)
            kind = kind_by_name(*info->display_name);
        if (!kind || (kind->first != model::ParaKind::Heading && kind->first != model::ParaKind::Title &&
                      kind->first != model::ParaKind::Quote))
            continue;
        const bool taken = std::any_of(out.begin(), out.end(), [&](const model::FStyle &f) {
            return f.kind == kind->first && f.level == kind->second;
        });
        if (taken)
            continue;
        model::FStyle fs;
        fs.kind = kind->first;
        fs.level = kind->second;
        auto chain = style_chain(st.styles, name);
        const bool on_standard = leads_to_standard(st.styles, chain);
        std::erase_if(chain, [](const auto &c) { return c.first == "Standard" && !c.second->automatic; });
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            lay_char_props(fs.fmt, *it->second);
        for (const auto &[n, s] : chain) {
            fill_para_props(fs.para, *s);
            if (!fs.para.align && s->align)
                fs.para.align = s->align;
        }
        for (const auto &[n, s] : chain)
            if (s->keep_with_next) {
                fs.para.keep_next = *s->keep_with_next;
                break;
            }
        if (!on_standard)
            fill_without_standard(fs.fmt, fs.para, st);
        out.push_back(std::move(fs));
    }
    // A heading of a level the file gives no style for has the look its own
    // styles give it, not a built-in heading's.
    for (const std::uint8_t level : bare_headings) {
        const bool taken = std::any_of(out.begin(), out.end(), [&](const model::FStyle &f) {
            return f.kind == model::ParaKind::Heading && f.level == level;
        });
        if (taken)
            continue;
        model::FStyle fs;
        fs.kind = model::ParaKind::Heading;
        fs.level = level;
        out.push_back(std::move(fs));
    }
    return out;
}

} // namespace

LayoutSettings read_settings(std::string_view settings_xml) {
    LayoutSettings out;
    std::optional<std::string> item;
    std::string value;
    pump(settings_xml, [&](const Ev &ev) {
        if (ev.kind == Ev::Kind::Start && local_name(ev.name) == "config-item") {
            auto n = attr(ev.attrs, "config:name");
            item = n ? std::optional<std::string>(std::string(*n)) : std::nullopt;
            value.clear();
        } else if (ev.kind == Ev::Kind::Text && item) {
            if (value.size() < 16)
                value += ev.text;
        } else if (ev.kind == Ev::Kind::End && item) {
            const auto v = core_base::text::trim_white_space(value);
            const bool off = v == "false";
            if (*item == "AddParaTableSpacingAtStart")
                out.cell_space_start = !off;
            else if (*item == "AddParaSpacingToTableCells")
                out.cell_space_end = !off;
            else if (*item == "AddParaTableSpacing")
                out.sum_spacing = !off;
            else if (*item == "TabsRelativeToIndent")
                out.tabs_relative = !off;
            else if ((*item == "AddExternalLeading" && off) ||
                     (*item == "UnxForceZeroExtLeading" && v == "true"))
                out.line_gap = false;
            item.reset();
        }
    });
    return out;
}

namespace {

struct Package {
    std::vector<model::FBlock> blocks;
    model::FMeta meta;
    std::vector<model::FStyle> styles;
    std::optional<model::FStyle> base;
    SectionProps first, last;
    std::optional<std::string> default_font;
    LineCounts lines;
    std::optional<bool> track_changes;
    std::vector<PartOut> parts;
    bool any_left = false;
    bool sum_spacing = true;
    bool line_gap = true;
    bool kerning = false;
    bool hyphenates = false;
    std::optional<float> default_tab;
    std::optional<NoteSep> note_sep;
};

// The office suite's own paragraph styles that a file may name without
// defining them (a title, a subtitle, quotations, captions, notes, headers
// and footers); the file's definitions stand over them.
constexpr std::string_view OFFICE_STYLES =
    R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0">)"
    R"(<office:styles>)"
    R"(<style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard">)"
    R"(<style:paragraph-properties fo:margin-top="0.1665in" fo:margin-bottom="0.0835in" fo:keep-with-next="always"/>)"
    R"(<style:text-properties style:font-name="Liberation Sans" fo:font-size="14pt"/></style:style>)"
    R"(<style:style style:name="Title" style:family="paragraph" style:parent-style-name="Heading">)"
    R"(<style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="28pt" fo:font-weight="bold"/></style:style>)"
    R"(<style:style style:name="Subtitle" style:family="paragraph" style:parent-style-name="Heading">)"
    R"(<style:paragraph-properties fo:margin-top="0.0417in" fo:margin-bottom="0.0835in" fo:text-align="center"/>)"
    R"(<style:text-properties fo:font-size="18pt"/></style:style>)"
    R"(<style:style style:name="Quotations" style:family="paragraph" style:parent-style-name="Standard">)"
    R"(<style:paragraph-properties fo:margin-left="0.3937in" fo:margin-right="0.3937in" fo:margin-top="0in" )"
    R"(fo:margin-bottom="0.1965in" fo:text-indent="0in"/></style:style>)"
    R"(<style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard">)"
    R"(<style:paragraph-properties fo:margin-left="0.2362in" fo:margin-right="0in" fo:text-indent="-0.2362in"/>)"
    R"(<style:text-properties fo:font-size="10pt"/></style:style>)"
    R"(<style:style style:name="Caption" style:family="paragraph" style:parent-style-name="Standard">)"
    R"(<style:paragraph-properties fo:margin-top="0.0835in" fo:margin-bottom="0.0835in"/>)"
    R"(<style:text-properties fo:font-size="10pt" fo:font-style="italic"/></style:style>)"
    R"(<style:style style:name="Signature" style:family="paragraph" style:parent-style-name="Standard"/>)"
    R"(</office:styles></office:document-styles>)";

// The office suite's headings of the outline levels one to six, which a
// heading that names no style takes where the file defines none: their
// spaces above and below (inches), their sizes and whether they slant.
std::string outline_styles() {
    struct Level {
        const char *above, *below;
        int size;
        bool italic;
    };
    static constexpr Level levels[] = {{"0.1665", "0.0835", 18, false}, {"0.139", "0.0835", 16, false},
                                       {"0.0972", "0.0835", 14, false}, {"0.0835", "0.0835", 13, true},
                                       {"0.0835", "0.0417", 12, false}, {"0.0417", "0.0417", 12, true}};
    std::string xml = R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                      R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
                      R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"><office:styles>)";
    for (int n = 1; n <= 6; ++n) {
        const Level &l = levels[n - 1];
        const std::string level = std::to_string(n);
        xml += R"(<style:style style:name="Outline_)" + level +
               R"(" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level=")" + level +
               R"("><style:paragraph-properties fo:margin-top=")" + l.above + R"(in" fo:margin-bottom=")" + l.below +
               R"(in"/><style:text-properties fo:font-size=")" + std::to_string(l.size) + R"(pt" fo:font-weight="bold")" +
               (l.italic ? R"( fo:font-style="italic")" : "") + "/></style:style>";
    }
    return xml + "</office:styles></office:document-styles>";
}

core_base::Result<Package, std::string> read_package(std::string_view bytes) {
    std::string why;
    auto opened = Archive::open(bytes, why);
    if (!opened)
        return core_base::err("ODT: not a valid package (" + why + ")");
    const Archive &a = *opened;

    if (a.index.count("mimetype"))
        if (auto m = read_entry(a, "mimetype")) {
            std::string v(core_base::text::trim_white_space(core_base::text::utf8_lossy(*m)));
            if (v.rfind("application/vnd.oasis.opendocument.text", 0) != 0)
                return core_base::err("ODT: not a text document (" + v + ")");
        }
    auto content = read_entry(a, "content.xml");
    if (!content)
        return core_base::err(std::string("ODT: content.xml is missing"));
    auto styles_xml = read_entry(a, "styles.xml");
    auto meta_xml = read_entry(a, "meta.xml");
    // A file written without these settings counts every paragraph's spacing.
    const LayoutSettings settings = [&] {
        auto x = read_entry(a, "settings.xml");
        return x ? read_settings(*x) : LayoutSettings{};
    }();

    Package out;
    out.sum_spacing = settings.sum_spacing;
    out.line_gap = settings.line_gap;
    Styles st;
    read_styles(st, OFFICE_STYLES, false);
    {
        // The headings of the outline levels, kept apart from the names a
        // file may use: a paragraph naming a style the file leaves out is
        // not one of them.
        Styles outline;
        read_styles(outline, outline_styles(), false);
        for (int n = 1; n <= 6; ++n)
            if (auto node = outline.styles.extract("Outline_" + std::to_string(n))) {
                node.key() = outline_style_name(n);
                st.styles.insert(std::move(node));
            }
    }
    if (styles_xml) {
        read_styles(st, *styles_xml, false);
        PageLayouts layouts;
        pump(*styles_xml, [&](const Ev &ev) { read_master_pages(layouts, ev); });
        build_masters(layouts, st);
    }
    read_styles(st, *content, true);
    if (meta_xml) {
        MetaTexts m;
        pump(*meta_xml, [&](const Ev &ev) { read_meta(m, ev); });
        out.meta = meta_of(m);
    }
    PictureLoader loader(a);
    if (styles_xml) {
        PageParts pp;
        pump(*styles_xml, [&](const Ev &ev) { read_page_regions(pp, st, ev); });
        out.parts = convert_parts(pp, st, loader, settings, out.any_left);
    }
    if (st.first_master && !st.masters.empty())
        if (auto it = st.masters.find(*st.first_master); it != st.masters.end())
            st.first_page = it->second;

    // A body whose XML breaks keeps what was read before the break.
    Conv conv(st, st.first_page, &loader);
    conv.set_cell_spacing(settings.cell_space_start, settings.cell_space_end);
    conv.set_tabs_relative(settings.tabs_relative);
    pump(*content, [&](const Ev &ev) { conv.feed(ev); });
    out.blocks = conv.finish();
    out.first = st.first_page.value_or(SectionProps{});
    out.last = conv.pending_section();
    if (conv.ended_on_break() && !out.blocks.empty())
        if (auto *p = out.blocks.back().para(); p && p->section) {
            out.last = std::move(*p->section);
            p->section.reset();
        }
    if (out.blocks.empty())
        out.blocks.emplace_back(model::Para{});
    out.track_changes = conv.track_changes();
    out.styles = kind_styles(st, conv.bare_headings());
    out.base = base_of(st, true);
    out.kerning = st.kerning;
    out.hyphenates = st.hyphenates;
    out.default_tab = st.default_tab;
    if (const StyleInfo *standard = standard_style(st); standard && standard->font)
        out.default_font = standard->font;
    else if (!out.base->fmt.code)
        out.default_font = st.default_font;
    // A file that names no font at all is set in the office suite's own
    // default, a serif face of the Times metrics: left to the engine's
    // default (a wider sans face) its lines would break elsewhere than in
    // the suite that wrote it.
    if (!out.default_font && !out.base->fmt.code)
        out.default_font = "Liberation Serif";
    out.lines = line_counts(st, {});
    out.note_sep = st.note_sep;
    return out;
}

// The tables keep the widths the file gives their columns: the format's
// tables never grow a column round its text.
void fix_table_widths(sd::Blocks &blocks, std::size_t depth) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!std::as_const(blocks)[i]->is_table() || depth > 8)
            continue;
        sd::Table &t = *blocks[i].make_mut().table();
        t.props.fixed = true;
        for (auto &row : t.rows)
            for (auto &cell : row.cells)
                fix_table_widths(cell.blocks, depth + 1);
    }
}

// The page's footnote separator as the separator story the layout already
// measures a note area by: one paragraph whose room above and below its
// line and the line itself add up to the separator's room, the rule (the
// separator mark, drawn across the line's middle) where the file puts it.
// The line is as high as the rule and twice the smaller space; the rest of
// the larger space stands above or below it. An exact line is at least
// 0.7 pt high: that larger space gives up what a thinner line lacks.
sd::Blocks separator_story(const NoteSep &sep) {
    sd::Paragraph p;
    auto &pp = p.props;
    const float both = std::min(sep.before, sep.after), line = sep.width + 2 * both;
    const float lacks = std::max(0.7f - line, 0.0f);
    float above = sep.before - both, below = sep.after - both;
    float &larger = above >= below ? above : below;
    larger = std::max(larger - lacks, 0.0f);
    pp.space_before = above;
    pp.space_after = below;
    pp.line_spacing = sd::props::LineSpacing::exactly(line + lacks);
    pp.indent_left = pp.indent_right = pp.indent_first = 0.0f;
    if (sep.drawn)
        (void)p.insert_object(0, sd::para::InlineObject::note_separator(false), {});
    sd::Blocks blocks;
    blocks.push_back(sd::para_block(std::move(p)));
    return blocks;
}

// Header and footer numbers (1 for the first part read) as the part ids
// they were filed under.
void renumber_parts(sd::Document &doc, const std::vector<std::uint32_t> &ids) {
    bool same = true;
    for (std::size_t i = 0; i < ids.size(); ++i)
        same = same && ids[i] == i + 1;
    if (same)
        return;
    auto fix_set = [&](sd::section::HeaderSet &set) {
        for (auto *slot : {&set.default_, &set.first, &set.even})
            if (*slot && **slot >= 1 && **slot <= ids.size())
                *slot = ids[**slot - 1];
    };
    auto fix = [&](SectionProps &p) {
        fix_set(p.headers);
        fix_set(p.footers);
    };
    fix(doc.last_section.mut());
    for (std::size_t i = 0; i < doc.body.size(); ++i)
        if (const auto *p = doc.body[i]->para(); p && p->section)
            fix(*doc.body[i].make_mut().para()->section);
}

} // namespace

core_base::Result<sd::Document, std::string> import(std::string_view bytes) {
    auto read = read_package(bytes);
    if (!read.ok())
        return std::move(read).take_err();
    Package pkg = std::move(read).value();
    model::FDoc fdoc;
    fdoc.blocks = std::move(pkg.blocks);
    fdoc.meta = std::move(pkg.meta);
    fdoc.styles = std::move(pkg.styles);
    fdoc.base = std::move(pkg.base);
    sd::Document doc = model::to_doc_in(fdoc, pkg.first);
    if (pkg.default_font)
        doc.styles.mut().default_chr.font = *pkg.default_font;
    // A file whose paragraphs keep no lines together lets pages break
    // anywhere: the format's initial value, unlike the document's own.
    auto &para = doc.styles.mut().default_para;
    para.widow_control = pkg.lines.control();
    if (pkg.lines.control()) {
        para.orphans = pkg.lines.orphans;
        para.widows = pkg.lines.widows;
    }
    doc.last_section.mut() = std::move(pkg.last);
    // The master pages name their headers and footers by place; the notes
    // and text boxes of the body already hold the first part ids.
    std::vector<std::uint32_t> ids;
    ids.reserve(pkg.parts.size());
    for (auto &part : pkg.parts) {
        sd::Blocks blocks = model::part_blocks(doc, part.blocks);
        auto id = doc.try_add_part(part.kind, std::move(blocks));
        ids.push_back(id.ok() ? id.value() : 0);
    }
    renumber_parts(doc, ids);
    fix_table_widths(doc.body, 0);
    for (auto &[id, part] : doc.parts)
        fix_table_widths(part.blocks, 0);
    if (pkg.any_left)
        doc.settings.mut().even_odd_headers = true;
    if (pkg.track_changes)
        doc.settings.mut().track_changes = *pkg.track_changes;
    doc.settings.mut().sum_paragraph_spacing = pkg.sum_spacing;
    doc.settings.mut().no_line_gap = !pkg.line_gap;
    if (pkg.hyphenates)
        doc.settings.mut().auto_hyphenation = true;
    // Tabs beyond the paragraph's own stops go to the file's default stops.
    if (pkg.default_tab)
        doc.settings.mut().default_tab = *pkg.default_tab;
    // The format draws one separator above the notes of every page, those
    // a page carries on included.
    if (pkg.note_sep) {
        auto &seps = doc.footnote_separators.mut();
        seps.separator = seps.continuation_separator = separator_story(*pkg.note_sep);
    }
    // The format sets the endnotes of the document on pages of their own.
    doc.settings.mut().endnotes_own_page = true;
    // The format's justified lines widen their spaces and never squeeze
    // them (it has no way to ask for squeezing, and the office suite that
    // writes it does not squeeze): the engine's mode 14 is that layout, its
    // own default (15) squeezes.
    doc.settings.mut().compat_mode = 14;
    // Letters are kerned in pairs only where the file's default style says
    // so: the format's text is not kerned otherwise.
    if (!pkg.kerning)
        doc.styles.mut().default_chr.rare.mut().kern = std::nullopt;
    return doc;
}

} // namespace scribola_formats::odt
