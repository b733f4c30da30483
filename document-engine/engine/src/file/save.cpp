// The save road: a document into the bytes of the format its destination's
// extension names, then through the safe save. The whole file is made in
// memory first, so nothing touches the disk when a writer fails.
#include "file/containers.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_pdf/export.hpp"
#include "scribola_render/render.hpp"

#include <new>
#include <stdexcept>

namespace scribola_engine::io {

namespace {

// Laying out a paragraph holds it whole, at some 12 bytes a character at the
// most beside the document and the pages written from it: a paragraph past
// this many characters (some 400 MB laid out) is refused before it
// is laid out.
constexpr std::size_t LAID_OUT_PARAGRAPH_MAX = 32'000'000;

std::size_t characters_of(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The longest paragraph of every story, in characters.
std::size_t longest_paragraph(const scribola_doc::Document& doc) {
    std::size_t longest = 0;
    const auto visit = [&](const scribola_doc::Paragraph& p) {
        if (p.text.size() > longest)
            longest = std::max(longest, characters_of(p.text));
    };
    for (const auto& b : doc.body)
        scribola_doc::for_each_para(*b, visit);
    for (const auto& [id, part] : doc.parts)
        for (const auto& b : part.blocks)
            scribola_doc::for_each_para(*b, visit);
    return longest;
}

FileResult<void> check_can_lay_out(const scribola_doc::Document& doc) {
    if (const std::size_t n = longest_paragraph(doc); n > LAID_OUT_PARAGRAPH_MAX)
        return core_base::err("a paragraph of " + std::to_string(n) + " characters is too long to lay out (at most " +
                              std::to_string(LAID_OUT_PARAGRAPH_MAX) + ")");
    return core_base::ok;
}

std::string out_of_memory(std::string_view name) {
    return std::string(name) + ": the document is too large to save (memory ran out)";
}

// The document laid out as printed pages, balloons beside them when comments
// show; the paragraph cache goes with the call, as nothing lays out again.
// Without balloons the pages come without their line index: only a PDF's
// bookmarks read it, and the PDF writer builds it when there are some.
scribola_layout::DocLayout export_pages(const scribola_doc::Document& doc, const ExportOptions& options) {
    session::LayoutOptions lo;
    lo.for_export = true;
    lo.show_comments = options.with_comments();
    lo.key.numeral = options.numerals;
    auto layout_options = session::page_layout_options(lo);
    layout_options.line_index = layout_options.balloons;
    scribola_layout::LayoutCache cache;
    return scribola_layout::layout(doc, cache, layout_options);
}

FileResult<std::string> png_of_first_page(const scribola_doc::Document& doc,
                                          const ExportOptions& options) {
    SEVO_CHECK(check_can_lay_out(doc));
    const auto pages = export_pages(doc, options);
    if (pages.pages.empty())
        return core_base::err(std::string("no page 1"));
    scribola_render::RenderOptions ro;
    ro.view.fade_margin_items = true;
    auto png = scribola_render::render_page(doc, pages.pages.front(), ro, 2.0f).to_png();
    // An encoder that gives nothing would put an empty file in place of the
    // one there.
    if (png.empty())
        return core_base::err(std::string("no page 1"));
    return std::string(png.begin(), png.end());
}

FileResult<std::string> pdf_of(const scribola_doc::Document& doc, const ExportOptions& options) {
    SEVO_CHECK(check_can_lay_out(doc));
    scribola_pdf::PdfOptions po;
    po.markup = options.markup;
    po.balloons = options.with_comments();
    po.numerals = static_cast<scribola_layout::NumeralMode>(options.numerals <= 3 ? options.numerals : 0);
    // The pages are this export's alone: each goes once it is in the PDF.
    auto r = scribola_pdf::export_made_layout(doc, [&] { return export_pages(doc, options); }, po);
    if (!r.ok())
        return core_base::err(r.error().display());
    return std::move(r).value();
}

FileResult<void> store(const std::string& path, std::string_view bytes) {
    auto r = safe_save::write(path, bytes);
    if (!r.ok())
        return core_base::err(path + ": " + r.error().text);
    return core_base::ok;
}

} // namespace

namespace {

FileResult<std::string> make_bytes(std::string_view name, const scribola_doc::Document& doc,
                                   const ExportOptions& options) {
    const std::string ext = lower_extension(name);
    if (ext == "txt" || ext == "text")
        return containers::export_text(doc, options.with_comments());
    if (ext == "json")
        return json::document_to_text(doc);
    if (auto flavor = scribola_docx::flavor_from_ext(ext)) {
        auto r = scribola_docx::write::write_as(doc, *flavor);
        if (!r.ok())
            return core_base::err(r.error().text());
        return std::move(r).value();
    }
    if (ext == "xml")
        return options.wordml2003 ? containers::write_wordml2003(doc) : containers::write_flat(doc);
    if (ext == "png")
        return png_of_first_page(doc, options);
    if (ext == "pdf")
        return pdf_of(doc, options);
    if (auto side = containers::export_side_format(ext, doc, options.with_comments()))
        return std::move(*side);
    return core_base::err(std::string(name) + ": can't save as `." + ext + "`");
}

} // namespace

// A document too large for the memory there is fails the save, as any other
// fault of a writer does, instead of escaping as an exception.
FileResult<std::string> save_bytes_opts(std::string_view name, const scribola_doc::Document& doc,
                                        const ExportOptions& options) {
    try {
        return make_bytes(name, doc, options);
    } catch (const std::bad_alloc&) {
        return core_base::err(out_of_memory(name));
    } catch (const std::length_error&) {
        return core_base::err(out_of_memory(name));
    }
}

FileResult<std::string> save_bytes_with(std::string_view name, const scribola_doc::Document& doc,
                                        std::optional<std::string_view> password,
                                        const ExportOptions& options) {
    // A password is for Word packages only; any other format ignores it.
    if (password)
        if (auto flavor = scribola_docx::flavor_from_ext(lower_extension(name))) {
            try {
                return containers::write_with_password(doc, *flavor, *password);
            } catch (const std::bad_alloc&) {
                return core_base::err(out_of_memory(name));
            } catch (const std::length_error&) {
                return core_base::err(out_of_memory(name));
            }
        }
    return save_bytes_opts(name, doc, options);
}

FileResult<void> save_path_with(const std::string& path, const scribola_doc::Document& doc,
                                std::optional<std::string_view> password,
                                const ExportOptions& options) {
    SEVO_CHECK(file_access::check_write(path));
    SEVO_TRY(std::string bytes, save_bytes_with(path, doc, password, options));
    return store(path, bytes);
}

FileResult<void> write_file(const std::string& path, std::string_view bytes) {
    SEVO_CHECK(file_access::check_write(path));
    return store(path, bytes);
}

} // namespace scribola_engine::io
