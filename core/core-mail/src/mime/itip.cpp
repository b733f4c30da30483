// Reading an invitation's first event and writing the participant's REPLY.
#include "core_mail/itip.hpp"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <vector>

#include "core_base/text.hpp"
#include "lower.hpp"

namespace core_mail::itip {
namespace {

using core_base::text::ascii_iequal;

std::string_view trim(std::string_view s) { return core_base::text::trim_white_space(s); }

// One unfolded calendar line split up. The name and the parameter keys are stored in upper case,
// so the code below compares them with plain upper-case literals. The value stays raw: still
// escaped and untrimmed, which each reader undoes as its property needs.
struct Property {
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
    std::string value;

    // Gives the first match when a key is repeated, null when it is absent. The pointer leads into
    // this Property and lasts only as long as it does, and the key must be passed in upper case.
    const std::string* param(std::string_view key) const {
        for (const auto& [k, v] : params)
            if (k == key)
                return &v;
        return nullptr;
    }
};

// Joins folded lines again: a line that opens with a blank or tab continues the one before. Just
// that one character is dropped, so "SUMMARY:team" followed by a line with two blanks and "lunch"
// gives "SUMMARY:team lunch". Empty lines are skipped and do not end a continued line.
std::vector<std::string> unfolded(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The position is set one past the size after the last piece, which ends the loop even for
    // empty text. A text that closes with a line feed yields one more empty piece, dropped below.
    while (at <= text.size()) {
        std::size_t lf = text.find('\n', at);
        std::string_view piece = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
        at = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
        if (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        if (piece.empty())
            continue;
        // A continuation with no line before it has nothing to join and is kept as a line of its
        // own, blank included.
        if ((piece[0] == ' ' || piece[0] == '\t') && !lines.empty())
            lines.back().append(piece.substr(1));
        else
            lines.emplace_back(piece);
    }
    return lines;
}

// Splits a line at the first colon outside double quotes, so a parameter such as CN="Room: 4" does
// not end the head early. Later colons belong to the value, as in "mailto:". A line without such a
// colon is no property, and parse() passes over it.
std::optional<Property> property_of(const std::string& line) {
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos)
        return std::nullopt;
    Property p;
    p.value = line.substr(colon + 1);
    std::string_view head(line.data(), colon);
    bool first = true;
    for (;;) {
        std::size_t semi = head.find(';');
        std::string_view piece = head.substr(0, semi);
        // The piece before the first semicolon is the name; the others are parameters, and one
        // without an equals sign is dropped.
        if (first) {
            p.name = ascii_upper(piece);
            first = false;
        } else if (std::size_t eq = piece.find('='); eq != std::string_view::npos) {
            std::string_view v = piece.substr(eq + 1);
            while (!v.empty() && v.front() == '"')
                v.remove_prefix(1);
            while (!v.empty() && v.back() == '"')
                v.remove_suffix(1);
            p.params.emplace_back(ascii_upper(piece.substr(0, eq)), std::string(v));
        }
        if (semi == std::string_view::npos)
            break;
        head.remove_prefix(semi + 1);
    }
    return p;
}

// The reverse of escaped(): a backslash followed by n or N is a line feed, and before another
// character it simply vanishes, so "a\,b" becomes "a,b". A lone backslash at the very end is
// dropped.
std::string unescaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            break;
        out += (s[i] == 'n' || s[i] == 'N') ? '\n' : s[i];
    }
    return out;
}

// Strips a "mailto:" prefix in either case, with blanks around it, so the stored address is bare;
// reply() puts the prefix back.
std::string address_of(std::string_view value) {
    std::string_view v = trim(value);
    if (v.size() >= 7 && ascii_iequal(v.substr(0, 7), "mailto:"))
        v = trim(v.substr(7));
    return lower(v);
}

