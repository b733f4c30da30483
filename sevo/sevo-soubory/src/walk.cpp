// The browser sign-in of the app: the shared walk through the provider, with
// the app's pages, sentences and the name confirmed at the server's root.
#include "core_clients/sign_in.hpp"
#include "http.hpp"
#include "sign_in_steps.hpp"
#include "soubory/sign_in.hpp"

namespace soubory::sign_in {

namespace {

constexpr const char* kSuccessPage = "Vraťte se do aplikace sevo.";
constexpr const char* kFailurePage = "Přihlášení se nepovedlo. Vraťte se do aplikace sevo.";

} // namespace

core_base::Result<DeviceTicket, std::string> walk(const std::string& server,
                                                  const Provider& provider,
                                                  std::shared_ptr<std::atomic<bool>> cancel) {
    if (!http::safe_for_credentials(server))
        return core_base::err(std::string(kPlainHttp));
    http::Client client;
    if (!client.ok())
        return core_base::err(words(SignInError::other("")));
    auto signed_in = core_clients::native::browser(client.raw(), server + "/core", provider,
                                                   *cancel, kSuccessPage, kFailurePage);
    if (!signed_in) {
        using K = core_clients::native::Failure::Kind;
        const auto& f = signed_in.error();
        if (f.kind == K::Other && f.text.starts_with(core_clients::native::kNoListener))
            return core_base::err(std::string("Přihlášení se nepovedlo spustit."));
        // What the server says after the provider let the user in: this
        // account is not one of its own.
        if (f.kind == K::WrongPassword || f.kind == K::Other)
            return core_base::err(std::string("Tento účet se přihlásit nemůže."));
        return core_base::err(words(steps::classify(f)));
    }
    auto confirmed = steps::confirm_name(
        client, server, {std::move(signed_in->first), std::move(signed_in->second)});
    if (!confirmed)
        return core_base::err(words(confirmed.error()));
    return std::move(confirmed).value();
}

} // namespace soubory::sign_in
