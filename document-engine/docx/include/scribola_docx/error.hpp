#pragma once
// The one error of the Word package layer and the package flavours.
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"

namespace scribola_docx {

// Callers use only the display text; the two password texts are compared
// verbatim by the engine.
struct DocxError {
    enum class Kind {
        InvalidZip,
        MissingPart,
        MalformedXml,
        LimitExceeded,
        NotWordDocument,
        NotWordXml,
        PasswordRequired,
        WrongPassword,
        Encryption,
    };
    Kind kind = Kind::InvalidZip;
    std::string payload;

    static DocxError invalid_zip(std::string t) { return {Kind::InvalidZip, std::move(t)}; }
    static DocxError missing_part(std::string t) { return {Kind::MissingPart, std::move(t)}; }
    static DocxError malformed_xml(std::string t) { return {Kind::MalformedXml, std::move(t)}; }
    static DocxError limit_exceeded(std::string t) { return {Kind::LimitExceeded, std::move(t)}; }
    static DocxError not_word_document(std::string t) { return {Kind::NotWordDocument, std::move(t)}; }
    static DocxError encryption(std::string t) { return {Kind::Encryption, std::move(t)}; }

    std::string text() const;
    bool operator==(const DocxError&) const = default;
};

template <class T> using DocxResult = core_base::Result<T, DocxError>;

enum class Flavor { Document, MacroDocument, Template, MacroTemplate };

// The flavour of an extension given without its dot (ASCII case ignored).
std::optional<Flavor> flavor_from_ext(std::string_view ext);
// The content type of the main document part in a package of this flavour.
std::string_view main_content_type(Flavor f);
// The variant's name ("Document", "MacroDocument", ...).
std::string_view flavor_name(Flavor f);
inline bool holds_macros(Flavor f) { return static_cast<int>(f) % 2 == 1; }

} // namespace scribola_docx
