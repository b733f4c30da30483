// The two-line credential record of the sign-ins.
#include <algorithm>
#include <cstring>

#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_clients/utf8.hpp"

namespace core_clients::native {

namespace {

// Overwrites a buffer that held a secret before it is released.
template <class Buffer> void wipe(Buffer& b) {
    // Growing to the full capacity also covers bytes left behind the current end, and does not
    // reallocate. The volatile pointer keeps the compiler from dropping writes to memory that is
    // not read again.
    b.resize(b.capacity());
    volatile auto* p = reinterpret_cast<volatile unsigned char*>(b.data());
    for (std::size_t i = 0; i < b.size(); ++i)
        p[i] = 0;
    b.clear();
}

} // namespace

bool save(std::string_view ns, std::string_view key,
          const std::pair<std::string, std::string>& record) {
    std::string secret = record.first + "\n" + record.second + "\n";
    auto r = core_base::credentials::put(
        ns, key,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(secret.data()),
                                      secret.size()));
    // Wiped whether or not the store accepted the record.
    wipe(secret);
    return r.ok();
}

std::optional<std::pair<std::string, std::string>> load(std::string_view ns, std::string_view key) {
    auto r = core_base::credentials::get(ns, key);
    if (!r.ok() || !r.value())
        return std::nullopt;
    auto& bytes = *r.value();
    std::string text = core_base::text::utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    wipe(bytes);
    // Returns the line at pos and moves pos behind its newline, or to the end of the text when
    // there is none. "a\r\nb\n" gives "a", then "b". The result is a copy, so it outlives the
    // wiping of the text.
    auto line = [&](std::size_t& pos) {
        std::size_t end = text.find('\n', pos);
        std::string_view l = std::string_view(text).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        return std::string(trim_space(l));
    };
    std::size_t pos = 0;
    std::string first = line(pos);
    // A text of one line leaves the second empty, and the whole record then counts as absent.
    std::string second = pos < text.size() ? line(pos) : std::string();
    wipe(text);
    if (first.empty() || second.empty())
        return std::nullopt;
    return std::make_pair(std::move(first), std::move(second));
}

} // namespace core_clients::native
