// The containers the Word package layer and the binary Word reader read and
// write, as the open and save roads reach them.
#include "file/containers.hpp"

#include "scribola_docbin/docbin.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/fonts.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"

namespace scribola_engine::io::containers {

// The Word package layer answers these; the road only turns its errors into
// the display texts it passes on.
bool is_encrypted(std::string_view bytes) { return scribola_docx::crypt::is_encrypted(bytes); }

FileResult<scribola_doc::Document> read_with_password(std::string_view bytes,
                                                      std::optional<std::string_view> password) {
    auto r = scribola_docx::read_with_password(bytes, password);
    if (!r.ok())
        return core_base::err(r.error().text());
    return std::move(r).value();
}

FileResult<std::string> write_with_password(const scribola_doc::Document& doc,
                                            scribola_docx::Flavor flavor,
                                            std::string_view password) {
    auto r = scribola_docx::write_with_password(doc, flavor, password);
    if (!r.ok())
        return core_base::err(r.error().text());
    return std::move(r).value();
}

XmlKind sniff_xml(std::string_view bytes) { return scribola_docx::flat::sniff_xml(bytes); }

FileResult<scribola_doc::Document> read_xml(std::string_view bytes) {
    auto r = scribola_docx::read_xml(bytes);
    if (!r.ok())
        return core_base::err(r.error().text());
    return std::move(r).value();
}

FileResult<std::string> write_flat(const scribola_doc::Document& doc) {
    auto r = scribola_docx::flat::write(doc);
    if (!r.ok())
        return core_base::err(r.error().text());
    return std::move(r).value();
}

FileResult<std::string> write_wordml2003(const scribola_doc::Document& doc) {
    auto r = scribola_docx::wordml2003_write::write(doc);
    if (!r.ok())
        return core_base::err(r.error().text());
    return std::move(r).value();
}

std::vector<std::pair<std::string, std::string>> embedded_fonts(const scribola_doc::Document& doc) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& f : scribola_docx::fonts::embedded_fonts(doc))
        out.emplace_back(std::move(f.name), std::string(f.data.begin(), f.data.end()));
    return out;
}

} // namespace scribola_engine::io::containers

namespace scribola_engine::io {

// The binary Word reader; the road keeps whether the file was encrypted with
// the document, and passes the display text of a failure on.
FileResult<Opened> read_doc97(std::string_view bytes, std::optional<std::string_view> password) {
    const bool encrypted = scribola_docbin::is_encrypted(bytes);
    auto r = scribola_docbin::read_with_password(bytes, password);
    if (!r.ok())
        return core_base::err(r.error().text());
    return Opened{std::move(r).value(), encrypted};
}

} // namespace scribola_engine::io
