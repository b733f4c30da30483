// The stored JSON forms of the mail records: the writers and whole-text
// readers of the cache's row bodies and of a queued message.
#include "core_mail/mail.hpp"

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_base/uuid.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

// The list entry, the folder and the address are described with the JMAP
// readers (the same form serves the server's objects and the stored bodies).
#include "jmap/jmap_readers.hpp"

// The keys and their order are those of the Attachment writer below. A key renamed on one side
// only would make bodies that are already stored unreadable, or lose the field when it is
// optional.
template <> struct jsonkit::Record<core_mail::mail::Attachment> {
    using T = core_mail::mail::Attachment;
    static constexpr std::string_view name = "Attachment";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("blob_id", &T::blob_id), jsonkit::optional("name", &T::name),
        jsonkit::required("kind", &T::kind), jsonkit::required("size", &T::size), jsonkit::optional("cid", &T::cid));
};
// A message's lists and bodies may be null or absent, but its array form
// needs them all; only the calendar may be left off at its end.
template <> struct jsonkit::Record<core_mail::mail::Message> {
    using T = core_mail::mail::Message;
    static constexpr std::string_view name = "Message";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("summary", &T::summary), jsonkit::optional("reply_to", &T::reply_to),
        jsonkit::optional("bcc", &T::bcc), jsonkit::optional("message_id", &T::message_id),
        jsonkit::optional("in_reply_to", &T::in_reply_to), jsonkit::optional("references", &T::references),
        jsonkit::optional("text", &T::text), jsonkit::optional("html", &T::html),
        jsonkit::required("attachments", &T::attachments), jsonkit::defaulted("calendar", &T::calendar));
};
// Only html, replying_to and calendar may be missing. The other lists and texts must be present
// even when empty, which the writer ensures by putting "[]" or "\"\"" for them.
template <> struct jsonkit::Record<core_mail::mail::Draft> {
    using T = core_mail::mail::Draft;
    static constexpr std::string_view name = "Draft";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("to", &T::to), jsonkit::required("cc", &T::cc), jsonkit::required("bcc", &T::bcc),
        jsonkit::required("subject", &T::subject), jsonkit::required("text", &T::text),
        jsonkit::optional("html", &T::html), jsonkit::required("attachments", &T::attachments),
        jsonkit::optional("replying_to", &T::replying_to), jsonkit::required("in_reply_to", &T::in_reply_to),
        jsonkit::required("references", &T::references), jsonkit::optional("calendar", &T::calendar));
};
template <> struct jsonkit::Record<core_mail::files::Picked> {
    using T = core_mail::files::Picked;
    static constexpr std::string_view name = "Picked";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("path", &T::path), jsonkit::required("name", &T::name),
                        jsonkit::required("kind", &T::kind), jsonkit::required("size", &T::size));
};
template <> struct jsonkit::Record<core_mail::outbox::Picture> {
    using T = core_mail::outbox::Picture;
    static constexpr std::string_view name = "Picture";
    static constexpr auto fields = std::make_tuple(jsonkit::required("cid", &T::cid),
                                                   jsonkit::required("kind", &T::kind),
                                                   jsonkit::required("bytes", &T::bytes));
};
// Matches what stored_form(const Pending&) writes, with the draft, the picked files and the
// pictures nested through their own records above. No field has a default, so a queued message
// that lacks one of them is refused as a whole.
template <> struct jsonkit::Record<core_mail::outbox::Pending> {
    using T = core_mail::outbox::Pending;
    static constexpr std::string_view name = "Pending";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("queued_at", &T::queued_at),
        jsonkit::required("draft", &T::draft), jsonkit::required("files", &T::files),
        jsonkit::required("pictures", &T::pictures));
};
template <> struct jsonkit::Record<core_mail::contacts::Contact> {
    using T = core_mail::contacts::Contact;
    static constexpr std::string_view name = "Contact";
    // Phone before company, in the array form too, as the writer puts them.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name), jsonkit::required("email", &T::email),
        jsonkit::defaulted("phone", &T::phone), jsonkit::defaulted("company", &T::company),
        jsonkit::defaulted("note", &T::note));
};
JSON_READERS(core_mail::contacts::Contact);
JSON_READERS(core_mail::mail::Attachment);
JSON_READERS(core_mail::mail::Message);
JSON_READERS(core_mail::mail::Draft);
JSON_READERS(core_mail::files::Picked);
JSON_READERS(core_mail::outbox::Picture);
JSON_READERS(core_mail::outbox::Pending);

