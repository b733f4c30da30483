// Stand-ins for the containers and side formats whose readers and writers
// are not part of this build: each answers with one plain failure text (or
// "not handled"), so the roads around them already take their final shape.
#include "file/containers.hpp"

#include <cstring>

namespace scribola_engine::io::containers {

namespace {
constexpr std::string_view CFB_MAGIC = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// "EncryptionInfo" as a compound file names its streams (UTF-16LE).
constexpr char ENCRYPTION_INFO[] = "E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0";
} // namespace

// replaced at merge
bool is_encrypted(std::string_view bytes) {
    if (bytes.substr(0, CFB_MAGIC.size()) != CFB_MAGIC)
        return false;
    const std::string_view name(ENCRYPTION_INFO, sizeof ENCRYPTION_INFO - 1);
    return bytes.find(name) != std::string_view::npos;
}

// replaced at merge
FileResult<scribola_doc::Document> read_with_password(std::string_view,
                                                      const std::optional<std::string>& password) {
    if (!password)
        return core_base::err(std::string(PASSWORD_MISSING));
    return core_base::err(std::string("encrypted document: this build doesn't decrypt documents yet"));
}

// replaced at merge
FileResult<std::string> encrypt(std::string_view, std::string_view, std::uint32_t) {
    return core_base::err(std::string("encrypted document: this build doesn't encrypt documents yet"));
}

// replaced at merge
XmlKind sniff_xml(std::string_view) { return XmlKind::Neither; }

// replaced at merge
FileResult<scribola_doc::Document> read_xml(std::string_view) {
    return core_base::err(std::string("Word XML documents aren't read by this build yet"));
}

// replaced at merge
FileResult<std::string> write_flat(const scribola_doc::Document&) {
    return core_base::err(std::string("Word XML documents aren't written by this build yet"));
}

// replaced at merge
FileResult<std::string> write_wordml2003(const scribola_doc::Document&) {
    return core_base::err(std::string("Word 2003 XML documents aren't written by this build yet"));
}

// replaced at merge
FileResult<Opened> read_doc97(std::string_view, const std::optional<std::string>&) {
    return core_base::err(std::string("Word 97-2003 documents aren't read by this build yet"));
}

// replaced at merge
std::optional<FileResult<scribola_doc::Document>>
import_side_format(std::string_view, std::string_view, const scribola_doc::SectionProps&) {
    return std::nullopt;
}

// replaced at merge
std::optional<FileResult<std::string>> export_side_format(std::string_view,
                                                          const scribola_doc::Document&, bool) {
    return std::nullopt;
}

// replaced at merge
FileResult<scribola_doc::Document> import_text(std::string_view, const scribola_doc::SectionProps&) {
    return core_base::err(std::string("plain text isn't read by this build yet"));
}

// replaced at merge
bool is_text(std::string_view) { return false; }

// replaced at merge
FileResult<std::string> export_text(const scribola_doc::Document&, bool) {
    return core_base::err(std::string("plain text isn't written by this build yet"));
}

// replaced at merge
std::vector<std::pair<std::string, std::string>> embedded_fonts(const scribola_doc::Document&) {
    return {};
}

} // namespace scribola_engine::io::containers
