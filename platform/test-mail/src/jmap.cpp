/*
 * Runs a JMAP mail server over HTTPS for tests, keeping its mailboxes, Emails, blobs and
 * submissions in one in-memory Store. The constructor sets up the routes, and apart from the
 * redirect to the session they check the sign-in first. A request to the API runs its method calls
 * in order under the store's mutex, and a later call can use earlier answers through result
 * references or creation ids. Changing an Email raises one state counter and adds to a log;
 * /changes answers read the log, and the event stream watches the counter. The test's own calls
 * work on the same store.
 */
#include "test_mail/jmap.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <mutex>

#include "core_base/text.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace test_mail {

namespace {

using jsonkit::Array;
using jsonkit::Object;
using jsonkit::Value;
using test_peer::Request;
using test_peer::Response;

// For a request refused as a whole: no sign-in, an unknown path, a malformed body. A method call
// that fails is reported inside a 200 answer instead.
Response problem(int status, const std::string& detail) {
    Object o;
    o.push("type", Value("about:blank"));
    o.push("title", Value("refused"));
    o.push("detail", Value(detail));
    Response r = Response::json(status, jsonkit::to_string(Value(std::move(o))));
    r.headers.push_back({"content-type", "application/problem+json"});
    return r;
}

// Null when the key is missing, so only a member known to be there, such as a mailbox's id, may be
// dereferenced unchecked.
const std::string* text_at(const Value& v, std::string_view key) {
    const Value* m = v.get(key);
    return m ? m->as_string() : nullptr;
}

std::string lower(std::string_view s) {
    return core_base::text::ascii_lower(s);
}

// A JSON pointer over a value, "*" mapping over an array (the result
// reference rules).
std::optional<Value> pointer(const Value& v, std::string_view path) {
    // The recursion ends here: "/ids" first takes the token "ids", then calls itself with an empty
    // path and gets a copy of that member.
    if (path.empty())
        return v;
    if (path.front() != '/')
        return std::nullopt;
    path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string_view token = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    if (token == "*") {
        if (!v.is_array())
            return std::nullopt;
        Array out;
        for (const Value& item : v.get_array()) {
            auto got = pointer(item, rest);
            if (!got)
                return std::nullopt;
            // An item's array is spread into the result: items giving ["M1","M2"] and ["M3"]
            // become ["M1","M2","M3"], not a list of lists.
            if (got->is_array())
                for (const Value& x : got->get_array())
                    out.push_back(x);
            else
                out.push_back(std::move(*got));
        }
        return Value(std::move(out));
    }
    const Value* next = v.get(token);
    if (!next)
        return std::nullopt;
    return pointer(*next, rest);
}

struct Change {
    // The counter's value after the change, so a client that was told state 5 has yet to hear of
    // the entries from 6 on.
    std::uint64_t state;
    std::string id;
    enum Kind { Created, Updated, Destroyed } kind;
};

} // namespace

