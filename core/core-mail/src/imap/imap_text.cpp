// The IMAP side's small pure translations: ids, flags, quoted strings, UID
// sets, search criteria, times and the folder list's names and roles.
#include "core_mail/imap_text.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <set>
#include <unordered_set>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"

namespace core_mail::imap {

namespace text = core_base::text;

std::string id(std::uint32_t validity, std::uint32_t uid, std::string_view folder) {
    std::string out = std::to_string(validity);
    out += ':';
    out += std::to_string(uid);
    out += ':';
    out += folder;
    return out;
}

namespace {
std::optional<std::uint32_t> u32_of(std::string_view s) {
    auto n = text::plus_digits(s);
    if (!n || *n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}
} // namespace

std::optional<std::tuple<std::uint32_t, std::uint32_t, std::string>> parse_id(std::string_view s) {
    std::size_t a = s.find(':');
    if (a == std::string_view::npos)
        return std::nullopt;
    std::size_t b = s.find(':', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    auto validity = u32_of(s.substr(0, a));
    auto uid = u32_of(s.substr(a + 1, b - a - 1));
    std::string_view folder = s.substr(b + 1);
    if (!validity || !uid || folder.empty())
        return std::nullopt;
    return std::tuple{*validity, *uid, std::string(folder)};
}

std::vector<std::string> flags(const Response& fetch) {
    std::vector<std::string> out;
    const Value* v = fetch_item(fetch, "FLAGS");
    if (!v || v->type != Value::Type::List)
        return out;
    for (const Value& f : v->items) {
        if (f.type == Value::Type::List)
            continue;
        if (f.text == "\\Recent" || f.text == "\\*")
            continue;
        out.push_back(f.text);
    }
    return out;
}

std::map<std::string, bool> keywords(const std::vector<std::string>& flag_texts) {
    std::map<std::string, bool> out;
    for (const std::string& f : flag_texts) {
        std::string k = text::ascii_lower(f);
        if (k == "\\seen" || k == "\\answered" || k == "\\flagged" || k == "\\draft")
            k[0] = '$';
        else if (!k.empty() && k[0] == '\\')
            continue;
        out[k] = true;
    }
    return out;
}

std::string flag_of(std::string_view keyword) {
    if (keyword == "$seen")
        return "\\Seen";
    if (keyword == "$answered")
        return "\\Answered";
    if (keyword == "$flagged")
        return "\\Flagged";
    if (keyword == "$draft")
        return "\\Draft";
    return std::string(keyword);
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string uid_set(std::vector<std::uint32_t> uids) {
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    std::string out;
    for (std::size_t i = 0; i < uids.size();) {
        std::size_t j = i;
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        if (!out.empty())
            out += ',';
        out += std::to_string(uids[i]);
        if (j > i) {
            out += ':';
            out += std::to_string(uids[j]);
        }
        i = j + 1;
    }
    return out;
}

std::string search(const mail::ListQuery& query, bool literal_plus) {
    std::vector<std::string> keys;
    if (query.unread_only)
        keys.emplace_back("UNSEEN");
    if (query.flagged_only)
        keys.emplace_back("FLAGGED");
    bool wide = false;
    if (query.text) {
        std::string t(text::trim_white_space(*query.text));
        // Control characters could end the command or smuggle in another
        // one; in a search text they mean nothing, so they become spaces.
        for (char& c : t)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        if (!t.empty()) {
            wide = std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            if (!wide || !literal_plus)
                keys.push_back("TEXT " + quote(t));
            else
                keys.push_back("TEXT {" + std::to_string(t.size()) + "+}\r\n" + t);
        }
    }
    if (keys.empty())
        keys.emplace_back("ALL");
    std::string out = wide ? "CHARSET UTF-8 " : "";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i)
            out += ' ';
        out += keys[i];
    }
    return out;
}

namespace {
// Two digits (four for a year) written straight into the text: every list
// entry of a page has its time made so.
void put_two(char* at, int n) {
    at[0] = static_cast<char>('0' + n / 10 % 10);
    at[1] = static_cast<char>('0' + n % 10);
}
} // namespace

std::string utc_text(std::chrono::sys_seconds t) {
    const auto secs = static_cast<std::time_t>(t.time_since_epoch().count());
    std::tm tm{};
    gmtime_r(&secs, &tm);
    const int year = tm.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
        return buf;
    }
    std::string out = "0000-00-00T00:00:00Z";
    put_two(out.data(), year / 100);
    put_two(out.data() + 2, year % 100);
    put_two(out.data() + 5, tm.tm_mon + 1);
    put_two(out.data() + 8, tm.tm_mday);
    put_two(out.data() + 11, tm.tm_hour);
    put_two(out.data() + 14, tm.tm_min);
    put_two(out.data() + 17, tm.tm_sec);
    return out;
}

namespace {
// The form servers send ("17-Jul-1996 02:44:25 -0700", the day of one digit
// or two) read by hand; false for any other, which the scanner reads with
// the leniency it always had.
bool read_usual_date(std::string_view s, int& day, char (&mon)[4], int& year, int& h, int& m, int& sec, char& sign,
                     int& zone) {
    const auto digits = [&s](std::size_t at, std::size_t n, int& out) {
        if (at + n > s.size())
            return false;
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    const std::size_t d = s.size() > 1 && s[1] == '-' ? 1 : 2;
    // "D-Mon-YYYY HH:MM:SS +ZZZZ" from the end of the day on.
    if (s.size() != d + 24 || !digits(0, d, day) || s[d] != '-' || s[d + 4] != '-' || s[d + 9] != ' ' ||
        s[d + 12] != ':' || s[d + 15] != ':' || s[d + 18] != ' ' || (s[d + 19] != '+' && s[d + 19] != '-'))
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        mon[i] = s[d + 1 + i];
    sign = s[d + 19];
    return digits(d + 5, 4, year) && digits(d + 10, 2, h) && digits(d + 13, 2, m) && digits(d + 16, 2, sec) &&
           digits(d + 20, 4, zone);
}
} // namespace

std::optional<std::chrono::sys_seconds> internal_date(std::string_view s) {
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string str(text::trim_ascii(s));
    int day = 0, year = 0, h = 0, m = 0, sec = 0, zone = 0;
    char mon[4] = {};
    char sign = 0;
    int used = 0;
    if (!read_usual_date(str, day, mon, year, h, m, sec, sign, zone) &&
        (std::sscanf(str.c_str(), "%d-%3c-%d %d:%d:%d %c%4d%n", &day, mon, &year, &h, &m, &sec, &sign, &zone,
                     &used) != 8 ||
         static_cast<std::size_t>(used) != str.size() || (sign != '+' && sign != '-')))
        return std::nullopt;
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (text::ascii_iequal(kMonths[i], std::string_view(mon, 3)))
            month = i;
    if (month < 0 || day < 1 || day > 31 || h > 23 || m > 59 || sec > 60 || zone % 100 > 59)
        return std::nullopt;
    // A day the month does not have (31-Feb) is no date; nor is a year the
    // calendar cannot hold.
    if (year < -32767 || year > 32767)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month + 1)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok())
        return std::nullopt;
    long offset = (zone / 100) * 3600L + (zone % 100) * 60L;
    if (sign == '-')
        offset = -offset;
    return std::chrono::sys_days(date) + std::chrono::hours(h) + std::chrono::minutes(m) +
           std::chrono::seconds(sec - offset);
}

