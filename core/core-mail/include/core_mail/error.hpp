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
        Status,        // "the mail server answered {}: {}"
        Method,        // "the mail server: {} {}" (JMAP error type, description)
        Server,        // "the mail server: {}"
        NoSuchMessage, // "no such message"
        Local,         // "the local copy: {}"
        Credentials,   // "the credential store: {}"
        File,          // "the file: {}"
    };
    Kind kind = Kind::Server;
    std::string first;
    std::string second;
    std::uint16_t status = 0;

    static Error unreachable(std::string why) { return {Kind::Unreachable, std::move(why), {}, 0}; }
    static Error sign_in_refused() { return {Kind::SignInRefused, {}, {}, 0}; }
    static Error answered(std::uint16_t code, std::string text) { return {Kind::Status, std::move(text), {}, code}; }
    static Error method(std::string type, std::string description) {
        return {Kind::Method, std::move(type), std::move(description), 0};
    }
    static Error server(std::string why) { return {Kind::Server, std::move(why), {}, 0}; }
    static Error no_such_message() { return {Kind::NoSuchMessage, {}, {}, 0}; }
    static Error local(std::string why) { return {Kind::Local, std::move(why), {}, 0}; }
    static Error credentials(std::string why) { return {Kind::Credentials, std::move(why), {}, 0}; }
    static Error file(std::string why) { return {Kind::File, std::move(why), {}, 0}; }

    std::string text() const;
    bool operator==(const Error&) const = default;
};

} // namespace core_mail
