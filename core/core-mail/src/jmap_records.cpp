/*
 * Maps the JSON objects of a JMAP server (addresses, emails, mailboxes, accounts) onto the
 * engine's own structs, and reads them from text or from a tree that is already parsed. Each
 * record pairs JSON keys with struct members; text_of and value_of run the reading and reduce a
 * failure to its message, and the public record readers are thin calls of those two. Method
 * responses take another path: they are parsed to a tree and taken apart by hand, since their
 * arguments stay plain JSON values for the caller to read.
 */
#include "core_mail/jmap.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"

template <> struct jsonkit::Record<core_mail::mail::Address> {
    using T = core_mail::mail::Address;
    static constexpr std::string_view name = "Address";
    static constexpr auto fields = std::make_tuple(jsonkit::optional("name", &T::name),
                                                   jsonkit::required("email", &T::email));
};
template <> struct jsonkit::Record<core_mail::mail::Summary> {
    using T = core_mail::mail::Summary;
    static constexpr std::string_view name = "Email";
    // The order counts as well as the keys: email_field gives positions in this tuple, so a field
    // added, removed or moved here needs the same change there. An email without id, threadId or
    // receivedAt is refused.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("threadId", &T::thread_id),
        jsonkit::defaulted("mailboxIds", &T::mailbox_ids), jsonkit::defaulted("keywords", &T::keywords),
        jsonkit::optional("from", &T::from), jsonkit::optional("to", &T::to), jsonkit::optional("cc", &T::cc),
        jsonkit::optional("subject", &T::subject), jsonkit::required("receivedAt", &T::received_at),
        jsonkit::optional("sentAt", &T::sent_at), jsonkit::defaulted("preview", &T::preview),
        jsonkit::defaulted("hasAttachment", &T::has_attachment), jsonkit::defaulted("size", &T::size));
};
template <> struct jsonkit::Record<core_mail::mail::Mailbox> {
    using T = core_mail::mail::Mailbox;
    static constexpr std::string_view name = "Mailbox";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::optional("parentId", &T::parent_id), jsonkit::optional("role", &T::role),
        jsonkit::defaulted("sortOrder", &T::sort_order), jsonkit::defaulted("totalEmails", &T::total_emails),
        jsonkit::defaulted("unreadEmails", &T::unread_emails));
};
template <> struct jsonkit::Record<core_mail::jmap::SessionAccount> {
    using T = core_mail::jmap::SessionAccount;
    static constexpr std::string_view name = "Account";
    static constexpr auto fields = std::make_tuple(jsonkit::required("name", &T::name),
                                                   jsonkit::defaulted("isPersonal", &T::is_personal),
                                                   jsonkit::defaulted("isReadOnly", &T::is_read_only));
};
JSON_READERS(core_mail::mail::Address);
JSON_READERS(core_mail::mail::Summary);
JSON_READERS(core_mail::mail::Mailbox);
JSON_READERS(core_mail::jmap::SessionAccount);
JSON_READERS(std::map<std::string, core_mail::jmap::SessionAccount>);

namespace core_mail::jmap {

// Gives the position of a JSON key among the fields of the email record above. Switching on the
// length first leaves at most three comparisons for a key: "subject" has seven characters, so it
// is compared in that case alone and gives 7.
int email_field(std::string_view key) {
    switch (key.size()) {
    case 2:
        if (key == "id")
            return 0;
        if (key == "to")
            return 5;
        if (key == "cc")
            return 6;
        break;
    case 4:
        if (key == "from")
            return 4;
        if (key == "size")
            return 12;
        break;
    case 6:
        if (key == "sentAt")
            return 9;
        break;
    case 7:
        if (key == "subject")
            return 7;
        if (key == "preview")
            return 10;
        break;
    case 8:
        if (key == "threadId")
            return 1;
        if (key == "keywords")
            return 3;
        break;
    case 10:
        if (key == "mailboxIds")
            return 2;
        if (key == "receivedAt")
            return 8;
        break;
    case 13:
        if (key == "hasAttachment")
            return 11;
        break;
    default:
        break;
    }
    // One past the last position, meaning no field of the record. A key of a known length can end
    // here too: "date" enters the case for four, matches neither "from" nor "size" and breaks out.
    return 13;
}

namespace {
template <class T> core_base::Result<T, std::string> text_of(std::string_view json) {
    auto r = jsonkit::from_text<T>(json);
    if (!r)
        return core_base::err(r.error().message);
    return std::move(*r);
}
template <class T> core_base::Result<T, std::string> value_of(const jsonkit::Value& v) {
    auto r = jsonkit::from_value<T>(v);
    if (!r)
        return core_base::err(r.error().message);
    return std::move(*r);
}
} // namespace

core_base::Result<mail::Summary, std::string> read_summary(std::string_view json) {
    return text_of<mail::Summary>(json);
}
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

// All or nothing: one malformed entry fails the whole reading, and the answers gathered before it
// are dropped. An empty array gives an empty list, which is no failure.
core_base::Result<std::vector<Answer>, std::string> read_answers(std::string_view json) {
    auto parsed = jsonkit::parse(json);
    if (!parsed)
        return core_base::err(parsed.error().message);
    const jsonkit::Array* list = parsed->as_array();
    if (!list)
        return core_base::err(std::string("the method responses are not an array"));
    std::vector<Answer> out;
    for (const jsonkit::Value& item : *list) {
        const jsonkit::Array* triple = item.as_array();
        // The size is tested before the elements are indexed, so a short array is refused and not
        // read past its end. The arguments in the middle may be of any JSON type.
        if (!triple || triple->size() != 3 || !(*triple)[0].is_string() || !(*triple)[2].is_string())
            return core_base::err(std::string("a method response is not [name, arguments, call id]"));
        out.push_back(Answer{(*triple)[0].get_string(), (*triple)[1], (*triple)[2].get_string()});
    }
    return out;
}

} // namespace core_mail::jmap
