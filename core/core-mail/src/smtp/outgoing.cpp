// The Internet message made of an IMAP account's draft: the one sent over SMTP
// and the copy kept in the Sent folder.
#include "core_mail/outgoing.hpp"

#include <gmime/gmime.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core_base/text.hpp"
#include "core_base/uuid.hpp"
#include "mime/library.hpp"

namespace core_mail::smtp {

namespace text = core_base::text;

namespace {

// Lets unique_ptr give up one GObject reference instead of deleting the object, which lives on
// while something else, such as a part holding its content, still refers to it.
template <class T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using Owned = std::unique_ptr<T, Unref<T>>;

Error refused(std::string why) { return Error::server(std::move(why)); }

// The characters allowed between the dots of an address's user part; quoted user parts are not
// accepted, as the quote is not among them.
bool atom_char(unsigned char c) {
    if (c >= 0x80)
        return true; // internationalised addresses
    if (std::isalnum(c))
        return true;
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The reason an address is refused, or nothing.
const char* address_fault(std::string_view a) {
    // Goes first so that no line break or other control character gets from an address into a
    // header line.
    for (char c : a)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ')
            return "Invalid input";
    if (a.find_first_of("<>") != std::string_view::npos)
        return "Unbalanced angle bracket";
    // The last @ divides the address: "a@b@c" gives the user "a@b", which is then refused because
    // @ is no atom character. Both sides are non-empty after this test, which front() and back()
    // below rely on.
    std::size_t at = a.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == a.size())
        return "Missing domain or user";
    std::string_view user = a.substr(0, at), domain = a.substr(at + 1);
    if (user.front() == '.' || user.back() == '.' || user.find("..") != std::string_view::npos)
        return "Invalid email user";
    for (char c : user)
        if (c != '.' && !atom_char(static_cast<unsigned char>(c)))
            return "Invalid email user";
    if (domain.front() == '[') {
        if (domain.back() != ']' || domain.size() < 3)
            return "Invalid email domain";
        for (char c : domain.substr(1, domain.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':')
                return "Invalid email domain";
        return nullptr;
    }
    // Walks the labels between the dots. A final dot, as in "example.org.", leaves an empty last
    // label and is refused like "a..b".
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = domain.find('.', start);
        std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return "Invalid email domain";
        // Unlike the user part, a label takes no underscore or other ASCII sign but the hyphen;
        // bytes from 0x80 up pass, for internationalised domains.
        for (char c : label)
            if (c != '-' && !std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
                return "Invalid email domain";
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return nullptr;
}

std::string boundary() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[40];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        for (auto& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    std::string out;
    // The remainder maps each byte onto the 62 characters: 62 gives A again, 255 gives 7 and so H.
    // The 40 characters stay under the limit of 70 that MIME sets for a boundary and need no
    // quoting.
    for (unsigned char b : bytes)
        out += kChars[b % 62];
    return out;
}

// Adds the addresses to the message's list of this kind.
core_base::Result<void, Error> add_addresses(GMimeMessage* m, GMimeAddressType type,
                                             const std::vector<mail::Address>& list) {
    // Stops at the first bad address with the earlier ones already added, so the caller must drop
    // the message on an error.
    for (const mail::Address& a : list) {
        auto mailbox = mailbox_of(a);
        if (!mailbox)
            return std::move(mailbox).take_err();
        g_mime_message_add_mailbox(m, type, mailbox->name ? mailbox->name->c_str() : nullptr, mailbox->email.c_str());
    }
    return core_base::Ok{};
}

// Turns CRLF into LF and leaves a lone CR alone: "a\r\nb" becomes "a\nb". The parts hold bare LF
// because bytes_of writes the CRLF line ends for the whole message.
std::string lf_lines(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        out += s[i];
    }
    return out;
}

// Returns a new reference that the caller owns; multipart or build releases it.
GMimeObject* text_part(const char* subtype, const std::string& content, const std::string& content_type) {
    GMimeTextPart* p = g_mime_text_part_new_with_subtype(subtype);
    // The UTF-8 bytes as they are: the toolkit's own setter would turn a
    // text that fits Latin-1 into Latin-1, under the UTF-8 label set below.
    const std::string lines = lf_lines(content);
    // The memory stream copies the buffer, so the part does not depend on the local string after
    // the return.
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(lines.data(), lines.size());
    GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(GMIME_PART(p), wrapper);
    // The part holds its own reference to the wrapper, and the wrapper one to the stream; these
    // calls give up only the local ones.
    g_object_unref(wrapper);
    g_object_unref(stream);
    GMimeContentType* t = g_mime_content_type_parse(nullptr, content_type.c_str());
    g_mime_object_set_content_type(GMIME_OBJECT(p), t);
    g_object_unref(t);
    // Must follow the setting of the content, which is scanned to choose the encoding. The 7-bit
    // constraint keeps raw 8-bit bytes out of the body, for servers that do not take them.
    g_mime_part_set_content_encoding(GMIME_PART(p),
                                     g_mime_part_get_best_content_encoding(GMIME_PART(p), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(p);
}

// Finds the method to name in the content type. The first line starting with "METHOD:" decides, so
// "METHOD:cancel" gives CANCEL; without such a line it stays REQUEST. A line with nothing after
// the colon is refused, not defaulted.
core_base::Result<std::string, Error> calendar_method(const std::string& calendar) {
    std::string method = "REQUEST";
    std::size_t start = 0;
    while (start <= calendar.size()) {
        std::size_t lf = calendar.find('\n', start);
        std::string_view line = std::string_view(calendar).substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = text::trim_white_space(line);
        if (line.substr(0, 7) == "METHOD:") {
            method = std::string(text::trim_white_space(line.substr(7)));
            // Only a to z are raised, so the result does not hang on the locale.
            for (char& c : method)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            break;
        }
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    // The method goes into a parameter of the content type unquoted.
    if (method.empty() || method.find_first_of(" \t\"()<>@,;:\\/[]?=") != std::string::npos ||
        std::any_of(method.begin(), method.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7f; }))
        return core_base::err(refused("mime parse error: the calendar method is not a token"));
    return method;
}

GMimeObject* file_part(const File& f) {
    const mail::Attachment& a = f.first;
    std::string kind = a.kind;
    Owned<GMimeContentType> t;
    std::size_t slash = kind.find('/');
    // A kind is parsed only if it is a bare type/subtype. One without a slash, such as "image", or
    // with parameters, such as "text/plain; charset=utf-8", falls back to application/octet-stream
    // below.
    if (slash != std::string::npos && slash > 0 && slash + 1 < kind.size() &&
        kind.find_first_of(" \t\r\n;") == std::string::npos)
        t.reset(g_mime_content_type_parse(nullptr, kind.c_str()));
    if (!t || !g_mime_content_type_get_media_type(t.get()) || !g_mime_content_type_get_media_subtype(t.get()) ||
        !*g_mime_content_type_get_media_subtype(t.get()))
        t.reset(g_mime_content_type_parse(nullptr, "application/octet-stream"));
    GMimePart* p = g_mime_part_new_with_type(g_mime_content_type_get_media_type(t.get()),
                                             g_mime_content_type_get_media_subtype(t.get()));
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(f.second.data(), f.second.size()));
    Owned<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(p, content.get());
    // A content id marks a picture that the HTML refers to: it is shown inline and its name is not
    // written. Other files become attachments and get a stand-by name if they have none.
    if (a.cid) {
        g_mime_object_set_content_id(GMIME_OBJECT(p), a.cid->c_str());
        g_mime_object_set_disposition(GMIME_OBJECT(p), "inline");
    } else {
        g_mime_object_set_disposition(GMIME_OBJECT(p), "attachment");
        g_mime_part_set_filename(p, a.name ? a.name->c_str() : "priloha");
    }
    g_mime_part_set_content_encoding(p, g_mime_part_get_best_content_encoding(p, GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(p);
}

// Takes over the caller's reference to each part: adding makes the multipart hold its own, and the
// passed one is released, so the caller must not release the parts again.
GMimeObject* multipart(const char* subtype, const std::vector<GMimeObject*>& parts) {
    GMimeMultipart* mp = g_mime_multipart_new_with_subtype(subtype);
    g_mime_multipart_set_boundary(mp, boundary().c_str());
    for (GMimeObject* p : parts) {
        g_mime_multipart_add(mp, p);
        g_object_unref(p);
    }
    return GMIME_OBJECT(mp);
}

std::string bytes_of(GMimeMessage* m) {
    GMimeFormatOptions* options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    Owned<GMimeStream> mem(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(m), options, mem.get());
    g_mime_format_options_free(options);
    GByteArray* b = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    // Copied by length, since the array belongs to the stream and goes with it on return.
    return std::string(reinterpret_cast<const char*>(b->data), b->len);
}

} // namespace

// The one check that sender and recipients alike pass through. The address is trimmed before it is
// judged; a name of nothing but white space counts as no name, while any other is kept untrimmed.
core_base::Result<Mailbox, Error> mailbox_of(const mail::Address& address) {
    std::string_view email = text::trim_white_space(address.email);
    if (const char* why = address_fault(email))
        return core_base::err(refused(address.email + ": " + why));
    Mailbox out;
    out.email = std::string(email);
    if (address.name && !text::trim_white_space(*address.name).empty())
        out.name = address.name;
    return out;
}

// Expects ids without angle brackets: a@x and b@y become "<a@x> <b@y>".
std::string id_list(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) {
        if (!out.empty())
            out += ' ';
        out += "<" + id + ">";
    }
    return out;
}

// Makes the envelope and the message bytes together. Everything that can be refused is checked
// before the body parts are made: those are plain pointers, and an early return after that point
// would leak them.
core_base::Result<Outgoing, Error> build(const mail::Identity& identity, const mail::Draft& draft,
                                         const std::vector<File>& files, const std::string& message_id,
                                         std::chrono::system_clock::time_point date, bool keep_bcc) {
    // Must come before the first GMime call.
    mime::gmime_ready();
    Outgoing out;
    auto from = mailbox_of(mail::Address{identity.email, identity.name});
    if (!from)
        return std::move(from).take_err();
    out.from = from->email;
    // Any one of the three lists is enough, so a message with only Bcc recipients may go.
    if (draft.to.empty() && draft.cc.empty() && draft.bcc.empty())
        return core_base::err(refused("missing destination address, invalid envelope"));
    // Nothing of the draft reaches a header line unchecked: ids and the
    // subject with a line break could add headers of their own, and a NUL
    // would cut the header short.
    for (const auto* ids : {&draft.in_reply_to, &draft.references})
        for (const std::string& id : *ids)
            if (id.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                return core_base::err(refused("invalid message id: " + text::shown_in_error(id)));
    std::string calendar_type;
    if (draft.calendar) {
        auto method = calendar_method(*draft.calendar);
        if (!method)
            return std::move(method).take_err();
        calendar_type = "text/calendar; method=" + *method + "; charset=utf-8";
    }

    Owned<GMimeMessage> m(g_mime_message_new(FALSE));
    GMimeObject* o = GMIME_OBJECT(m.get());
    g_mime_message_add_mailbox(m.get(), GMIME_ADDRESS_TYPE_FROM, from->name ? from->name->c_str() : nullptr,
                               out.from.c_str());
    std::string subject;
    // Each CR and LF becomes a space of its own, so "a\r\nb" turns into "a  b" with two spaces.
    for (char c : draft.subject)
        subject += (c == '\r' || c == '\n') ? ' ' : c;
    g_mime_message_set_subject(m.get(), subject.c_str(), "utf-8");
    g_mime_message_set_message_id(m.get(), message_id.c_str());
    GDateTime* when = g_date_time_new_from_unix_utc(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
    g_mime_message_set_date(m.get(), when);
    g_date_time_unref(when);
    struct Kind {
        GMimeAddressType type;
        const std::vector<mail::Address>* list;
    };
    for (Kind k : {Kind{GMIME_ADDRESS_TYPE_TO, &draft.to}, Kind{GMIME_ADDRESS_TYPE_CC, &draft.cc},
                   Kind{GMIME_ADDRESS_TYPE_BCC, &draft.bcc}}) {
        auto added = add_addresses(m.get(), k.type, *k.list);
        if (!added)
            return std::move(added).take_err();
        // The envelope gets the trimmed address, the same text that mailbox_of checked. An address
        // in two lists appears twice here.
        for (const mail::Address& a : *k.list)
            out.recipients.push_back(std::string(text::trim_white_space(a.email)));
    }
    // Only the header goes; the Bcc addresses are already in out.recipients, so they still receive
    // the message without the others seeing them.
    if (!keep_bcc)
        g_mime_object_remove_header(o, "Bcc");
    if (!draft.in_reply_to.empty())
        g_mime_object_append_header(o, "In-Reply-To", id_list(draft.in_reply_to).c_str(), nullptr);
    if (!draft.references.empty())
        g_mime_object_append_header(o, "References", id_list(draft.references).c_str(), nullptr);
    g_mime_object_append_header(o, "MIME-Version", "1.0", nullptr);

    // Ordered from plainest to richest, as multipart/alternative asks: a mail reader shows the
    // last form it understands. The plain part is there even when the text is empty.
    std::vector<GMimeObject*> alternatives;
    alternatives.push_back(text_part("plain", draft.text, "text/plain; charset=utf-8"));
    if (draft.html)
        alternatives.push_back(text_part("html", *draft.html, "text/html; charset=utf-8"));
    if (draft.calendar)
        alternatives.push_back(text_part("calendar", *draft.calendar, calendar_type));
    // A lone plain part needs no wrapper and becomes the body itself.
    GMimeObject* body = alternatives.size() == 1 ? alternatives[0] : multipart("alternative", alternatives);
    if (!files.empty()) {
        // The body goes first, then the files. HTML mail with one file nests as
        // mixed(alternative(plain, html), file).
        std::vector<GMimeObject*> mixed{body};
        for (const File& f : files)
            mixed.push_back(file_part(f));
        body = multipart("mixed", mixed);
    }
    g_mime_message_set_mime_part(m.get(), body);
    // The message holds its own reference to the body, so the tree lives until m is released.
    g_object_unref(body);
    out.bytes = bytes_of(m.get());
    return out;
}

std::string message_id(std::string_view unique, std::string_view sender) {
    const std::size_t at = sender.rfind('@');
    return std::string(unique).append("@").append(at == std::string_view::npos ? "localhost" : sender.substr(at + 1));
}

// Builds the message twice, once without the Bcc header to be sent and once with it for the kept
// copy. If either build fails, neither is returned.
core_base::Result<Written, Error> write(const mail::Identity& identity, const mail::Draft& draft,
                                        const std::vector<File>& files) {
    // A draft that brings its id keeps it, so that repeated attempts carry the same one. The
    // function needs its smtp:: prefix here because the variable being declared hides its name.
    std::string message_id = draft.message_id ? *draft.message_id : smtp::message_id(core_base::uuid::v7(), identity.email);
    // Read once and passed to both builds, so that the sent message and the kept copy agree on
    // their date as they do on their id.
    auto date = std::chrono::system_clock::now();
    auto sent = build(identity, draft, files, message_id, date, false);
    if (!sent)
        return std::move(sent).take_err();
    auto kept = build(identity, draft, files, message_id, date, true);
    if (!kept)
        return std::move(kept).take_err();
    // The envelope is taken from the sent build; of the kept one only the bytes are used.
    return Written{std::move(*sent), std::move(kept->bytes), std::move(message_id)};
}

} // namespace core_mail::smtp