// Refuses signs and blanks as well as letters. Empty input would count as 0 and a long run would
// overflow, so callers check the total length first and pass slices of two or four characters.
std::optional<int> digits(std::string_view s) {
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<date::sys_days> date_of(std::string_view s) {
    if (s.size() != 8)
        return std::nullopt;
    auto y = digits(s.substr(0, 4)), m = digits(s.substr(4, 2)), d = digits(s.substr(6, 2));
    if (!y || !m || !d)
        return std::nullopt;
    date::year_month_day ymd{date::year{*y}, date::month{unsigned(*m)}, date::day{unsigned(*d)}};
    // Digits in the right places are not enough: "20230230" gets this far and is refused here.
    if (!ymd.ok())
        return std::nullopt;
    return date::sys_days(ymd);
}

// "YYYYMMDDTHHMMSS" as seconds from the start of that civil day's epoch.
std::optional<std::int64_t> civil_of(std::string_view s) {
    if (s.size() != 15 || s[8] != 'T')
        return std::nullopt;
    auto day = date_of(s.substr(0, 8));
    auto h = digits(s.substr(9, 2)), mi = digits(s.substr(11, 2)), se = digits(s.substr(13, 2));
    // Second 60 is let through for leap seconds; the sum below then carries it into the next
    // minute, so 23:59:60 equals midnight of the following day.
    if (!day || !h || !mi || !se || *h > 23 || *mi > 59 || *se > 60)
        return std::nullopt;
    // For example "19700102T000001" is day 1, so 86400 + 0 + 0 + 1 = 86401. No zone is applied
    // yet; that is left to time_of().
    return std::int64_t(day->time_since_epoch().count()) * 86400 + *h * 3600 + *mi * 60 + *se;
}

// The library throws for a name it does not know. Null lets time_of() and reply() fall back
// instead of failing the whole invitation.
const date::time_zone* zone_named(const std::string& name) {
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Turns the three forms of a calendar time into seconds from the epoch: a bare date is midnight
// UTC of that day, a closing Z marks UTC, and the rest is local time in the zone of TZID. With no
// TZID, or an unknown one, the local reading is kept as if it were UTC.
std::optional<std::int64_t> time_of(const Property& p) {
    std::string_view v = trim(p.value);
    if (v.size() == 8) {
        auto day = date_of(v);
        if (!day)
            return std::nullopt;
        return std::int64_t(day->time_since_epoch().count()) * 86400;
    }
    if (!v.empty() && v.back() == 'Z')
        return civil_of(v.substr(0, v.size() - 1));
    auto local = civil_of(v);
    if (!local)
        return std::nullopt;
    const std::string* tzid = p.param("TZID");
    const date::time_zone* zone = tzid ? zone_named(*tzid) : nullptr;
    if (!zone)
        return local;
    date::local_seconds at{std::chrono::seconds(*local)};
    // A local time can fall in the hour skipped when clocks go forward and then names no instant.
    // Otherwise the offset is subtracted: 12:00 at +0100 is 43200 - 3600 = 39600, or 11:00 UTC.
    date::local_info info = zone->get_info(at);
    if (info.result == date::local_info::nonexistent)
        return std::nullopt;
    // Unique, or the repeated hour: the first offset gives the earlier instant.
    return *local - info.first.offset.count();
}

std::uint32_t sequence_of(std::string_view value) {
    std::string_view v = trim(value);
    // from_chars takes no plus sign, so it is removed by hand. The number must fill the whole
    // value and fit 32 bits; "12x", an empty value or an overflow all give 0.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        return 0;
    return n;
}

// Looks for fixed pieces of the rule in upper case. Weekdays needs the five days listed from
// Monday to Friday in that order; a frequency not tested here, such as yearly, gives None.
Recurrence repeat_of(const std::string& value) {
    const std::string v = ascii_upper(value);
    auto has = [&](const char* s) { return v.find(s) != std::string::npos; };
    if (has("FREQ=DAILY"))
        return Recurrence::Daily;
    if (has("FREQ=WEEKLY"))
        return has("BYDAY=MO,TU,WE,TH,FR") ? Recurrence::Weekdays : Recurrence::Weekly;
    if (has("FREQ=MONTHLY"))
        return Recurrence::Monthly;
    return Recurrence::None;
}

// An empty string stands for a missing CN, which answer() later turns into no display name.
std::string name_of(const Property& p) {
    const std::string* cn = p.param("CN");
    return cn ? *cn : std::string();
}

// The offset after the character that starts at i; an ill-formed sequence
// counts by its maximal subpart (at most 4 bytes), so a run of stray bytes
// still folds.
std::size_t next_char(std::string_view s, std::size_t i) {
    // The minimum of one byte guarantees progress; without it the loops in quoted_name() and
    // put_line() could stand still.
    return i + std::max<std::size_t>(core_base::text::utf8_decode(s, i).length, 1);
}

// ---- writing ----------------------------------------------------------------

std::string escaped(std::string_view s) {
    // A raw line feed would end the property's line, so it is written as a backslash and n, while
    // backslash, semicolon and comma get a backslash in front.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == ';')
            out += "\\;";
        else if (c == ',')
            out += "\\,";
        else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            // CR LF counts as one line break, so the line feed is skipped too and not written a
            // second time.
            out += "\\n";
            ++i;
        } else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string quoted_name(std::string_view name) {
    std::string n(name);
    bool needs = false;
    for (char& c : n) {
        // A quoted value cannot hold a double quote, so it becomes an apostrophe: A "B" C is
        // written as "A 'B' C".
        if (c == '"')
            c = '\'';
        if (c == ',' || c == ':' || c == ';')
            needs = true;
    }
    // Any white space, Unicode's included, needs the quotes.
    for (std::size_t i = 0; i < n.size() && !needs;) {
        // Goes by whole characters, since white space outside ASCII takes several bytes. A slice
        // of one character that trims to nothing was white space.
        std::size_t next = next_char(n, i);
        if (!trim(std::string_view(n).substr(i, next - i)).size())
            needs = true;
        i = next;
    }
    return needs ? "\"" + n + "\"" : n;
}

// Appends the line with CR LF, folded so that no physical line passes 75
// octets, never inside a character.
void put_line(std::string& out, std::string_view line) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t next = next_char(line, i);
        // The width of the whole character is tested before it is written, so a two-byte character
        // after 74 octets moves to the next line.
        if (count + (next - i) > 75) {
            out += "\r\n ";
            // The blank that opens a continuation line counts towards its 75 octets. A line of 100
            // ASCII characters is thus written as 75, then a blank and 25.
            count = 1;
        }
        out.append(line.substr(i, next - i));
        count += next - i;
        i = next;
    }
    out += "\r\n";
}

