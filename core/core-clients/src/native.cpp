#include "core_clients/native.hpp"
#include "core_base/env.hpp"

#include <openssl/rand.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "core_base/panic.hpp"
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"

extern char** environ;

namespace core_clients::native {

std::string Error::to_text() const {
    static const char* const kNames[] = {
        "unreachable", "certificate",     "not offered", "wrong password", "too many attempts",
        "locked",      "provider failed", "timed out",   "silent",         "no browser",
        "other"};
    std::string out = kNames[static_cast<int>(kind)];
    if (!text.empty())
        out += ": " + text;
    return out;
}

std::optional<std::string> address(std::string_view typed) {
    std::string_view text = trim_space(typed);
    if (text.empty() || has_space(text))
        return std::nullopt;
    std::string full(text);
    if (!text.starts_with("https://") && !text.starts_with("http://"))
        full = "https://" + full;
    std::size_t sep = full.find("://");
    std::string_view scheme = std::string_view(full).substr(0, sep);
    std::string_view rest = std::string_view(full).substr(sep + 3);
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty() || rest.front() == '/')
        return std::nullopt;
    return std::string(scheme) + "://" + std::string(rest);
}

namespace {

// A browser command that cannot do its work fails at once (a shell's command
// not found, an opener with no browser to hand to): its exit within this
// time is waited for. One still running by then is the browser itself, or an
// opener that is handing the page over.
constexpr std::chrono::milliseconds kBrowserFailsWithin{1000};

} // namespace

core_base::Result<void, Error> open_browser(const std::string& address) {
    // Only web addresses reach the opener: anything else could be read as an
    // option or open a local program or file.
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0)
        return core_base::err(Error::of(Error::Kind::NoBrowser));
    const auto chosen = core_base::env::get("CORE_BROWSER");
    std::string program =
        chosen && core_base::text::utf8_valid(*chosen) ? *chosen : "xdg-open";
    if (program.empty())
        return core_base::err(Error::of(Error::Kind::NoBrowser));
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return core_base::err(Error::of(Error::Kind::NoBrowser));
    // Reap the child whenever it ends; the caller waits only for an early end.
    auto status = std::make_shared<std::promise<int>>();
    auto ended = status->get_future();
    std::thread([pid, status] {
        int st = 0;
        if (::waitpid(pid, &st, 0) != pid)
            st = 0;
        status->set_value(st);
    }).detach();
    if (ended.wait_for(kBrowserFailsWithin) == std::future_status::ready) {
        const int st = ended.get();
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
            return core_base::err(Error::of(Error::Kind::NoBrowser));
    }
    return core_base::ok;
}

std::string random() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        core_base::panic("the random source answers");
    return core_base::text::base64url(
        std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string unescape(std::string_view text) {
    auto hex = [](char c) { return core_base::text::hex_value(c); };
    // Two bytes read as an unsigned hexadecimal number: two digits, or a
    // plus sign and one digit.
    auto pair_value = [&](char a, char b) -> int {
        if (hex(b) < 0)
            return -1;
        if (a == '+')
            return hex(b);
        return hex(a) < 0 ? -1 : hex(a) * 16 + hex(b);
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && pair_value(text[i + 1], text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(pair_value(text[i + 1], text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return core_base::text::utf8_lossy(bytes);
}

Error unreachable(std::string_view detailed_error) {
    for (const char* mark : {"certificate", "Certificate", "UnknownIssuer"})
        if (detailed_error.find(mark) != std::string_view::npos)
            return Error::of(Error::Kind::Certificate);
    return Error::of(Error::Kind::Unreachable);
}

} // namespace core_clients::native
