// The address book's contacts, a person's recent mails and an account's
// rules in the cache, and the people view's merged list.
#include <optional>
#include <utility>

#include "blocking.hpp"
#include "core_base/text.hpp"
#include "core_mail/actions.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/failures.hpp"
#include "core_mail/people.hpp"
#include "core_mail/rules.hpp"
#include "lower.hpp"

namespace core_mail {
namespace address_book_detail {

template <class T> using Outcome = core_base::Result<T, Error>;

// The database work on the runtime's pool for blocking work.
template <class F> auto on_pool(const cache::Cache& cache, F&& work) {
    std::optional<decltype(cache::sql::with(cache.pool(), work))> out;
    net::run_blocking([&] { out.emplace(cache::sql::with(cache.pool(), work)); });
    return cache::store_error(std::move(*out));
}

// The address as the "email" member of a stored summary names it, lower-
// cased: the text that a lower-cased body holds where the address is named.
std::string email_member(std::string_view address) {
    const std::string lowered = lower(core_base::text::trim_white_space(address));
    std::string out = "\"email\":\"";
    for (char c : lowered) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The LIKE pattern that the database narrows the entries with: every body
// that, lower-cased as the program lowers text, holds the member. The
// database folds the case of ASCII letters alone, so a character beyond
// ASCII matches anything there ("%"), and so do "i" and "k" ("_"), which a
// capital beyond ASCII lowers to (U+0130, the Kelvin sign). The pattern's own
// characters are escaped, so "%" and "_" of the address stand for
// themselves: left as wildcards, an address with a "_" would also find the
// mail of everyone whose address differs from it in that one place.
std::string email_pattern(std::string_view member) {
    std::string out = "%";
    for (std::size_t i = 0; i < member.size(); ++i) {
        const char c = member[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (out.back() != '%')
                out += '%';
            continue;
        }
        if (c == 'i' || c == 'k') {
            out += '_';
            continue;
        }
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    if (out.back() != '%')
        out += '%';
    return out;
}

} // namespace address_book_detail

namespace cache {

namespace abd = address_book_detail;

core_base::Result<std::vector<rules::Rule>, Error> Cache::rules(std::string_view account) const {
    return abd::on_pool(*this, [&](sql::Connection& c) -> sql::Result<std::vector<rules::Rule>> {
        SEVO_TRY(sql::Statement * s, c.prepare(statements::kSelectRules));
        s->bind(1, account);
        return bodies<rules::Rule>(*s, [](std::string_view b) { return rules::read_rule(b); });
    });
}

core_base::Result<void, Error> Cache::set_rules(std::string_view account, const std::vector<rules::Rule>& list) const {
    return abd::on_pool(*this, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
        SEVO_TRY(sql::Statement * gone, c.prepare(statements::kDeleteRules));
        SEVO_CHECK(gone->bind(1, account).run());
        for (std::size_t i = 0; i < list.size(); ++i) {
            SEVO_TRY(sql::Statement * s, c.prepare(statements::kInsertRule));
            SEVO_CHECK(s->bind(1, account)
                           .bind(2, list[i].id)
                           .bind(3, static_cast<std::int64_t>(i))
                           .bind(4, rules::stored_form(list[i]))
                           .run());
        }
        return t.commit();
    });
}

core_base::Result<std::vector<mail::Summary>, Error> Cache::mails_with(std::string_view account,
                                                                       std::string_view address) const {
    settle_entries();
    // The newest ten whose body names the address, both lowered by the one
    // lower-casing: the database's own lowers ASCII letters only, and would
    // miss "Žofie@…" for "žofie@…".
    constexpr std::size_t kNewest = 10;
    const std::string member = abd::email_member(address);
    auto found = abd::on_pool(*this, [&](sql::Connection& c) -> sql::Result<std::vector<mail::Summary>> {
        SEVO_TRY(sql::Statement * s, c.prepare(statements::kSearchEntries));
        s->bind(1, account).bind(2, abd::email_pattern(member));
        std::vector<mail::Summary> out;
        while (out.size() < kNewest) {
            SEVO_TRY(bool row, s->step());
            if (!row)
                break;
            const std::string_view body = s->text(0);
            if (lower(body).find(member) == std::string::npos)
                continue;
            if (auto entry = mail::summary_from_json(body))
                out.push_back(std::move(*entry));
        }
        return out;
    });
    if (!found)
        return found;
    SEVO_CHECK(labels::overlay(*this, account, *found));
    return found;
}

core_base::Result<void, Error> Cache::save_contact(const contacts::Contact& contact) const {
    return abd::on_pool(*this, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Statement * s, c.prepare(statements::kUpsertContact));
        return s->bind(1, contact.id).bind(2, contacts::stored_form(contact)).run();
    });
}

core_base::Result<void, Error> Cache::delete_contact(std::string_view id) const {
    return abd::on_pool(*this, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Statement * s, c.prepare(statements::kDeleteContact));
        return s->bind(1, id).run();
    });
}

} // namespace cache

namespace contacts {

core_base::Result<std::vector<Entry>, Error> list(const cache::Cache& cache, const std::string& account,
                                                  std::string_view query,
                                                  const std::shared_ptr<const people::Directory>& directory) {
    std::vector<people::Person> listed;
    if (directory && core_base::text::utf8_count(core_base::text::trim_white_space(query)) >= 2) {
        if (auto answer = directory->search(query))
            listed = std::move(*answer);
    }
    SEVO_TRY(std::vector<mail::Summary> recent, cache.recent(account, 2000));
    std::vector<people::Person> seen = people::seen(recent, query);
    SEVO_TRY(std::vector<Contact> book, cache.contacts());
    std::vector<Entry> entries = merged(book, people::merged(listed, seen), query);
    for (Entry& e : entries) {
        if (e.origin != Origin::Seen)
            continue;
        for (const people::Person& p : listed)
            if (core_base::text::ascii_iequal(p.email, e.email)) {
                e.origin = Origin::Directory;
                break;
            }
    }
    return entries;
}

} // namespace contacts
} // namespace core_mail
