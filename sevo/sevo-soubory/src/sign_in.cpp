#include "soubory/sign_in.hpp"

#include "core_base/time.hpp"
#include "core_clients/utf8.hpp"
#include "http.hpp"
#include "sign_in_steps.hpp"
#include "soubory/place.hpp"
#include "jsonkit/nul.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

// The options answer: an object, or an array of all the fields in order.
// Every provider field must be there; in the object form the providers and
// the password flag may be left out, in the array form neither may.
template <> struct jsonkit::Record<soubory::sign_in::Provider> {
    using T = soubory::sign_in::Provider;
    static constexpr std::string_view name = "Provider";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("name", &T::name), jsonkit::required("display_name", &T::display_name),
        jsonkit::required("authorization_endpoint", &T::authorization_endpoint),
        jsonkit::required("client_id", &T::client_id), jsonkit::required("scopes", &T::scopes));
};
template <> struct jsonkit::Record<soubory::sign_in::Options> {
    using T = soubory::sign_in::Options;
    static constexpr std::string_view name = "Options";
    static constexpr bool whole_array = true;
    static constexpr auto fields = std::make_tuple(jsonkit::defaulted("providers", &T::providers),
                                                   jsonkit::defaulted("password", &T::password));
};
JSON_READERS(soubory::sign_in::Options);

namespace soubory::sign_in {

using namespace std::chrono_literals;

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

// --- reading the options ------------------------------------------------------

core_base::Result<Options, std::string> read_options(std::string_view text) {
    std::string kept;
    auto o = jsonkit::from_text<Options>(
        jsonkit::drop_nul_escapes(text, kept) ? std::string_view(kept) : text);
    if (!o)
        return core_base::err(o.error().text());
    return std::move(o).value();
}

// --- the shared steps ---------------------------------------------------------

namespace steps {

SignInError classify(const std::string& description) {
    auto e = core_clients::native::unreachable(description);
    return SignInError::of(e.kind == core_clients::native::Error::Kind::Certificate
                               ? SignInError::Kind::UntrustedCertificate
                               : SignInError::Kind::Unreachable);
}

core_base::Result<jsonkit::Value, SignInError> post_json(http::Client& client, const std::string& base,
                                                      const std::string& path,
                                                      const jsonkit::Value& body) {
    auto answer = client.request("POST", base + path, {{"content-type", "application/json"}},
                                 jsonkit::to_string(body), 30s);
    if (!answer)
        return core_base::err(classify(answer.error()));
    long status = answer->status;
    if (status >= 200 && status <= 299) {
        if (answer->body_error)
            return core_base::err(SignInError::other(*answer->body_error));
        auto v = jsonkit::parse_without_nul(answer->body);
        if (!v)
            return core_base::err(SignInError::other(v.error().text()));
        return std::move(v).value();
    }
    if (status == 401 || status == 403)
        return core_base::err(SignInError::of(SignInError::Kind::Refused));
    if (status == 429)
        return core_base::err(SignInError::of(SignInError::Kind::TooManyAttempts));
    if (status == 423) {
        SignInError locked = SignInError::of(SignInError::Kind::Locked);
        auto v = jsonkit::parse_without_nul(answer->body);
        const jsonkit::Value* detail = v ? v->get("detail") : nullptr;
        if (detail && detail->is_string() && detail->get_string().rfind("locked until ", 0) == 0) {
            if (auto t = core_base::time::parse_rfc3339(
                    std::string_view(detail->get_string()).substr(13)))
                locked.locked_until =
                    std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
        }
        return core_base::err(locked);
    }
    return core_base::err(SignInError::other("the server answered " + std::to_string(status)));
}

core_base::Result<std::string, SignInError> fetch_name(http::Client& client, const std::string& url,
                                                       const std::string& token) {
    auto answer = client.request("GET", url, {{"authorization", "Bearer " + token}}, {}, 20s);
    if (!answer)
        return core_base::err(classify(answer.error()));
    // The token was not accepted, whatever the body says.
    if (answer->status == 401)
        return core_base::err(SignInError::of(SignInError::Kind::Refused));
    auto v = jsonkit::parse_without_nul(answer->body_error ? std::string() : answer->body);
    if (!v)
        return core_base::err(SignInError::other(v.error().text()));
    const jsonkit::Value* account = v->get("account");
    const jsonkit::Value* name = account && account->is_object() ? account->get("name") : nullptr;
    if (!name || !name->is_string())
        name = v->get("name");
    if (!name || !name->is_string() || name->get_string().empty())
        return core_base::err(SignInError::other("no name"));
    return name->get_string();
}

core_base::Result<DeviceTicket, SignInError>
take_token(http::Client& client, const std::string& base, const jsonkit::Value& reply) {
    const jsonkit::Value* token = reply.get("token");
    if (!token || !token->is_string() || token->get_string().empty())
        return core_base::err(SignInError::other("no token"));
    SEVO_TRY(std::string name, fetch_name(client, base + "/me", token->get_string()));
    return DeviceTicket{token->get_string(), std::move(name)};
}

core_base::Result<DeviceTicket, SignInError>
confirm_name(http::Client& client, const std::string& server, DeviceTicket ticket) {
    SEVO_TRY(std::string name, fetch_name(client, server + "/api/me", ticket.token));
    ticket.name = std::move(name);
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
    auto answer = client->request("GET", server + "/core/login/native", {}, {}, 20s);
    if (!answer)
        return core_base::err(words(steps::classify(answer.error())));
    if (answer->status < 200 || answer->status > 299 || answer->body_error)
        return core_base::err(words(SignInError::of(SignInError::Kind::NotOffered)));
    auto o = read_options(answer->body);
    if (!o)
        return core_base::err(words(SignInError::of(SignInError::Kind::NotOffered)));
    return std::move(o).value();
}

core_base::Result<SignInStep, std::string>
password(const std::string& server, const std::string& name, const std::string& password) {
    SEVO_TRY(std::unique_ptr<http::Client> client, client_for(server));
    const std::string base = server + "/core";
    auto run = [&]() -> core_base::Result<SignInStep, SignInError> {
        SEVO_TRY(jsonkit::Value reply,
                 steps::post_json(
                     *client, base, "/login/device",
                     jsonkit::Object{{"name", name}, {"password", password}, {"device", "desktop"}}));
        if (const auto* pending = reply.get("second_factor"); pending && pending->is_string())
            return SignInStep{SignInStep::SecondFactor{pending->get_string()}};
        SEVO_TRY(DeviceTicket first, steps::take_token(*client, base, reply));
        SEVO_TRY(DeviceTicket ticket, steps::confirm_name(*client, server, std::move(first)));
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
    const std::string base = server + "/core";
    auto run = [&]() -> core_base::Result<DeviceTicket, SignInError> {
        SEVO_TRY(
            jsonkit::Value reply,
            steps::post_json(*client, base, "/login/second-factor",
                             jsonkit::Object{{"pending", pending},
                                          {"code", std::string(core_clients::trim_space(code))}}));
        SEVO_TRY(DeviceTicket first, steps::take_token(*client, base, reply));
        return steps::confirm_name(*client, server, std::move(first));
    };
    auto r = run();
    if (!r) {
        if (r.error().kind == SignInError::Kind::Refused)
            return core_base::err(std::string("Kód nesedí, zkuste ho znovu."));
        return core_base::err(words(r.error()));
    }
    return std::move(r).value();
}

} // namespace soubory::sign_in
