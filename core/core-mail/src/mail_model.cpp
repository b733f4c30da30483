// The small rules of the mail model: typed recipients, shown and valid
// addresses, invitation files, safe file names and the folder order.
#include "core_mail/mail.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"

namespace core_mail::mail {

namespace {

using core_base::text::trim_white_space;

// Walks the characters of a text with their bytes; an ill-formed byte is
// U+FFFD.
template <class F> void each_char(std::string_view s, F&& f) {
    std::size_t at = 0;
    while (at < s.size()) {
        const auto d = core_base::text::utf8_decode(s, at);
        const std::size_t n = d.length ? d.length : 1;
        f(d.valid ? d.c : U'\uFFFD', s.substr(at, n));
        at += n;
    }
}

bool has_white_space(std::string_view s) {
    bool found = false;
    each_char(s, [&](char32_t c, std::string_view) { found = found || core_base::text::is_white_space(c); });
    return found;
}

} // namespace

std::vector<Address> Address::parse_list(std::string_view typed) {
    std::vector<Address> out;
    std::size_t at = 0;
    while (at <= typed.size()) {
        std::size_t end = typed.find_first_of(",;", at);
        if (end == std::string_view::npos)
            end = typed.size();
        const std::string_view piece = trim_white_space(typed.substr(at, end - at));
        at = end + 1;
        if (piece.empty())
            continue;
        const std::size_t open = piece.rfind('<');
        const std::size_t close = piece.rfind('>');
        Address a;
        if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
            const std::string_view name =
                core_base::text::trim_set(trim_white_space(piece.substr(0, open)), "\"");
            if (!name.empty())
                a.name = std::string(name);
            a.email = std::string(trim_white_space(piece.substr(open + 1, close - open - 1)));
        } else {
            a.email = std::string(piece);
        }
        out.push_back(std::move(a));
    }
    return out;
}

const std::string& Address::shown() const {
    if (name && !trim_white_space(*name).empty())
        return *name;
    return email;
}

bool Address::valid() const {
    const std::size_t at = email.rfind('@');
    if (at == std::string::npos || at == 0)
        return false;
    const std::string_view domain = std::string_view(email).substr(at + 1);
    if (domain.find('.') == std::string_view::npos || domain.front() == '.')
        return false;
    if (email.back() == '.')
        return false;
    return !has_white_space(email);
}

bool is_calendar(std::string_view kind) {
    const std::string lower = core_base::text::ascii_lower(kind);
    return lower == "text/calendar" || lower == "application/ics";
}

void Message::hide_invite_files() {
    if (!calendar)
        return;
    std::erase_if(attachments, [](const Attachment& a) { return is_calendar(a.kind); });
}

namespace {

// The characters that make a name read as something it is not, each shown
// and saved as "_": the ones no file system takes or that name a path, the
// control characters (an escape sequence can hide ".exe" in a terminal, a
// line break spreads a name over its card as if a header followed), and the
// marks that turn the direction of text around (one can show
// "faktura<RLO>fdp.exe" as "fakturaexe.pdf", and turn the sentence that names
// the file around with it).
bool misleading_in_name(char32_t c) {
    const bool special = c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
                         c == '\\' || c == '|';
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    const bool turns_direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                                 (c >= 0x2066 && c <= 0x2069);
    return special || control || turns_direction;
}

} // namespace

std::string file_name(std::string_view proposed, std::string_view fallback) {
    std::string replaced;
    replaced.reserve(proposed.size());
    each_char(proposed, [&](char32_t c, std::string_view bytes) {
        if (misleading_in_name(c))
            replaced += '_';
        else
            replaced.append(bytes);
    });
    std::string_view kept = trim_white_space(replaced);
    while (!kept.empty() && kept.front() == '.')
        kept.remove_prefix(1);
    // Dots and blanks at the end go as the blanks before them did: the user
    // reads "zprava.pdf." as a PDF where the system sees no extension at all,
    // and would hand it to the desktop as a file of no kind, unasked.
    for (;;) {
        std::string_view end = kept;
        while (!end.empty() && end.back() == '.')
            end.remove_suffix(1);
        const std::string_view middle = trim_white_space(end);
        end = middle.empty() ? std::string_view() : end.substr(0, std::size_t(middle.data() - end.data()) + middle.size());
        if (end.size() == kept.size())
            break;
        kept = end;
    }
    if (kept.empty())
        return std::string(fallback);
    // File systems refuse a name of more than 255 bytes: a longer one is cut
    // inside its stem, at a whole character, keeping a short extension, and
    // leaves room for the number a folder that holds the name adds.
    constexpr std::size_t kLongest = 240, kLongestExtension = 16;
    if (kept.size() <= kLongest)
        return std::string(kept);
    std::string_view extension;
    if (const std::size_t dot = kept.rfind('.'); dot != std::string_view::npos && dot > 0 &&
                                                 kept.size() - dot <= kLongestExtension)
        extension = kept.substr(dot);
    std::size_t stem = kLongest - extension.size();
    while (stem > 0 && core_base::text::utf8_continuation(static_cast<unsigned char>(kept[stem])))
        --stem;
    return std::string(kept.substr(0, stem)).append(extension);
}

std::string shown_file_name(const std::optional<std::string>& name, std::string_view fallback) {
    return name ? file_name(*name, fallback) : std::string(fallback);
}

std::filesystem::path numbered(const std::filesystem::path& path, std::uint64_t n) {
    const std::string name = core_base::text::utf8_lossy(path.filename().string());
    std::string stem = name;
    std::string extension;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0 && name != "..") {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    return path.parent_path() / (stem + " (" + std::to_string(n) + ")" + extension);
}

namespace {

// The sort key of a folder: its role's place, then its lower-cased name.
std::pair<std::size_t, std::string> order_key(const Mailbox& m) {
    static constexpr std::string_view roles[] = {"inbox", "drafts", "sent", "trash", "archive", "junk", "outbox"};
    std::size_t rank = std::size(roles);
    if (m.role)
        for (std::size_t i = 0; i < std::size(roles); ++i)
            if (*m.role == roles[i]) {
                rank = i;
                break;
            }
    std::string lowered;
    lowered.reserve(m.name.size());
    each_char(m.name, [&](char32_t c, std::string_view bytes) {
        if (c < 0x80)
            lowered += core_base::text::ascii_lower(static_cast<char>(c));
        else if (c == U'\uFFFD')
            lowered.append(bytes);
        else
            core_base::text::append_case_mapped(lowered, c, core_base::text::Case::Lower);
    });
    return {rank, std::move(lowered)};
}

} // namespace

void in_order(std::vector<Mailbox>& folders) {
    std::vector<std::pair<std::pair<std::size_t, std::string>, Mailbox>> keyed;
    keyed.reserve(folders.size());
    for (Mailbox& m : folders)
        keyed.push_back({order_key(m), std::move(m)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        folders[i] = std::move(keyed[i].second);
}

std::size_t place_in_order(std::span<const Mailbox> folders, const Mailbox& folder) {
    const auto key = order_key(folder);
    const auto after = std::upper_bound(folders.begin(), folders.end(), key,
                                        [](const auto& k, const Mailbox& m) { return k < order_key(m); });
    return static_cast<std::size_t>(after - folders.begin());
}

} // namespace core_mail::mail