std::string utc_text(std::int64_t t, bool with_z) {
    date::sys_seconds at{std::chrono::seconds(t)};
    return date::format(with_z ? "%Y%m%dT%H%M%SZ" : "%Y%m%dT%H%M%S", at);
}

// Writes a time in the form that time_of() reads back. A zone may be passed only when e.tzid is
// set, since its name is taken from there; reply() sees to that.
std::string time_line(const char* name, std::int64_t t, const CalendarEvent& e, const date::time_zone* zone) {
    std::string line = name;
    date::sys_seconds at{std::chrono::seconds(t)};
    // The floor rounds down for times before 1970 too, where plain division would land on the
    // following day.
    if (e.all_day)
        return line + ";VALUE=DATE:" + date::format("%Y%m%d", date::floor<date::days>(at));
    if (zone)
        return line + ";TZID=" + *e.tzid + ":" + date::format("%Y%m%dT%H%M%S", zone->to_local(at));
    return line + ":" + utc_text(t, true);
}

// "+0100", "-0330", "+053028": an offset from UTC as the calendar writes it.
std::string offset_text(std::chrono::seconds offset) {
    // The sign is split off first, because the remainder of a negative number is negative. For
    // -12600 the rest works on 12600: 3 hours, 210 % 60 = 30 minutes, hence "-0330". Seconds are
    // added only when there are some.
    const long long total = offset.count();
    const long long whole = total < 0 ? -total : total;
    const auto two = [](long long n) { return std::string{char('0' + n / 10 % 10), char('0' + n % 10)}; };
    std::string out(1, total < 0 ? '-' : '+');
    out += two(whole / 3600) + two(whole / 60 % 60);
    if (whole % 60 != 0)
        out += two(whole % 60);
    return out;
}

