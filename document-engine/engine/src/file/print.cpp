// Printing: the page range a user types, the print plan (pages, parity,
// copies, collation), the paper, and the PDF job written to a path.
#include "scribola_engine/print.hpp"

#include <cmath>

#include "core_base/text.hpp"
#include "file/handlers.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_pdf/export.hpp"

namespace scribola_engine::print {

namespace {

using cmd::CmdError;

// The part with every white-space character dropped.
std::string without_white(std::string_view part) {
    // A byte that doesn't decode reports length 0 and is stepped over as one byte, since the loop
    // would otherwise never move on. Kept characters are copied as their original bytes, so "1 -
    // 3" becomes "1-3" and a typing mistake is still quoted recognisably in an error.
    std::string out;
    for (std::size_t i = 0; i < part.size();) {
        const auto d = core_base::text::utf8_decode(part, i);
        const std::size_t n = d.length == 0 ? 1 : d.length;
        if (!core_base::text::is_white_space(d.c))
            out.append(part.substr(i, n));
        i += n;
    }
    return out;
}


// Falls back to one copy rather than failing: a missing value, a non-number or a negative number
// leaves n at 1. Fractions are cut off, so 2.7 gives 2, while 0.5 gives 0 and is then raised to 1.
// The result is within 1 to 999 in every case.
std::uint32_t read_copies(const jsonkit::Value& args) {
    const jsonkit::Value* v = args.get("copies");
    std::uint64_t n = 1;
    if (const jsonkit::Number* num = v ? v->as_number() : nullptr) {
        if (num->is_u64()) {
            n = num->u64();
        } else if (const double d = num->f64(); std::isfinite(d) && d >= 0) {
            // Converting a double too large for the integer type is undefined behaviour, so huge
            // values take the upper limit before the cast.
            n = d >= 1e18 ? 999 : static_cast<std::uint64_t>(d);
        }
    }
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(n == 0 ? 1 : n, 1, 999));
}

} // namespace

// Reads one 1-based page number from `digits`; `part` is the whole piece the user typed and serves
// only the error text, so "2-x" is quoted in full and not just as "x". Success guarantees 1 to
// count, which lets parse_page_range subtract 1 and index without another check.
core_base::Result<std::uint64_t, std::string> page_number(std::string_view part,
                                                          std::string_view digits,
                                                          std::size_t count) {
    // Built by appending: GCC 12 at -O2 takes the inlined `"`" + std::string(part)` for a
    // copy of an unbounded size (-Wstringop-overflow) and stops the optimised build.
    std::string bad = "`";
    bad.append(part);
    bad += "` isn't a page or a range like 2-4";
    if (digits.empty())
        return core_base::err(bad);
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return core_base::err(bad);
        // Tests before multiplying that n * 10 plus the digit still fits. Without this,
        // 18446744073709551617 would wrap round to 1 and be accepted as the first page.
        if (n > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10)
            return core_base::err(bad);
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n == 0 || n > count)
        return core_base::err("page " + std::to_string(n) + " doesn't exist; the document has " +
                              std::to_string(count) + " page" + (count == 1 ? "" : "s"));
    return n;
}

// Returns zero-based page indexes, ascending and without duplicates, because each part only sets
// marks that are collected at the end. With five pages, "3,1-2,2" sets marks 2, 0, 1 and 1 again,
// and yields 0, 1, 2; the typed order is not kept.
core_base::Result<std::vector<std::uint32_t>, std::string> parse_page_range(std::string_view text,
                                                                            std::size_t count) {
    if (cmd::file::char_count(text) > 500)
        return core_base::err(std::string("the page range is too long"));
    if (count == 0)
        return core_base::err(std::string("the document has no pages"));
    std::vector<std::uint8_t> marks(count, 0);
    bool any = false;
    std::size_t i = 0;
    // The bound includes text.size() so that empty text, or the empty piece after a trailing
    // comma, still gets a pass; substr accepts that position. The last pass sets i to text.size()
    // + 1, which ends the loop.
    while (i <= text.size()) {
        std::size_t j = text.find_first_of(",;", i);
        if (j == std::string_view::npos)
            j = text.size();
        const std::string part = without_white(text.substr(i, j - i));
        i = j + 1;
        // Stray separators are tolerated, so "1,,3" means pages 1 and 3. Text made only of
        // separators or blanks leaves `any` false and is refused after the loop.
        if (part.empty())
            continue;
        any = true;
        // Only the first dash splits the part. In "1-2-3" the second half is "2-3", which
        // page_number rejects because of its dash.
        const std::size_t dash = part.find('-');
        if (dash == std::string::npos) {
            SEVO_TRY(std::uint64_t n, page_number(part, part, count));
            marks[n - 1] = 1;
            continue;
        }
        // A lone dash has both ends open and would otherwise select the whole document through the
        // defaults below.
        if (part == "-")
            return core_base::err(std::string("`-` isn't a page or a range like 2-4"));
        const std::string_view before = std::string_view(part).substr(0, dash);
        const std::string_view after = std::string_view(part).substr(dash + 1);
        // An end left out keeps its default: in a six-page document "-3" covers pages 1 to 3 and
        // "4-" covers pages 4 to 6.
        std::uint64_t first = 1, last = count;
        if (!before.empty()) {
            SEVO_TRY(first, page_number(part, before, count));
        }
        if (!after.empty()) {
            SEVO_TRY(last, page_number(part, after, count));
        }
        if (last < first)
            return core_base::err("`" + part + "` runs backwards");
        for (std::uint64_t p = first; p <= last; ++p)
            marks[p - 1] = 1;
    }
    if (!any)
        return core_base::err(std::string("type the pages to print, like 1-3, 5"));
    std::vector<std::uint32_t> out;
    for (std::size_t p = 0; p < count; ++p)
        if (marks[p])
            out.push_back(static_cast<std::uint32_t>(p));
    return out;
}