namespace core_mail {
namespace {

// Reads one complete stored body. A failure is handed on as the reader's text(), while the JMAP
// readers pass on the error's message member.
template <class T> core_base::Result<T, std::string> whole(std::string_view json) {
    auto r = jsonkit::from_text<T>(json);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}

// The key is a raw piece of JSON, written without escaping: it carries the brace or comma before
// it, the quotes and the colon. Only the value is escaped, so keys must be literals that are
// already valid JSON.
void text(std::string& out, std::string_view key, const std::string& value) {
    out += key;
    jsonkit::write_string(out, value);
}
// Keeps the key and writes null when there is no value, so the object has the same keys either
// way: an address without a name begins {"name":null. An empty string is a value and is written as
// "".
void text(std::string& out, std::string_view key, const std::optional<std::string>& value) {
    out += key;
    if (value)
        jsonkit::write_string(out, *value);
    else
        out += "null";
}
// Writes the brackets and the commas between items, and leaves the form of an item to the
// callback. An empty list gives [], which stays distinct from the null of an absent one.
template <class T, class Each> void list(std::string& out, std::string_view key, const std::vector<T>& items, Each each) {
    out += key;
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        each(items[i]);
    }
    out += ']';
}
// An optional list: null when there is none.
template <class T, class Each>
void list(std::string& out, std::string_view key, const std::optional<std::vector<T>>& items, Each each) {
    // Passing the vector itself selects the overload above, so this call does not come back here.
    if (items)
        return list(out, key, *items, each);
    out += key;
    out += "null";
}
// Taking the list type as a parameter lets one helper serve plain and optional lists; the call
// inside picks the matching overload of list, and with it [] or null.
template <class List> void texts(std::string& out, std::string_view key, const List& items) {
    list(out, key, items, [&](const std::string& s) { jsonkit::write_string(out, s); });
}
template <class List> void addresses(std::string& out, std::string_view key, const List& items) {
    list(out, key, items, [&](const mail::Address& a) { mail::write(out, a); });
}
void attachments(std::string& out, std::string_view key, const std::vector<mail::Attachment>& items) {
    list(out, key, items, [&](const mail::Attachment& a) { mail::write(out, a); });
}
// Writes a set of flags as an object, such as {"$seen":true}. Entries that are false are written
// too, not left out, and the map's sorted order makes equal maps give equal text.
void flags(std::string& out, std::string_view key, const std::map<std::string, bool>& map) {
    out += key;
    out += '{';
    bool first = true;
    for (const auto& [name, on] : map) {
        if (!first)
            out += ',';
        first = false;
        jsonkit::write_string(out, name);
        out += on ? ":true" : ":false";
    }
    out += '}';
}

// Suits the small records, which mostly fit the first reservation or outgrow it cheaply. Messages
// reserve by their own size in stored_form below.
template <class T> std::string stored(const T& record) {
    std::string out;
    out.reserve(128);
    mail::write(out, record);
    return out;
}

} // namespace

