// The search text of a cached message and its full-text document.
#include "core_mail/text.hpp"

#include "core_base/time.hpp"

namespace core_mail {

namespace text {

namespace {

// "name address" for each, joined by blanks; a nameless address keeps its
// leading blank.
void append_addresses(std::string& out, const std::optional<std::vector<mail::Address>>& list) {
    if (!list)
        return;
    for (const mail::Address& a : *list) {
        // The test is on the whole output, so a second call on the same string (Cc after To) is
        // kept apart from what the first one left there. Two nameless addresses "a@x" and "b@x"
        // give " a@x  b@x".
        if (!out.empty())
            out += ' ';
        if (a.name)
            out += *a.name;
        out += ' ';
        out += a.email;
    }
}

} // namespace

// The separator byte keeps pairs apart that would join to the same text: "ab" with "c" and "a"
// with "bc" get different ids, as long as neither part holds that byte.
std::string doc_id(std::string_view account, std::string_view message_id) {
    std::string id;
    id.reserve(account.size() + 1 + message_id.size());
    id += account;
    id += '\x1f';
    id += message_id;
    return id;
}

core_search::index::Document doc(std::string_view account, const mail::Summary& s, const mail::Message* m) {
    core_search::index::Document d;
    d.id = doc_id(account, s.id);
    d.scope = std::string(account);
    // A mailbox may be listed with false; only those marked true become tags.
    for (const auto& [mailbox, in] : s.mailbox_ids)
        if (in)
            d.tags.push_back(mailbox);
    // A time that does not parse leaves `at` as the document was made. Floor rounds towards the
    // past, so half a second before 1970 gives -1, not 0.
    if (auto t = core_base::time::parse_rfc3339(s.received_at))
        d.at = std::chrono::floor<std::chrono::seconds>(t->time_since_epoch()).count();
    std::string sender;
    append_addresses(sender, s.from);
    std::string recipients;
    append_addresses(recipients, s.to);
    append_addresses(recipients, s.cc);
    std::string files;
    // Only named attachments without a content id count, so images shown inside the body add no
    // file names. Without the full message there are none.
    if (m)
        for (const mail::Attachment& a : m->attachments)
            if (a.name && !a.cid) {
                if (!files.empty())
                    files += ' ';
                files += *a.name;
            }
    // The texts are told apart by place alone: subject, sender, recipients, body, file names. An
    // empty one must keep its place.
    d.texts = {s.subject.value_or(""), std::move(sender), std::move(recipients),
               m ? reply::text_of(*m) : s.preview, std::move(files)};
    return d;
}

} // namespace text

namespace reply {

namespace {

// Goes on after each match and never looks into what it put in. `from` must not be empty: the
// search would then find the same place for ever.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t at = 0;
    for (std::size_t found; (found = s.find(from, at)) != std::string::npos; at = found + from.size()) {
        out.append(s, at, found - at);
        out += to;
    }
    out.append(s, at);
    s = std::move(out);
}

} // namespace

// Plain text wins whenever it is present, even if empty; the HTML is reduced to text only without
// it.
std::string text_of(const mail::Message& m) {
    if (m.text)
        return *m.text;
    if (!m.html)
        return {};
    std::string html = *m.html;
    // Line ends are made before the tags are dropped, as nothing of a tag is left afterwards. Just
    // these exact spellings give one.
    replace_all(html, "<br>", "\n");
    replace_all(html, "</p>", "\n\n");
    std::string bare;
    bare.reserve(html.size());
    bool in_tag = false;
    // References are still encoded here, so "&lt;b&gt;" is not taken for a tag and ends up as the
    // text "<b>".
    for (char c : html) {
        if (c == '<')
            in_tag = true;
        else if (c == '>')
            in_tag = false;
        else if (!in_tag)
            bare += c;
    }
    // One pass: what a reference gives is never read as the start of another.
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&nbsp;", ' '}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
    std::string out;
    out.reserve(bare.size());
    // "&amp;lt;" gives "&lt;": after the first five characters the scan stands on "lt;", which no
    // longer starts with an ampersand.
    for (std::size_t i = 0; i < bare.size();) {
        bool decoded = false;
        if (bare[i] == '&')
            for (const auto& [name, c] : kReferences)
                if (std::string_view(bare).substr(i, name.size()) == name) {
                    out += c;
                    i += name.size();
                    decoded = true;
                    break;
                }
        // An ampersand that starts none of the known references is copied as it stands.
        if (!decoded)
            out += bare[i++];
    }
    return out;
}

} // namespace reply
} // namespace core_mail
