/*
 * Builds a function that reads a password from the credential store each time it is called and
 * hands it over in a `SignIn`, wiping the store's buffer at once and the `SignIn`'s own password
 * on destruction.
 */
#include "core_mail/credentials.hpp"

#include <openssl/crypto.h>

#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "net.hpp"

namespace core_mail::account {

SignIn::~SignIn() { net::wipe(password); }

std::function<core_base::Result<SignIn, Denied>()> PasswordCredentials::grant() const {
    // Captures copies, so the function does not depend on this object's lifetime.
    return [key = key, second = second, settings = settings, service = service]() -> core_base::Result<SignIn, Denied> {
        auto stored = core_base::credentials::get(service, key);
        std::optional<std::string> password;
        if (stored && *stored) {
            auto& bytes = **stored;
            std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (core_base::text::utf8_valid(text))
                password.emplace(text);
            // The store's buffer, over its whole capacity, before it goes.
            bytes.resize(bytes.capacity());
            OPENSSL_cleanse(bytes.data(), bytes.size());
        }
        // A failed lookup, a missing entry and bytes that are not UTF-8 all give this same answer.
        if (!password)
            return core_base::err(Denied{Denied::Kind::NoPassword, 0, {}});
        SignIn out;
        out.settings = settings;
        out.key = key;
        out.second = second;
        out.password = std::move(*password);
        return out;
    };
}

} // namespace core_mail::account
