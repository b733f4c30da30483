// The engine's mail records as JMAP Email objects and back, and the readers
// of /get and /set answers.
#include "core_mail/jmap_mail.hpp"

#include "core_base/text.hpp"
#include "core_mail/jmap.hpp"
#include "jsonkit/read.hpp"

namespace core_mail::mail {

namespace {

// Turns JMAP Email objects into the engine's Message records, builds the Email object for a draft
// and the filter for a list query, and picks states and refusals out of method answers. Reading
// goes through message, where a failure of jmap::summary_from fails the whole message, while the
// remaining fields are read leniently and stay unset when malformed. Body texts are found in two
// steps, from a part's partId to the entry of that name in bodyValues, and draft writes the same
// pairing under the ids text, html and cal. Nothing is kept between calls.
const std::string* text_member(const jsonkit::Value& v, std::string_view key) {
    const jsonkit::Value* m = v.get(key);
    return m ? m->as_string() : nullptr;
}

// An address list read leniently: any entry that is not an address makes the
// whole list absent.
std::optional<std::vector<Address>> addresses(const jsonkit::Value* v) {
    // A missing property arrives as a null pointer and a JSON null as a value that is no array;
    // both give nullopt, which stays distinct from an empty list sent as [].
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<Address> out;
    for (const jsonkit::Value& item : v->get_array()) {
        // A non-object leaves email null and returns just below, so the lookup of "name" is
        // reached only for objects.
        const std::string* email = item.is_object() ? text_member(item, "email") : nullptr;
        if (!email)
            return std::nullopt;
        Address a{*email, std::nullopt};
        // A missing name and a null one both leave a.name unset, but a name of another type, such
        // as a number, drops the whole list.
        if (const jsonkit::Value* name = item.get("name"); name && !name->is_null()) {
            if (!name->is_string())
                return std::nullopt;
            a.name = name->get_string();
        }
        out.push_back(std::move(a));
    }
    return out;
}

// As strict as addresses: one item that is not a string makes the whole list nullopt, so ["a", 1]
// does not come back as ["a"].
std::optional<std::vector<std::string>> texts(const jsonkit::Value* v) {
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    for (const jsonkit::Value& item : v->get_array()) {
        if (!item.is_string())
            return std::nullopt;
        out.push_back(item.get_string());
    }
    return out;
}

// An absent name is written as an explicit null, which addresses reads back as no name.
jsonkit::Value address_value(const std::optional<std::string>& name, const std::string& email) {
    jsonkit::Object o;
    o.push("name", name ? jsonkit::Value(*name) : jsonkit::Value(nullptr));
    o.push("email", jsonkit::Value(email));
    return o;
}

jsonkit::Value address_list(const std::vector<Address>& list) {
    jsonkit::Array a;
    for (const Address& address : list)
        a.push_back(address_value(address.name, address.email));
    return a;
}

jsonkit::Value text_list(const std::vector<std::string>& list) {
    jsonkit::Array a;
    for (const std::string& t : list)
        a.push_back(jsonkit::Value(t));
    return a;
}

// The id must also be the key of an entry in bodyValues, which is where the part's text is looked
// up; draft pushes the two under the same conditions.
jsonkit::Value part(std::string_view id, std::string type) {
    jsonkit::Object o;
    o.push("partId", jsonkit::Value(id));
    o.push("type", jsonkit::Value(std::move(type)));
    return o;
}

jsonkit::Value body_value(const std::string& text) {
    jsonkit::Object o;
    o.push("value", jsonkit::Value(text));
    return o;
}

// The iTIP method of a calendar text: its first "METHOD:" line, else REQUEST.
std::string calendar_method(std::string_view calendar) {
    // Each pass cuts one line off the front. On the last line find gives npos, so substr takes all
    // that is left and the view becomes empty, which ends the loop.
    while (!calendar.empty()) {
        std::size_t end = calendar.find('\n');
        std::string_view line = calendar.substr(0, end);
        calendar = end == std::string_view::npos ? std::string_view() : calendar.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = core_base::text::trim_white_space(line);
        // The name is matched in upper case only, with the colon right after it, while the value
        // may have any case: "METHOD: reply" leaves " reply", which is trimmed and raised to
        // "REPLY".
        if (line.substr(0, 7) == "METHOD:") {
            std::string method(core_base::text::trim_white_space(line.substr(7)));
            for (char& c : method)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            return method;
        }
    }
    return "REQUEST";
}

} // namespace

// Joins the values of all parts in the list whose type is exactly the one asked for, with a
// newline between them: two text/plain parts holding "a" and "b" give "a\nb". nullopt means that
// no part gave a value, while a part with an empty value gives an empty string.
std::optional<std::string> body_text(const jsonkit::Value& email, const jsonkit::Value* body_values,
                                     std::string_view list, std::string_view type) {
    const jsonkit::Value* parts = email.get(list);
    if (!parts || !parts->is_array())
        return std::nullopt;
    std::optional<std::string> out;
    for (const jsonkit::Value& p : parts->get_array()) {
        const std::string* t = p.is_object() ? text_member(p, "type") : nullptr;
        // Each lookup runs only if the one before it succeeded, so the single test of value covers
        // a wrong type, a missing partId, absent bodyValues and an entry without text.
        const std::string* id = t && *t == type ? text_member(p, "partId") : nullptr;
        const jsonkit::Value* entry = id && body_values ? body_values->get(*id) : nullptr;
        const std::string* value = entry && entry->is_object() ? text_member(*entry, "value") : nullptr;
        if (!value)
            continue;
        // The first value engages out even when it is empty, so newlines go only between values
        // and never before the first.
        if (out)
            *out += '\n';
        else
            out.emplace();
        *out += *value;
    }
    return out;
}

namespace {
// Outer none: no calendar part below; inner none: the first one has no id.
std::optional<std::optional<std::string>> first_calendar(const jsonkit::Value& p) {
    if (!p.is_object())
        return std::nullopt;
    // The type is compared without regard to ASCII case, unlike the exact match in body_text.
    if (const std::string* type = text_member(p, "type");
        type && core_base::text::ascii_lower(*type) == "text/calendar") {
        // The search ends at the first calendar part even when it has no partId: the inner none
        // travels up as a found result, so a later calendar part is not tried in its place.
        const std::string* id = text_member(p, "partId");
        return id ? std::optional<std::string>(*id) : std::optional<std::string>();
    }
    // Depth first and in part order. The test of found looks at the outer optional only, so a
    // calendar part without an id also stops the loop.
    if (const jsonkit::Value* subs = p.get("subParts"); subs && subs->is_array())
        for (const jsonkit::Value& sub : subs->get_array())
            if (auto found = first_calendar(sub))
                return found;
    return std::nullopt;
}
} // namespace

// Folds both kinds of none into one: the caller gets nullopt when there is no calendar part and
// when the first one has no id.
std::optional<std::string> calendar_part(const jsonkit::Value& p) {
    return first_calendar(p).value_or(std::nullopt);
}

// The blobId is the one property an attachment cannot do without; a part lacking it gives nullopt
// and message leaves it out, keeping the others.
std::optional<Attachment> attachment_of(const jsonkit::Value& p) {
    const std::string* blob = p.is_object() ? text_member(p, "blobId") : nullptr;
    if (!blob)
        return std::nullopt;
    Attachment a;
    a.blob_id = *blob;
    if (const std::string* name = text_member(p, "name"))
        a.name = *name;
    const std::string* type = text_member(p, "type");
    a.kind = type ? *type : "application/octet-stream";
    // A size that is missing or no unsigned 64-bit number leaves the field at its initial value
    // instead of refusing the attachment.
    if (const jsonkit::Value* size = p.get("size"); size && size->is_number() && size->get_number().is_u64())
        a.size = size->get_number().u64();
    // The id is kept without angle brackets, so "<img1>" is stored as "img1".
    if (const std::string* cid = text_member(p, "cid"))
        a.cid = std::string(core_base::text::trim_set(*cid, "<>"));
    return a;
}

Error protocol(const jsonkit::Error& failure) { return Error::server(failure.text()); }

core_base::Result<Message, Error> message(const jsonkit::Value& email) {
    auto summary = jmap::summary_from(email);
    if (!summary)
        return core_base::err(protocol(jsonkit::Error{std::move(summary.error())}));
    Message m;
    m.summary = std::move(*summary);
    m.bcc = addresses(email.get("bcc"));
    m.reply_to = addresses(email.get("replyTo"));
    m.message_id = texts(email.get("messageId"));
    m.in_reply_to = texts(email.get("inReplyTo"));
    m.references = texts(email.get("references"));
    // A bodyValues of another type is treated as absent, because the lookups below test only the
    // pointer before they ask for an entry.
    const jsonkit::Value* values = email.get("bodyValues");
    if (values && !values->is_object())
        values = nullptr;
    // JMAP may list an HTML part under textBody when a message has no plain text; the type filter
    // keeps its markup out of m.text.
    m.text = body_text(email, values, "textBody", "text/plain");
    m.html = body_text(email, values, "htmlBody", "text/html");
    if (const jsonkit::Value* list = email.get("attachments"); list && list->is_array())
        for (const jsonkit::Value& p : list->get_array())
            if (auto a = attachment_of(p))
                m.attachments.push_back(std::move(*a));
    // The calendar is sought in the whole part tree, since it may sit below a multipart and in
    // neither body list. An id without a matching text leaves m.calendar unset.
    if (const jsonkit::Value* structure = email.get("bodyStructure"))
        if (auto id = calendar_part(*structure)) {
            const jsonkit::Value* entry = values ? values->get(*id) : nullptr;
            if (const std::string* value = entry && entry->is_object() ? text_member(*entry, "value") : nullptr)
                m.calendar = *value;
        }
    return m;
}

// Recipients and reply references are left out when empty, except "to", which is written even as
// an empty list.
jsonkit::Value draft(const Identity& identity, const Draft& d) {
    jsonkit::Object email;
    jsonkit::Array from;
    from.push_back(address_value(identity.name.empty() ? std::nullopt : std::optional<std::string>(identity.name),
                                 identity.email));
    email.push("from", std::move(from));
    email.push("to", address_list(d.to));
    if (!d.cc.empty())
        email.push("cc", address_list(d.cc));
    if (!d.bcc.empty())
        email.push("bcc", address_list(d.bcc));
    email.push("subject", jsonkit::Value(d.subject));
    if (!d.in_reply_to.empty())
        email.push("inReplyTo", text_list(d.in_reply_to));
    if (!d.references.empty())
        email.push("references", text_list(d.references));
    // Each part id used below needs its entry here: "text" is there in every draft, "html" and
    // "cal" under the same tests that add their parts.
    jsonkit::Object values;
    values.push("text", body_value(d.text));
    if (d.html)
        values.push("html", body_value(*d.html));
    if (d.calendar) {
        values.push("cal", body_value(*d.calendar));
        // Order carries meaning in multipart/alternative: the plainest form comes first and the
        // preferred one last, so the calendar follows text and HTML.
        jsonkit::Array subs;
        subs.push_back(part("text", "text/plain"));
        if (d.html)
            subs.push_back(part("html", "text/html"));
        subs.push_back(part("cal", "text/calendar; method=" + calendar_method(*d.calendar)));
        jsonkit::Object structure;
        structure.push("type", jsonkit::Value("multipart/alternative"));
        structure.push("subParts", std::move(subs));
        email.push("bodyStructure", std::move(structure));
    } else {
        email.push("textBody", jsonkit::Array{part("text", "text/plain")});
        if (d.html)
            email.push("htmlBody", jsonkit::Array{part("html", "text/html")});
    }
    email.push("bodyValues", std::move(values));
    if (!d.attachments.empty()) {
        jsonkit::Array list;
        for (const Attachment& a : d.attachments) {
            jsonkit::Object o;
            o.push("blobId", jsonkit::Value(a.blob_id));
            o.push("type", jsonkit::Value(a.kind));
            o.push("name", a.name ? jsonkit::Value(*a.name) : jsonkit::Value(nullptr));
            // An attachment with a cid is one the HTML can refer to, so it is marked inline and
            // its cid is sent along.
            o.push("disposition", jsonkit::Value(a.cid ? "inline" : "attachment"));
            if (a.cid)
                o.push("cid", jsonkit::Value(*a.cid));
            list.push_back(std::move(o));
        }
        email.push("attachments", std::move(list));
    }
    return email;
}

// JMAP wants all members of a filter condition to hold, so each one pushed narrows the result;
// with nothing set the object is empty and matches every message.
jsonkit::Value condition(const ListQuery& query) {
    jsonkit::Object filter;
    if (query.mailbox)
        filter.push("inMailbox", jsonkit::Value(*query.mailbox));
    if (query.text) {
        // Text of white space alone adds no condition, and " bill " searches for "bill".
        std::string_view text = core_base::text::trim_white_space(*query.text);
        if (!text.empty())
            filter.push("text", jsonkit::Value(text));
    }
    // Unread has no keyword of its own in JMAP; it is the absence of $seen.
    if (query.unread_only)
        filter.push("notKeyword", jsonkit::Value("$seen"));
    if (query.flagged_only)
        filter.push("hasKeyword", jsonkit::Value("$flagged"));
    return filter;
}

core_base::Result<std::string, Error> state(const jsonkit::Value& arguments) {
    if (const std::string* s = arguments.is_object() ? text_member(arguments, "state") : nullptr)
        return *s;
    return core_base::err(Error::server("no state"));
}

// Reports one refusal at most: the first entry of the first non-empty map, in the order of the
// keys below. nullopt means none was found, which is also the result for arguments that are not an
// object.
std::optional<Error> refused(const jsonkit::Value& arguments) {
    if (!arguments.is_object())
        return std::nullopt;
    for (std::string_view key : {"notCreated", "notUpdated", "notDestroyed"}) {
        const jsonkit::Value* items = arguments.get(key);
        if (!items || !items->is_object() || items->get_object().empty())
            continue;
        const auto& [id, set_error] = items->get_object().at(0);
        // The defaults hold when the server gives no usable type or description. {"notUpdated":
        // {"M1": {"type": "notFound"}}} gives the type notFound and the text "M1: ".
        std::string type = "serverFail";
        std::string description;
        if (const std::string* t = set_error.is_object() ? text_member(set_error, "type") : nullptr)
            type = *t;
        if (const std::string* d = set_error.is_object() ? text_member(set_error, "description") : nullptr)
            description = *d;
        return Error::refused(std::move(type), id + ": " + description);
    }
    return std::nullopt;
}

} // namespace core_mail::mail