// Works in a fixed order: choose the pages, filter them by parity, check the job size, then repeat
// them for the copies. `first` and `last` are zero-based indexes that matter only for the ranges
// "current" and "selection".
core_base::Result<PrintPlan, CmdError> plan(const jsonkit::Value& args, std::size_t count,
                                            std::size_t first, std::size_t last) {
    std::optional<std::string> pages;
    // Blank `pages` text counts as not given, so the range then defaults to "all" instead of
    // failing as an empty custom range.
    if (auto v = p::str(args, "pages"); v && !core_base::text::trim_white_space(*v).empty())
        pages = std::string(*v);
    std::string range = pages ? "custom" : "all";
    // An explicit range wins over `pages`: with range "all", a `pages` of "2" is ignored. Range
    // "custom" without `pages` passes empty text on and gets the parser's error.
    if (auto v = p::str(args, "range"))
        range = std::string(*v);
    // Guards the unsigned subtraction, which would wrap to a huge index when there are no pages.
    const std::size_t last_index = count == 0 ? 0 : count - 1;
    std::vector<std::uint32_t> chosen;
    if (range == "all") {
        for (std::size_t i = 0; i < count; ++i)
            chosen.push_back(static_cast<std::uint32_t>(i));
    } else if (range == "current") {
        chosen.push_back(static_cast<std::uint32_t>(std::min(first, last_index)));
    } else if (range == "selection") {
        const std::size_t a = std::min(first, last_index);
        // Keeping b at or above a means a selection yields at least one index.
        const std::size_t b = std::max(a, std::min(last, last_index));
        for (std::size_t i = a; i <= b; ++i)
            chosen.push_back(static_cast<std::uint32_t>(i));
    } else if (range == "custom") {
        auto r = parse_page_range(pages ? *pages : std::string(), count);
        if (!r.ok())
            return core_base::err(CmdError::bad_params(std::move(r).error()));
        chosen = std::move(r).value();
    } else {
        return core_base::err(CmdError::bad_params("unknown range `" + range +
                                                   "`; use all, current, selection or custom"));
    }
    std::string parity = "all";
    if (auto v = p::str(args, "parity"))
        parity = std::string(*v);
    if (parity == "odd" || parity == "even") {
        // Parity goes by position in the document, and odd page numbers have even indexes. Pages 2
        // to 5 are indexes 1 to 4; "odd" keeps 2 and 4, which are pages 3 and 5.
        const std::uint32_t keep = parity == "odd" ? 0 : 1;
        std::erase_if(chosen, [keep](std::uint32_t i) { return i % 2 != keep; });
    } else if (parity != "all") {
        return core_base::err(
            CmdError::bad_params("unknown parity `" + parity + "`; use all, odd or even"));
    }
    // Parity can remove everything, for example page 2 alone with "odd", and "all" chooses nothing
    // when count is 0.
    if (chosen.empty())
        return core_base::err(CmdError::bad_params("no pages to print with these settings"));
    PrintPlan out;
    out.chosen = chosen.size();
    out.copies = read_copies(args);
    // Checked before the order is reserved and filled, so an oversized job is refused without
    // allocating its list.
    if (out.chosen * out.copies > JOB_LIMIT)
        return core_base::err(CmdError::bad_params(
            std::to_string(out.chosen) + " pages \u00d7 " + std::to_string(out.copies) +
            " copies is more than the " + std::to_string(JOB_LIMIT) + " pages one print job can hold"));
    const auto collate = p::boolean(args, "collate");
    out.order.reserve(out.chosen * out.copies);
    // Collation is the default when the argument is absent. Two pages in two copies give 0, 1, 0,
    // 1 collated and 0, 0, 1, 1 with collate set to false.
    if (collate && !*collate) {
        for (std::uint32_t page : chosen)
            out.order.insert(out.order.end(), out.copies, page);
    } else {
        for (std::uint32_t c = 0; c < out.copies; ++c)
            out.order.insert(out.order.end(), chosen.begin(), chosen.end());
    }
    return out;
}

