// The readers of JMAP answers shared by the session and its passes.
#include <algorithm>

#include "core_mail/jmap.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/sync.hpp"
#include "core_telemetry/log.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"

// Turns the answers of JMAP calls into changes, mailboxes, summaries and identities, and sends the
// few calls that need little more than such a reading. Lists go from read_list through read_each,
// which hands each element to the read_one overload for its type and leaves out those that fail.
// Identities and keyword changes first ask which backend they hold: an IMAP one does the work
// itself, while for JMAP the arguments are built here and go out through jmap::mail_calls.
template <> struct jsonkit::Record<core_mail::mail::Changes> {
    using T = core_mail::mail::Changes;
    static constexpr std::string_view name = "Changes";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("oldState", &T::old_state), jsonkit::required("newState", &T::new_state),
        jsonkit::required("hasMoreChanges", &T::has_more_changes), jsonkit::defaulted("created", &T::created),
        jsonkit::defaulted("updated", &T::updated), jsonkit::defaulted("destroyed", &T::destroyed));
};
template <> struct jsonkit::Record<core_mail::mail::Identity> {
    using T = core_mail::mail::Identity;
    static constexpr std::string_view name = "Identity";
    static constexpr auto fields = std::make_tuple(jsonkit::required("id", &T::id),
                                                   jsonkit::defaulted("name", &T::name),
                                                   jsonkit::required("email", &T::email));
};
JSON_READERS(core_mail::mail::Changes);
JSON_READERS(core_mail::mail::Identity);

