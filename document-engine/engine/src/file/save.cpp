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

namespace scribola_engine::io {

namespace {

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
    const auto pages = export_pages(doc, options);
    if (pages.pages.empty())
        return core_base::err(std::string("no page 1"));
    auto png = scribola_render::render_page(doc, pages.pages.front(), {}, 2.0f).to_png();
    if (png.empty())
        return core_base::err(std::string("no page 1"));
    return std::string(png.begin(), png.end());
}

FileResult<std::string> pdf_of(const scribola_doc::Document& doc, const ExportOptions& options) {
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

FileResult<std::string> save_bytes_opts(std::string_view name, const scribola_doc::Document& doc,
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

FileResult<std::string> save_bytes_with(std::string_view name, const scribola_doc::Document& doc,
                                        std::optional<std::string_view> password,
                                        const ExportOptions& options) {
    // A password is for Word packages only; any other format ignores it.
    if (password)
        if (auto flavor = scribola_docx::flavor_from_ext(lower_extension(name)))
            return containers::write_with_password(doc, *flavor, *password);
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