// An empty result is a success, not an error: print_pdf then leaves the fit option unset. A
// missing value, null, "none" and "document" all lead there.
core_base::Result<std::optional<Paper>, CmdError> paper(const jsonkit::Value& args) {
    const jsonkit::Value* v = args.get("paper");
    if (!v || v->is_null())
        return std::optional<Paper>{};
    const std::string* text = v->as_string();
    if (!text)
        return core_base::err(CmdError::bad_params("paper must be a paper size name or none"));
    const std::string lower = core_base::text::ascii_lower(core_base::text::trim_white_space(*text));
    if (lower == "none" || lower == "document")
        return std::optional<Paper>{};
    if (auto found = scribola_geom::paper_by_name(*text))
        return std::optional<Paper>(*found);
    std::string quoted;
    std::size_t chars = 0;
    // Quotes at most 40 characters of the unknown name, cutting between characters and not inside
    // a multi-byte one.
    for (std::size_t i = 0; i < text->size() && chars < 40; ++chars) {
        const auto d = core_base::text::utf8_decode(*text, i);
        const std::size_t n = d.length == 0 ? 1 : d.length;
        quoted.append(*text, i, n);
        i += n;
    }
    std::string names;
    for (const auto& p : scribola_geom::PAPERS) {
        if (!names.empty())
            names += ", ";
        names += p.name;
    }
    return core_base::err(
        CmdError::bad_params("unknown paper `" + quoted + "`; use none or one of " + names));
}

} // namespace scribola_engine::print

namespace scribola_engine::session {

// Uses zero-based page indexes and keeps first at or below last. An end of the selection that has
// no caret position falls back: the start to page 0, the end to the start's page.
std::pair<std::size_t, std::size_t> Session::current_pages(const DocLayout& layout) const {
    const auto* pages = session::pages_of(layout);
    if (!pages)
        return {0, 0};
    const auto [start, end] = selection.ordered();
    std::size_t first = 0;
    if (auto c = pages->caret_on(start, page_hint()))
        first = c->page;
    std::size_t last = first;
    if (auto c = pages->caret_on(end, page_hint()))
        last = std::max(first, c->page);
    return {first, last};
}

// The layout is made with the same markup setting that the PDF export gets, so page numbers are
// resolved against the pages that will be written. `laid` has to stay alive until the export is
// done, because `pages` is taken from it.
core_base::Result<std::pair<std::string, print::PrintPlan>, cmd::CmdError>
Session::print_pdf(const jsonkit::Value& args) const {
    using namespace print;
    using cmd::CmdError;
    const io::ExportOptions options = cmd::file::export_options(*this, args);
    auto laid = export_layout_with(options.markup);
    const auto* pages = session::pages_of(*laid);
    const std::size_t count = pages ? pages->pages.size() : 0;
    const auto [first, last] = current_pages(*laid);
    SEVO_TRY(PrintPlan made, plan(args, count, first, last));
    SEVO_TRY(std::optional<Paper> chosen_paper, paper(args));
    // Without pages, "all" and "custom" have already failed in plan; "current" and "selection" get
    // this far because their index is clamped to 0.
    if (!pages)
        return core_base::err(CmdError::failed("the document has no pages to export"));
    scribola_pdf::PdfOptions po;
    po.pages = made.order;
    if (chosen_paper)
        po.fit = scribola_pdf::PaperFit{1, chosen_paper->width, chosen_paper->height};
    // With several copies the same page occurs more than once in the order, and the PDF is then
    // written untagged.
    po.tagged = made.copies == 1;
    po.markup = options.markup;
    po.balloons = options.with_comments();
    po.compress = true;
    auto bytes = scribola_pdf::export_layout(document, *pages, po);
    if (!bytes.ok())
        return core_base::err(CmdError::failed(bytes.error().display()));
    return std::pair{std::move(bytes).value(), std::move(made)};
}

} // namespace scribola_engine::session

namespace scribola_engine::print {

cmd::CmdResult print_pdf_command(Session& s, const jsonkit::Value& args) {
    auto path_arg = p::str(args, "path");
    if (!path_arg)
        return core_base::err(CmdError::bad_params("`path` (string) is required"));
    std::string path(*path_arg);
    // The length test comes first because size() - 4 would wrap for shorter paths. "report.PDF"
    // stays as it is, while "report.txt" becomes "report.txt.pdf".
    if (!(path.size() > 3 && core_base::text::ascii_lower(path.substr(path.size() - 4)) == ".pdf"))
        path += ".pdf";
    // The whole PDF is built in memory before the file is written, so a bad argument or failed
    // export leaves an existing file at the path untouched.
    SEVO_TRY(auto job, s.print_pdf(args));
    if (auto w = io::write_file(path, job.first); !w.ok())
        return core_base::err(CmdError::failed(std::move(w).error()));
    jsonkit::Object o;
    o.push("path", core_base::text::utf8_lossy(path));
    // Counts pages with copies included: three chosen pages in two copies report pages 6, chosen 3
    // and copies 2.
    o.push("pages", static_cast<std::uint64_t>(job.second.order.size()));
    o.push("chosen", job.second.chosen);
    o.push("copies", static_cast<std::uint64_t>(job.second.copies));
    o.push("bytes", static_cast<std::uint64_t>(job.first.size()));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::print