// The server's state and the JMAP methods that work on it. api, session, upload, download, stream
// and authorised take mu themselves. The methods that api calls, and helpers such as add and
// fresh, expect the caller to hold it and must not lock it again, as std::mutex is not recursive.
// The three atomics are read and set without it.
struct JmapServer::Store {
    mutable std::mutex mu;
    std::string base;
    std::vector<Value> mailboxes; // objects without counts
    // The map sorts by id as text, so M10 comes before M2; what needs the order of making uses the
    // list below.
    std::map<std::string, Value> emails;
    // An id stays here after its Email is destroyed, which is why changes_since looks each one up
    // in emails.
    std::vector<std::string> order; // of the emails, as made
    std::map<std::string, std::pair<std::string, std::string>> blobs; // id -> (type, bytes)
    std::vector<Value> submissions;
    std::vector<Change> changes;
    std::uint64_t state = 1;
    // Shared by the prefixes: a first mail without files gets M1 and its raw message B2, the next
    // one M3 and B4.
    std::uint64_t next_id = 1;
    std::atomic<bool> refuse{false};
    // Empty until accept_bearer is called; until then only the Basic password signs in.
    std::function<bool(const std::string&)> bearer; // tokens taken besides the password
    std::set<std::string> uncalculable; // /changes methods answered "cannotCalculateChanges"
    Unsettled unsettled = Unsettled::Off;
    bool unasked = false;
    std::atomic<long> ping_ms{60'000};
    std::atomic<std::size_t> streams{0};

    std::string fresh(const char* prefix) { return prefix + std::to_string(next_id++); }

    void changed(const std::string& id, Change::Kind kind) {
        // The counter moves first, so the entry carries the state in which the change is already
        // visible.
        ++state;
        changes.push_back({state, id, kind});
    }

    const Value* mailbox_of_role(std::string_view role) const {
        for (const Value& m : mailboxes)
            if (const std::string* r = text_at(m, "role"); r && *r == role)
                return &m;
        return nullptr;
    }
    bool mailbox_exists(std::string_view id) const {
        for (const Value& m : mailboxes)
            if (*text_at(m, "id") == id)
                return true;
        return false;
    }

    Value mailbox_with_counts(const Value& m) const {
        // The counts are worked out on a copy at each request, so they cannot fall out of step
        // with emails.
        Value out = m;
        const std::string& id = *text_at(m, "id");
        std::uint64_t total = 0, unread = 0;
        for (const auto& [_, e] : emails) {
            const Value* boxes = e.get("mailboxIds");
            if (!boxes || !boxes->get(id))
                continue;
            ++total;
            const Value* kw = e.get("keywords");
            if (!kw || !kw->get("$seen"))
                ++unread;
        }
        out.get_object().set("totalEmails", Value(total));
        out.get_object().set("unreadEmails", Value(unread));
        return out;
    }

    bool matches(const Value& e, const Value& filter) const {
        // The conditions given must all hold; one that is not handled below is ignored rather than
        // refused.
        if (!filter.is_object())
            return true;
        if (const std::string* box = text_at(filter, "inMailbox"))
            if (!e.get("mailboxIds")->get(*box))
                return false;
        if (const std::string* kw = text_at(filter, "notKeyword"))
            if (e.get("keywords")->get(*kw))
                return false;
        if (const std::string* kw = text_at(filter, "hasKeyword"))
            if (!e.get("keywords")->get(*kw))
                return false;
        if (const std::string* text = text_at(filter, "text")) {
            // The line break keeps a one-line search term from matching across the end of the
            // subject and the start of the text.
            std::string hay = lower(*text_at(e, "subject")) + "\n" + lower(*text_at(e, "text"));
            if (hay.find(lower(*text)) == std::string::npos)
                return false;
        }
        return true;
    }

    // The Email as a client sees it: the properties asked for (all by default).
    Value shown(const Value& e, const Value* properties, bool values) const {
        // What a client gets when it names no properties. htmlBody is not among them, so it must
        // be asked for by name.
        static const std::vector<std::string> standard = {
            "id",      "blobId",  "threadId",  "mailboxIds", "keywords", "from",          "to",
            "cc",      "subject", "receivedAt", "sentAt",    "preview",  "hasAttachment", "size",
            "messageId", "textBody", "attachments", "bodyValues"};
        std::vector<std::string> wanted;
        if (properties && properties->is_array()) {
            for (const Value& p : properties->get_array())
                if (p.is_string())
                    wanted.push_back(p.get_string());
        } else {
            wanted = standard;
        }
        Object out;
        for (const std::string& p : wanted) {
            if (p == "bodyValues")
                continue;
            // A property the Email does not have is left out of the answer, not sent as null.
            if (const Value* v = e.get(p))
                out.push(p, *v);
        }
        if (values) {
            Object bodies;
            Object text;
            text.push("value", *e.get("text"));
            text.push("isEncodingProblem", Value(false));
            text.push("isTruncated", Value(false));
            // The keys must equal the partIds that add gives textBody ("1") and deliver gives
            // htmlBody ("3"), since a client looks up a part's text by them.
            bodies.push("1", Value(std::move(text)));
            if (const Value* html = e.get("html")) {
                Object part;
                part.push("value", *html);
                part.push("isEncodingProblem", Value(false));
                part.push("isTruncated", Value(false));
                bodies.push("3", Value(std::move(part)));
            }
            out.push("bodyValues", Value(std::move(bodies)));
        }
        return Value(std::move(out));
    }

    // Applies a /set patch or a whole-property update; false when refused.
    bool patch(Value& e, const Value& update, std::string& why) {
        // A refusal may come after some entries have been applied, so e can be half changed when
        // this returns false. email_set therefore passes a copy and stores it only on success.
        if (!update.is_object()) {
            why = "the patch is not an object";
            return false;
        }
        for (const auto& [path, value] : update.get_object()) {
            // "keywords/$seen" has the property keywords and the key $seen; plain "keywords" has
            // no slash and replaces the whole set.
            const std::size_t slash = path.find('/');
            const std::string property = path.substr(0, slash);
            if (property != "keywords" && property != "mailboxIds") {
                why = "cannot change " + property;
                return false;
            }
            Object& target = e.get_object()[property].get_object();
            if (slash == std::string::npos) {
                if (!value.is_object()) {
                    why = property + " is not an object";
                    return false;
                }
                target = value.get_object();
                continue;
            }
            const std::string key = path.substr(slash + 1);
            if (property == "mailboxIds" && !mailbox_exists(key)) {
                why = "no mailbox " + key;
                return false;
            }
            // Null removes the key; any other value is stored as true.
            if (value.is_null())
                target.erase(key);
            else
                target.set(key, Value(true));
        }
        // Checked after the last entry, so a move may take the old mailbox out before it puts the
        // new one in.
        if (e.get("mailboxIds")->get_object().empty()) {
            why = "an Email must be in a mailbox";
            return false;
        }
        return true;
    }

    // Fills in what the server decides and stores the Email; both deliver and email_set end here.
    // The caller must have set mailboxIds, keywords, subject and text, and a size on each
    // attachment, because these are read without a check here or in matches.
    std::string add(Value e) {
        const std::string id = fresh("M");
        Object& o = e.get_object();
        o.set("id", Value(id));
        o.set("threadId", Value("T" + id.substr(1)));
        const std::string raw = fresh("B");
        // The raw message is just the subject, an empty line and the text, so that a download by
        // blobId has something to return.
        blobs[raw] = {"message/rfc822", *text_at(e, "subject") + "\r\n\r\n" + *text_at(e, "text")};
        o.set("blobId", Value(raw));
        std::string preview = *text_at(e, "text");
        if (preview.size() > 256)
            preview.resize(256);
        o.set("preview", Value(preview));
        std::uint64_t size = blobs[raw].second.size();
        bool has_attachment = false;
        if (const Value* list = e.get("attachments"))
            for (const Value& a : list->get_array()) {
                has_attachment = true;
                // With the subject "Ahoj", the text "Test" and a file of 100 bytes, the raw blob
                // has 4 + 4 + 4 = 12 bytes and size becomes 112.
                size += static_cast<std::uint64_t>(a.get("size")->get_number().u64());
            }
        o.set("hasAttachment", Value(has_attachment));
        o.set("size", Value(size));
        o.set("textBody", Array{Value(Object{{"partId", Value("1")}, {"type", Value("text/plain")}})});
        o.set("messageId", Array{Value(id + "@example.test")});
        emails[id] = std::move(e);
        order.push_back(id);
        changed(id, Change::Created);
        return id;
    }

    // --- the methods ------------------------------------------------------------------

    // The answer of a /get method.
    Value got(Array list, Array not_found) const {
        Object out;
        out.push("accountId", Value(kAccount));
        // One counter serves Emails and mailboxes alike, so a new Email also moves the mailbox
        // state, which fits the changed counts.
        out.push("state", Value(std::to_string(state)));
        out.push("list", Value(std::move(list)));
        out.push("notFound", Value(std::move(not_found)));
        return Value(std::move(out));
    }

    Value mailbox_get(const Value& args) {
        Array list;
        Array not_found;
        // Missing or null ids mean every mailbox. An id that is unknown or not a string goes to
        // notFound as it came.
        const Value* ids = args.get("ids");
        if (ids && ids->is_array()) {
            for (const Value& id : ids->get_array()) {
                bool found = false;
                for (const Value& m : mailboxes)
                    if (id.is_string() && *text_at(m, "id") == id.get_string()) {
                        list.push_back(mailbox_with_counts(m));
                        found = true;
                    }
                if (!found)
                    not_found.push_back(id);
            }
        } else {
            for (const Value& m : mailboxes)
                list.push_back(mailbox_with_counts(m));
        }
        return got(std::move(list), std::move(not_found));
    }

    Value changes_since(const Value& args, bool mail) {
        const std::string* since = text_at(args, "sinceState");
        Object out;
        out.push("accountId", Value(kAccount));
        out.push("oldState", since ? Value(*since) : Value(nullptr));
        Array created, updated, destroyed;
        if (unsettled != Unsettled::Off) {
            // More always waits; a state that moves on is the asked one
            // with a mark more, which reads as the same number.
            const std::string asked = since ? *since : std::to_string(state);
            // Asked from "5", the client gets "5" again under Unsettled::Same, else "5+" and after
            // that "5++".
            out.push("newState", Value(unsettled == Unsettled::Same ? asked : asked + "+"));
            out.push("hasMoreChanges", Value(true));
            // Existing Emails are reported as updated on each call, up to 256 of them, however
            // often the client asks.
            if (unsettled == Unsettled::Busy && mail) {
                for (const std::string& id : order)
                    if (emails.count(id) && updated.size() < 256)
                        updated.push_back(Value(id));
            } else if (unsettled == Unsettled::Busy) {
                for (const Value& m : mailboxes)
                    updated.push_back(*m.get("id"));
            }
        } else {
            out.push("newState", Value(std::to_string(state)));
            out.push("hasMoreChanges", Value(false));
            store_changes(since, mail, created, updated, destroyed);
        }
        out.push("created", Value(std::move(created)));
        out.push("updated", Value(std::move(updated)));
        out.push("destroyed", Value(std::move(destroyed)));
        return Value(std::move(out));
    }

    // The changes since the state as the store holds them.
    void store_changes(const std::string* since, bool mail, Array& created, Array& updated, Array& destroyed) const {
        // Without a sinceState the answer starts from 0 and covers the whole log. A state such as
        // "5+" reads as 5, since strtoull stops at the first character that is no digit.
        const std::uint64_t from = since ? std::strtoull(since->c_str(), nullptr, 10) : 0;
        if (mail) {
            // Folds the log so that an Email lands in one list only. If state 2 created M1 and
            // state 3 updated it, a client at 1 hears of it as created and a client at 2 as
            // updated.
            std::map<std::string, Change::Kind> seen;
            for (const Change& c : changes) {
                if (c.state <= from)
                    continue;
                auto it = seen.find(c.id);
                if (it == seen.end())
                    seen[c.id] = c.kind;
                else if (c.kind == Change::Destroyed)
                    it->second = it->second == Change::Created ? Change::Updated : Change::Destroyed;
            }
            for (const auto& [id, kind] : seen) {
                // What emails holds now has the last word: an Email both created and destroyed
                // since then is reported as destroyed.
                const bool exists = emails.count(id) != 0;
                if (kind == Change::Created && exists)
                    created.push_back(Value(id));
                else if (kind == Change::Updated && exists)
                    updated.push_back(Value(id));
                else if (!exists)
                    destroyed.push_back(Value(id));
            }
        } else if (from < state) {
            // The counts of every mailbox may have moved.
            for (const Value& m : mailboxes)
                updated.push_back(*m.get("id"));
        }
    }

    Value email_query(const Value& args) {
        const Value* filter = args.get("filter");
        std::vector<const Value*> found;
        for (const auto& [_, e] : emails)
            if (!filter || matches(e, *filter))
                found.push_back(&e);
        // Newest first, whatever sort the client sent. The times are compared as text, which gives
        // the right order for UTC stamps of one format; equal times keep the order by id.
        std::stable_sort(found.begin(), found.end(), [](const Value* a, const Value* b) {
            return *text_at(*a, "receivedAt") > *text_at(*b, "receivedAt");
        });
        std::uint64_t position = 0, limit = found.size();
        if (const Value* p = args.get("position"); p && p->is_number())
            position = p->get_number().u64();
        if (const Value* l = args.get("limit"); l && l->is_number())
            limit = l->get_number().u64();
        Array ids;
        // Position 10 and limit 5 on 12 matches give the indices 10 and 11; a position past the
        // end gives an empty list.
        for (std::uint64_t i = position; i < found.size() && i < position + limit; ++i)
            ids.push_back(*found[i]->get("id"));
        Object out;
        out.push("accountId", Value(kAccount));
        out.push("queryState", Value(std::to_string(state)));
        out.push("canCalculateChanges", Value(false));
        out.push("position", Value(position));
        out.push("ids", Value(std::move(ids)));
        // found is counted before paging, so the total does not depend on position or limit.
        if (const Value* t = args.get("calculateTotal"); t && t->is_bool() && t->get_bool())
            out.push("total", Value(static_cast<std::uint64_t>(found.size())));
        return Value(std::move(out));
    }

    Value email_get(const Value& args) {
        Array list;
        Array not_found;
        const Value* properties = args.get("properties");
        const Value* fetch = args.get("fetchTextBodyValues");
        const Value* fetch_all = args.get("fetchAllBodyValues");
        // Either flag brings both the plain text and the HTML, as shown makes no difference
        // between them.
        const bool values = (fetch && fetch->is_bool() && fetch->get_bool()) ||
                            (fetch_all && fetch_all->is_bool() && fetch_all->get_bool());
        const Value* ids = args.get("ids");
        if (ids && ids->is_array()) {
            for (const Value& id : ids->get_array()) {
                auto it = id.is_string() ? emails.find(id.get_string()) : emails.end();
                if (it == emails.end())
                    not_found.push_back(id);
                else
                    list.push_back(shown(it->second, properties, values));
            }
        } else {
            for (const auto& [_, e] : emails)
                list.push_back(shown(e, properties, values));
        }
        // Added to whatever was asked for: a copy of the first Email made, under the id kUnasked,
        // so the client gets an Email it did not request. The store itself stays unchanged.
        if (unasked && !order.empty()) {
            Value stray = emails.at(order.front());
            stray.get_object().set("id", Value(kUnasked));
            stray.get_object().set("subject", Value("Cizí"));
            list.push_back(shown(stray, properties, values));
        }
        return got(std::move(list), std::move(not_found));
    }

    static Value set_error(const std::string& type, const std::string& description) {
        return Value(Object{{"type", Value(type)}, {"description", Value(description)}});
    }

    // Creates first, then updates, then destroys, so an update can name an Email created in the
    // same call. One refused object does not stop the others; it is listed with its reason under
    // notCreated, notUpdated or notDestroyed. created_ids belongs to the request and carries the
    // "#" names on to later calls.
    Value email_set(const Value& args, std::map<std::string, std::string>& created_ids) {
        const std::string old_state = std::to_string(state);
        Object created, not_created, updated, not_updated, not_destroyed;
        Array destroyed;
        if (const Value* create = args.get("create"); create && create->is_object())
            for (const auto& [cid, draft] : create->get_object()) {
                std::string why;
                Value e = draft;
                if (!e.is_object()) {
                    not_created.push(cid, set_error("invalidArguments", "not an object"));
                    continue;
                }
                Object& o = e.get_object();
                const Value* boxes = e.get("mailboxIds");
                if (!boxes || !boxes->is_object() || boxes->get_object().empty()) {
                    not_created.push(cid, set_error("invalidProperties", "no mailboxIds"));
                    continue;
                }
                if (!o.contains("keywords"))
                    o.push("keywords", Value(Object{}));
                // Only the body value with the part id "text" is read; a draft that uses another
                // id is stored with an empty text.
                std::string text;
                if (const Value* bv = e.get("bodyValues"))
                    if (const Value* t = bv->get("text"))
                        if (const std::string* s = text_at(*t, "value"))
                            text = *s;
                // The client's body structure goes, since add writes a textBody of its own with
                // the part id "1" and the text is kept under "text".
                o.erase("bodyValues");
                o.erase("textBody");
                o.erase("htmlBody");
                o.set("text", Value(text));
                if (!o.contains("subject"))
                    o.push("subject", Value(""));
                // Not the clock's time: Emails made by clients share this one, so email_query
                // orders them among themselves by id.
                o.set("receivedAt", Value("2026-12-19T12:00:00Z"));
                bool blobs_ok = true;
                if (Value* list = o.find("attachments"); list && list->is_array())
                    for (Value& a : list->get_array()) {
                        const std::string* blob = text_at(a, "blobId");
                        auto it = blob ? blobs.find(*blob) : blobs.end();
                        if (it == blobs.end()) {
                            blobs_ok = false;
                            break;
                        }
                        // Filled in from the blob, because add sums these sizes and cannot count
                        // on the client's draft to have them.
                        a.get_object().set("size", Value(static_cast<std::uint64_t>(it->second.second.size())));
                    }
                if (!blobs_ok) {
                    not_created.push(cid, set_error("invalidProperties", "an attachment's blob is unknown"));
                    continue;
                }
                const std::string id = add(std::move(e));
                // From here on the request may write "#k1" for the Email created as "k1", in an
                // update below or in a later submission.
                created_ids["#" + cid] = id;
                const Value& stored = emails[id];
                created.push(cid, Value(Object{{"id", Value(id)},
                                               {"blobId", *stored.get("blobId")},
                                               {"threadId", *stored.get("threadId")},
                                               {"size", *stored.get("size")}}));
            }
        if (const Value* update = args.get("update"); update && update->is_object())
            for (const auto& [key, patch_value] : update->get_object()) {
                const std::string id = created_ids.count(key) ? created_ids[key] : key;
                auto it = emails.find(id);
                if (it == emails.end()) {
                    not_updated.push(key, set_error("notFound", "no such Email"));
                    continue;
                }
                Value copy = it->second;
                std::string why;
                if (!patch(copy, patch_value, why)) {
                    not_updated.push(key, set_error("invalidPatch", why));
                    continue;
                }
                it->second = std::move(copy);
                changed(id, Change::Updated);
                // A success is listed under the real id, a refusal under the key as sent, which
                // may be "#k1".
                updated.push(id, Value(nullptr));
            }
        if (const Value* destroy = args.get("destroy"); destroy && destroy->is_array())
            for (const Value& idv : destroy->get_array()) {
                const std::string id = idv.is_string() ? idv.get_string() : std::string();
                if (!emails.erase(id)) {
                    not_destroyed.push(id, set_error("notFound", "no such Email"));
                    continue;
                }
                // The Email's blobs stay, so a download by blobId still works after the destroy.
                changed(id, Change::Destroyed);
                destroyed.push_back(Value(id));
            }
        Object out;
        out.push("accountId", Value(kAccount));
        out.push("oldState", Value(old_state));
        out.push("newState", Value(std::to_string(state)));
        out.push("created", Value(std::move(created)));
        out.push("updated", Value(std::move(updated)));
        out.push("destroyed", Value(std::move(destroyed)));
        out.push("notCreated", Value(std::move(not_created)));
        out.push("notUpdated", Value(std::move(not_updated)));
        out.push("notDestroyed", Value(std::move(not_destroyed)));
        return Value(std::move(out));
    }

    // Nothing is sent anywhere: an accepted submission is recorded for the test to read through
    // submissions().
    Value submission_set(const Value& args, std::map<std::string, std::string>& created_ids) {
        Object created, not_created;
        std::map<std::string, std::string> made; // "#send" -> the Email id
        if (const Value* create = args.get("create"); create && create->is_object())
            for (const auto& [cid, sub] : create->get_object()) {
                const std::string* identity = text_at(sub, "identityId");
                const std::string* email = text_at(sub, "emailId");
                std::string id = email ? *email : std::string();
                if (created_ids.count(id))
                    id = created_ids[id];
                if (!identity || *identity != "I1") {
                    not_created.push(cid, set_error("invalidProperties", "no such identity"));
                    continue;
                }
                if (!emails.count(id)) {
                    not_created.push(cid, set_error("invalidProperties", "no such Email"));
                    continue;
                }
                Value record = sub;
                // The record keeps the real Email id, so a test can look the Email up even when
                // the client wrote "#k1".
                record.get_object().set("emailId", Value(id));
                record.get_object().set("id", Value(fresh("S")));
                submissions.push_back(record);
                made["#" + cid] = id;
                created.push(cid, Value(Object{{"id", *record.get("id")}}));
            }
        std::map<std::string, std::string> email_creations = created_ids;
        // The keys name submissions, not Emails: if "#send" was made for M1, the patch under
        // "#send" becomes a patch for M1. A submission refused above has no entry in made, so its
        // patch is dropped.
        if (const Value* on_success = args.get("onSuccessUpdateEmail"); on_success && on_success->is_object()) {
            Object update;
            for (const auto& [key, patch_value] : on_success->get_object())
                if (made.count(key))
                    update.push(made[key], patch_value);
            Value set_args(Object{{"accountId", Value(kAccount)}, {"update", Value(std::move(update))}});
            // Going through email_set applies the same checks and logs the change, so a move from
            // drafts to sent shows up in /changes and on the event stream.
            email_set(set_args, email_creations);
        }
        Object out;
        out.push("accountId", Value(kAccount));
        out.push("newState", Value(std::to_string(state)));
        out.push("created", Value(std::move(created)));
        out.push("notCreated", Value(std::move(not_created)));
        return Value(std::move(out));
    }

    // The same identity whatever ids are asked for; its state never moves.
    Value identity_get() const {
        Array list;
        list.push_back(Value(Object{{"id", Value("I1")},
                                    {"name", Value("Jana Nováková")},
                                    {"email", Value("jana@example.test")},
                                    {"mayDelete", Value(false)}}));
        return Value(Object{{"accountId", Value(kAccount)},
                            {"state", Value("1")},
                            {"list", Value(std::move(list))},
                            {"notFound", Value(Array{})}});
    }

    // Replaces every "#name" argument by the value it refers to.
    bool resolve(Value& args, const std::vector<Value>& answers, std::string& why) {
        if (!args.is_object())
            return true;
        Object resolved;
        // If the Email/query call "c0" answered with M3 and M1, then "#ids" with resultOf "c0",
        // name "Email/query" and path "/ids" becomes "ids" with the value ["M3","M1"].
        for (const auto& [key, value] : args.get_object()) {
            if (key.empty() || key[0] != '#') {
                resolved.push(key, value);
                continue;
            }
            const std::string* of = text_at(value, "resultOf");
            const std::string* name = text_at(value, "name");
            const std::string* path = text_at(value, "path");
            if (!of || !name || !path) {
                why = "a result reference lacks a member";
                return false;
            }
            std::optional<Value> got;
            // An answer is a triple of name, result and call id. A failed call is stored under the
            // name "error", so a reference to the method it tried does not match. The last match
            // wins.
            for (const Value& a : answers)
                if (a.get_array()[2].get_string() == *of && a.get_array()[0].get_string() == *name)
                    got = pointer(a.get_array()[1], *path);
            if (!got) {
                why = "the reference " + *of + " " + *path + " does not resolve";
                return false;
            }
            resolved.push(key.substr(1), std::move(*got));
        }
        args = Value(std::move(resolved));
        return true;
    }

    Response api(const Request& req) {
        auto parsed = jsonkit::parse(req.body);
        if (!parsed || !parsed->is_object() || !parsed->get("methodCalls") || !parsed->get("methodCalls")->is_array())
            return problem(400, "not a JMAP request");
        // Held for the whole request, so its calls see no mail delivered in between.
        std::lock_guard lock(mu);
        std::vector<Value> answers;
        std::map<std::string, std::string> created_ids;
        for (const Value& call : parsed->get("methodCalls")->get_array()) {
            if (!call.is_array() || call.get_array().size() != 3)
                return problem(400, "a method call is not a triple");
            const std::string method = call.get_array()[0].get_string();
            Value args = call.get_array()[1];
            const Value& id = call.get_array()[2];
            std::string why;
            Value result;
            std::string name = method;
            // A call that fails does not end the request: it is answered with an error under its
            // own id, and the next call runs.
            if (!resolve(args, answers, why)) {
                name = "error";
                result = set_error("invalidResultReference", why);
            } else if (uncalculable.count(method)) {
                // Checked before the method is chosen, so cannot_calculate works for the name of
                // any method, not just the /changes ones.
                name = "error";
                result = Value(Object{{"type", Value("cannotCalculateChanges")},
                                      {"description", Value("the state is too old")}});
            } else if (method == "Mailbox/get") {
                result = mailbox_get(args);
            } else if (method == "Mailbox/changes") {
                result = changes_since(args, false);
            } else if (method == "Email/query") {
                result = email_query(args);
            } else if (method == "Email/get") {
                result = email_get(args);
            } else if (method == "Email/changes") {
                result = changes_since(args, true);
            } else if (method == "Email/set") {
                result = email_set(args, created_ids);
            } else if (method == "EmailSubmission/set") {
                result = submission_set(args, created_ids);
            } else if (method == "Identity/get") {
                result = identity_get();
            } else {
                name = "error";
                result = Value(Object{{"type", Value("unknownMethod")}});
            }
            // The client's call id comes back unchanged; it is also what a later resultOf names.
            answers.push_back(Value(Array{Value(name), std::move(result), id}));
        }
        Array list;
        for (Value& a : answers)
            list.push_back(std::move(a));
        Object out;
        out.push("methodResponses", Value(std::move(list)));
        // The same value as the session's own state, so the client sees no reason to fetch the
        // session anew.
        out.push("sessionState", Value("S1"));
        return Response::json(200, jsonkit::to_string(Value(std::move(out))));
    }

    Response session() const {
        std::lock_guard lock(mu);
        Object capabilities;
        capabilities.push("urn:ietf:params:jmap:core", Value(Object{{"maxSizeUpload", Value(50000000)}}));
        capabilities.push("urn:ietf:params:jmap:mail", Value(Object{}));
        capabilities.push("urn:ietf:params:jmap:submission", Value(Object{}));
        Object account{{"name", Value("jana@example.test")},
                       {"isPersonal", Value(true)},
                       {"isReadOnly", Value(false)},
                       {"accountCapabilities", Value(Object{})}};
        Object out;
        out.push("capabilities", Value(std::move(capabilities)));
        out.push("accounts", Value(Object{{kAccount, Value(std::move(account))}}));
        out.push("primaryAccounts", Value(Object{{"urn:ietf:params:jmap:mail", Value(kAccount)},
                                                 {"urn:ietf:params:jmap:submission", Value(kAccount)}}));
        out.push("username", Value(kUser));
        // The URLs start with base and not with the listening address, so that advertise can send
        // the client through another address.
        out.push("apiUrl", Value(base + "/jmap/api/"));
        out.push("downloadUrl", Value(base + "/jmap/download/{accountId}/{blobId}/{name}?accept={type}"));
        out.push("uploadUrl", Value(base + "/jmap/upload/{accountId}/"));
        // The client fills in the braces, but stream heeds none of these values: the ping interval
        // comes from ping_every.
        out.push("eventSourceUrl", Value(base + "/jmap/eventsource/?types={types}&closeafter={closeafter}&ping={ping}"));
        out.push("state", Value("S1"));
        return Response::json(200, jsonkit::to_string(Value(std::move(out))));
    }

    Response upload(const Request& req) {
        std::lock_guard lock(mu);
        const std::string id = fresh("B");
        const std::string type = req.header("content-type").value_or("application/octet-stream");
        blobs[id] = {type, req.body};
        return Response::json(201, jsonkit::to_string(Value(Object{{"accountId", Value(kAccount)},
                                                                   {"blobId", Value(id)},
                                                                   {"type", Value(type)},
                                                                   {"size", Value(req.body.size())}})));
    }

    Response download(const Request& req) {
        // /jmap/download/{account}/{blob}/{name}
        const std::string prefix = std::string("/jmap/download/") + kAccount + "/";
        if (req.path.rfind(prefix, 0) != 0)
            return problem(404, "no such account");
        std::string rest = req.path.substr(prefix.size());
        // After the prefix, "B2/a.txt" is left, of which the blob id is "B2"; the file name is
        // ignored.
        const std::string blob = rest.substr(0, rest.find('/'));
        std::lock_guard lock(mu);
        auto it = blobs.find(blob);
        if (it == blobs.end())
            return problem(404, "no blob " + blob);
        Response r = Response::text(200, it->second.second);
        r.headers = {{"content-type", it->second.first}};
        return r;
    }

    // Writes an event in two pieces cut inside its first non-ASCII character
    // (or in its middle), lines ending in CR LF.
    static bool send_event(test_peer::BodyStream& out, const std::string& name, const std::string& data) {
        const std::string event = "event: " + name + "\r\ndata: " + data + "\r\n\r\n";
        std::size_t cut = event.size() / 2;
        for (std::size_t i = 0; i < event.size(); ++i)
            if (static_cast<unsigned char>(event[i]) >= 0xC0) {
                // A byte from 0xC0 up begins a multi-byte UTF-8 character. Where that is the ě of
                // "změna", C4 9B in bytes, the first piece ends after C4 and the second starts
                // with 9B, so a client that decodes each piece by itself would garble it.
                cut = i + 1;
                break;
            }
        // The pause gives the first piece time to arrive by itself. A false from either call ends
        // the stream.
        if (!out.send(std::string_view(event).substr(0, cut)) || !out.pause(std::chrono::milliseconds(30)))
            return false;
        return out.send(std::string_view(event).substr(cut));
    }

    // Looks at the state about every 20 ms until a send or a pause fails. The lock is held just to
    // read the counter, never while sending, so a slow client cannot block the store.
    void stream(test_peer::BodyStream& out) {
        std::uint64_t told;
        {
            std::lock_guard lock(mu);
            told = state;
        }
        // Counted once it tells what changes from here on: mail delivered
        // after the count reaches the stream.
        ++streams;
        auto last_ping = std::chrono::steady_clock::now();
        for (;;) {
            std::uint64_t now_state;
            {
                std::lock_guard lock(mu);
                now_state = state;
            }
            // Changes between two looks come as one event with the newest state: five mails
            // delivered at once from state 7 on send just "12".
            if (now_state != told) {
                told = now_state;
                const std::string s = std::to_string(now_state);
                const std::string data = "{\"@type\":\"StateChange\",\"changed\":{\"" + std::string(kAccount) +
                                         "\":{\"Email\":\"" + s + "\",\"Mailbox\":\"" + s +
                                         "\"}},\"note\":\"změna\"}";
                if (!send_event(out, "state", data))
                    return;
            }
            // Read anew each round, so ping_every also reaches streams that are already open.
            if (std::chrono::steady_clock::now() - last_ping >= std::chrono::milliseconds(ping_ms.load())) {
                last_ping = std::chrono::steady_clock::now();
                if (!send_event(out, "ping", "{\"interval\":60}"))
                    return;
            }
            if (!out.pause(std::chrono::milliseconds(20)))
                return;
        }
    }

    bool authorised(const Request& req) const {
        // The switch comes before the passwords, so refuse_all turns good credentials away too.
        if (refuse)
            return false;
        const std::string want =
            "Basic " + core_base::text::base64(std::string(kUser) + ":" + std::string(kPassword));
        const std::string given = req.header("authorization").value_or("");
        if (given == want)
            return true;
        // The check is copied under the lock and called after it, so a slow check does not hold up
        // the store, and one that calls back into this server does not deadlock.
        std::function<bool(const std::string&)> check;
        {
            std::lock_guard lock(mu);
            check = bearer;
        }
        // Seven is the length of "Bearer " with its blank. While no check is set, no token is
        // taken.
        return check && given.rfind("Bearer ", 0) == 0 && check(given.substr(7));
    }
};

JmapServer::JmapServer(const test_peer::TestCa& ca) : store_(std::make_shared<Store>()) {
    test_peer::Server::Options options;
    options.tls = ca.issue({"localhost", "127.0.0.1"});
    http_ = std::make_unique<test_peer::Server>(options);
    store_->base = http_->base_url();
    Store& s = *store_;
    auto box = [&](const char* id, const char* name, const char* role, int order) {
        Object m;
        m.push("id", Value(id));
        m.push("name", Value(name));
        m.push("parentId", Value(nullptr));
        m.push("role", Value(role));
        m.push("sortOrder", Value(order));
        m.push("myRights", Value(Object{{"mayReadItems", Value(true)}}));
        s.mailboxes.push_back(Value(std::move(m)));
    };
    // These five roles are the ones that deliver and mailbox can look up.
    box("MB1", "Doručená pošta", "inbox", 1);
    box("MB2", "Koncepty", "drafts", 2);
    box("MB3", "Odeslaná pošta", "sent", 3);
    box("MB4", "Koš", "trash", 4);
    box("MB5", "Archiv", "archive", 5);

    // The handlers hold the shared pointer, so the store lives as long as any of them does.
    auto st = store_;
    // Wraps a handler so that it runs only after the sign-in has passed; otherwise the client gets
    // a 401. A new route that needs a sign-in has to go through it.
    auto guarded = [st](std::function<Response(const Request&)> f) {
        return [st, f = std::move(f)](const Request& req) {
            if (!st->authorised(req))
                return problem(401, "sign in first");
            return f(req);
        };
    };
    // Needs no sign-in, as it tells only the path of the session, which itself is guarded.
    http_->on("GET", "/.well-known/jmap", [](const Request&) { return Response::redirect(307, "/jmap/session"); });
    http_->on("GET", "/jmap/session", guarded([st](const Request&) { return st->session(); }));
    http_->on("POST", "/jmap/api/", guarded([st](const Request& r) { return st->api(r); }));
    http_->on("POST", std::string("/jmap/upload/") + kAccount + "/",
              guarded([st](const Request& r) { return st->upload(r); }));
    // The sign-in is checked once, on opening; a stream already running goes on after refuse_all.
    http_->on("GET", "/jmap/eventsource/", guarded([st](const Request&) {
                  return Response::streamed(200, {{"content-type", "text/event-stream"}},
                                            [st](test_peer::BodyStream& out) { st->stream(out); });
              }));
    // Download paths end in a blob id and a name, so they are told by their start here instead of
    // being registered whole.
    http_->otherwise(guarded([st](const Request& r) {
        if (r.method == "GET" && r.path.rfind("/jmap/download/", 0) == 0)
            return st->download(r);
        return problem(404, "nothing at " + r.path);
    }));
}

JmapServer::~JmapServer() {
    http_->stop();
}

std::string JmapServer::endpoint() const {
    return http_->base_url();
}

std::string JmapServer::mailbox(const std::string& role) const {
    std::lock_guard lock(store_->mu);
    const Value* m = store_->mailbox_of_role(role);
    return m ? *text_at(*m, "id") : std::string();
}

std::string JmapServer::deliver(const Mail& mail) {
    std::lock_guard lock(store_->mu);
    Object e;
    // The role must be one of the five made in the constructor, since the pointer is used
    // unchecked.
    const Value* box = store_->mailbox_of_role(mail.mailbox_role);
    e.push("mailboxIds", Value(Object{{*text_at(*box, "id"), Value(true)}}));
    Object keywords;
    for (const std::string& k : mail.keywords)
        keywords.push(k, Value(true));
    e.push("keywords", Value(std::move(keywords)));
    e.push("from", Value(Array{Value(Object{{"name", Value(nullptr)}, {"email", Value(mail.from)}})}));
    e.push("to", Value(Array{Value(Object{{"name", Value("Jana")}, {"email", Value("jana@example.test")}})}));
    e.push("subject", Value(mail.subject));
    e.push("receivedAt", Value(mail.received_at));
    e.push("sentAt", Value(mail.received_at));
    e.push("text", Value(mail.text));
    Array files;
    // Pictures are stored only along with an HTML part. The part ids are 1 for the text, 2 for the
    // attachment, 3 for the HTML and 4 onwards for the pictures, so the second picture gets "5".
    if (mail.html) {
        e.push("html", Value(*mail.html));
        e.push("htmlBody", Value(Array{Value(Object{{"partId", Value("3")}, {"type", Value("text/html")}})}));
        for (std::size_t i = 0; i < mail.pictures.size(); ++i) {
            const Mail::Picture& p = mail.pictures[i];
            const std::string blob = store_->fresh("B");
            store_->blobs[blob] = {p.type, p.bytes};
            files.push_back(Value(Object{{"partId", Value(std::to_string(4 + i))},
                                         {"blobId", Value(blob)},
                                         {"size", Value(p.bytes.size())},
                                         {"type", Value(p.type)},
                                         {"cid", Value("<" + p.cid + ">")},
                                         {"disposition", Value("inline")}}));
        }
    }
    if (mail.attachment_name) {
        const std::string blob = store_->fresh("B");
        store_->blobs[blob] = {mail.attachment_type, mail.attachment_bytes};
        files.push_back(Value(Object{{"partId", Value("2")},
                                     {"blobId", Value(blob)},
                                     {"size", Value(mail.attachment_bytes.size())},
                                     {"name", Value(*mail.attachment_name)},
                                     {"type", Value(mail.attachment_type)},
                                     {"disposition", Value("attachment")}}));
    }
    // With no files the member stays away, and add then sets hasAttachment to false.
    if (!files.empty())
        e.push("attachments", Value(std::move(files)));
    // add raises the state, so open event streams report the mail at their next look.
    return store_->add(Value(std::move(e)));
}

// Gives the Email as stored, with text and html as plain members that shown does not list by
// default; an unknown id gives an empty Value.
jsonkit::Value JmapServer::email(const std::string& id) const {
    std::lock_guard lock(store_->mu);
    auto it = store_->emails.find(id);
    return it == store_->emails.end() ? Value() : it->second;
}

std::vector<std::string> JmapServer::email_ids() const {
    std::lock_guard lock(store_->mu);
    std::vector<std::string> out;
    for (const auto& [id, _] : store_->emails)
        out.push_back(id);
    return out;
}

std::optional<std::string> JmapServer::blob(const std::string& id) const {
    std::lock_guard lock(store_->mu);
    auto it = store_->blobs.find(id);
    if (it == store_->blobs.end())
        return std::nullopt;
    return it->second.second;
}

std::vector<jsonkit::Value> JmapServer::submissions() const {
    std::lock_guard lock(store_->mu);
    return store_->submissions;
}

void JmapServer::refuse_all(bool refuse) {
    // Needs no lock, as the flag is atomic; authorised reads it on the next request.
    store_->refuse = refuse;
}
void JmapServer::cannot_calculate(const std::string& method, bool on) {
    std::lock_guard lock(store_->mu);
    if (on)
        store_->uncalculable.insert(method);
    else
        store_->uncalculable.erase(method);
}
void JmapServer::never_settle(Unsettled how) {
    std::lock_guard lock(store_->mu);
    store_->unsettled = how;
}
void JmapServer::answer_unasked(bool on) {
    std::lock_guard lock(store_->mu);
    store_->unasked = on;
}
void JmapServer::accept_bearer(std::function<bool(const std::string&)> check) {
    std::lock_guard lock(store_->mu);
    store_->bearer = std::move(check);
}
// Changes only the URLs the session hands out; the server goes on listening where it was, and
// endpoint() still gives that address.
void JmapServer::advertise(std::string base) {
    std::lock_guard lock(store_->mu);
    store_->base = std::move(base);
}
void JmapServer::ping_every(std::chrono::milliseconds every) {
    store_->ping_ms = every.count();
}
std::vector<test_peer::Request> JmapServer::requests() const {
    return http_->requests();
}
// A test can wait for this to rise before it delivers, as a stream counts itself only after it has
// noted the state it starts from.
std::size_t JmapServer::streams_opened() const {
    return store_->streams;
}

} // namespace test_mail
