// The export driver: page list, metadata, the page loop of one pass, and the
// passes that draw a font as outlines when it could not be embedded.
#include "exporter.hpp"

#include <core_base/text.hpp>
#include <core_telemetry/log.hpp>

#include <chrono>
#include <cmath>

#include "scribola_layout/cache.hpp"

namespace scribola_pdf {

namespace text = core_base::text;

std::string PdfError::display() const {
    switch (kind) {
    case NoPages: return "the document has no pages to export";
    case NoSuchPage: return "page " + std::to_string(page) + " does not exist";
    case Write: return "PDF writing failed: " + text;
    }
    return text;
}

namespace {

PdfError write_error(const pdf::WriteError& e) { return PdfError{PdfError::Write, 0, e.text()}; }

bool blank(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        if (!d.valid || !text::is_white_space(d.c)) return false;
        i += d.length;
    }
    return true;
}

std::optional<int> number_at(std::string_view s, size_t from, size_t to, bool signed_ok) {
    if (to > s.size()) return std::nullopt;
    auto part = s.substr(from, to - from);
    bool neg = false;
    if (signed_ok && !part.empty() && (part[0] == '+' || part[0] == '-')) {
        neg = part[0] == '-';
        part.remove_prefix(1);
    }
    if (part.empty()) return std::nullopt;
    int v = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return neg ? -v : v;
}

pdf::DateTime now_utc() {
    auto now = std::chrono::system_clock::now();
    auto days = std::chrono::floor<std::chrono::days>(now);
    std::chrono::year_month_day ymd{days};
    std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(now - days)};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), int(hms.hours().count()),
            int(hms.minutes().count()), int(hms.seconds().count())};
}

} // namespace

std::optional<PdfDate> parse_created(std::string_view created) {
    auto s = text::trim_white_space_loose_end(created);
    if (s.size() < 10) return std::nullopt;
    for (size_t cut : {0, 4, 5, 7, 8, 10})
        if (!text::utf8_boundary_or_past(s, cut))
            return std::nullopt;
    auto year = number_at(s, 0, 4, true);
    auto month = number_at(s, 5, 7, false);
    auto day = number_at(s, 8, 10, false);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    auto field = [&](size_t from, int cap) -> std::optional<int> {
        if (from + 2 > s.size()) return 0;
        if (!text::utf8_boundary_or_past(s, from) || !text::utf8_boundary_or_past(s, from + 2))
            return std::nullopt;
        return std::min(number_at(s, from, from + 2, false).value_or(0), cap);
    };
    auto hour = field(11, 23), minute = field(14, 59), second = field(17, 59);
    if (!hour || !minute || !second) return std::nullopt;
    PdfDate d;
    d.year = std::clamp(*year, 0, 9999);
    d.month = *month;
    d.day = *day;
    d.hour = *hour;
    d.minute = *minute;
    d.second = *second;
    return d;
}

std::vector<std::string> split_keywords(std::string_view keywords) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= keywords.size(); ++i) {
        if (i < keywords.size() && keywords[i] != ';' && keywords[i] != ',') continue;
        auto part = text::trim_white_space_loose_end(keywords.substr(start, i - start));
        if (!part.empty()) out.emplace_back(part);
        start = i + 1;
    }
    return out;
}

PagePlacement page_placement(float w, float h, float b, const PaperFit& fit) {
    PagePlacement p{w, h, w, 1, 0, 0};
    if (std::isfinite(b) && b > 0 && b < 1e6 && std::isfinite(w) && std::fabs(w) < 1e6 && w - b > 1) {
        p.width = p.content_width = w - b;
        p.scale = (w - b) / w;
        p.offset_y = h * (1 - p.scale) / 2;
    }
    if (fit.mode == 1 && std::isfinite(p.width) && std::isfinite(h) && std::isfinite(fit.width) &&
        std::isfinite(fit.height) && p.width >= 1 && h >= 1 && fit.width >= 1 && fit.height >= 1) {
        // The paper is turned to the page's orientation.
        const bool landscape = p.width > h;
        const float longer = std::max(fit.width, fit.height), shorter = std::min(fit.width, fit.height);
        const float pw = landscape ? longer : shorter, ph = landscape ? shorter : longer;
        float k = std::min(pw / p.width, ph / h);
        float cx = (pw - p.width * k) / 2, cy = (ph - h * k) / 2;
        if (k != 0 && std::isfinite(k) && std::isfinite(cx) && std::isfinite(cy)) {
            p.offset_y = cy + p.offset_y * k;
            p.width = pw;
            p.height = ph;
            p.scale *= k;
            p.offset_x = cx;
        }
    }
    return p;
}