std::string received(const Response& fetch) {
    const Value* v = fetch_item(fetch, "INTERNALDATE");
    std::optional<std::chrono::sys_seconds> t;
    if (v && v->type == Value::Type::String)
        t = internal_date(v->text);
    return utc_text(t.value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())));
}

// ---- folder list --------------------------------------------------------------

std::string attribute(std::string_view reported) {
    std::string lower = text::ascii_lower(reported);
    if (lower == "\\marked" || lower == "\\unmarked")
        return "";
    static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
        {"\\noinferiors", "\\Noinferiors"}, {"\\noselect", "\\Noselect"}, {"\\all", "\\All"},
        {"\\archive", "\\Archive"},         {"\\drafts", "\\Drafts"},     {"\\flagged", "\\Flagged"},
        {"\\junk", "\\Junk"},               {"\\sent", "\\Sent"},         {"\\trash", "\\Trash"},
    };
    for (auto [key, shown] : kKnown)
        if (lower == key)
            return std::string(shown);
    return std::string(reported);
}

// A part that is not modified UTF-7 (an "&" without its "-", or a run that
// is no base64) stays as the server sent it.
namespace {

// Whether big-endian UTF-16 (an odd last byte ignored) holds whole
// characters only, none of them a control character.
bool shown_utf16(std::string_view bytes) {
    const auto unit = [&bytes](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k])) << 8 |
               static_cast<unsigned char>(bytes[2 * k + 1]);
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t u = unit(k);
        if (u >= 0xD800 && u < 0xDC00) {
            if (k + 1 >= units || unit(k + 1) < 0xDC00 || unit(k + 1) >= 0xE000)
                return false;
            ++k;
            continue;
        }
        if ((u >= 0xDC00 && u < 0xE000) || u < 0x20 || (u >= 0x7F && u < 0xA0))
            return false;
    }
    return true;
}

} // namespace

