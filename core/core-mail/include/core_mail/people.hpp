#pragma once
// People to offer while a recipient is typed: those met in cached mail,
// counted and ranked, and, for accounts of the team server, its people
// directory; lists merged, a typed text resolved to a person, and the
// address book's list of contacts followed by the people.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/records.hpp"

namespace core_mail::cache {
class Cache;
}

namespace core_mail::people {

struct Person {
    std::string name; // empty when none is known
    std::string email{};
    bool operator==(const Person&) const = default;
};

// What a typed text stands for: one person, several to choose from, or no
// one and no usable address.
struct Unknown {
    bool operator==(const Unknown&) const = default;
};
using Resolved = std::variant<Person, std::vector<Person>, Unknown>;

// The people in the summaries' senders and recipients that match the query
// (its folded form beginning the address, the name or a word of the name),
// the most often met first.
std::vector<Person> seen(const std::vector<mail::Summary>& summaries, std::string_view query);

// The first list, then the people of the second whose address (ASCII case
// ignored) is new; at most 20.
std::vector<Person> merged(std::vector<Person> first, const std::vector<Person>& second);

// A candidate whose address or name is the text (ASCII case ignored); else
// the one candidate, the several, or the text as an address when it is one.
Resolved resolve(std::string_view typed, const std::vector<Person>& candidates);

// A source of people; shared between threads. The search waits for its
// answer, so it runs on the mail runtime's threads.
class Directory {
public:
    virtual ~Directory() = default;
    virtual core_base::Result<std::vector<Person>, account::Denied> search(std::string_view query) const = 0;
};

// The team server's people search ("{core}/people?q=", https only; http to
// this machine), signed in with a fixed token or the stored team-server
// sign-in, read anew at each search.
class CoreDirectory final : public Directory {
public:
    struct Stored {
        std::string server;
        std::string service;
    };
    using SignIn = std::variant<std::string, Stored>; // a fixed token, or the stored sign-in

    CoreDirectory(std::string core, SignIn sign_in) : core_(std::move(core)), sign_in_(std::move(sign_in)) {}
    core_base::Result<std::vector<Person>, account::Denied> search(std::string_view query) const override;

private:
    std::string core_;
    SignIn sign_in_;
};

// The directory's answer (a failure is logged and counts as none), then
// the people seen in the account's 2000 newest cached messages. Never fails.
std::vector<Person> find(const std::shared_ptr<const Directory>& directory, const cache::Cache& cache,
                         const std::string& account, std::string_view query);

} // namespace core_mail::people

namespace core_mail::contacts {

// Where a person of the list comes from: the address book, the team
// server's directory, or the account's mail.
enum class Origin : std::uint8_t { Contact, Directory, Seen };

struct Entry {
    std::string name;
    std::string email;
    std::optional<Contact> contact;
    Origin origin = Origin::Contact;
    bool operator==(const Entry&) const = default;
};

// The contacts whose name, address or company (a word of it, or the whole)
// begins with the folded query, in the given order; then the people whose
// address is not yet listed (ASCII case ignored), as Seen.
std::vector<Entry> merged(const std::vector<Contact>& contacts, const std::vector<people::Person>& people,
                          std::string_view query);

// The people view's list for the query: the contacts that match, then the
// directory's people (searched only for a query of two characters or more;
// a failure counts as none) and the people seen in the account's 2000
// newest cached messages, at most 20, each address once. Fails when the
// cache cannot be read.
core_base::Result<std::vector<Entry>, Error> list(const cache::Cache& cache, const std::string& account,
                                                  std::string_view query,
                                                  const std::shared_ptr<const people::Directory>& directory);

} // namespace core_mail::contacts
