// The readers of the JMAP side's records: entries, mailboxes, addresses, the
// session and its accounts, method answers and uploads.
#include "core_mail/jmap.hpp"


#include "core_mail/jmap_client.hpp"

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"

#include "jmap/jmap_readers.hpp"

// Turns JSON text and already parsed JSON values into the JMAP side's records. Most records are
// described by a table of keys and members, from which JSON_READERS makes the readers; the list
// entry, the method answers and the capabilities object have hand-written ones. Those come in two
// forms, one pulling from a Reader over text and one walking a Value with a Tree, so a rule
// changed in one form has to be changed in the other. The functions with outside linkage wrap
// these readers and hand back either the record or the error's text.
template <> struct jsonkit::Record<core_mail::mail::Address> {
    using T = core_mail::mail::Address;
    static constexpr std::string_view name = "Address";
    static constexpr auto fields = std::make_tuple(jsonkit::defaulted("name", &T::name),
                                                   jsonkit::required("email", &T::email));
};
template <> struct jsonkit::Record<core_mail::mail::Mailbox> {
    using T = core_mail::mail::Mailbox;
    static constexpr std::string_view name = "Mailbox";
    // A missing required field refuses the whole record, while a defaulted one may be left out: a
    // mailbox with only an id and a name is still read.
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
namespace core_mail::jmap {
namespace {
// An object of any values, kept in the server's order; null or any other
// type is refused as a value of the wrong type.
struct AnObject {
    // The first character is looked at before anything is read, because read_value by itself would
    // take a list, a text or null as well.
    static bool read(jsonkit::Reader& r, jsonkit::Value& out) {
        if (r.skip_ws() != '{')
            return jsonkit::fail_invalid_type(r, "a map");
        return jsonkit::read_value(r, out);
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, jsonkit::Value& out) {
        // The same refusal as in the text form, so a null is not taken for an empty object here
        // either.
        if (!v.is_object())
            return t.fail(jsonkit::invalid_type(t.describe(v), "a map"));
        out = v;
        return true;
    }
};
} // namespace
} // namespace core_mail::jmap
template <> struct jsonkit::Record<core_mail::jmap::Session> {
    using T = core_mail::jmap::Session;
    static constexpr std::string_view name = "Session";
    // The capabilities name their reader explicitly: the member is a plain Value, which could hold
    // any type, and AnObject narrows it to objects.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("username", &T::username), jsonkit::required("apiUrl", &T::api_url),
        jsonkit::required("downloadUrl", &T::download_url), jsonkit::required("uploadUrl", &T::upload_url),
        jsonkit::defaulted("eventSourceUrl", &T::event_source_url), jsonkit::required("state", &T::state),
        jsonkit::defaulted<core_mail::jmap::AnObject>("capabilities", &T::capabilities), jsonkit::defaulted("accounts", &T::accounts),
        jsonkit::defaulted("primaryAccounts", &T::primary_accounts));
};
namespace core_mail::jmap {
namespace {
// An API answer with its method responses.
struct RawResponse {
    std::vector<Answer> method_responses;
    std::string session_state;
};
struct Uploaded {
    std::string blob_id;
};
// A method response of `found` values where three belong: too few are an
// invalid length, a fourth is text after the end of the triple.
std::string answer_length_error(std::size_t found) {
    // With two values the result is the invalid length 2; with four or more it is the trailing
    // characters text.
    return found < 3 ? jsonkit::invalid_length(found, "tuple struct Answer with 3 elements")
                     : std::string(jsonkit::msg::trailing_characters);
}
// One method response, [name, arguments, call id], read from the text, so
// that a refusal says where the reading stopped. The arguments are kept as
// the server wrote them, a key given twice kept twice, so that the record
// read from them refuses it.
struct AnswerCodec {
    static bool read(jsonkit::Reader& r, Answer& out) {
        if (!jsonkit::begin_seq(r, "tuple struct Answer"))
            return false;
        bool first = true;
        bool ok = true;
        // Turns 0 to 2 read the three values and the fourth turn expects the end. ["a", {}] meets
        // the end at i = 2 and fails with length 2, while a fourth value lands in the default case
        // and is refused unread.
        for (std::size_t i = 0; ok && i < 4; ++i) {
            const jsonkit::Next n = jsonkit::seq_has_next(r, first);
            if (n == jsonkit::Next::Failed)
                return false;
            if (n == jsonkit::Next::End) {
                if (i < 3)
                    ok = r.fail_unplaced(answer_length_error(i));
                break;
            }
            switch (i) {
            case 0: ok = jsonkit::read_string(r, out.name); break;
            case 1: ok = jsonkit::read_value(r, out.arguments, true); break;
            case 2: ok = jsonkit::read_string(r, out.call_id); break;
            default: ok = r.fail_unplaced(answer_length_error(4)); break;
            }
        }
        // Pairs with begin_seq and comes before end_seq, the same order as in email_elements.
        r.leave();
        if (ok)
            return jsonkit::end_seq(r);
        // An error from fail_unplaced has no position yet; place_error supplies it and yields
        // false, so it can end the failing read.
        jsonkit::detail::settle_seq(r);
        return r.place_error();
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Answer& out) {
        const jsonkit::Array* a = v.as_array();
        if (!a)
            return t.fail(jsonkit::invalid_type(t.describe(v), "tuple struct Answer"));
        // The length is known up front here, so it is checked before any element is touched and
        // the indexes below are in range.
        if (a->size() != 3)
            return t.fail(answer_length_error(a->size()));
        // The two texts can be refused, the arguments cannot, as they may be any value; they are
        // copied only once both texts have been read.
        if (!jsonkit::Codec<std::string>::read(t, (*a)[0], out.name) ||
            !jsonkit::Codec<std::string>::read(t, (*a)[2], out.call_id))
            return false;
        out.arguments = (*a)[1];
        return true;
    }
};
using AnswersCodec = jsonkit::ListCodec<Answer, AnswerCodec>;
} // namespace
} // namespace core_mail::jmap
template <> struct jsonkit::Record<core_mail::jmap::RawResponse> {
    using T = core_mail::jmap::RawResponse;
    static constexpr std::string_view name = "Response";
    // An answer is a list of three values and not an object with named fields, so the list needs
    // AnswersCodec in place of a table.
    static constexpr auto fields = std::make_tuple(jsonkit::required<core_mail::jmap::AnswersCodec>("methodResponses", &T::method_responses),
                                                   jsonkit::required("sessionState", &T::session_state));
};
template <> struct jsonkit::Record<core_mail::jmap::Uploaded> {
    using T = core_mail::jmap::Uploaded;
    static constexpr std::string_view name = "Uploaded";
    static constexpr auto fields = std::make_tuple(jsonkit::required("blobId", &T::blob_id));
};
// Each record's table must stand above its line here. Summary has no table: its Codec is declared
// in jmap_readers.hpp and defined at the end of this file.
JSON_READERS(core_mail::mail::Address);
JSON_READERS(core_mail::mail::Summary);
JSON_READERS(core_mail::mail::Mailbox);
JSON_READERS(core_mail::jmap::SessionAccount);
JSON_READERS(core_mail::jmap::Session);
JSON_READERS(core_mail::jmap::RawResponse);
JSON_READERS(core_mail::jmap::Uploaded);

