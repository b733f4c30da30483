// The side formats by extension.
#include "scribola_formats/dispatch.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_formats/comments.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/odt.hpp"
#include "scribola_formats/latex.hpp"
#include "scribola_formats/markdown.hpp"
#include "scribola_formats/rtf.hpp"
#include "scribola_formats/txt.hpp"

namespace scribola_formats {

namespace {

// This test and the three after it compare exactly and rely on normalize_extension having run
// first.
bool is_txt(std::string_view e) { return e == "txt" || e == "text"; }
bool is_html(std::string_view e) { return e == "htm" || e == "html" || e == "xhtml"; }
bool is_md(std::string_view e) { return e == "md" || e == "markdown"; }
bool is_tex(std::string_view e) { return e == "tex" || e == "ltx" || e == "latex"; }

// US Letter in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches, with one-inch margins and
// the header and footer at half an inch.
model::SectionProps letter_page() {
    model::SectionProps s;
    s.page_w = 612;
    s.page_h = 792;
    s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 72;
    s.header = s.footer = 36;
    return s;
}

// A failed import passes through as it is, because there is no document in it to fill.
std::optional<DocOutcome> finished(DocOutcome r) {
    if (r.ok())
        r.value().ensure_nonempty();
    return r;
}

// An empty optional means the extension is unknown; a known format that fails to import gives an
// outcome holding the failure. A null section means the caller gave none.
std::optional<DocOutcome> read(const std::string &e, std::string_view bytes,
                               const model::SectionProps *section) {
    if (is_txt(e)) {
        scribola_doc::Document d = txt::import(bytes);
        // Plain text is imported without a page setup, so a given section is put in afterwards.
        // Without one the importer's own page stays, not letter_page.
        if (section)
            d.last_section.mut() = *section;
        return finished(std::move(d));
    }
    if (is_html(e))
        return finished(html::import_on(html::decode(bytes), html::PictureLoader{},
                                        section ? *section : letter_page()));
    if (e == "rtf")
        return finished(rtf::import(bytes));
    if (e == "odt") // its own page setup, whatever section is given
        return finished(odt::import(bytes));
    if (is_md(e))
        return finished(markdown::import_on(txt::decode(bytes), section ? *section : letter_page()));
    if (is_tex(e)) // like RTF, the default page whatever section is given
        return finished(latex::import(bytes));
    return std::nullopt;
}

} // namespace

// Removes each leading dot and lowers ASCII letters only: ".HTML" becomes "html".
std::string normalize_extension(std::string_view ext) {
    while (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    std::string out(ext);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// As in read, an empty optional stands for an unknown extension. The ODT writer's result is handed
// on directly, while the others return bytes that are wrapped here.
std::optional<BytesOutcome> export_(std::string_view ext, const scribola_doc::Document &doc) {
    const std::string e = normalize_extension(ext);
    if (is_txt(e))
        return BytesOutcome(txt::export_(doc));
    if (e == "rtf")
        return BytesOutcome(rtf::export_(doc));
    if (e == "odt")
        return odt::export_(doc);
    if (is_html(e))
        return BytesOutcome(html::export_(doc));
    if (is_md(e))
        return BytesOutcome(markdown::export_(doc));
    if (is_tex(e))
        return BytesOutcome(latex::export_(doc));
    return std::nullopt;
}

// Comments are added only to a successful export and only when the flag is set. RTF, ODT and LaTeX
// come back from append unchanged, so the flag adds nothing there.
std::optional<BytesOutcome> export_with(std::string_view ext, const scribola_doc::Document &doc,
                                        std::uint8_t options) {
    auto r = export_(ext, doc);
    if (!r || !r->ok() || !(options & WITH_COMMENTS))
        return r;
    // append compares the extension exactly, so it needs the normalized form and not the caller's
    // spelling.
    return BytesOutcome(comments::append(normalize_extension(ext), doc, std::move(*r).value()));
}

std::optional<DocOutcome> import(std::string_view ext, std::string_view bytes) {
    return read(normalize_extension(ext), bytes, nullptr);
}

// The section is passed as a pointer for the length of the call and copied where a format uses it.
std::optional<DocOutcome> import_on(std::string_view ext, std::string_view bytes,
                                    const scribola_doc::section::SectionProps &section) {
    return read(normalize_extension(ext), bytes, &section);
}

} // namespace scribola_formats