namespace {

struct FontFailed {
    std::string message;
    std::uint32_t face = 0;
};
using ExportAttempt = std::variant<std::string, PdfError, FontFailed>;

double page_side(float v) { return std::isfinite(v) ? std::clamp<double>(v, 3, 14400) : 612; }

pdf::DocInfo metadata(const scribola_doc::Document& doc, const PdfOptions& o) {
    pdf::DocInfo info;
    info.creator = info.producer = "Scribola";
    std::string title = o.title ? *o.title : doc.core->title;
    if (!blank(title)) info.title = title;
    std::string author = o.author ? *o.author : doc.core->creator;
    if (!blank(author)) info.authors = {author};
    if (!blank(doc.core->subject)) info.subject = doc.core->subject;
    else if (!blank(doc.core->description)) info.subject = doc.core->description;
    auto words = split_keywords(doc.core->keywords);
    std::string joined;
    for (const auto& w : words) joined += (joined.empty() ? "" : ", ") + w;
    if (!joined.empty()) info.keywords = joined;
    if (auto d = parse_created(doc.core->created)) {
        info.created = pdf::DateTime{d->year, d->month, d->day, d->hour, d->minute, d->second};
    } else if (std::chrono::system_clock::now().time_since_epoch().count() >= 0) {
        info.created = now_utc();
    }
    return info;
}

std::optional<std::string> language(const scribola_doc::Document& doc) {
    const auto& lang = doc.styles->default_chr.lang;
    if (!lang || lang->empty()) return std::nullopt;
    for (unsigned char c : *lang)
        if (c >= 0x80) return std::nullopt;
    return *lang;
}

// The display lists of one output page: its header and footer records, then
// its body records, each as `item_display` makes it.
struct PageDisplays {
    std::vector<std::vector<Draw>> margins, body;
};

// The display lists of one laid-out page: one a record; the text a shape
// bends goes with the shape's record, its own records left empty.
PageDisplays page_displays(const Exporter& ex, const scribola_layout::Page& page,
                           const scribola_layout::display::DisplayOptions& view) {
    PageDisplays out;
    auto displays = [&](const std::vector<scribola_layout::Placed>& list, std::vector<std::vector<Draw>>& to) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::size_t bent = scribola_layout::display::warped_text_records(ex.doc, list, k);
            to.push_back(ex.item_display(page, list, k, bent + 1, view));
            to.resize(to.size() + bent);
            k += bent;
        }
    };
    displays(page.header, out.margins);
    displays(page.footer, out.margins);
    out.body.reserve(page.items.size());
    displays(page.items, out.body);
    return out;
}

// What a page's drawing leaves of it when nothing reads it again: its size.
void let_go(scribola_layout::Page& page) {
    std::vector<scribola_layout::Placed>().swap(page.items);
    std::vector<scribola_layout::Placed>().swap(page.header);
    std::vector<scribola_layout::Placed>().swap(page.footer);
    std::vector<scribola_layout::Path>().swap(page.floating_tables);
}

