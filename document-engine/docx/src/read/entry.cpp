// The password and single-file XML roads into the reader.
#include <utility>

#include "scribola_docx/crypt.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/read.hpp"

namespace scribola_docx {

DocxResult<scribola_doc::Document> read_with_password(std::string_view bytes,
                                                      std::optional<std::string_view> password) {
    // Plain bytes take the ordinary road.
    if (!crypt::is_encrypted(bytes))
        return read::read(bytes);
    SEVO_TRY(crypt::SecretBytes plain, crypt::decrypt(bytes, password));
    // `plain` wipes its whole buffer when it goes, on either outcome.
    SEVO_TRY(package::Package pkg, package::open_zip(plain.view()));
    return read::read_main_part(std::move(pkg));
}

DocxResult<scribola_doc::Document> read_xml(std::string_view bytes) {
    if (bytes.size() > MAX_XML_FILE)
        return core_base::err(DocxError::limit_exceeded("XML file of " + std::to_string(bytes.size()) + " bytes"));
    package::Package pkg;
    switch (flat::sniff_xml(bytes)) {
    case flat::XmlKind::FlatPackage: {
        SEVO_TRY(pkg, flat::read_package(bytes));
        break;
    }
    case flat::XmlKind::WordXml2003: {
        SEVO_TRY(pkg, wordml2003::read(bytes));
        break;
    }
    case flat::XmlKind::Other: return core_base::err(DocxError{DocxError::Kind::NotWordXml, {}});
    }
    return read::read_main_part(std::move(pkg));
}

} // namespace scribola_docx
