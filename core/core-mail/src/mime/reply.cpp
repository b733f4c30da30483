// The recipients and subject of an answer or a forward.
#include "core_mail/reply.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include "lower.hpp"

namespace core_mail::reply {
namespace {

// Unicode white space: a marker followed by a no-break space loses both.
std::string_view reply_trim_front(std::string_view text) {
    while (!text.empty()) {
        const auto d = core_base::text::utf8_decode(text, 0);
        if (!d.valid || !core_base::text::is_white_space(d.c)) break;
        text.remove_prefix(d.length);
    }
    return text;
}

// Only ASCII markers are looked for, so ASCII case folding finds them and
// keeps the byte count the same.
bool starts_folded(std::string_view text, std::string_view marker) {
    if (text.size() < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != marker[i]) return false;
    }
    return true;
}

std::vector<std::string> emails(const std::optional<std::vector<mail::Address>>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& address : *list) out.push_back(address.email);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& email) {
    return std::find(list.begin(), list.end(), email) != list.end();
}

// The addresses of `list` that are neither the own one nor already in `taken`.
std::vector<std::string> others(const std::optional<std::vector<mail::Address>>& list,
                                const std::optional<std::string>& own, const std::vector<std::string>& taken) {
    std::vector<std::string> out;
    for (auto& email : emails(list))
        if (!(own && lower(email) == *own) && !contains(taken, email)) out.push_back(std::move(email));
    return out;
}

} // namespace

std::string prefixed(std::string_view prefix, std::string_view subject) {
    std::string_view s = core_base::text::trim_white_space(subject);
    constexpr std::string_view kMarkers[] = {"re:", "fw:", "fwd:", "odp:", "vs:"};
    while (s.size() >= 3) {
        auto marker = std::find_if(std::begin(kMarkers), std::end(kMarkers),
                                   [&](std::string_view m) { return starts_folded(s, m); });
        if (marker == std::end(kMarkers)) break;
        s = reply_trim_front(s.substr(marker->size()));
    }
    return std::string(prefix) + std::string(s);
}

Start start(Kind kind, const mail::Message& message, const std::optional<std::string>& own_address) {
    std::string subject = message.summary.subject.value_or("");
    if (kind != Kind::Reply && kind != Kind::ReplyAll) return {{}, {}, prefixed("FW: ", subject)};
    std::vector<std::string> target =
        message.reply_to && !message.reply_to->empty() ? emails(message.reply_to) : emails(message.summary.from);
    Start result{target, {}, prefixed("RE: ", subject)};
    if (kind == Kind::Reply) return result;
    std::optional<std::string> own;
    if (own_address) own = lower(*own_address);
    for (auto& email : others(message.summary.to, own, target)) result.to.push_back(std::move(email));
    result.cc = others(message.summary.cc, own, result.to);
    return result;
}

} // namespace core_mail::reply