namespace core_mail::mail {
namespace {

// The "list" of a /get answer, or what stands for a missing one.
const jsonkit::Value& list_of(const jsonkit::Value& arguments, NoList none) {
    static const jsonkit::Value empty{jsonkit::Array{}};
    static const jsonkit::Value null;
    // A "list" that is present is returned whatever its type: NoList::Empty stands in for a
    // missing one only, not for one of the wrong type.
    if (const jsonkit::Object* o = arguments.as_object())
        if (const jsonkit::Value* list = o->find("list"))
            return *list;
    return none == NoList::Empty ? empty : null;
}

// A reader's failure as a JSON reading failure: a text (of a tree read, which
// has no position) or the failure itself.
jsonkit::Error reading_failure(std::string message) { return jsonkit::Error{std::move(message)}; }
// The pair of overloads lets read_each pass on either kind of failure without knowing which one
// its reader gives.
jsonkit::Error reading_failure(jsonkit::Error failure) { return failure; }

// Keeps the order of the list. With five elements of which the second and fourth do not read, the
// result holds three records, the count grows by 2, and one warning is logged, for the second.
template <class T, class Read>
core_base::Result<std::vector<T>, Error> read_each(const jsonkit::Value& arguments, Read read, NoList none,
                                                   std::uint64_t* unreadable) {
    const jsonkit::Value& list = list_of(arguments, none);
    // A list that is no array fails the whole read, unlike a bad element; the null from list_of
    // ends here too.
    const jsonkit::Array* a = list.as_array();
    if (!a)
        return core_base::err(protocol(jsonkit::Error{jsonkit::invalid_type(jsonkit::describe(list), "a sequence")}));
    std::vector<T> out;
    out.reserve(a->size());
    std::uint64_t left_out = 0;
    for (const jsonkit::Value& v : *a) {
        auto r = read(v);
        if (!r) {
            // One record that does not read costs itself alone: the others
            // are listed, and how many were left out is told.
            ++left_out;
            if (left_out == 1)
                SEVO_WARN("core_mail::jmap", "a record of the server's list does not read",
                          {{"error", protocol(reading_failure(std::move(r.error()))).text()}});
            continue;
        }
        out.push_back(std::move(*r));
    }
    // Added to, not set, so one counter can run over several lists; the caller must start it at a
    // known value. A read that failed above leaves it untouched.
    if (unreadable)
        *unreadable += left_out;
    return out;
}

template <class T> core_base::Result<T, jsonkit::Error> by_record(const jsonkit::Value& v) {
    return jsonkit::from_value<T>(v);
}


} // namespace

core_base::Result<Changes, Error> read_changes(const jmap::Answers& answers, std::string_view call_id) {
    auto got = answers.get(call_id);
    if (!got)
        return core_base::err(std::move(got.error()));
    // The result holds a pointer into the answers, hence the two dereferences. An "error" answer
    // or a missing one has already come back as a failure from get.
    auto r = jsonkit::from_value<Changes>(**got);
    if (!r)
        return core_base::err(Error::server("call " + std::string(call_id) + ": " + r.error().text()));
    return std::move(*r);
}

namespace {
// The unnamed pointer only picks the overload by record type; its value is not used.
core_base::Result<Mailbox, std::string> read_one(const jsonkit::Value& v, const Mailbox*) { return jmap::mailbox_from(v); }
core_base::Result<Summary, std::string> read_one(const jsonkit::Value& v, const Summary*) { return jmap::summary_from(v); }
core_base::Result<Identity, jsonkit::Error> read_one(const jsonkit::Value& v, const Identity*) {
    return by_record<Identity>(v);
}
} // namespace

template <class T>
core_base::Result<std::vector<T>, Error> read_list(const jsonkit::Value& arguments, NoList none,
                                                   std::uint64_t* unreadable) {
    return read_each<T>(arguments, [](const jsonkit::Value& v) { return read_one(v, static_cast<const T*>(nullptr)); },
                        none, unreadable);
}
// The template's body is in this source file, so other files can link only to the types
// instantiated here. A new record type needs a read_one overload and a line like these.
template core_base::Result<std::vector<Mailbox>, Error> read_list<Mailbox>(const jsonkit::Value&, NoList,
                                                                          std::uint64_t*);
template core_base::Result<std::vector<Summary>, Error> read_list<Summary>(const jsonkit::Value&, NoList,
                                                                          std::uint64_t*);
template core_base::Result<std::vector<Identity>, Error> read_list<Identity>(const jsonkit::Value&, NoList,
                                                                            std::uint64_t*);

// Keeps the order of the list, not of the ids: records a, b, c with ids c, a give a, c. Empty ids
// give an empty list, and an id without a record goes unreported.
template <class T> std::vector<T> asked_only(std::vector<T> list, const std::vector<std::string>& ids) {
    std::erase_if(list, [&ids](const T& record) { return std::find(ids.begin(), ids.end(), record.id) == ids.end(); });
    return list;
}
template std::vector<Mailbox> asked_only<Mailbox>(std::vector<Mailbox>, const std::vector<std::string>&);
template std::vector<Summary> asked_only<Summary>(std::vector<Summary>, const std::vector<std::string>&);

core_base::Result<std::vector<Identity>, Error> identities(const Backend& backend) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return imap->identities();
    const Jmap& jmap = std::get<Jmap>(backend);
    jsonkit::Object args;
    args.push("accountId", jmap.account);
    // In JMAP, null ids ask for every record of the account.
    args.push("ids", nullptr);
    auto answer = jmap::mail_calls(jmap.client, {std::string(jmap::kMail), std::string(jmap::kSubmission)},
                                  "Identity/get", jsonkit::Value(std::move(args)));
    if (!answer)
        return core_base::err(std::move(answer.error()));
    return read_list<Identity>(*answer);
}

core_base::Result<void, Error> set_email(const Jmap& backend, jsonkit::Value arguments) {
    auto answer = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Email/set", std::move(arguments));
    if (!answer)
        return core_base::err(std::move(answer.error()));
    // A /set call can succeed as a call while the server refuses single records inside it, so the
    // answer itself is checked too.
    if (auto refusal = refused(*answer))
        return core_base::err(std::move(*refusal));
    return {};
}

core_base::Result<void, Error> set_keyword(const std::vector<std::string>& ids, const std::string& keyword,
                                           const Backend& backend, bool on) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return imap->set_keyword(ids, keyword, on);
    const Jmap& jmap = std::get<Jmap>(backend);
    jsonkit::Object update;
    for (const std::string& id : ids) {
        jsonkit::Object patch;
        // A patch path touches this one keyword and leaves the message's others alone; null
        // removes it. Turning on "$seen" for m1 sends {"m1": {"keywords/$seen": true}}.
        patch.push("keywords/" + keyword, on ? jsonkit::Value(true) : jsonkit::Value(nullptr));
        update.push(id, std::move(patch));
    }
    jsonkit::Object args;
    args.push("accountId", jmap.account);
    args.push("update", std::move(update));
    return set_email(jmap, jsonkit::Value(std::move(args)));
}

} // namespace core_mail::mail
