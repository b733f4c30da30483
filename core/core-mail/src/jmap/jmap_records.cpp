// The readers of the JMAP side's records: entries, mailboxes, addresses, the
// session and its accounts, method answers and uploads.
#include "core_mail/jmap.hpp"


#include "core_mail/jmap_client.hpp"

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"

#include "jmap/jmap_readers.hpp"

template <> struct jsonkit::Record<core_mail::mail::Address> {
    using T = core_mail::mail::Address;
    static constexpr std::string_view name = "Address";
    static constexpr auto fields = std::make_tuple(jsonkit::defaulted("name", &T::name),
                                                   jsonkit::required("email", &T::email));
};
template <> struct jsonkit::Record<core_mail::mail::Summary> {
    using T = core_mail::mail::Summary;
    static constexpr std::string_view name = "Summary";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("threadId", &T::thread_id),
        jsonkit::defaulted("mailboxIds", &T::mailbox_ids), jsonkit::defaulted("keywords", &T::keywords),
        jsonkit::defaulted("from", &T::from), jsonkit::defaulted("to", &T::to), jsonkit::defaulted("cc", &T::cc),
        jsonkit::defaulted("subject", &T::subject), jsonkit::required("receivedAt", &T::received_at),
        jsonkit::defaulted("sentAt", &T::sent_at), jsonkit::defaulted("preview", &T::preview),
        jsonkit::defaulted("hasAttachment", &T::has_attachment), jsonkit::defaulted("size", &T::size));
};
template <> struct jsonkit::Record<core_mail::mail::Mailbox> {
    using T = core_mail::mail::Mailbox;
    static constexpr std::string_view name = "Mailbox";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::defaulted("parentId", &T::parent_id), jsonkit::defaulted("role", &T::role),
        jsonkit::defaulted("sortOrder", &T::sort_order), jsonkit::defaulted("totalEmails", &T::total_emails),
        jsonkit::defaulted("unreadEmails", &T::unread_emails));
};
template <> struct jsonkit::Record<core_mail::jmap::SessionAccount> {
    using T = core_mail::jmap::SessionAccount;
    static constexpr std::string_view name = "SessionAccount";
    static constexpr auto fields = std::make_tuple(jsonkit::required("name", &T::name),
                                                   jsonkit::defaulted("isPersonal", &T::is_personal),
                                                   jsonkit::defaulted("isReadOnly", &T::is_read_only));
};
template <> struct jsonkit::Record<core_mail::jmap::Session> {
    using T = core_mail::jmap::Session;
    static constexpr std::string_view name = "Session";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("username", &T::username), jsonkit::required("apiUrl", &T::api_url),
        jsonkit::required("downloadUrl", &T::download_url), jsonkit::required("uploadUrl", &T::upload_url),
        jsonkit::defaulted("eventSourceUrl", &T::event_source_url), jsonkit::required("state", &T::state),
        jsonkit::defaulted("capabilities", &T::capabilities), jsonkit::defaulted("accounts", &T::accounts),
        jsonkit::defaulted("primaryAccounts", &T::primary_accounts));
};
namespace core_mail::jmap {
namespace {
// An API answer before its method responses are cut into triples.
struct RawResponse {
    jsonkit::Value method_responses;
    std::string session_state;
};
struct Uploaded {
    std::string blob_id;
};
} // namespace
} // namespace core_mail::jmap
template <> struct jsonkit::Record<core_mail::jmap::RawResponse> {
    using T = core_mail::jmap::RawResponse;
    static constexpr std::string_view name = "Response";
    static constexpr auto fields = std::make_tuple(jsonkit::required("methodResponses", &T::method_responses),
                                                   jsonkit::required("sessionState", &T::session_state));
};
template <> struct jsonkit::Record<core_mail::jmap::Uploaded> {
    using T = core_mail::jmap::Uploaded;
    static constexpr std::string_view name = "Uploaded";
    static constexpr auto fields = std::make_tuple(jsonkit::required("blobId", &T::blob_id));
};
JSON_READERS(core_mail::mail::Address);
JSON_READERS(core_mail::mail::Summary);
JSON_READERS(core_mail::mail::Mailbox);
JSON_READERS(core_mail::jmap::SessionAccount);
JSON_READERS(std::map<std::string, core_mail::jmap::SessionAccount>);
JSON_READERS(core_mail::jmap::Session);
JSON_READERS(core_mail::jmap::RawResponse);
JSON_READERS(core_mail::jmap::Uploaded);