// The zone's rules in force at the event's start and end, so that a reader
// of the local times written with TZID knows the zone they are in: each
// observance begins where the zone last changed before that time (the
// onset in the local time before the change, as the calendar wants it).
void put_zone(std::string& out, const date::time_zone& zone, const std::string& name, const CalendarEvent& e) {
    put_line(out, "BEGIN:VTIMEZONE");
    put_line(out, "TZID:" + name);
    std::vector<date::sys_info> written;
    for (std::int64_t t : {e.start, e.end}) {
        const date::sys_info info = zone.get_info(date::sys_seconds{std::chrono::seconds(t)});
        // Start and end mostly share one period and then give one observance; the period's begin
        // identifies it. An event that spans a clock change gets two.
        if (std::any_of(written.begin(), written.end(), [&](const date::sys_info& w) { return w.begin == info.begin; }))
            continue;
        written.push_back(info);
        // A zone that never changed (or not for ages) starts at the epoch.
        const date::sys_seconds epoch{std::chrono::seconds(0)};
        const bool changed = info.begin > epoch;
        // The offset before the change is read one second ahead of it. For a change at 01:00 UTC
        // from +0100 to +0200, the onset is written as 02:00 local time, with those two offsets as
        // FROM and TO. Without a change both are the same.
        const std::chrono::seconds before = changed ? zone.get_info(info.begin - std::chrono::seconds(1)).offset
                                                    : info.offset;
        const date::sys_seconds onset = changed ? info.begin : epoch;
        const char* kind = info.save != std::chrono::minutes(0) ? "DAYLIGHT" : "STANDARD";
        put_line(out, std::string("BEGIN:") + kind);
        put_line(out, "DTSTART:" + date::format("%Y%m%dT%H%M%S", onset + before));
        put_line(out, "TZOFFSETFROM:" + offset_text(before));
        put_line(out, "TZOFFSETTO:" + offset_text(info.offset));
        if (!info.abbrev.empty())
            put_line(out, "TZNAME:" + escaped(info.abbrev));
        put_line(out, std::string("END:") + kind);
    }
    put_line(out, "END:VTIMEZONE");
}

std::string common_name(const std::string& name) { return ";CN=" + quoted_name(name); }

} // namespace

// Anything unknown, and an empty text too, counts as not yet answered, so a missing PARTSTAT needs
// no case of its own.
PartStat PartStat::parse(std::string_view text) {
    const std::string t = ascii_upper(trim(text));
    if (t == "ACCEPTED")
        return {Accepted};
    if (t == "TENTATIVE")
        return {Tentative};
    if (t == "DECLINED")
        return {Declined};
    return {NeedsAction};
}

const char* PartStat::text() const {
    switch (kind) {
    case Accepted: return "ACCEPTED";
    case Tentative: return "TENTATIVE";
    case Declined: return "DECLINED";
    case NeedsAction: break;
    }
    return "NEEDS-ACTION";
}

// Reads line by line and keeps the first event only. Nothing is returned if no event is closed by
// its END, if it has no UID, or if its DTSTART or DTEND cannot be read.
std::optional<Invite> parse(std::string_view text) {
    Invite invite;
    CalendarEvent& e = invite.event;
    bool inside = false, finished = false;
    for (const std::string& line : unfolded(text)) {
        auto read = property_of(line);
        if (!read)
            continue;
        const Property& p = *read;
        const std::string& n = p.name;
        if (n == "BEGIN") {
            // Once one event is finished, a later one does not reopen the reading, so its fields
            // cannot overwrite those of the first.
            if (ascii_iequal(p.value, "VEVENT") && !finished)
                inside = true;
            continue;
        }
        // METHOD belongs to the calendar around the event and must be handled before the test for
        // being inside one.
        if (n == "METHOD") {
            invite.method = ascii_upper(trim(p.value));
            continue;
        }
        // Keeps out properties of the same name from components outside the event, such as the
        // DTSTART lines of a VTIMEZONE.
        if (!inside)
            continue;
        if (n == "END") {
            if (ascii_iequal(p.value, "VEVENT")) {
                inside = false;
                finished = true;
            }
        } else if (n == "UID") {
            // Unescaped here and escaped again in reply(), so that the organizer gets back the UID
            // that was sent.
            e.uid = unescaped(trim(p.value));
        } else if (n == "SUMMARY") {
            e.summary = unescaped(p.value);
        } else if (n == "DESCRIPTION") {
            e.description = unescaped(p.value);
        } else if (n == "LOCATION") {
            e.location = unescaped(p.value);
        } else if (n == "URL") {
            e.url = std::string(trim(p.value));
        } else if (n == "SEQUENCE") {
            e.sequence = sequence_of(p.value);
        } else if (n == "STATUS") {
            e.cancelled = ascii_iequal(trim(p.value), "CANCELLED");
        } else if (n == "DTSTART") {
            const std::string* kind = p.param("VALUE");
            // Some calendars leave out VALUE=DATE, so a value of eight characters, the length of a
            // bare date, also marks an all-day event.
            e.all_day = (kind && ascii_iequal(*kind, "DATE")) || trim(p.value).size() == 8;
            // The zone name is kept even if it cannot be found; reply() looks it up again. Only
            // the zone of DTSTART is kept, and the reply writes the end in it as well.
            e.tzid = p.param("TZID") ? std::optional<std::string>(*p.param("TZID")) : std::nullopt;
            auto t = time_of(p);
            if (!t)
                return std::nullopt;
            e.start = *t;
        } else if (n == "DTEND") {
            auto t = time_of(p);
            if (!t)
                return std::nullopt;
            e.end = *t;
        } else if (n == "RECURRENCE-ID") {
            // Unlike the start and end, an unreadable value here just leaves the field empty and
            // does not reject the invitation.
            invite.recurrence_id = time_of(p);
        } else if (n == "RRULE") {
            e.repeat = repeat_of(p.value);
        } else if (n == "ORGANIZER") {
            e.organizer.emplace(name_of(p), address_of(p.value));
        } else if (n == "ATTENDEE") {
            const std::string* status = p.param("PARTSTAT");
            e.attendees.push_back({name_of(p), address_of(p.value), PartStat::parse(status ? *status : "")});
        }
    }
    if (!finished || e.uid.empty())
        return std::nullopt;
    return invite;
}