namespace core_mail::jmap {

namespace {
// The Email properties read into a list entry, by field number.
constexpr std::string_view kEmailKeys[] = {"id",      "threadId",   "mailboxIds", "keywords",      "from",
                                           "to",      "cc",         "subject",    "receivedAt",    "sentAt",
                                           "preview", "hasAttachment", "size"};
// Doubles as the number for an unknown key. A key's place in kEmailKeys is its field number in
// email_value, email_absent, required_email_field and the bits of seen, and also its place in the
// array form. A new property therefore goes at the end, and those functions and the error texts
// that say 13 change with it.
constexpr int kEmailFields = int(std::size(kEmailKeys));
} // namespace

// Gives the key's place in kEmailKeys, or kEmailFields when the entry does not use it: "subject"
// gives 7 and "bcc" gives 13. The match is exact, so "Subject" is unknown too.
int email_field(std::string_view key) {
    // A view compares lengths before bytes, so most keys are told apart by
    // their length alone.
    for (int i = 0; i < kEmailFields; ++i)
        if (kEmailKeys[i] == key)
            return i;
    return kEmailFields;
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
// A parsed value has no place in a text to point to, so only the message is handed on, where
// text_of gives the error's full text.
template <class T> core_base::Result<T, std::string> value_of(const jsonkit::Value& v) {
    auto r = jsonkit::from_value<T>(v);
    if (!r)
        return core_base::err(r.error().message);
    return std::move(*r);
}
} // namespace

// The value may be an object or the array form, as the Codec at the end of the file takes both.
core_base::Result<mail::Summary, std::string> summary_from(const jsonkit::Value& email) {
    return value_of<mail::Summary>(email);
}
core_base::Result<mail::Mailbox, std::string> mailbox_from(const jsonkit::Value& mailbox) {
    return value_of<mail::Mailbox>(mailbox);
}

core_base::Result<Session, std::string> read_session(std::string_view json) {
    return text_of<Session>(json);
}

// Checks only the shape of the answer. A method that failed on the server comes back as an
// ordinary answer named "error", and telling it apart is left to the caller.
core_base::Result<Answers, std::string> read_response(std::string_view json) {
    auto raw = text_of<RawResponse>(json);
    if (!raw)
        return core_base::err(std::move(raw.error()));
    return Answers{std::move(raw->method_responses), std::move(raw->session_state)};
}

core_base::Result<std::string, std::string> read_uploaded(std::string_view json) {
    auto r = text_of<Uploaded>(json);
    if (!r)
        return core_base::err(std::move(r.error()));
    return std::move(r->blob_id);
}

namespace {

// The members of an object, each key with the reader before its value.
template <class F> bool members(jsonkit::Reader& r, std::string_view expected, F&& each) {
    // The callback runs with the reader just past the colon and must consume exactly one value, or
    // the reader would not stand at the comma or closing brace that comes next. A false from it
    // ends the reading.
    return jsonkit::read_entries(r, expected, [&] {
        std::string_view key;
        return jsonkit::read_key(r, key) && jsonkit::parse_colon(r) && each(key);
    });
}

constexpr std::string_view kEmailArray = "struct Summary with 13 elements";

using Text = jsonkit::Codec<std::string>;
using MaybeText = jsonkit::OptionalCodec<std::string>;
using Flags = jsonkit::MapCodec<bool>;
using Addresses = jsonkit::OptionalCodec<std::vector<mail::Address>, jsonkit::ListCodec<mail::Address>>;

// Field `n` of the entry from its source: the reader of a text, or a tree
// and its value.
template <class... Source> bool email_value(int n, mail::Summary& s, Source&... from) {
    // The pack is either the reader alone or a tree with its value, so one switch serves both
    // forms and they cannot come to disagree on a field. The caller must keep n below
    // kEmailFields, since any number without a case is read as the size.
    switch (n) {
    case 0: return Text::read(from..., s.id);
    case 1: return Text::read(from..., s.thread_id);
    case 2: return Flags::read(from..., s.mailbox_ids);
    case 3: return Flags::read(from..., s.keywords);
    case 4: return Addresses::read(from..., s.from);
    case 5: return Addresses::read(from..., s.to);
    case 6: return Addresses::read(from..., s.cc);
    case 7: return MaybeText::read(from..., s.subject);
    case 8: return Text::read(from..., s.received_at);
    case 9: return MaybeText::read(from..., s.sent_at);
    case 10: return Text::read(from..., s.preview);
    case 11: return jsonkit::Codec<bool>::read(from..., s.has_attachment);
    default: return jsonkit::Codec<std::uint64_t>::read(from..., s.size);
    }
}

// These are id, threadId and receivedAt; the other ten fields may be missing. email_absent has no
// default for these three.
bool required_email_field(int n) { return n == 0 || n == 1 || n == 8; }

// The fields not seen take their defaults; the first required one missing,
// or -1.
int email_absent(mail::Summary& s, unsigned seen) {
    // Keeps the lowest number: with threadId (1) and receivedAt (8) both absent the result is 1,
    // and the error names threadId.
    int missing = -1;
    for (int n = 0; n < kEmailFields; ++n) {
        // Bit n is set once field n has been read, so a seen of 3 means id and threadId. The 13
        // fields fit in the unsigned.
        if (seen & (1u << n))
            continue;
        if (required_email_field(n)) {
            if (missing < 0)
                missing = n;
            continue;
        }
        // The record is the caller's and may hold values from before, so a field that was not sent
        // is cleared; otherwise an old subject would stay in an entry that has none.
        switch (n) {
        case 2: s.mailbox_ids.clear(); break;
        case 3: s.keywords.clear(); break;
        case 4: s.from.reset(); break;
        case 5: s.to.reset(); break;
        case 6: s.cc.reset(); break;
        case 7: s.subject.reset(); break;
        case 9: s.sent_at.reset(); break;
        case 10: s.preview.clear(); break;
        case 11: s.has_attachment = false; break;
        // Only the size, number 12, gets here, as the required fields have left the loop above.
        default: s.size = 0; break;
        }
    }
    return missing;
}

// The array form: the fields in their order, the trailing ones optional.
// The one reader serves the stored rows and the server's answers alike, and
// a stored body may be written so.
bool email_elements(jsonkit::Reader& r, mail::Summary& s) {
    if (!jsonkit::begin_seq(r, "struct Summary"))
        return false;
    bool first = true;
    unsigned seen = 0;
    // Elements are matched by place alone. The loop stops at the end of the list or after 13
    // elements, and it is then end_seq that meets a fourteenth.
    for (int n = 0; n < kEmailFields; ++n) {
        const jsonkit::Next next = jsonkit::seq_has_next(r, first);
        if (next == jsonkit::Next::Failed)
            return false;
        if (next == jsonkit::Next::End)
            break;
        if (!email_value(n, s, r))
            return false;
        seen |= 1u << n;
    }
    // The number reported is the place of the first required field missing, not the length of the
    // list: five elements give 8, for receivedAt. A list thus needs at least nine elements.
    if (const int missing = email_absent(s, seen); missing >= 0)
        return r.fail_unplaced(jsonkit::invalid_length(std::size_t(missing), kEmailArray));
    r.leave();
    return jsonkit::end_seq(r);
}

} // namespace

} // namespace core_mail::jmap

