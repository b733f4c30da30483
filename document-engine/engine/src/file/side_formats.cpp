// The side formats and plain text on the open and save roads: the format
// library's readers and writers chosen by extension.
#include "file/containers.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_formats/comments.hpp"
#include "scribola_formats/dispatch.hpp"
#include "scribola_formats/txt.hpp"

namespace scribola_engine::io::containers {

// Hands documents to and from the scribola_formats library and turns its results into the engine's
// FileResult. The two side-format functions have three outcomes: an empty optional when the
// library returns nothing for the kind, an error when it took the kind but failed, and otherwise
// the value. Callers therefore test the optional before the result inside it. The text functions
// have no empty outcome and build their value directly.
std::optional<FileResult<scribola_doc::Document>>
import_side_format(std::string_view kind, std::string_view bytes,
                   const scribola_doc::SectionProps& defaults) {
    auto r = scribola_formats::import_on(kind, bytes, defaults);
    if (!r)
        return std::nullopt;
    if (!r->ok())
        return FileResult<scribola_doc::Document>(core_base::err(std::move(*r).error()));
    return FileResult<scribola_doc::Document>(std::move(*r).value());
}

std::optional<FileResult<std::string>> export_side_format(std::string_view kind,
                                                          const scribola_doc::Document& doc,
                                                          bool with_comments) {
    auto r = scribola_formats::export_with(kind, doc,
                                           with_comments ? scribola_formats::WITH_COMMENTS : 0);
    if (!r)
        return std::nullopt;
    if (!r->ok())
        return FileResult<std::string>(core_base::err(std::move(*r).error()));
    return FileResult<std::string>(std::move(*r).value());
}

FileResult<scribola_doc::Document> import_text(std::string_view bytes,
                                               const scribola_doc::SectionProps& defaults) {
    scribola_doc::Document d = scribola_formats::txt::import(bytes);
    // Page setup comes from the caller here, so the defaults replace whatever last section the
    // text reader left.
    d.last_section.mut() = defaults;
    d.ensure_nonempty();
    return d;
}

bool is_text(std::string_view bytes) { return scribola_formats::txt::is_text(bytes); }

FileResult<std::string> export_text(const scribola_doc::Document& doc, bool with_comments) {
    std::string text = scribola_formats::txt::export_(doc);
    // append takes over the finished text and hands back its replacement, so export_ has to run
    // first.
    if (with_comments)
        text = scribola_formats::comments::append("txt", doc, std::move(text));
    return text;
}

} // namespace scribola_engine::io::containers
