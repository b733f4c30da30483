#include "soubory/sign_in.hpp"

#include "http.hpp"
#include "sign_in_steps.hpp"
#include "soubory/place.hpp"

namespace soubory::sign_in {

std::string words(const SignInError& e) {
    using K = SignInError::Kind;
    switch (e.kind) {
    case K::Unreachable:
        return "Server neodpovídá.";
    case K::UntrustedCertificate:
        return "Certifikát serveru není důvěryhodný.";
    case K::NotOffered:
        return "Tento server přihlášení nenabízí.";
    case K::Refused:
        return "Jméno nebo heslo nesedí.";
    case K::TooManyAttempts:
        return "Z tohoto místa je příliš mnoho pokusů.";
    case K::Locked:
        if (e.locked_until)
            return "Účet je zamčený do " + place::clock(*e.locked_until) + ".";
        return "Účet je zamčený.";
    case K::ProviderFailed:
        return "Přihlášení u poskytovatele se nepovedlo.";
    case K::TimedOut:
        return "Přihlášení nedoběhlo včas. Zkuste to znovu.";
    case K::Cancelled:
        return "";
    case K::BrowserFailed:
        return "Prohlížeč se nepodařilo otevřít.";
    case K::Other:
        return "Přihlášení se nepovedlo.";
    }
    return "Přihlášení se nepovedlo.";
}

// --- the shared steps ---------------------------------------------------------

namespace {

SignInError from_native(const core_clients::native::Failure& e) {
    // The two enumerations list the same kinds in the same order.
    return {static_cast<SignInError::Kind>(static_cast<int>(e.kind)), e.locked_until, e.text};
}

} // namespace

namespace steps {

SignInError classify(const core_clients::native::Failure& failure) {
    return from_native(failure);
}

// The app takes the account's name from the server's root, read as the base's
// own name is (its status is not looked at: the body decides).
core_base::Result<DeviceTicket, SignInError> confirm_name(http::Client& client,
                                                          const std::string& server,
                                                          DeviceTicket ticket) {
    auto name = core_clients::native::fetch_name(client.raw(), server + "/api/me", ticket.token);
    if (!name)
        return core_base::err(from_native(name.error()));
    ticket.name = std::move(name).value();
    return ticket;
}

} // namespace steps

// --- the operations -------------------------------------------------------------

namespace {

// A client for signing in at server, refused where credentials would travel in
// the clear; the error is the text to show.
core_base::Result<std::unique_ptr<http::Client>, std::string>
client_for(const std::string& server) {
    if (!http::safe_for_credentials(server))
        return core_base::err(std::string(kPlainHttp));
    auto client = std::make_unique<http::Client>();
    if (!client->ok())
        return core_base::err(words(SignInError::other("")));
    return client;
}

} // namespace

core_base::Result<Options, std::string> options(const std::string& server) {
    SEVO_TRY(std::unique_ptr<http::Client> client, client_for(server));
    // The app's sign-in requests all go under "/core": options found
    // elsewhere would offer a form whose requests then fail.
    auto o = core_clients::native::options(client->raw(), server, {"/core"});
    if (!o)
        return core_base::err(words(steps::classify(o.error())));
    return std::move(o->second);
}

core_base::Result<SignInStep, std::string>
password(const std::string& server, const std::string& name, const std::string& password) {
    SEVO_TRY(std::unique_ptr<http::Client> client, client_for(server));
    auto run = [&]() -> core_base::Result<SignInStep, SignInError> {
        auto signed_in = core_clients::native::password(client->raw(), server + "/core", name,
                                                        password);
        if (!signed_in)
            return core_base::err(steps::classify(signed_in.error()));
        if (auto* pending =
                std::get_if<core_clients::native::Signed::SecondFactor>(&signed_in->step))
            return SignInStep{SignInStep::SecondFactor{std::move(pending->ticket)}};
        auto& done = std::get<core_clients::native::Signed::Done>(signed_in->step);
        SEVO_TRY(DeviceTicket ticket,
                 steps::confirm_name(*client, server, {std::move(done.token), std::move(done.name)}));
        return SignInStep{SignInStep::Signed{std::move(ticket)}};
    };
    auto r = run();
    if (!r)
        return core_base::err(words(r.error()));
    return std::move(r).value();
}

core_base::Result<DeviceTicket, std::string>
second_factor(const std::string& server, const std::string& pending, const std::string& code) {
    SEVO_TRY(std::unique_ptr<http::Client> client, client_for(server));
    auto done = core_clients::native::second_factor(client->raw(), server + "/core", pending, code);
    if (!done) {
        // Only the code step's refusal means a wrong code.
        const SignInError e = steps::classify(done.error());
        if (e.kind == SignInError::Kind::Refused)
            return core_base::err(std::string("Kód nesedí, zkuste ho znovu."));
        return core_base::err(words(e));
    }
    auto ticket =
        steps::confirm_name(*client, server, {std::move(done->first), std::move(done->second)});
    if (!ticket)
        return core_base::err(words(ticket.error()));
    return std::move(ticket).value();
}

} // namespace soubory::sign_in