bool jsonkit::Codec<core_mail::mail::Summary>::read(Reader& r, core_mail::mail::Summary& s) {
    using namespace core_mail::jmap;
    // A reader that has already failed is not read any further.
    if (r.failed())
        return false;
    // An opening bracket selects the array form; anything else goes to members, which expects an
    // object.
    if (r.skip_ws() == '[')
        return email_elements(r, s) || r.place_error();
    unsigned seen = 0;
    const bool read = members(r, "struct Summary", [&](std::string_view key) {
        const int field = email_field(key);
        // The value of an unknown key still has to be consumed, or the reader would not reach the
        // next key. Such keys leave no bit in seen, so they may repeat.
        if (field == kEmailFields)
            return jsonkit::skip_value(r);
        // Tested before the value is read, so a second "subject" is refused and does not overwrite
        // the first.
        if (seen & (1u << field))
            return r.fail_unplaced(jsonkit::duplicate_field(kEmailKeys[field]));
        seen |= 1u << field;
        return email_value(field, s, r);
    });
    if (!read)
        return r.place_error();
    // fail_unplaced yields false, so the || goes on to place_error; the error has to exist before
    // it can be given its position.
    if (const int missing = email_absent(s, seen); missing >= 0)
        return r.fail_unplaced(jsonkit::missing_field(kEmailKeys[missing])) || r.place_error();
    return true;
}

