// Reads arbitrary bytes as a Word 97-2003 document, without a password and,
// when the bytes ask for one, with the password of the encrypted seeds; a
// document that reads must hold at least one block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_docbin/docbin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)scribola_docbin::is_encrypted(bytes);
    auto doc = scribola_docbin::read_with_password(bytes, std::nullopt);
    if (!doc && doc.error().kind == scribola_docbin::DocbinError::Kind::PasswordRequired)
        doc = scribola_docbin::read_with_password(bytes, "tajné heslo");
    if (doc && doc->body.empty())
        std::abort();
    return 0;
}