namespace core_mail::jmap {

int email_field(std::string_view key) {
    // By field number; a view compares lengths before bytes, so most keys
    // are told apart by their length alone.
    static constexpr std::string_view kFields[] = {
        "id",         "threadId", "mailboxIds", "keywords", "from",          "to",  "cc",
        "subject",    "receivedAt", "sentAt",   "preview",  "hasAttachment", "size"};
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        if (kFields[i] == key)
            return int(i);
    return int(std::size(kFields));
}

namespace {
// A record read from a server's text; a refusal tells where in the text
// the reading stopped.
template <class T> core_base::Result<T, std::string> text_of(std::string_view json) {
    auto r = jsonkit::from_text<T>(json);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}
template <class T> core_base::Result<T, std::string> value_of(const jsonkit::Value& v) {
    auto r = jsonkit::from_value<T>(v);
    if (!r)
        return core_base::err(r.error().message);
    return std::move(*r);
}
} // namespace

core_base::Result<mail::Summary, std::string> summary_from(const jsonkit::Value& email) {
    return value_of<mail::Summary>(email);
}
core_base::Result<mail::Mailbox, std::string> read_mailbox(std::string_view json) {
    return text_of<mail::Mailbox>(json);
}
core_base::Result<mail::Mailbox, std::string> mailbox_from(const jsonkit::Value& mailbox) {
    return value_of<mail::Mailbox>(mailbox);
}
core_base::Result<std::map<std::string, SessionAccount>, std::string> read_accounts(std::string_view json) {
    return text_of<std::map<std::string, SessionAccount>>(json);
}

namespace {
// A method response of `found` values where three belong: too few are an
// invalid length, a fourth is text after the end of the triple.
std::string answer_length_error(std::size_t found) {
    return found < 3 ? jsonkit::invalid_length(found, "tuple struct Answer with 3 elements")
                     : std::string(jsonkit::msg::trailing_characters);
}

// The triples of a "methodResponses" value, their arguments taken over.
core_base::Result<std::vector<Answer>, std::string> answers_of(jsonkit::Value& value) {
    jsonkit::Array* list = value.as_array();
    if (!list)
        return core_base::err(std::string("the method responses are not an array"));
    std::vector<Answer> out;
    out.reserve(list->size());
    for (jsonkit::Value& item : *list) {
        jsonkit::Array* triple = item.as_array();
        if (triple && triple->size() != 3)
            return core_base::err(answer_length_error(triple->size()));
        if (!triple || !(*triple)[0].is_string() || !(*triple)[2].is_string())
            return core_base::err(std::string("a method response is not [name, arguments, call id]"));
        out.push_back(Answer{std::move(*(*triple)[0].as_string()), std::move((*triple)[1]),
                             std::move(*(*triple)[2].as_string())});
    }
    return out;
}
} // namespace

core_base::Result<std::vector<Answer>, std::string> read_answers(std::string_view json) {
    auto parsed = jsonkit::parse(json);
    if (!parsed)
        return core_base::err(parsed.error().text());
    return answers_of(*parsed);
}

core_base::Result<Session, std::string> read_session(std::string_view json) {
    auto r = text_of<Session>(json);
    if (r && !r->capabilities.is_null() && !r->capabilities.is_object())
        return core_base::err(std::string("invalid type: capabilities, expected a map"));
    return r;
}

core_base::Result<Answers, std::string> read_response(std::string_view json) {
    auto raw = text_of<RawResponse>(json);
    if (!raw)
        return core_base::err(std::move(raw.error()));
    auto list = answers_of(raw->method_responses);
    if (!list)
        return core_base::err(std::move(list.error()));
    return Answers{std::move(*list), std::move(raw->session_state)};
}

core_base::Result<std::string, std::string> read_uploaded(std::string_view json) {
    auto r = text_of<Uploaded>(json);
    if (!r)
        return core_base::err(std::move(r.error()));
    return std::move(r->blob_id);
}

namespace {

// The steps of the straight list reader. Each returns false once the reader
// has failed; its error is the JSON reader's, or the record reader's text for
// a missing or repeated field.

// The closing bracket or brace after the last element or member.
bool closed_seq(jsonkit::Reader& r) {
    r.leave();
    return jsonkit::end_seq(r);
}
bool closed_map(jsonkit::Reader& r) {
    r.leave();
    return jsonkit::end_map(r);
}

// Calls `each` for every key of an object, the reader before its value.
template <class F> bool members(jsonkit::Reader& r, std::string_view expected, F&& each) {
    if (!jsonkit::begin_map(r, expected))
        return false;
    bool first = true;
    for (;;) {
        const jsonkit::Next n = jsonkit::map_has_next_key(r, first);
        if (n == jsonkit::Next::Failed)
            return false;
        if (n == jsonkit::Next::End)
            return closed_map(r);
        std::string_view key;
        if (!jsonkit::read_key(r, key) || !jsonkit::parse_colon(r) || !each(key))
            return false;
    }
}

// Calls `each` for every element of an array, the reader before it.
template <class F> bool elements(jsonkit::Reader& r, std::string_view expected, F&& each) {
    if (!jsonkit::begin_seq(r, expected))
        return false;
    bool first = true;
    for (;;) {
        const jsonkit::Next n = jsonkit::seq_has_next(r, first);
        if (n == jsonkit::Next::Failed)
            return false;
        if (n == jsonkit::Next::End)
            return closed_seq(r);
        if (!each())
            return false;
    }
}

bool null_next(jsonkit::Reader& r, bool& is_null) {
    return jsonkit::read_null_if_present(r, is_null);
}

bool optional_text(jsonkit::Reader& r, std::optional<std::string>& out) {
    bool is_null = false;
    if (!null_next(r, is_null))
        return false;
    if (is_null) {
        out.reset();
        return true;
    }
    return jsonkit::read_string(r, out.emplace());
}

bool flags(jsonkit::Reader& r, std::map<std::string, bool>& out) {
    out.clear();
    return members(r, "a map", [&](std::string_view key) {
        std::string k(key);
        bool value = false;
        if (!jsonkit::read_bool(r, value))
            return false;
        out.insert_or_assign(std::move(k), value);
        return true;
    });
}

bool addresses(jsonkit::Reader& r, std::optional<std::vector<mail::Address>>& out) {
    bool is_null = false;
    if (!null_next(r, is_null))
        return false;
    if (is_null) {
        out.reset();
        return true;
    }
    std::vector<mail::Address>& list = out.emplace();
    list.reserve(2); // most lists hold one or two
    return elements(r, "a sequence", [&] {
        mail::Address& a = list.emplace_back();
        bool have_email = false;
        bool have_name = false;
        const bool read = members(r, "struct Address", [&](std::string_view key) {
            if (key == "email") {
                if (have_email)
                    return r.fail_unplaced("duplicate field `email`");
                have_email = true;
                return jsonkit::read_string(r, a.email);
            }
            if (key == "name") {
                if (have_name)
                    return r.fail_unplaced("duplicate field `name`");
                have_name = true;
                return optional_text(r, a.name);
            }
            return jsonkit::skip_value(r);
        });
        if (read && !have_email)
            return r.fail_unplaced("missing field `email`");
        return read;
    });
}

// One Email object as a list entry, by the rules of its stored form.
bool summary(jsonkit::Reader& r, mail::Summary& s) {
    static constexpr std::string_view names[] = {"id",       "threadId", "mailboxIds", "keywords", "from",
                                                 "to",       "cc",       "subject",    "receivedAt", "sentAt",
                                                 "preview",  "hasAttachment", "size"};
    unsigned seen = 0;
    const bool read = members(r, "struct Email", [&](std::string_view key) {
        const int field = email_field(key);
        if (field == 13)
            return jsonkit::skip_value(r);
        if (seen & (1u << field))
            return r.fail_unplaced("duplicate field `" + std::string(names[field]) + "`");
        seen |= 1u << field;
        switch (field) {
        case 0: return jsonkit::read_string(r, s.id);
        case 1: return jsonkit::read_string(r, s.thread_id);
        case 2: return flags(r, s.mailbox_ids);
        case 3: return flags(r, s.keywords);
        case 4: return addresses(r, s.from);
        case 5: return addresses(r, s.to);
        case 6: return addresses(r, s.cc);
        case 7: return optional_text(r, s.subject);
        case 8: return jsonkit::read_string(r, s.received_at);
        case 9: return optional_text(r, s.sent_at);
        case 10: return jsonkit::read_string(r, s.preview);
        case 11: return jsonkit::read_bool(r, s.has_attachment);
        default: return jsonkit::read_u64(r, s.size);
        }
    });
    if (!read)
        return false;
    for (int required : {0, 1, 8})
        if (!(seen & (1u << required)))
            return r.fail_unplaced("missing field `" + std::string(names[required]) + "`");
    return true;
}

// The arguments of an Email/get answer: its state and list.
bool email_get(jsonkit::Reader& r, EmailList& out, std::size_t expected) {
    bool have_list = false;
    const bool read = members(r, "struct EmailGet", [&](std::string_view key) {
        if (key == "state")
            return jsonkit::read_string(r, out.state);
        if (key != "list")
            return jsonkit::skip_value(r);
        have_list = true;
        out.list.clear();
        out.list.reserve(expected);
        return elements(r, "a sequence", [&] { return summary(r, out.list.emplace_back()); });
    });
    if (read && !have_list)
        return r.fail_unplaced("missing field `list`");
    return read;
}

core_base::Result<EmailList, Error> unreadable(jsonkit::Reader& r) {
    r.place_error();
    return core_base::err(Error::server("the answer: " + r.error().text()));
}
core_base::Result<EmailList, Error> unreadable(std::string why) {
    return core_base::err(Error::server("the answer: " + why));
}
} // namespace

// Straight from the text: the Email objects become records without a tree
// of the whole answer in between. The call id follows the arguments, so the
// arguments of every Email/get answer are read and the first answer to the
// call is kept.
core_base::Result<EmailList, Error> read_email_list(std::string_view answer, std::string_view call_id,
                                                    std::size_t expected) {
    jsonkit::Reader r(answer);
    std::optional<EmailList> kept;
    std::optional<Error> refusal;
    bool answered = false;
    bool have_responses = false;
    bool have_state = false;
    const std::string_view not_triple = "a method response is not [name, arguments, call id]";
    // One method response: [name, arguments, call id].
    const auto triple = [&] {
        if (!jsonkit::begin_seq(r, "a method response"))
            return false;
        bool first = true;
        std::string name;
        if (jsonkit::seq_has_next(r, first) != jsonkit::Next::Item)
            return r.failed() ? false : r.fail_unplaced(answer_length_error(0));
        if (!jsonkit::read_string(r, name))
            return r.failed() ? false : r.fail_unplaced(std::string(not_triple));
        if (jsonkit::seq_has_next(r, first) != jsonkit::Next::Item)
            return r.failed() ? false : r.fail_unplaced(answer_length_error(1));
        std::optional<EmailList> list;
        std::optional<jsonkit::Value> error_arguments;
        if (name == "Email/get") {
            if (!email_get(r, list.emplace(), expected))
                return false;
        } else if (name == "error") {
            if (!jsonkit::read_value(r, error_arguments.emplace()))
                return false;
        } else if (!jsonkit::skip_value(r)) {
            return false;
        }
        std::string id;
        if (jsonkit::seq_has_next(r, first) != jsonkit::Next::Item)
            return r.failed() ? false : r.fail_unplaced(answer_length_error(2));
        if (!jsonkit::read_string(r, id))
            return r.failed() ? false : r.fail_unplaced(std::string(not_triple));
        if (jsonkit::seq_has_next(r, first) != jsonkit::Next::End)
            return r.failed() ? false : r.fail_unplaced(answer_length_error(4));
        if (!answered && id == call_id) {
            answered = true;
            if (error_arguments)
                refusal = method_error(*error_arguments);
            else if (list)
                kept = std::move(list);
            else
                refusal = Error::server("the answer to call " + id + " is " + name);
        }
        return closed_seq(r);
    };
    const bool read = members(r, "struct Response", [&](std::string_view key) {
        if (key == "sessionState") {
            if (have_state)
                return r.fail_unplaced("duplicate field `sessionState`");
            have_state = true;
            std::string state;
            return jsonkit::read_string(r, state);
        }
        if (key != "methodResponses")
            return jsonkit::skip_value(r);
        if (have_responses)
            return r.fail_unplaced("duplicate field `methodResponses`");
        have_responses = true;
        return elements(r, "a sequence", triple);
    });
    if (!read || !jsonkit::end_of_text(r))
        return unreadable(r);
    if (!have_responses)
        return unreadable("missing field `methodResponses`");
    if (!have_state)
        return unreadable("missing field `sessionState`");
    if (!answered)
        return core_base::err(Error::server("no answer for call " + std::string(call_id)));
    if (refusal)
        return core_base::err(std::move(*refusal));
    return std::move(*kept);
}

} // namespace core_mail::jmap