bool jsonkit::Codec<core_mail::mail::Summary>::read(Tree& t, const Value& v, core_mail::mail::Summary& s) {
    using namespace core_mail::jmap;
    unsigned seen = 0;
    if (const Array* list = v.as_array()) {
        // Caps the field number, as email_value must not be called with 13 or more. A list of 14
        // has its first 13 elements read and is then refused for its length.
        const std::size_t present = std::min(list->size(), std::size_t(kEmailFields));
        for (std::size_t n = 0; n < present; ++n) {
            if (!email_value(int(n), s, t, (*list)[n]))
                return false;
            seen |= 1u << n;
        }
        if (const int missing = email_absent(s, seen); missing >= 0)
            return t.fail(jsonkit::invalid_length(std::size_t(missing), kEmailArray));
        if (list->size() > present)
            return t.fail(jsonkit::invalid_length(
                list->size(), t.content() ? "13 elements in sequence" : "fewer elements in array"));
        return true;
    }
    const Object* object = v.as_object();
    if (!object)
        return t.fail(jsonkit::invalid_type(t.describe(v), "struct Summary"));
    // Unknown keys are simply passed over; their values are already parsed, so there is nothing to
    // skip as in the text form.
    for (const auto& [key, value] : *object) {
        const int field = email_field(key);
        if (field == kEmailFields)
            continue;
        // A doubled key can really get here, because AnswerCodec keeps the arguments of an answer
        // with both copies.
        if (seen & (1u << field))
            return t.fail(jsonkit::duplicate_field(key));
        seen |= 1u << field;
        if (!email_value(field, s, t, value))
            return false;
    }
    // The defaults are filled in last, when seen is complete. After a false return s may be partly
    // overwritten, which is why value_of hands on a record only on success.
    if (const int missing = email_absent(s, seen); missing >= 0)
        return t.fail(jsonkit::missing_field(kEmailKeys[missing]));
    return true;
}