// Builds the complete calendar text, each line through put_line() for folding and CR LF. The time
// now is in seconds from the epoch and becomes the DTSTAMP in UTC.
std::string reply(const CalendarEvent& event, const std::string& name, const std::string& address, PartStat status,
                  std::int64_t now) {
    // An all-day event has no clock time and needs no zone. If the zone is unknown, the times go
    // out in UTC, so a TZID is never written without the VTIMEZONE that explains it.
    const date::time_zone* zone = !event.all_day && event.tzid ? zone_named(*event.tzid) : nullptr;
    std::string out;
    for (const char* fixed :
         {"BEGIN:VCALENDAR", "PRODID:-//Vostrel//core-mail//CS", "VERSION:2.0", "CALSCALE:GREGORIAN", "METHOD:REPLY"})
        put_line(out, fixed);
    if (zone)
        put_zone(out, *zone, *event.tzid, event);
    put_line(out, "BEGIN:VEVENT");
    put_line(out, "UID:" + escaped(event.uid));
    put_line(out, "DTSTAMP:" + utc_text(now, true));
    put_line(out, "SEQUENCE:" + std::to_string(event.sequence));
    put_line(out, time_line("DTSTART", event.start, event, zone));
    put_line(out, time_line("DTEND", event.end, event, zone));
    put_line(out, "SUMMARY:" + escaped(event.summary));
    if (event.organizer)
        put_line(out, "ORGANIZER" + common_name(event.organizer->first) + ":mailto:" + event.organizer->second);
    // Only the answering participant is listed, not the other attendees. The answer itself is this
    // PARTSTAT; the STATUS line below is fixed whatever was answered.
    put_line(out, "ATTENDEE" + common_name(name) + ";ROLE=REQ-PARTICIPANT;PARTSTAT=" + status.text() + ":mailto:" +
                      address);
    for (const char* fixed : {"STATUS:CONFIRMED", "TRANSP:OPAQUE", "END:VEVENT", "END:VCALENDAR"})
        put_line(out, fixed);
    return out;
}

// Wraps the reply in a draft addressed to the organizer. Without an organizer there is nobody to
// answer, so no draft is made.
std::optional<mail::Draft> answer(const CalendarEvent& event, const std::string& name, const std::string& address,
                                  PartStat status, std::int64_t now, const std::string& label) {
    if (!event.organizer)
        return std::nullopt;
    mail::Draft d;
    const auto& [organizer_name, organizer_address] = *event.organizer;
    // An empty name is passed as no name at all, so the recipient is not given a blank display
    // name.
    d.to.push_back({organizer_address,
                    organizer_name.empty() ? std::nullopt : std::optional<std::string>(organizer_name)});
    d.subject = label + ": " + event.summary;
    d.text = d.subject;
    d.calendar = reply(event, name, address, status, now);
    return d;
}

} // namespace core_mail::itip