std::string utf7_decode(std::string_view name) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
    std::string out;
    // Bytes passed on as the server sent them must still be text: what is
    // not UTF-8 among them shows as the replacement character.
    const auto pass = [&out](std::string_view bytes) { out += text::utf8_lossy(bytes); };
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t amp = name.find('&', i);
        if (amp == std::string_view::npos) {
            pass(name.substr(i));
            break;
        }
        pass(name.substr(i, amp - i));
        std::size_t dash = name.find('-', amp + 1);
        if (dash == std::string_view::npos) {
            pass(name.substr(amp));
            break;
        }
        std::string_view run = name.substr(amp + 1, dash - amp - 1);
        i = dash + 1;
        if (run.empty()) {
            out += '&';
            continue;
        }
        std::string bytes;
        bool ok = run.size() % 4 != 1;
        std::uint32_t acc = 0;
        int bits = 0;
        for (char c : run) {
            std::size_t v = kAlphabet.find(c);
            if (!ok || v == std::string_view::npos) {
                ok = false;
                break;
            }
            acc = (acc << 6) | static_cast<std::uint32_t>(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<char>((acc >> bits) & 0xff));
            }
        }
        // A run that decodes to no characters that can be shown (a control
        // character, such as the zeros of "&AAAA-", or half a surrogate
        // pair) is no name the server meant: it stays as it was sent, as a
        // run that does not decode does, so that the folder is not listed
        // under an empty or blank name.
        ok = ok && shown_utf16(bytes);
        if (!ok) {
            pass(name.substr(amp, dash - amp + 1));
            continue;
        }
        text::utf16_append(out, bytes, text::ByteOrder::Big);
    }
    return out;
}

namespace {

std::string unicode_lower(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        if (d.length == 0)
            break;
        text::append_case_mapped(out, d.c, text::Case::Lower);
        i += d.length;
    }
    return out;
}

std::string_view last_level(const Listed& f) {
    if (!f.delimiter || f.delimiter->empty())
        return f.name;
    std::size_t at = f.name.rfind(*f.delimiter);
    if (at == std::string::npos)
        return f.name;
    return std::string_view(f.name).substr(at + f.delimiter->size());
}

std::optional<std::string> role_by_name(const std::string& lowered) {
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"sent", "sent"},
        {"sent mail", "sent"},
        {"sent items", "sent"},
        {"sent messages", "sent"},
        {"odeslané", "sent"},
        {"odeslana durad", "sent"},
        {"odeslaná pošta", "sent"},
        {"draft", "drafts"},
        {"drafts", "drafts"},
        {"koncepty", "drafts"},
        {"trash", "trash"},
        {"deleted", "trash"},
        {"deleted items", "trash"},
        {"deleted messages", "trash"},
        {"koš", "trash"},
        {"odstraněná pošta", "trash"},
        {"junk", "junk"},
        {"spam", "junk"},
        {"junk email", "junk"},
        {"junk e-mail", "junk"},
        {"nevyžádaná pošta", "junk"},
        {"archiv", "archive"},
        {"archive", "archive"},
    };
    for (auto [name, role] : kNames)
        if (lowered == name)
            return std::string(role);
    return std::nullopt;
}

std::optional<std::string> role_by_attribute(const Listed& f) {
    static constexpr std::pair<std::string_view, std::string_view> kAttrs[] = {
        {"\\sent", "sent"}, {"\\junk", "junk"}, {"\\trash", "trash"}, {"\\drafts", "drafts"}, {"\\archive", "archive"}};
    for (const std::string& a : f.attributes) {
        if (a.empty())
            continue;
        for (auto [attr, role] : kAttrs)
            if (text::ascii_iequal(a, attr))
                return std::string(role);
    }
    return std::nullopt;
}

} // namespace

std::vector<mail::Mailbox> folders(const std::vector<Listed>& listed) {
    std::vector<const Listed*> kept;
    for (const Listed& f : listed) {
        bool dropped = std::any_of(f.attributes.begin(), f.attributes.end(), [](const std::string& a) {
            return text::ascii_iequal(a, "\\Noselect") || text::ascii_iequal(a, "\\NonExistent");
        });
        if (!dropped)
            kept.push_back(&f);
    }
    std::unordered_set<std::string> names;
    for (const Listed* f : kept)
        names.insert(f->name);

    std::vector<std::optional<std::string>> roles(kept.size());
    std::set<std::string> taken;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        roles[i] = text::ascii_iequal(kept[i]->name, "inbox") ? std::optional<std::string>("inbox")
                                                               : role_by_attribute(*kept[i]);
        if (roles[i])
            taken.insert(*roles[i]);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (roles[i])
            continue;
        auto role = role_by_name(unicode_lower(utf7_decode(last_level(*kept[i]))));
        if (role && taken.insert(*role).second)
            roles[i] = role;
    }

    std::vector<mail::Mailbox> out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Listed& f = *kept[i];
        mail::Mailbox m;
        m.id = f.name;
        m.role = roles[i];
        if (m.role == "inbox") {
            m.name = "Inbox";
        } else {
            m.name = utf7_decode(last_level(f));
        }
        if (f.delimiter && !f.delimiter->empty()) {
            std::string path = f.name;
            for (;;) {
                std::size_t at = path.rfind(*f.delimiter);
                if (at == std::string::npos)
                    break;
                path.resize(at);
                if (names.count(path)) {
                    m.parent_id = path;
                    break;
                }
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::string folder_state(const std::vector<mail::Mailbox>& list) {
    std::string json = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            json += ',';
        json += mail::stored_form(list[i]);
    }
    json += ']';
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : json) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

} // namespace core_mail::imap