namespace mail {

void write(std::string& out, const Address& a) {
    text(out, "{\"name\":", a.name);
    text(out, ",\"email\":", a.email);
    out += '}';
}

// Uses the server's camel-case keys, unlike the snake-case keys of the other stored records,
// because the same reader takes both the server's email objects and these stored bodies.
void write(std::string& out, const Summary& s) {
    text(out, "{\"id\":", s.id);
    text(out, ",\"threadId\":", s.thread_id);
    flags(out, ",\"mailboxIds\":", s.mailbox_ids);
    flags(out, ",\"keywords\":", s.keywords);
    addresses(out, ",\"from\":", s.from);
    addresses(out, ",\"to\":", s.to);
    addresses(out, ",\"cc\":", s.cc);
    text(out, ",\"subject\":", s.subject);
    text(out, ",\"receivedAt\":", s.received_at);
    text(out, ",\"sentAt\":", s.sent_at);
    text(out, ",\"preview\":", s.preview);
    out += s.has_attachment ? ",\"hasAttachment\":true" : ",\"hasAttachment\":false";
    out += ",\"size\":" + std::to_string(s.size);
    out += '}';
}

void write(std::string& out, const Attachment& a) {
    text(out, "{\"blob_id\":", a.blob_id);
    text(out, ",\"name\":", a.name);
    text(out, ",\"kind\":", a.kind);
    out += ",\"size\":" + std::to_string(a.size);
    text(out, ",\"cid\":", a.cid);
    out += '}';
}

// The summary is nested as an object of its own, so the sender and the main recipients appear
// inside it and only the further fields follow here.
void write(std::string& out, const Message& m) {
    out += "{\"summary\":";
    write(out, m.summary);
    addresses(out, ",\"reply_to\":", m.reply_to);
    addresses(out, ",\"bcc\":", m.bcc);
    texts(out, ",\"message_id\":", m.message_id);
    texts(out, ",\"in_reply_to\":", m.in_reply_to);
    texts(out, ",\"references\":", m.references);
    text(out, ",\"text\":", m.text);
    text(out, ",\"html\":", m.html);
    attachments(out, ",\"attachments\":", m.attachments);
    text(out, ",\"calendar\":", m.calendar);
    out += '}';
}

void write(std::string& out, const Draft& d) {
    addresses(out, "{\"to\":", d.to);
    addresses(out, ",\"cc\":", d.cc);
    addresses(out, ",\"bcc\":", d.bcc);
    text(out, ",\"subject\":", d.subject);
    text(out, ",\"text\":", d.text);
    text(out, ",\"html\":", d.html);
    attachments(out, ",\"attachments\":", d.attachments);
    text(out, ",\"replying_to\":", d.replying_to);
    texts(out, ",\"in_reply_to\":", d.in_reply_to);
    texts(out, ",\"references\":", d.references);
    text(out, ",\"calendar\":", d.calendar);
    out += '}';
}

std::string stored_form(const Address& a) { return stored(a); }
std::string stored_form(const Summary& s) { return stored(s); }
std::string stored_form(const Attachment& a) { return stored(a); }
std::string stored_form(const Message& m) {
    // Room for the bodies and some escapes at once: a large message is not
    // copied again as it grows.
    std::size_t room = 4096;
    // Each body that is present adds its length and an eighth more: with a text of 80,000 bytes
    // alone, the room is 4,096 + 80,000 + 10,000 = 94,096 bytes. This is an estimate, not a limit;
    // a body with more escapes just makes the string grow.
    for (const std::optional<std::string>* body : {&m.text, &m.html, &m.calendar})
        if (*body)
            room += (*body)->size() + (*body)->size() / 8;
    std::string out;
    out.reserve(room);
    write(out, m);
    return out;
}
std::string stored_form(const Draft& d) { return stored(d); }

core_base::Result<Address, std::string> address_from_json(std::string_view json) { return whole<Address>(json); }
core_base::Result<Summary, std::string> summary_from_json(std::string_view json) { return whole<Summary>(json); }
core_base::Result<Mailbox, std::string> mailbox_from_json(std::string_view json) { return whole<Mailbox>(json); }
core_base::Result<Message, std::string> message_from_json(std::string_view json) { return whole<Message>(json); }
core_base::Result<Draft, std::string> draft_from_json(std::string_view json) { return whole<Draft>(json); }

} // namespace mail

namespace contacts {

std::string stored_form(const Contact& c) {
    std::string out;
    text(out, "{\"id\":", c.id);
    text(out, ",\"name\":", c.name);
    text(out, ",\"email\":", c.email);
    text(out, ",\"phone\":", c.phone);
    text(out, ",\"company\":", c.company);
    text(out, ",\"note\":", c.note);
    out += '}';
    return out;
}

core_base::Result<Contact, std::string> contact_from_json(std::string_view json) { return whole<Contact>(json); }

} // namespace contacts

namespace outbox {

namespace {

// Writes the identifier in the usual 8-4-4-4-12 grouping of lower-case hex digits. The bytes are
// made from the current time in milliseconds since the epoch.
std::string hyphenated_uuid() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const auto bytes = core_base::uuid::v7_bytes(static_cast<std::uint64_t>(ms));
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Two digits stand for a byte, so hyphens before bytes 4, 6, 8 and 10 fall after 8, 12, 16
        // and 20 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        // The high half of the byte comes first: 0x4f gives "4" and then "f".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The first `count` characters (not bytes) of a text.
std::string first_characters(std::string_view s, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < s.size(); ++n) {
        const auto d = core_base::text::utf8_decode(s, at);
        // A decoded length of zero still moves on by one byte; without that, an ill-formed text
        // would use up the count without advancing. For "žluť" and a count of 2, the position goes
        // to 2 and then 3, which gives "žl".
        at += d.length ? d.length : 1;
    }
    return std::string(s.substr(0, std::min(at, s.size())));
}

} // namespace

