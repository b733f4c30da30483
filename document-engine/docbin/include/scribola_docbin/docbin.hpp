#pragma once
// The reader of binary Word 97-2003 documents (.doc): a compound file holding
// the WordDocument stream, its table stream and the Data stream, read into
// one Document. Password-protected files (XOR obfuscation, RC4 and RC4
// CryptoAPI) open only with their password. There is no writer.
//
// Nothing in the file is trusted: every count is capped before anything is
// allocated, every slice is checked against its own stream, offsets and
// character positions saturate, and every failure is one DocbinError with
// no partial document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "scribola_doc/document.hpp"

namespace scribola_docbin {

struct DocbinError {
    enum class Kind : std::uint8_t {
        NotCompoundFile,
        NotWordDocument,
        PasswordRequired,
        WrongPassword,
        Encrypted,
        LimitExceeded,
        Malformed
    };
    Kind kind = Kind::Malformed;
    std::string detail; // empty for the two password kinds

    static DocbinError not_compound(std::string d) { return {Kind::NotCompoundFile, std::move(d)}; }
    static DocbinError not_word(std::string d) { return {Kind::NotWordDocument, std::move(d)}; }
    static DocbinError password_required() { return {Kind::PasswordRequired, {}}; }
    static DocbinError wrong_password() { return {Kind::WrongPassword, {}}; }
    static DocbinError encrypted(std::string d) { return {Kind::Encrypted, std::move(d)}; }
    static DocbinError limit(std::string d) { return {Kind::LimitExceeded, std::move(d)}; }
    static DocbinError malformed(std::string d) { return {Kind::Malformed, std::move(d)}; }

    // The display text: the kind's fixed form with the detail inserted as is.
    std::string text() const;
    bool operator==(const DocbinError&) const = default;
};

template <class T> using Result = core_base::Result<T, DocbinError>;

// The display texts of the two password kinds; the opening road knows them
// by this wording.
inline constexpr std::string_view PASSWORD_REQUIRED_TEXT = "this document is protected with a password";
inline constexpr std::string_view WRONG_PASSWORD_TEXT = "the password is incorrect";

// The whole file's bytes into a document. A password given for a file that
// is not encrypted is not used.
Result<scribola_doc::Document> read_with_password(std::string_view bytes,
                                                  std::optional<std::string_view> password);

// Whether the bytes are a compound file whose WordDocument stream is an
// encrypted Word 97-2003 document (so the caller asks for a password first).
// Reports no error: anything else is false.
bool is_encrypted(std::string_view bytes);

} // namespace scribola_docbin
