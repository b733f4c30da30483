// People met in mail, the team server's people directory, and the address
// book's list.
#include "core_mail/people.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_mail/cache.hpp"
#include "core_search/fold.hpp"
#include "core_telemetry/log.hpp"
#include "jmap/jmap_web.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"
#include "lower.hpp"
#include "net.hpp"

template <> struct jsonkit::Record<core_mail::people::Person> {
    using T = core_mail::people::Person;
    static constexpr std::string_view name = "Person";
    // Both keys are declared required; when the reading of the list fails, CoreDirectory::search
    // reports it as Denied of kind Other.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("name", &T::name), jsonkit::required("email", &T::email));
};
JSON_READERS(core_mail::people::Person);

namespace core_mail {
namespace {

using core_base::text::ascii_lower;

std::string_view trim(std::string_view s) { return core_base::text::trim_white_space(s); }

bool blank(std::string_view s) { return trim(s).empty(); }

// The text is folded here, but the query must already be folded by the caller, who does it once
// for many texts. An empty query matches everything. Searching backwards from position 0 compares
// only the start of the text.
bool begins(std::string_view text, const std::string& folded_query) {
    return core_search::fold::fold(text).rfind(folded_query, 0) == 0;
}

// Form encoding of a query value: unreserved bytes kept, space as "+".
std::string form_encoded(std::string_view s) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned so that the shift below gives 0 to 15 for bytes above 0x7f too; a negative
    // value would index outside the digits.
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '*')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else {
            // Each byte is written by itself: "é" in UTF-8 becomes "%C3%A9". A literal plus
            // becomes "%2B", which keeps it apart from an encoded space.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool same_address(const std::string& a, const std::string& b) { return core_base::text::ascii_iequal(a, b); }

} // namespace

namespace people {

// Collects the people in the summaries by lowercased address, keeps those matching the query and
// orders them by how often they were met. An empty query keeps everybody.
std::vector<Person> seen(const std::vector<mail::Summary>& summaries, std::string_view query) {
    std::map<std::string, std::pair<std::size_t, Person>> met;
    for (const mail::Summary& s : summaries)
        for (const auto* list : {&s.from, &s.to, &s.cc}) {
            if (!*list)
                continue;
            for (const mail::Address& a : **list) {
                if (a.email.find('@') == std::string::npos)
                    continue;
                // An address met before keeps its entry, so the spelling seen first is the one
                // returned. Each mention counts: an address in both From and Cc of one message
                // adds two.
                auto [it, fresh] = met.try_emplace(lower(a.email), 0, Person{{}, a.email});
                auto& [count, person] = it->second;
                ++count;
                // The first name that is not blank stays; later ones do not replace it.
                if (person.name.empty() && a.name && !blank(*a.name))
                    person.name = *a.name;
            }
        }
    const std::string q = core_search::fold::fold(trim(query));
    struct Ranked {
        std::size_t count;
        std::string key;
        // Points into the map, which is not changed after this, so the pointer holds until the
        // copies are made below.
        const Person* person;
    };
    std::vector<Ranked> passing;
    for (const auto& [key, entry] : met) {
        const auto& [count, person] = entry;
        // The whole name is tested as well as its words: "mar" finds "Ann Marie" by its second
        // word, while "ann m" can match only the whole name.
        bool pass = q.empty() || begins(person.email, q) || begins(person.name, q);
        for (std::string_view word : core_base::text::white_space_words(person.name))
            pass = pass || begins(word, q);
        if (pass)
            passing.push_back({count, blank(person.name) ? key : lower(person.name), &person});
    }
    // The most often met come first, then by lowercased name, with the address standing in for a
    // blank name. People equal in both keep the map's order, which is by address.
    std::stable_sort(passing.begin(), passing.end(), [](const Ranked& a, const Ranked& b) {
        return a.count != b.count ? a.count > b.count : a.key < b.key;
    });
    std::vector<Person> out;
    out.reserve(passing.size());
    for (const Ranked& r : passing)
        out.push_back(*r.person);
    return out;
}

// Everyone in the first list keeps their place, and people from the second follow if their address
// is not there yet, in any ASCII case. The cut to 20 comes last and so falls on the second list
// first: 15 people and 10 new ones leave 5 of the new. Duplicates already within the first list
// stay.
std::vector<Person> merged(std::vector<Person> first, const std::vector<Person>& second) {
    for (const Person& p : second)
        if (std::none_of(first.begin(), first.end(), [&](const Person& q) { return same_address(q.email, p.email); }))
            first.push_back(p);
    if (first.size() > 20)
        first.resize(20);
    return first;
}

// Tries an exact address or name first, then the number of candidates, then the typed text as an
// address. The candidates are expected to be already narrowed down to the typed text, since
// nothing here checks a partial match.
Resolved resolve(std::string_view typed, const std::vector<Person>& candidates) {
    const std::string text = ascii_lower(trim(typed));
    for (const Person& c : candidates)
        if (ascii_lower(c.email) == text || ascii_lower(trim(c.name)) == text)
            return c;
    // A single candidate is taken even if the text is only part of the name: "an" gives Ann when
    // she is the only one.
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.size() > 1)
        return candidates;
    // With no candidates, a well-formed address is still accepted, as a person without a name.
    const std::string address(trim(typed));
    if (mail::Address{address, std::nullopt}.valid())
        return Person{{}, address};
    return Unknown{};
}

core_base::Result<std::vector<Person>, account::Denied> CoreDirectory::search(std::string_view query) const {
    using account::Denied;
    const std::string q(trim(query));
    std::size_t chars = 0;
    // Counts code points, not bytes, so a lone "é" is one character though it takes two bytes.
    // Fewer than two give an empty list, not an error, and no request is sent.
    for (std::size_t i = 0; i < q.size(); i += core_base::text::utf8_decode(q, i).length)
        ++chars;
    if (chars < 2)
        return std::vector<Person>{};
    std::string token;
    if (const std::string* fixed = std::get_if<std::string>(&sign_in_)) {
        token = *fixed;
    } else {
        const Stored& stored = std::get<Stored>(sign_in_);
        auto kept = core_clients::native::load(stored.service, stored.server);
        // A stored sign-in that cannot be loaded is reported like a 401, as an expired one.
        if (!kept)
            return core_base::err(Denied{Denied::Kind::Expired, 0, {}});
        token = std::move(kept->first);
        // Moving a short string copies its characters, so the source is wiped as well.
        net::wipe(kept->first);
    }
    http::Request request;
    request.url = core_ + "/people?q=" + form_encoded(q);
    request.headers.emplace_back("Authorization", "Bearer " + token);
    request.time_limit = std::chrono::seconds(20);
    // The answer is read whole into memory, within the HTTP client's limit:
    // a broken server cannot fill it.
    net::wipe(token);
    // The address rule (https, or http to this machine) keeps the token off
    // the network in the clear.
    auto reply = jmap::exchange(request);
    // Done before the reply is looked at, so every return below leaves the header's token wiped.
    net::wipe(request.headers.back().second);
    if (!reply)
        return core_base::err(Denied{Denied::Kind::NoAnswer, 0, {}});
    if (reply->status == 401)
        return core_base::err(Denied{Denied::Kind::Expired, 0, {}});
    // The status is judged before the body, so a 503 whose body broke off is still reported as
    // 503.
    if (reply->status != 200)
        return core_base::err(Denied{Denied::Kind::Answered, static_cast<std::uint16_t>(reply->status), {}});
    if (reply->body_error)
        return core_base::err(Denied{Denied::Kind::Other, 0, reply->body_error->text()});
    auto people = jsonkit::from_text<std::vector<Person>>(reply->body);
    if (!people)
        return core_base::err(Denied{Denied::Kind::Other, 0, people.error().text()});
    return std::move(*people);
}

// The directory's people go first and so win over the same address met in mail. A directory that
// is absent or fails only leaves its part empty: the failure is logged and the caller still gets
// the people from recent mail. An unreadable cache likewise counts as no people.
std::vector<Person> find(const std::shared_ptr<const Directory>& directory, const cache::Cache& cache,
                         const std::string& account, std::string_view query) {
    std::vector<Person> listed;
    if (directory) {
        auto answer = directory->search(query);
        if (answer)
            listed = std::move(*answer);
        else
            SEVO_WARN("core_mail::people", "the address book did not answer", {{"error", answer.error().text()}});
    }
    auto recent = cache.recent(account, 2000);
    return merged(std::move(listed), recent ? seen(*recent, query) : std::vector<Person>{});
}

} // namespace people

namespace contacts {

// Filters the contacts by the query but takes the people as they come, so the caller must have
// filtered them. There is no limit on the length, and contacts sharing an address all stay.
std::vector<Entry> merged(const std::vector<Contact>& contacts, const std::vector<people::Person>& people,
                          std::string_view query) {
    const std::string q = core_search::fold::fold(trim(query));
    auto field_passes = [&](const std::string& field) {
        for (const auto& w : core_search::fold::words(field))
            if (begins(w.text, q))
                return true;
        // Lets a query of several words match from the start of the field, which no single word
        // could do.
        return begins(field, q);
    };
    std::vector<Entry> out;
    for (const Contact& c : contacts)
        if (q.empty() || field_passes(c.name) || field_passes(c.email) || field_passes(c.company))
            out.push_back({c.name, c.email, c, Origin::Contact});
    for (const people::Person& p : people)
        if (std::none_of(out.begin(), out.end(), [&](const Entry& e) { return same_address(e.email, p.email); }))
            out.push_back({p.name, p.email, std::nullopt, Origin::Seen});
    return out;
}

} // namespace contacts
} // namespace core_mail
