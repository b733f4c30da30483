// Working out the start parameters, the data folder and the stored session.
#include "sevo_app/start.hpp"
#include "core_base/env.hpp"
#include "sevo_app/main.hpp"

#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_clients/utf8.hpp"
#include "core_pack/desktop.hpp"
#include "core_telemetry/log.hpp"
#include "soubory/place.hpp"

#include <unicode/uchar.h>

#include <cstdlib>
#include <system_error>

namespace sevo_app {

namespace main {

namespace {

// Turns arguments, environment and stored state into what a run starts with: a server, perhaps a
// session and a call link. choose settles the server and takes a session only from the
// environment, reading its sources through the callables it is given. take_ticket looks a session
// up by server address, first moving a ticket out of its older file. That file's name comes from
// the address through safe_key, which char_count has to match step for step. data_folder stands
// apart and shares no state with these.
constexpr const char* kSignInTarget = "sevo_app::sign_in";
constexpr std::size_t kKeyChars = 60;

// Trimmed at both ends, then every trailing "/" removed.
std::string normalise(std::string_view candidate) {
    std::string_view s = core_clients::trim_space(candidate);
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    return std::string(s);
}

bool is_letter_or_digit(char32_t c) {
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        return true;
    // Numbers without the alphabetic property, such as "7" or "²", are let through by their
    // category.
    switch (u_charType(UChar32(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

// Steps through the text as safe_key does, an undecodable piece counting as one, so a count above
// kKeyChars means that the key was cut.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n)
        i += core_base::text::utf8_decode(s, i).length;
    return n;
}

} // namespace

std::optional<std::string> process_env(const char* name) {
    auto v = core_base::env::get(name);
    // A value that is not valid UTF-8 counts as unset; an empty one passes, and choose deals with
    // it.
    if (!v || !core_base::text::utf8_valid(*v))
        return std::nullopt;
    return v;
}

Start choose(const std::vector<std::string>& args, const EnvLookup& env,
             const std::function<std::optional<std::string>()>& remembered) {
    Start start;
    auto token = env("SEVO_TOKEN");
    auto name = env("SEVO_NAME");
    // Half a pair, or an empty half, gives no session.
    if (token && name && !token->empty() && !name->empty())
        start.token = Session{*token, *name};

    std::optional<std::string> candidate;
    if (auto server = env("SEVO_SERVER"); server && !core_clients::trim_space(*server).empty())
        candidate = *server;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == "--join") {
            // The last "--join" wins, so one without a value clears an earlier link.
            start.join = has_value ? std::optional<std::string>(args[i + 1]) : std::nullopt;
            ++i;
        } else if (args[i] == "--server") {
            if (has_value)
                candidate = args[i + 1];
            // The value is skipped even if it looks like an option: "--server --join" makes
            // "--join" the server.
            ++i;
        }
    }

    // A candidate that normalises to nothing stays empty: the address step asks.
    if (candidate)
        start.server = normalise(*candidate);
    else if (auto kept = remembered())
        start.server = *kept;
    else
        start.server = std::string(DEFAULT_SERVER);
    return start;
}

std::string safe_key(std::string_view text, std::size_t chars) {
    std::string key;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < text.size() && taken < chars; ++taken) {
        auto d = core_base::text::utf8_decode(text, i);
        if (d.valid && is_letter_or_digit(d.c))
            key.append(text.substr(i, d.length));
        else
            key += '_';
        i += d.length;
    }
    return key;
}

std::string ticket_key(std::string_view server) {
    return safe_key(server, kKeyChars);
}

std::optional<Session> take_ticket(const std::string& server) {
    // The old file's name keeps only the first 60 characters, so longer
    // addresses share it: such a file could hold another server's ticket and
    // is left alone.
    if (char_count(server) <= kKeyChars) {
        auto path = soubory::place::dir() / ("vstupenka-" + ticket_key(server) + ".txt");
        // Has to come before the load below, which then finds a ticket just moved; a failed move
        // is only logged and the load still runs.
        auto adopted = core_base::credentials::adopt_file("sevo", server, path);
        if (!adopted)
            SEVO_WARN(kSignInTarget, "the ticket's old file could not be moved",
                      {{"error", adopted.error().text()}});
        else if (*adopted)
            SEVO_INFO(kSignInTarget, "the ticket moved from its file into the credential store");
    }
    auto kept = core_clients::native::load("sevo", server);
    if (!kept)
        return std::nullopt;
    return Session{kept->first, kept->second};
}

} // namespace main

std::filesystem::path data_folder() {
    auto update = core_pack::desktop::Desktop::folder_of("sevo");
    if (!update.has_parent_path()) {
        std::error_code ec;
        // The error_code form reports a missing temporary folder without throwing.
        auto tmp = std::filesystem::temp_directory_path(ec);
        return ec ? std::filesystem::path("/tmp") : tmp;
    }
    return update.parent_path();
}

} // namespace sevo_app
