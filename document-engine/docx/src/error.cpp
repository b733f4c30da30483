/*
 * Turns the library's error and flavor values into the strings shown to users or written into
 * packages, and maps file extensions to flavors. Each function is a lookup on its argument and
 * keeps no state. An extension leads through flavor_from_ext to a Flavor, from which
 * main_content_type and flavor_name take their strings.
 */
#include "scribola_docx/error.hpp"

#include "core_base/text.hpp"
#include "text_util.hpp"

namespace scribola_docx {

std::string DocxError::text() const {
    // Three kinds have a fixed sentence and leave the payload out; the others put it after a
    // prefix.
    switch (kind) {
    case Kind::InvalidZip: return "not a valid zip package: " + payload;
    case Kind::MissingPart: return "missing part: " + payload;
    case Kind::MalformedXml: return "malformed XML: " + payload;
    case Kind::LimitExceeded: return "limit exceeded: " + payload;
    case Kind::NotWordDocument: return "not a Word document: " + payload;
    case Kind::NotWordXml: return "not a Word XML document";
    case Kind::PasswordRequired: return "this document is protected with a password";
    case Kind::WrongPassword: return "the password is incorrect";
    case Kind::Encryption: return "encrypted document: " + payload;
    }
    // Reached when kind matches no case; the payload then stands alone.
    return payload;
}

std::string shown(std::string_view s) {
    std::string out;
    core_base::text::append_shown_escaped(out, s, core_base::text::Quote::Keep);
    return out;
}

std::optional<Flavor> flavor_from_ext(std::string_view ext) {
    // Lowered first, so "DOCX" and "docx" give the same flavor. The extension is compared without
    // a dot: ".docx" gives nothing.
    std::string lower = core_base::text::ascii_lower(ext);
    if (lower == "docx") return Flavor::Document;
    if (lower == "docm") return Flavor::MacroDocument;
    if (lower == "dotx") return Flavor::Template;
    if (lower == "dotm") return Flavor::MacroTemplate;
    return std::nullopt;
}

std::string_view main_content_type(Flavor f) {
    switch (f) {
    case Flavor::Document:
        return "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    case Flavor::MacroDocument: return "application/vnd.ms-word.document.macroEnabled.main+xml";
    case Flavor::Template:
        return "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
    case Flavor::MacroTemplate:
        return "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
    }
    return {};
}

std::string_view flavor_name(Flavor f) {
    switch (f) {
    case Flavor::Document: return "Document";
    case Flavor::MacroDocument: return "MacroDocument";
    case Flavor::Template: return "Template";
    case Flavor::MacroTemplate: return "MacroTemplate";
    }
    return {};
}

} // namespace scribola_docx