// Formats a moment in UTC with the offset written as +00:00, not as Z. The fraction has no digits,
// or three, six or nine of them, whichever is the shortest that loses nothing.
std::string queued_time(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the remainder between 0 and 999,999,999 nanoseconds
    // even for a time before the epoch. The padding below relies on that: a minus sign or a tenth
    // digit would break it.
    const auto seconds = floor<std::chrono::seconds>(at);
    const auto nanos = duration_cast<nanoseconds>(at - seconds).count();
    std::string out = core_base::time::format_utc(seconds, "%Y-%m-%dT%H:%M:%S");
    if (nanos) {
        std::string digits = std::to_string(nanos);
        // Leading zeros restore the place value that to_string drops: 1,500,000 nanoseconds print
        // as "1500000" and become "001500000".
        digits.insert(0, 9 - digits.size(), '0');
        std::size_t keep = 9;
        // Drops trailing zeros in groups of three only: "001500000" loses its last group and stops
        // at "001500", since "500" is not zero. At least three digits stay, so a quarter of a
        // second is ".250" and not ".25".
        while (keep > 3 && digits.compare(keep - 3, 3, "000") == 0)
            keep -= 3;
        out += '.';
        out.append(digits, 0, keep);
    }
    out += "+00:00";
    return out;
}

// Builds the queue entry from a finished draft, giving it a fresh id and the present time. The
// draft and the files are taken over by move, while the pictures are only read and turned into
// base64, since their raw bytes could not stand in a JSON string.
Pending Pending::make(mail::Draft draft, std::vector<files::Picked> files, const std::vector<Inline>& pictures) {
    Pending p;
    p.id = "outbox:" + hyphenated_uuid();
    p.queued_at = queued_time(std::chrono::system_clock::now());
    p.draft = std::move(draft);
    p.files = std::move(files);
    p.pictures.reserve(pictures.size());
    for (const Inline& picture : pictures)
        p.pictures.push_back(Picture{picture.cid, picture.kind, core_base::text::base64(picture.bytes)});
    return p;
}

// Makes a queued message look like an ordinary list entry. Its own id doubles as the thread id, so
// it forms a thread by itself, and the time of queueing stands in for the time received. The
// sender is left unset.
mail::Summary Pending::summary() const {
    mail::Summary s;
    s.id = id;
    s.thread_id = id;
    // The JMAP keyword for a read message, so that the user's own waiting mail does not count as
    // unread.
    s.keywords.emplace("$seen", true);
    s.to = draft.to;
    s.cc = draft.cc;
    s.subject = draft.subject;
    s.received_at = queued_at;
    // Counted in characters, so the cut never splits a multi-byte letter; the preview may
    // therefore take more than 200 bytes.
    s.preview = first_characters(draft.text, 200);
    s.has_attachment = !files.empty();
    return s;
}

// Built on summary(), so the list entry and the opened message agree on id, recipients and time.
// Only bcc, the reply references and the bodies are added; the attachments list, the calendar,
// reply_to and message_id keep their defaults.
mail::Message Pending::message() const {
    mail::Message m;
    m.summary = summary();
    m.bcc = draft.bcc;
    m.in_reply_to = draft.in_reply_to;
    m.references = draft.references;
    m.text = draft.text;
    m.html = draft.html;
    return m;
}

// Unlike the other stored forms this one can fail, so callers must check the result before they
// store it. The keys follow the order of the Pending record above.
core_base::Result<std::string, std::string> stored_form(const Pending& p) {
    std::string out;
    out.reserve(256);
    text(out, "{\"id\":", p.id);
    text(out, ",\"queued_at\":", p.queued_at);
    out += ",\"draft\":";
    mail::write(out, p.draft);
    // A path comes from the file system, where a name need not be UTF-8, but JSON text must be.
    // Refusing it here is better than storing an altered path that no longer leads to the file.
    // The text built so far is dropped with the error.
    for (const files::Picked& f : p.files)
        if (!core_base::text::utf8_valid(f.path))
            return core_base::err(std::string("path contains invalid UTF-8 characters"));
    list(out, ",\"files\":", p.files, [&](const files::Picked& f) {
        text(out, "{\"path\":", f.path);
        text(out, ",\"name\":", f.name);
        text(out, ",\"kind\":", f.kind);
        out += ",\"size\":" + std::to_string(f.size);
        out += '}';
    });
    // The bytes are already base64 from make, so they are written as a plain string and not
    // encoded a second time.
    list(out, ",\"pictures\":", p.pictures, [&](const Picture& picture) {
        text(out, "{\"cid\":", picture.cid);
        text(out, ",\"kind\":", picture.kind);
        text(out, ",\"bytes\":", picture.bytes);
        out += '}';
    });
    out += '}';
    return out;
}

// The pictures come back with their bytes still in base64; whoever needs the raw content has to
// decode them.
core_base::Result<Pending, std::string> read_pending(std::string_view json) { return whole<Pending>(json); }

} // namespace outbox
} // namespace core_mail