// One pass over the pages. With `owned` (the same layout, the caller's to
// spend), each page's layout goes once its last output page is drawn, so the
// layout shrinks while the PDF grows instead of both being whole at the end.
// Saving a 300-page document with headers, footnotes and pictures as PDF
// peaks at 58 MB this way and at 64 MB with its layout kept whole to the end,
// where the save is to stay within a quarter of the office suite's 232 MB.
// A 300-page document of long tables misses that mark either way: 118 MB
// this way, 115 MB kept whole, against the suite's 394 MB.
ExportAttempt pass(const scribola_doc::Document& doc, const scribola_layout::DocLayout& layout,
             const PdfOptions& options, const std::vector<std::uint32_t>& pages,
             const std::set<std::uint32_t>& outline_fonts, scribola_layout::DocLayout* owned = nullptr) {
    auto writer = pdf::Writer::new_with_language({pdf::Version::V1_7, options.tagged, options.compress},
                                                 metadata(doc, options), language(doc));
    Exporter ex(doc, layout, options, outline_fonts);
    for (std::size_t n = 0; n < pages.size(); ++n) ex.page_map[pages[n]] = n;
    for (auto index : pages) {
        if (index >= layout.pages.size()) break;
        const auto& page = layout.pages[index];
        ex.placements.push_back(page_placement(page.width, page.height, page.balloon_width, options.fit));
    }
    auto outline = ex.build_outline(pages);
    if (!outline.empty()) writer.set_outline(std::move(outline));

    // How many output pages each laid-out page has still to give.
    std::vector<std::uint32_t> uses;
    if (owned) {
        // A layout made for this export may come without its line index
        // (see `LayoutOptions::line_index`): it is built only for bookmarks.
        ex.find_bookmarks();
        if (!ex.bookmarks->empty() && owned->lines.empty())
            scribola_layout::index_lines(*owned);
        ex.settle_destinations();
        // Only the bookmarks' places read the line index.
        decltype(owned->lines)().swap(owned->lines);
        uses.assign(layout.pages.size(), 0);
        for (auto index : pages)
            if (index < uses.size()) ++uses[index];
    }

    scribola_layout::display::DisplayOptions view;
    view.show_markup = options.markup;
    view.show_insertions_deletions = options.markup;
    view.show_formatting = options.markup;
    view.show_comments = options.markup && options.balloons;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        if (pages[n] >= layout.pages.size()) return PdfError{PdfError::NoSuchPage, pages[n] + 1, {}};
        const auto& page = layout.pages[pages[n]];
        PageDisplays shown = page_displays(ex, page, view);
        const auto& pl = ex.placements[n];
        auto& s = writer.start_page(page_side(pl.width), page_side(pl.height));
        ex.links.clear();
        bool moved = pl.scale != 1 || pl.offset_x != 0 || pl.offset_y != 0;
        if (moved) s.push_transform(pl.scale, 0, 0, pl.scale, pl.offset_x, pl.offset_y);
        if (const auto& color = doc.settings->page_color) {
            pdf::Path bg;
            bg.rect(0, 0, page_side(pl.content_width), page_side(page.height));
            s.begin_artifact();
            s.fill(bg, pdf::Rgb{color->r, color->g, color->b}, 1.0);
            s.end_marked();
        }
        if (doc.settings->page_picture) {
            s.begin_artifact();
            ex.page_picture(s, page_side(pl.content_width), page_side(page.height));
            s.end_marked();
        }
        if (doc.settings->watermark && !core_base::text::trim_white_space(doc.settings->watermark->text).empty()) {
            s.begin_watermark_artifact();
            ex.watermark(s, page_side(pl.content_width), page_side(page.height), page);
            s.end_marked();
        }
        for (const auto& items : shown.margins) {
            s.begin_artifact();
            for (const auto& item : items) ex.draw_item(s, item);
            s.end_marked();
        }
        for (std::size_t k = 0; k < page.items.size(); ++k) {
            const auto& placed = page.items[k];
            auto items = std::move(shown.body[k]);
            if (options.tagged) {
                ex.tag_body_item(s, placed, std::move(items));
            } else {
                for (const auto& item : items) ex.draw_item(s, item);
            }
        }
        if (moved) s.pop_transform();
        ex.write_links(writer, static_cast<std::uint32_t>(n), pl);
        if (owned && --uses[pages[n]] == 0) let_go(owned->pages[pages[n]]);
    }
    writer.set_tag_tree(std::move(ex.tags));
    if (ex.error) return *ex.error;
    auto bytes = std::move(writer).finish();
    if (bytes) return std::move(*bytes);
    const auto& err = bytes.error();
    if (err.font) {
        for (const auto& [id, cached] : ex.fonts) {
            if (cached.font && *cached.font == err.font)
                return FontFailed{"font " + cached.face->family + " " + cached.face->style +
                                      " could not be embedded (" + err.reason + ")",
                                  id};
        }
        return PdfError{PdfError::Write, 0, "a font could not be embedded (" + err.reason + ")"};
    }
    return write_error(err);
}

} // namespace

