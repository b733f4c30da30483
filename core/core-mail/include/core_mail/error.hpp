#pragma once
// The mail engine's one error value. Every protocol operation fails with it;
// the kinds are told apart by what the user is shown.
#include <cstdint>
#include <string>

namespace core_mail {

struct Error {
    enum class Kind : std::uint8_t {
        Unreachable,   // "the mail server cannot be reached: {}"
        SignInRefused, // "the mail server refused the sign-in"
        Answered,      // "the mail server answered {}: {}"
        Refused,       // "the mail server: {} {}" (a kind, a detail)
        Server,        // "the mail server: {}"
        NoSuchMessage, // "no such message"
        LocalCopy,       // "the local copy: {}"
        CredentialStore, // "the credential store: {}"
        File,          // "the file: {}"
    };
    Kind kind = Kind::Server;
    std::string first;
    std::string second;
    std::uint16_t status = 0;

    static Error unreachable(std::string why) { return {Kind::Unreachable, std::move(why), {}, 0}; }
    static Error sign_in_refused() { return {Kind::SignInRefused, {}, {}, 0}; }
    static Error answered(std::uint16_t code, std::string text) { return {Kind::Answered, std::move(text), {}, code}; }
    static Error refused(std::string kind, std::string detail) {
        return {Kind::Refused, std::move(kind), std::move(detail), 0};
    }
    static Error server(std::string why) { return {Kind::Server, std::move(why), {}, 0}; }
    static Error no_such_message() { return {Kind::NoSuchMessage, {}, {}, 0}; }
    static Error local_copy(std::string why) { return {Kind::LocalCopy, std::move(why), {}, 0}; }
    static Error credential_store(std::string why) { return {Kind::CredentialStore, std::move(why), {}, 0}; }
    static Error file(std::string why) { return {Kind::File, std::move(why), {}, 0}; }

    // Shown through text(); no caller pads an error, so no formatter is
    // given.
    std::string text() const;
    bool operator==(const Error&) const = default;
};

} // namespace core_mail

namespace core_mail::account {

// Why an account's sign-in material could not be had.
struct Denied {
    enum class Kind : std::uint8_t { Expired, NoAnswer, NoMail, NoAddress, Answered, NoPassword, Other };
    Kind kind = Kind::Other;
    std::uint16_t status = 0; // Answered
    std::string other;        // Other, shown unchanged

    std::string text() const;
    bool operator==(const Denied&) const = default;
};

} // namespace core_mail::account