namespace {

// The output order of the pages; an error when it names none or a page the
// layout does not have.
core_base::Result<std::vector<std::uint32_t>, PdfError> output_pages(const scribola_layout::DocLayout& layout,
                                                                     const PdfOptions& options) {
    std::vector<std::uint32_t> pages;
    if (!options.pages) {
        if (layout.pages.empty()) return core_base::err(PdfError{PdfError::NoPages, 0, {}});
        for (std::uint32_t i = 0; i < layout.pages.size(); ++i) pages.push_back(i);
    } else {
        if (options.pages->empty()) return core_base::err(PdfError{PdfError::NoPages, 0, {}});
        for (auto i : *options.pages)
            if (i >= layout.pages.size())
                return core_base::err(PdfError{PdfError::NoSuchPage, i == UINT32_MAX ? i : i + 1, {}});
        pages = *options.pages;
    }
    return pages;
}

// Whether another pass may follow: a font that could not be embedded is
// drawn as outlines from then on, unless it already was or too many were.
std::optional<PdfError> another_pass(FontFailed& failed, std::set<std::uint32_t>& outline_fonts) {
    if (outline_fonts.size() >= 32 || outline_fonts.count(failed.face))
        return PdfError{PdfError::Write, 0, failed.message};
    outline_fonts.insert(failed.face);
    SEVO_WARN("scribola_pdf", "PDF: " + failed.message + "; its text is drawn as outlines");
    return std::nullopt;
}

} // namespace

core_base::Result<std::string, PdfError> export_layout(const scribola_doc::Document& doc,
                                                       const scribola_layout::DocLayout& layout,
                                                       const PdfOptions& options) {
    auto listed = output_pages(layout, options);
    if (!listed.ok()) return core_base::err(std::move(listed).error());
    const auto pages = std::move(listed).value();
    std::set<std::uint32_t> outline_fonts;
    while (true) {
        auto attempt = pass(doc, layout, options, pages, outline_fonts);
        if (auto* bytes = std::get_if<std::string>(&attempt)) return std::move(*bytes);
        if (auto* e = std::get_if<PdfError>(&attempt)) return core_base::err(std::move(*e));
        if (auto e = another_pass(std::get<FontFailed>(attempt), outline_fonts)) return core_base::err(std::move(*e));
    }
}

core_base::Result<std::string, PdfError> export_made_layout(const scribola_doc::Document& doc,
                                                            const std::function<scribola_layout::DocLayout()>& make,
                                                            const PdfOptions& options) {
    std::set<std::uint32_t> outline_fonts;
    while (true) {
        // A pass spends the layout, so another pass (a font to draw as
        // outlines) lays the document out again.
        scribola_layout::DocLayout layout = make();
        auto listed = output_pages(layout, options);
        if (!listed.ok()) return core_base::err(std::move(listed).error());
        auto attempt = pass(doc, layout, options, listed.value(), outline_fonts, &layout);
        if (auto* bytes = std::get_if<std::string>(&attempt)) return std::move(*bytes);
        if (auto* e = std::get_if<PdfError>(&attempt)) return core_base::err(std::move(*e));
        if (auto e = another_pass(std::get<FontFailed>(attempt), outline_fonts)) return core_base::err(std::move(*e));
    }
}

core_base::Result<std::string, PdfError> export_document(const scribola_doc::Document& doc,
                                                         const PdfOptions& options) {
    return export_made_layout(
        doc,
        [&] {
            scribola_layout::LayoutCache cache;
            scribola_layout::LayoutOptions lo;
            lo.view_mode = scribola_layout::ViewPrint;
            lo.no_markup = !options.markup;
            lo.hide_deleted = !options.markup;
            lo.balloons = options.balloons;
            lo.numeral_mode = options.numerals;
            return scribola_layout::layout(doc, cache, lo);
        },
        options);
}

} // namespace scribola_pdf
