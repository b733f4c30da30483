// A fetched message's raw bytes as the engine's records, through GMime.
#include "core_mail/message.hpp"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>

#include "core_base/text.hpp"
#include "core_mail/html.hpp"
#include "core_mail/imap_text.hpp"
#include "mime/library.hpp"

namespace core_mail::imap {

namespace text = core_base::text;

namespace {

template <class T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <class T> using Ref = std::unique_ptr<T, Unref<T>>;

std::string take(char* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// A message may hold no more parts than this: a server could otherwise
// send millions of empty ones, each of which the parser keeps.
constexpr std::size_t kMostParts = 10000;
// A body's text is kept up to this length: a message of gigabytes would
// otherwise be decoded whole into memory.
constexpr std::size_t kLongestBody = 16u << 20;

constexpr const char* kPartsCut = "Zpráva má příliš mnoho částí; zobrazeno je jen prvních 10 000.";
constexpr std::string_view kBodyCut = html::kStartOnly;

// Where the word (lower-case letters) first stands in `s` from `from` on,
// ASCII case ignored.
std::size_t find_word_ci(std::string_view s, std::string_view lower, std::size_t from) {
    const char first[] = {lower[0], static_cast<char>(lower[0] - 'a' + 'A'), '\0'};
    for (std::size_t at = s.find_first_of(first, from); at != std::string_view::npos;
         at = s.find_first_of(first, at + 1))
        if (s.size() - at >= lower.size() && text::ascii_iequal(s.substr(at, lower.size()), lower))
            return at;
    return std::string_view::npos;
}

// The boundaries the message declares anywhere ("boundary=", quoted or
// not, its continued and charset-marked forms too).
std::unordered_set<std::string_view> declared_boundaries(std::string_view raw) {
    std::unordered_set<std::string_view> out;
    for (std::size_t at = 0; (at = find_word_ci(raw, "boundary", at)) != std::string_view::npos && out.size() < 4096;) {
        at += 8;
        while (at < raw.size() && (raw[at] == '*' || (raw[at] >= '0' && raw[at] <= '9') || raw[at] == ' ' || raw[at] == '\t'))
            ++at;
        if (at >= raw.size() || raw[at] != '=')
            continue;
        ++at;
        while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t'))
            ++at;
        std::string_view value;
        if (at < raw.size() && raw[at] == '"') {
            std::size_t end = raw.find('"', at + 1);
            if (end == std::string_view::npos)
                break;
            value = raw.substr(at + 1, end - at - 1);
            at = end;
        } else {
            std::size_t end = raw.find_first_of(" \t\r\n;", at);
            value = raw.substr(at, (end == std::string_view::npos ? raw.size() : end) - at);
        }
        if (std::size_t marked = value.find("''"); marked != std::string_view::npos)
            value.remove_prefix(marked + 2);
        if (!value.empty())
            out.insert(value);
    }
    return out;
}

// Where the message is cut so that the parser makes no more than `most`
// parts: at the line that would begin the part after them; nothing when it
// has fewer. A line counts when it begins with "--" and a declared boundary,
// so the count is never below the parser's.
std::optional<std::size_t> parts_cut(std::string_view raw, std::size_t most) {
    // The lines are found from their dashes, not line by line: base64 and
    // most text hold none, and the search for one runs through them fast.
    const auto dashes = [&](auto&& each) {
        for (std::size_t at = raw.find('-'); at != std::string_view::npos;) {
            if ((at > 0 && raw[at - 1] != '\n') || at + 1 >= raw.size() || raw[at + 1] != '-') {
                at = raw.find('-', at + 1);
                continue;
            }
            std::size_t lf = raw.find('\n', at);
            std::size_t end = lf == std::string_view::npos ? raw.size() : lf;
            if (end - at > 2 && each(at, raw.substr(at + 2, end - at - 2)))
                return;
            if (lf == std::string_view::npos)
                return;
            at = raw.find('-', lf + 1);
        }
    };
    // Most messages have few lines that begin with two dashes at all.
    std::size_t lines = 0;
    dashes([&](std::size_t, std::string_view) { return ++lines > most; });
    if (lines <= most)
        return std::nullopt;
    const auto boundaries = declared_boundaries(raw);
    std::set<std::size_t> lengths;
    for (std::string_view b : boundaries)
        lengths.insert(b.size());
    std::size_t parts = 1; // the root
    std::optional<std::size_t> cut;
    dashes([&](std::size_t line, std::string_view rest) {
        for (std::size_t length : lengths) {
            if (length > rest.size())
                break;
            if (boundaries.count(rest.substr(0, length))) {
                if (++parts > most)
                    cut = line;
                break;
            }
        }
        return cut.has_value();
    });
    return cut;
}

// A message parsed from the caller's bytes where they are, not from a copy
// of them (a 5 MB message is not copied whole before it is read); the bytes
// must outlive it. The parts read their contents from the same bytes.
class Parsed {
public:
    explicit Parsed(std::string_view raw) {
        mime::gmime_ready();
        // The array only lends the bytes to the stream, which reads them
        // and does not own the array; they are taken back before it goes.
        bytes_ = g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(raw.data())), raw.size());
        Ref<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes_));
        g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
        Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        message_.reset(g_mime_parser_construct_message(parser.get(), nullptr));
        if (message_)
            read_by_the_boundary_used(raw);
    }
    ~Parsed() {
        message_.reset();
        (void)g_byte_array_steal(bytes_, nullptr);
        g_byte_array_unref(bytes_);
    }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    GMimeMessage* get() const { return message_.get(); }
    explicit operator bool() const { return message_ != nullptr; }
    // Whether it was read by a boundary it did not declare.
    bool read_again() const { return read_again_; }

private:
    // A multipart whose declared boundary never comes, while its body is
    // plainly cut by another ("--x" followed by a part's headers), is read
    // by the boundary it uses: its text then shows without the raw
    // delimiters and part headers, and no part is taken for an attachment.
    void read_by_the_boundary_used(std::string_view raw) {
        GMimeObject* root = g_mime_message_get_mime_part(message_.get());
        if (!root || !GMIME_IS_MULTIPART(root) || g_mime_multipart_get_count(GMIME_MULTIPART(root)) != 0)
            return;
        const char* before = g_mime_multipart_get_prologue(GMIME_MULTIPART(root));
        const std::optional<std::string> used = before ? boundary_used(before) : std::nullopt;
        if (!used)
            return;
        std::size_t body = raw.find("\n\r\n");
        std::size_t gap = 3;
        if (const std::size_t lf = raw.find("\n\n"); lf < body) {
            body = lf;
            gap = 2;
        }
        if (body == std::string_view::npos)
            return;
        std::string again = "Content-Type: " +
                            take(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(root))) +
                            "; boundary=\"" + *used + "\"\r\n\r\n";
        again.append(raw.substr(body + gap));
        // The stream keeps its own copy of the bytes, which the parts read.
        Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(again.data(), again.size()));
        Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        Ref<GMimeObject> part(g_mime_parser_construct_part(parser.get(), nullptr));
        if (part && GMIME_IS_MULTIPART(part.get()) && g_mime_multipart_get_count(GMIME_MULTIPART(part.get())) > 0)
        {
            g_mime_message_set_mime_part(message_.get(), part.get());
            read_again_ = true;
        }
    }

    // The first line "--x" whose next line is a header, x being a boundary
    // a Content-Type could carry.
    static std::optional<std::string> boundary_used(std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t lf = text.find('\n', at);
            std::string_view line = text.substr(at, (lf == std::string_view::npos ? text.size() : lf) - at);
            at = lf == std::string_view::npos ? text.size() : lf + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            if (line.size() < 3 || line.size() > 72 || !line.starts_with("--"))
                continue;
            std::string_view mark = line.substr(2);
            if (mark.find_first_of(" \t\"\\") != std::string_view::npos)
                continue;
            std::size_t next_end = text.find('\n', at);
            std::string_view next = text.substr(at, (next_end == std::string_view::npos ? text.size() : next_end) - at);
            std::size_t colon = next.find(':');
            if (colon == 0 || colon == std::string_view::npos)
                continue;
            bool name = true;
            for (char c : next.substr(0, colon))
                name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '-');
            if (name)
                return std::string(mark);
        }
        return std::nullopt;
    }

    GByteArray* bytes_ = nullptr;
    Ref<GMimeMessage> message_;
    bool read_again_ = false;
};

Parsed parse(std::string_view raw) { return Parsed(raw); }

void add_addresses(InternetAddressList* list, std::vector<mail::Address>& out) {
    if (!list)
        return;
    int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            add_addresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
            continue;
        }
        const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
        if (!addr || !*addr)
            continue;
        mail::Address m;
        m.email = addr;
        const char* name = internet_address_get_name(a);
        if (name && !text::trim_white_space(name).empty())
            m.name = name;
        out.push_back(std::move(m));
    }
}

std::optional<std::vector<mail::Address>> addresses(InternetAddressList* list) {
    std::vector<mail::Address> out;
    add_addresses(list, out);
    if (out.empty())
        return std::nullopt;
    return out;
}

// The value of the header's last occurrence: a header given more than once
// counts by its last copy. None when the header is not there.
const char* last_header(GMimeObject* object, const char* name) {
    GMimeHeaderList* list = g_mime_object_get_header_list(object);
    const char* value = nullptr;
    for (int i = 0, n = list ? g_mime_header_list_get_count(list) : 0; i < n; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
        if (g_ascii_strcasecmp(g_mime_header_get_name(h), name) == 0)
            value = g_mime_header_get_value(h);
    }
    return value;
}

// How a message's headers are read: bytes above 127 that no encoded word
// declares are UTF-8 when they read as UTF-8, else in the charset of the
// message's text (which its sender's program most likely wrote them in).
class HeaderReading {
public:
    HeaderReading(GMimeMessage* m, GMimeObject* text_part) : m_(m) {
        if (!text_part || !GMIME_IS_TEXT_PART(text_part))
            return;
        const char* charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(text_part));
        if (!charset || g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "us-ascii") == 0)
            return;
        charset_ = charset;
        options_ = g_mime_parser_options_new();
        const char* fallback[] = {"UTF-8", charset_.c_str(), nullptr};
        g_mime_parser_options_set_fallback_charsets(options_, fallback);
    }
    ~HeaderReading() {
        if (options_)
            g_mime_parser_options_free(options_);
    }
    HeaderReading(const HeaderReading&) = delete;
    HeaderReading& operator=(const HeaderReading&) = delete;

    std::optional<std::vector<mail::Address>> addresses(const char* header) const {
        if (auto raw = eight_bit(header)) {
            Ref<InternetAddressList> list(internet_address_list_parse(options_, raw->c_str()));
            return imap::addresses(list.get());
        }
        const char* value = last_header(GMIME_OBJECT(m_), header);
        if (!value)
            return std::nullopt;
        Ref<InternetAddressList> list(internet_address_list_parse(nullptr, value));
        return imap::addresses(list.get());
    }

    std::optional<std::string> subject() const {
        if (auto raw = eight_bit("Subject")) {
            std::string out = take(g_mime_utils_header_decode_text(options_, raw->c_str()));
            return std::string(text::trim_white_space(out));
        }
        if (const char* subject = g_mime_message_get_subject(m_))
            return std::string(subject);
        return std::nullopt;
    }

private:
    // The header's last occurrence as sent, unfolded, when it holds bytes
    // above 127 that are not UTF-8 and the text's charset is another.
    std::optional<std::string> eight_bit(const char* header) const {
        if (!options_)
            return std::nullopt;
        GMimeHeaderList* list = g_mime_object_get_header_list(GMIME_OBJECT(m_));
        const char* raw = nullptr;
        for (int i = 0, n = list ? g_mime_header_list_get_count(list) : 0; i < n; ++i) {
            GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
            if (g_ascii_strcasecmp(g_mime_header_get_name(h), header) == 0)
                raw = g_mime_header_get_raw_value(h);
        }
        if (!raw || text::utf8_valid(raw))
            return std::nullopt;
        return take(g_mime_utils_header_unfold(raw));
    }

    GMimeMessage* m_;
    std::string charset_;
    GMimeParserOptions* options_ = nullptr;
};

// Digits written straight into the text: this runs for every list entry.
void put_digits(std::string& out, int value, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    for (int pad = width - n; pad > 0; --pad)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

std::optional<std::string> date_text(GDateTime* d) {
    if (!d)
        return std::nullopt;
    int year = 0, month = 0, day = 0;
    g_date_time_get_ymd(d, &year, &month, &day);
    std::string out;
    out.reserve(25);
    put_digits(out, year, 4);
    out += '-';
    put_digits(out, month, 2);
    out += '-';
    put_digits(out, day, 2);
    out += 'T';
    put_digits(out, g_date_time_get_hour(d), 2);
    out += ':';
    put_digits(out, g_date_time_get_minute(d), 2);
    out += ':';
    put_digits(out, g_date_time_get_second(d), 2);
    long offset = static_cast<long>(g_date_time_get_utc_offset(d) / G_TIME_SPAN_MINUTE);
    if (offset == 0) {
        out += 'Z';
    } else {
        long a = offset < 0 ? -offset : offset;
        out += offset < 0 ? '-' : '+';
        put_digits(out, static_cast<int>(a / 60), 2);
        out += ':';
        put_digits(out, static_cast<int>(a % 60), 2);
    }
    return out;
}

std::optional<std::string> sent_at(GMimeMessage* m) { return date_text(g_mime_message_get_date(m)); }

bool type_is(GMimeContentType* t, const char* type, const char* subtype) {
    return t && g_mime_content_type_is_type(t, type, subtype);
}

bool is_calendar_part(GMimeObject* part) {
    if (!g_mime_object_get_header(part, "Content-Type"))
        return false;
    GMimeContentType* t = g_mime_object_get_content_type(part);
    return type_is(t, "text", "calendar") || type_is(t, "application", "ics");
}

// Attachments are the parts a user can save or a message shows as pictures:
// those marked so, and every leaf that is no text body (an inline picture
// with its Content-ID among them, so that the reading pane can load it).
bool is_attachment(GMimeObject* part) {
    if (GMIME_IS_MESSAGE_PART(part))
        return true;
    if (!GMIME_IS_PART(part))
        return false;
    if (g_mime_part_is_attachment(GMIME_PART(part)))
        return true;
    if (!g_mime_object_get_header(part, "Content-Type"))
        return false;
    GMimeContentType* t = g_mime_object_get_content_type(part);
    return !g_mime_content_type_is_type(t, "text", "*");
}

// The parts in the parser's order, containers included.
void walk(GMimeObject* o, std::vector<GMimeObject*>& out) {
    out.push_back(o);
    if (GMIME_IS_MULTIPART(o)) {
        int n = g_mime_multipart_get_count(GMIME_MULTIPART(o));
        for (int i = 0; i < n; ++i)
            walk(g_mime_multipart_get_part(GMIME_MULTIPART(o), i), out);
    }
}

std::vector<GMimeObject*> parts_of(GMimeMessage* m) {
    std::vector<GMimeObject*> out;
    if (GMimeObject* root = g_mime_message_get_mime_part(m))
        walk(root, out);
    return out;
}

// The content's bytes as they were sent, where they stand in the message
// parsed: a part read from memory is a window on the parsed bytes, which
// outlive it. Nothing when the content is not held so.
std::optional<std::string_view> sent_in_place(GMimeDataWrapper* content) {
    GMimeStream* sent = g_mime_data_wrapper_get_stream(content);
    if (!sent || !GMIME_IS_STREAM_MEM(sent) || g_mime_stream_reset(sent) != 0)
        return std::nullopt;
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(sent));
    const gint64 start = g_mime_stream_tell(sent);
    const gint64 length = g_mime_stream_length(sent);
    if (!bytes || start < 0 || length < 0 || static_cast<guint64>(start) + static_cast<guint64>(length) > bytes->len)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes->data) + start, static_cast<std::size_t>(length));
}

// The content's bytes as they were sent: copied once out of the parsed
// bytes, else read straight into the string.
std::optional<std::string> sent_bytes(GMimeDataWrapper* content) {
    if (auto in_place = sent_in_place(content))
        return std::string(*in_place);
    GMimeStream* sent = g_mime_data_wrapper_get_stream(content);
    if (!sent || g_mime_stream_reset(sent) != 0)
        return std::nullopt;
    std::string out;
    const gint64 length = g_mime_stream_length(sent);
    std::size_t filled = 0;
    out.resize(length > 0 ? static_cast<std::size_t>(length) : 65536);
    for (;;) {
        if (filled == out.size())
            out.resize(out.size() * 2);
        const gssize n = g_mime_stream_read(sent, out.data() + filled, out.size() - filled);
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            out.resize(filled);
            return out;
        }
        filled += static_cast<std::size_t>(n);
    }
}

// The content decoded as it is read, into the string itself, up to `most`
// bytes: no buffer of the parser's grows beside it.
std::string decoded_up_to(GMimeDataWrapper* content, std::size_t most) {
    GMimeStream* sent = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (!sent || g_mime_stream_reset(sent) != 0)
        return std::string();
    Ref<GMimeStream> reading(g_mime_stream_filter_new(sent));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        Ref<GMimeFilter> decode(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(reading.get()), decode.get());
    }
    // Decoding never makes more bytes than were sent; Base64 makes a
    // quarter fewer.
    const gint64 length = g_mime_stream_length(sent);
    std::size_t room = length > 0 ? static_cast<std::size_t>(length) : 65536;
    if (encoding == GMIME_CONTENT_ENCODING_BASE64)
        room = room / 4 * 3 + 3;
    std::string out(std::min(room, most), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == out.size()) {
            if (out.size() >= most)
                break;
            out.resize(std::min(most, out.size() * 2));
        }
        const gssize n = g_mime_stream_read(reading.get(), out.data() + filled, out.size() - filled);
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    out.resize(filled);
    return out;
}

std::string decoded(GMimeObject* part) {
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        return inner ? take(g_mime_object_to_string(GMIME_OBJECT(inner), nullptr)) : "";
    }
    if (!GMIME_IS_PART(part))
        return "";
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (GMIME_IS_TEXT_PART(part)) {
        // Text already in UTF-8 is taken as it is: the charset conversion
        // would only copy it, at a cost that shows on every list page.
        const char* charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(part));
        bool utf8 = charset && (g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "us-ascii") == 0);
        if (!utf8 || !content)
            return take(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
    }
    if (!content)
        return "";
    std::string out;
    // Content sent without a transfer encoding is its own decoding.
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    std::optional<std::string> as_sent;
    if (encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
        encoding == GMIME_CONTENT_ENCODING_8BIT || encoding == GMIME_CONTENT_ENCODING_BINARY)
        as_sent = sent_bytes(content);
    if (as_sent)
        out = std::move(*as_sent);
    else
        out = decoded_up_to(content, std::numeric_limits<std::size_t>::max());
    if (GMIME_IS_TEXT_PART(part) && !text::utf8_valid(out))
        return take(g_mime_text_part_get_text(GMIME_TEXT_PART(part)));
    return out;
}

// The length of the decoded content, counted as it streams past: a large
// attachment is never held for it.
std::uint64_t decoded_size(GMimeObject* part) {
    if (GMIME_IS_MULTIPART(part))
        return 0;
    // Content sent without a transfer encoding decodes to itself.
    if (GMIME_IS_PART(part))
        if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part))) {
            const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
            if (encoding == GMIME_CONTENT_ENCODING_DEFAULT || encoding == GMIME_CONTENT_ENCODING_7BIT ||
                encoding == GMIME_CONTENT_ENCODING_8BIT || encoding == GMIME_CONTENT_ENCODING_BINARY)
                if (auto in_place = sent_in_place(content))
                    return in_place->size();
        }
    Ref<GMimeStream> counted(g_mime_stream_null_new());
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (!inner)
            return 0;
        g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, counted.get());
    } else if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (!content)
            return 0;
        g_mime_data_wrapper_write_to_stream(content, counted.get());
    } else {
        return 0;
    }
    return static_cast<std::uint64_t>(GMIME_STREAM_NULL(counted.get())->written);
}

// A body too long to keep: its start (decoded, as UTF-8), or nothing when
// it fits.
std::optional<std::string> body_start(GMimeObject* part) {
    if (!GMIME_IS_PART(part) || decoded_size(part) <= kLongestBody)
        return std::nullopt;
    std::string out = decoded_up_to(g_mime_part_get_content(GMIME_PART(part)), kLongestBody);
    if (!text::utf8_boundary_or_past(out, out.size()))
        out.resize(text::utf8_back(out, out.size()));
    return text::utf8_lossy(out);
}

// Where `lower` (lower case) first stands in `s` from `from` on, ASCII case
// ignored.
std::size_t find_ascii_ci(std::string_view s, std::string_view lower, std::size_t from) {
    for (std::size_t at = s.find('<', from); at != std::string_view::npos; at = s.find('<', at + 1))
        if (s.size() - at >= lower.size() && text::ascii_iequal(s.substr(at, lower.size()), lower))
            return at;
    return std::string_view::npos;
}

// The base64 text of a part as it was sent, when it was sent in base64:
// where it stands in the parsed bytes, else copied into `held`.
std::optional<std::string_view> sent_base64(GMimePart* part, std::string& held) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content || g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64)
        return std::nullopt;
    if (auto in_place = sent_in_place(content))
        return in_place;
    auto copied = sent_bytes(content);
    if (!copied)
        return std::nullopt;
    held = std::move(*copied);
    return std::string_view();
}

// Base64 text on one line, as a data address carries it, with the size of
// its bytes: the sent text without its line breaks, when it is well formed.
// Any white space, anywhere.
std::optional<std::pair<std::string, std::uint64_t>> one_line_spaced(std::string_view sent) {
    // 1 for a base64 digit, 2 for the white space between lines.
    static constexpr auto kClass = [] {
        std::array<std::uint8_t, 256> t{};
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = t[c - 'A' + 'a'] = 1;
        for (int c = '0'; c <= '9'; ++c)
            t[c] = 1;
        t['+'] = t['/'] = 1;
        t['\r'] = t['\n'] = t[' '] = t['\t'] = 2;
        return t;
    }();
    std::string kept(sent.size(), '\0');
    char* out = kept.data();
    std::size_t padding = 0;
    for (const char c : sent) {
        const std::uint8_t kind = kClass[static_cast<unsigned char>(c)];
        if (kind == 2)
            continue;
        // Padding ends the text: at most two, nothing after.
        if (c == '=' ? ++padding > 2 : kind != 1 || padding > 0)
            return std::nullopt;
        *out++ = c;
    }
    kept.resize(static_cast<std::size_t>(out - kept.data()));
    if (kept.size() % 4 != 0)
        return std::nullopt;
    const std::uint64_t size = kept.size() / 4 * 3 - padding;
    return std::pair{std::move(kept), size};
}

// Whether every byte is a base64 digit; no early exit, so that the loop
// runs without branches.
bool base64_digits(std::string_view s) {
    unsigned bad = 0;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const bool digit = static_cast<unsigned char>((c | 0x20) - 'a') < 26 ||
                           static_cast<unsigned char>(c - '0') < 10 || c == '+' || c == '/';
        bad |= digit ? 0u : 1u;
    }
    return bad == 0;
}

// The same for text in lines ending in LF or CR LF, as base64 is sent,
// a line at a time; anything else is read by the byte.
std::optional<std::pair<std::string, std::uint64_t>> one_line(std::string_view sent) {
    // Room for the text and its padding, filled as it is read (not zeroed
    // first: a picture's text is a megabyte or more).
    std::string kept;
    kept.reserve(sent.size() + 2);
    std::size_t padding = 0;
    for (std::size_t at = 0; at < sent.size();) {
        const std::size_t lf = sent.find('\n', at);
        std::size_t end = lf == std::string_view::npos ? sent.size() : lf;
        std::string_view line = sent.substr(at, end - at);
        at = lf == std::string_view::npos ? sent.size() : lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // Padding ends the text.
        if (padding > 0)
            return one_line_spaced(sent);
        while (padding < 2 && !line.empty() && line.back() == '=') {
            line.remove_suffix(1);
            ++padding;
        }
        if (!base64_digits(line))
            return one_line_spaced(sent);
        kept.append(line);
    }
    if ((kept.size() + padding) % 4 != 0)
        return std::nullopt;
    const std::uint64_t size = (kept.size() + padding) / 4 * 3 - padding;
    for (std::size_t i = 0; i < padding; ++i)
        kept += '=';
    return std::pair{std::move(kept), size};
}

// Plain text of an HTML body: tags dropped, block ends as line breaks, the
// common entities read.
std::string html_to_text(std::string_view html) {
    std::string out;
    out.reserve(html.size() / 4);
    // The next "<" and "&" from where the text stands: each looked for again
    // only once the text has passed it.
    std::size_t next_tag = html.find('<'), next_reference = html.find('&');
    for (std::size_t i = 0; i < html.size();) {
        // Text up to the next tag or reference goes over as it is.
        if (next_tag != std::string_view::npos && next_tag < i)
            next_tag = html.find('<', i);
        if (next_reference != std::string_view::npos && next_reference < i)
            next_reference = html.find('&', i);
        const std::size_t special = std::min(next_tag, next_reference);
        if (special != i) {
            out.append(html.substr(i, special == std::string_view::npos ? std::string_view::npos : special - i));
            if (special == std::string_view::npos)
                break;
            i = special;
        }
        char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            if (end == std::string_view::npos)
                break;
            // Only names from "b", "s" or "/" on mean anything here.
            const char first = i + 1 < end ? text::ascii_lower(html[i + 1]) : ' ';
            if (first != 'b' && first != 's' && first != '/') {
                i = end + 1;
                continue;
            }
            char name[10];
            const std::size_t n = std::min<std::size_t>(end - i - 1, sizeof name);
            for (std::size_t k = 0; k < n; ++k)
                name[k] = text::ascii_lower(html[i + 1 + k]);
            const std::string_view tag(name, n);
            if (tag.starts_with("br") || tag.starts_with("/p") || tag.starts_with("/div") || tag.starts_with("/tr") ||
                tag.starts_with("/li"))
                out += '\n';
            const bool style = tag.starts_with("style");
            if (style || tag.starts_with("script")) {
                std::size_t stop = find_ascii_ci(html, style ? "</style" : "</script", end);
                end = stop == std::string_view::npos ? html.size() - 1 : html.find('>', stop);
                if (end == std::string_view::npos)
                    break;
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
            bool hit = false;
            for (auto [name, value] : kEntities)
                if (html.substr(i, name.size()) == name) {
                    out += value;
                    i += name.size();
                    hit = true;
                    break;
                }
            if (hit)
                continue;
        }
        out += c;
        ++i;
    }
    return out;
}

struct Bodies {
    GMimeObject* text = nullptr; // the first text body part (plain or HTML)
    GMimeObject* html = nullptr; // the first HTML part
};

Bodies bodies_of(const std::vector<GMimeObject*>& parts) {
    Bodies b;
    for (GMimeObject* p : parts) {
        if (!GMIME_IS_TEXT_PART(p) || is_attachment(p) || is_calendar_part(p))
            continue;
        GMimeContentType* t = g_mime_object_get_content_type(p);
        bool html = type_is(t, "text", "html");
        bool plain = type_is(t, "text", "plain");
        if (!b.text && (plain || html))
            b.text = p;
        if (!b.html && html)
            b.html = p;
    }
    return b;
}

std::string body_text(GMimeObject* part, bool& cut) {
    std::optional<std::string> start = body_start(part);
    cut = cut || start;
    std::string t = start ? std::move(*start) : decoded(part);
    if (type_is(g_mime_object_get_content_type(part), "text", "html"))
        return html_to_text(t);
    return t;
}

// The preview of a body's text: its start, runs of white space as one.
std::string preview_of(std::string_view body) {
    std::string raw(body.substr(0, 400));
    if (body.size() > 400) {
        std::size_t cut = text::utf8_boundary(raw, 397) ? 397 : text::utf8_back(raw, 397);
        raw.resize(cut);
        raw += "...";
    }
    std::string joined;
    joined.reserve(raw.size());
    std::size_t i = 0;
    bool gap = false;
    while (i < raw.size()) {
        // Most of a preview is ASCII: its bytes are taken without decoding.
        if (const auto b = static_cast<unsigned char>(raw[i]); b < 0x80) {
            if ((b >= 0x09 && b <= 0x0D) || b == 0x20) {
                gap = !joined.empty();
            } else {
                if (gap)
                    joined += ' ';
                gap = false;
                joined += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        auto d = text::utf8_decode(raw, i);
        if (d.length == 0)
            break;
        bool space = d.valid && text::is_white_space(d.c);
        if (space) {
            gap = !joined.empty();
        } else {
            if (gap)
                joined += ' ';
            gap = false;
            joined.append(raw, i, d.length);
        }
        i += d.length;
    }
    std::size_t chars = 0, at = 0;
    while (at < joined.size() && chars < 256) {
        at += static_cast<unsigned char>(joined[at]) < 0x80 ? 1 : text::utf8_decode(joined, at).length;
        ++chars;
    }
    joined.resize(at);
    return joined;
}

bool any_attachment(const std::vector<GMimeObject*>& parts) {
    for (GMimeObject* p : parts)
        if (is_attachment(p) && !is_calendar_part(p))
            return true;
    return false;
}

// What a list entry takes from the server rather than from the message.
mail::Summary summary_head(const std::string& id, const std::vector<std::string>& flag_texts,
                           const std::string& received_at, std::uint64_t size, const std::string& folder) {
    mail::Summary s;
    s.id = id;
    s.thread_id = id;
    s.mailbox_ids[folder] = true;
    s.keywords = keywords(flag_texts);
    s.received_at = received_at;
    s.size = size;
    return s;
}

// With `body` given, the preview is made of that text of the body rather
// than of the body decoded again. A message read by a boundary it did not
// declare has its parts known, and one whose boundary never comes has none:
// neither has an attachment by its type alone.
mail::Summary summary_from(const Parsed& parsed, const std::string& id, const std::vector<std::string>& flag_texts,
                           const std::string& received_at, std::uint64_t size, const std::string& folder,
                           const std::string* body = nullptr) {
    GMimeMessage* m = parsed.get();
    mail::Summary s = summary_head(id, flag_texts, received_at, size, folder);
    if (!m)
        return s;
    auto parts = parts_of(m);
    const Bodies b = bodies_of(parts);
    const HeaderReading headers(m, b.text ? b.text : b.html);
    s.from = headers.addresses("From");
    s.to = headers.addresses("To");
    s.cc = headers.addresses("Cc");
    s.subject = headers.subject();
    s.sent_at = sent_at(m);
    if (body) {
        s.preview = preview_of(*body);
    } else {
        bool cut = false;
        if (GMimeObject* part = b.text ? b.text : b.html)
            s.preview = preview_of(body_text(part, cut));
    }
    GMimeObject* root = g_mime_message_get_mime_part(m);
    const bool mixed = root && !parsed.read_again() && GMIME_IS_MULTIPART(root) &&
                       g_mime_multipart_get_count(GMIME_MULTIPART(root)) > 0 &&
                       type_is(g_mime_object_get_content_type(root), "multipart", "mixed");
    s.has_attachment = mixed || any_attachment(parts);
    return s;
}

// A thread header's texts: its message ids, or, for a header that names no
// id in angle brackets, its text as one.
std::optional<std::vector<std::string>> text_list(GMimeMessage* m, const char* header) {
    const char* value = last_header(GMIME_OBJECT(m), header);
    if (!value)
        return std::nullopt;
    GMimeReferences* refs = g_mime_references_parse(nullptr, value);
    std::vector<std::string> out;
    if (refs) {
        for (int i = 0; i < g_mime_references_length(refs); ++i)
            out.emplace_back(g_mime_references_get_message_id(refs, i));
        g_mime_references_free(refs);
    }
    if (out.empty())
        if (std::string_view single = text::trim_white_space(value); !single.empty())
            out.emplace_back(single);
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace

mail::Summary summary_of(const std::string& id, const std::vector<std::string>& flag_texts,
                         const std::string& received_at, std::uint64_t size, std::string_view raw,
                         const std::string& folder) {
    auto m = parse(raw);
    return summary_from(m, id, flag_texts, received_at, size, folder);
}

namespace {
// An attached message's raw text as it stands in the outer message: from
// the offset of its first header to the next boundary of the container
// around it (or the end).
std::optional<std::string> raw_inner(std::string_view raw, GMimeMessage* inner, GMimeObject* container) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(inner));
    if (!headers || g_mime_header_list_get_count(headers) == 0)
        return std::nullopt;
    gint64 start = g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, 0));
    if (start < 0 || static_cast<std::uint64_t>(start) > raw.size())
        return std::nullopt;
    std::size_t end = raw.size();
    if (container && GMIME_IS_MULTIPART(container)) {
        const char* b = g_mime_multipart_get_boundary(GMIME_MULTIPART(container));
        if (b) {
            std::string mark = std::string("\n--") + b;
            std::size_t at = raw.find(mark, static_cast<std::size_t>(start));
            if (at != std::string_view::npos) {
                end = at;
                if (end > 0 && raw[end - 1] == '\r')
                    --end;
            }
        }
    }
    return std::string(raw.substr(static_cast<std::size_t>(start), end - static_cast<std::size_t>(start)));
}

// The attachment records of the message's parts, one per attachment part in
// the parser's order, each sized by `size_of` (the part, its record so far,
// its position).
template <class Size>
std::vector<mail::Attachment> attachments(const std::string& id, const std::vector<GMimeObject*>& parts, Size size_of) {
    std::vector<mail::Attachment> out;
    for (GMimeObject* p : parts) {
        if (!is_attachment(p))
            continue;
        mail::Attachment a;
        a.blob_id = id + "#" + std::to_string(out.size());
        if (g_mime_object_get_header(p, "Content-Type")) {
            GMimeContentType* t = g_mime_object_get_content_type(p);
            a.kind = text::ascii_lower(take(g_mime_content_type_get_mime_type(t)));
        } else {
            a.kind = "application/octet-stream";
        }
        if (GMIME_IS_PART(p))
            if (const char* name = g_mime_part_get_filename(GMIME_PART(p)))
                a.name = name;
        if (const char* cid = g_mime_object_get_content_id(p)) {
            std::string_view c = cid;
            while (!c.empty() && (c.front() == '<' || c.front() == '>'))
                c.remove_prefix(1);
            while (!c.empty() && (c.back() == '<' || c.back() == '>'))
                c.remove_suffix(1);
            a.cid = std::string(c);
        }
        a.size = size_of(p, a, out.size());
        out.push_back(std::move(a));
    }
    return out;
}

void walk_with_parents(GMimeObject* o, GMimeObject* parent, std::vector<std::pair<GMimeObject*, GMimeObject*>>& out) {
    out.emplace_back(o, parent);
    if (GMIME_IS_MULTIPART(o)) {
        int n = g_mime_multipart_get_count(GMIME_MULTIPART(o));
        for (int i = 0; i < n; ++i)
            walk_with_parents(g_mime_multipart_get_part(GMIME_MULTIPART(o), i), o, out);
    }
}
} // namespace

std::optional<std::string> attachment_at(std::string_view raw, std::uint64_t position) {
    // Cut as the message was when its attachments were listed.
    const auto cut = parts_cut(raw, kMostParts);
    auto m = parse(cut ? raw.substr(0, *cut) : raw);
    if (!m)
        return std::nullopt;
    std::vector<std::pair<GMimeObject*, GMimeObject*>> parts;
    if (GMimeObject* root = g_mime_message_get_mime_part(m.get()))
        walk_with_parents(root, nullptr, parts);
    std::uint64_t n = 0;
    for (auto [p, parent] : parts) {
        if (!is_attachment(p))
            continue;
        if (n++ != position)
            continue;
        if (GMIME_IS_MESSAGE_PART(p)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(p));
            if (!inner)
                return std::string();
            if (auto exact = raw_inner(raw, inner, parent))
                return exact;
        }
        return decoded(p);
    }
    return std::nullopt;
}

std::vector<mail::Summary> entries_of(const std::vector<Response>& fetched, std::uint32_t validity,
                                      const std::string& folder) {
    std::vector<mail::Summary> out;
    out.reserve(fetched.size());
    std::string raw;
    for (const Response& r : fetched) {
        auto uid = fetch_uid(r);
        if (!uid)
            continue;
        std::uint64_t size = 0;
        if (const Value* v = fetch_item(r, "RFC822.SIZE"))
            if (v->type == Value::Type::Atom)
                size = text::plus_digits(v->text).value_or(0);
        // The first section of either form with content, as the answer
        // gives them.
        const Value* header = fetch_section(
            r, [](std::string_view n) { return n == "BODY[HEADER]" || n == "RFC822.HEADER"; });
        const Value* body = fetch_section(
            r, [](std::string_view n) { return n.starts_with("BODY[TEXT]") || n == "RFC822.TEXT"; });
        raw.clear();
        if (header)
            raw += header->text;
        if (body)
            raw += body->text;
        out.push_back(summary_of(id(validity, *uid, folder), flags(r), received(r), size, raw, folder));
    }
    return out;
}

namespace {

// Whether a multipart's closing delimiter ("--" boundary "--" at the start
// of a line) stands in the bytes.
bool closed(std::string_view raw, std::string_view boundary) {
    const std::string mark = "--" + std::string(boundary) + "--";
    if (raw.starts_with(mark))
        return true;
    return raw.find("\n" + mark) != std::string_view::npos;
}

// Where a message that came in part lost its end: the part its bytes end
// in, found by going down through each multipart left open into its last
// part. Nothing when the message is whole as far as its structure tells.
struct Cut {
    bool open = false;               // the structure was left open
    std::optional<std::size_t> file; // the cut part, as an attachment's position
    bool text = false;               // the cut part is the text
};

Cut cut_in(GMimeMessage* m, std::string_view raw, const std::vector<GMimeObject*>& parts, const Bodies& b) {
    Cut out;
    GMimeObject* at = g_mime_message_get_mime_part(m);
    while (at && GMIME_IS_MULTIPART(at)) {
        GMimeMultipart* multi = GMIME_MULTIPART(at);
        const char* boundary = g_mime_multipart_get_boundary(multi);
        const int n = g_mime_multipart_get_count(multi);
        if (!boundary || n == 0 || closed(raw, boundary))
            break;
        out.open = true;
        at = g_mime_multipart_get_part(multi, n - 1);
    }
    if (!out.open || !at || GMIME_IS_MULTIPART(at))
        return out;
    std::size_t position = 0;
    for (GMimeObject* p : parts) {
        if (!is_attachment(p))
            continue;
        if (p == at) {
            out.file = position;
            return out;
        }
        ++position;
    }
    out.text = at == b.text || at == b.html;
    return out;
}

} // namespace

std::vector<std::uint64_t> cut_attachments(std::string_view raw, std::uint64_t size, bool cut) {
    if (!cut && size <= raw.size())
        return {};
    const auto parts_over = parts_cut(raw, kMostParts);
    auto m = parse(parts_over ? raw.substr(0, *parts_over) : raw);
    if (!m)
        return {};
    const auto parts = parts_of(m.get());
    const Cut where = cut_in(m.get(), raw, parts, bodies_of(parts));
    if (!where.file)
        return {};
    return {*where.file};
}

core_base::Result<mail::Message, Error> message_of(const std::string& id, const std::vector<std::string>& flag_texts,
                                                   const std::string& received_at, std::uint64_t size,
                                                   std::string_view raw, const std::string& folder,
                                                   std::map<std::string, std::string>* pictures, bool cut) {
    const auto parts_over = parts_cut(raw, kMostParts);
    auto m = parse(parts_over ? raw.substr(0, *parts_over) : raw);
    if (!m)
        return core_base::err(Error::server("the message cannot be read"));
    mail::Message out;
    auto parts = parts_of(m.get());
    // The bodies are decoded once, for the text, the HTML and the preview.
    Bodies b = bodies_of(parts);
    bool body_cut = false;
    if (b.html) {
        std::optional<std::string> start = body_start(b.html);
        body_cut = start.has_value();
        out.html = start ? std::move(*start) : decoded(b.html);
    }
    if (b.text && b.text == b.html)
        out.text = html_to_text(*out.html);
    else if (b.text)
        out.text = body_text(b.text, body_cut);
    struct Shown {
        std::size_t at; // in the attachments
        GMimePart* part;
        std::string held{}; // the sent text when it is not read in place
        std::optional<std::string_view> sent{};
        std::optional<std::pair<std::string, std::uint64_t>> line{};
    };
    std::vector<Shown> shown;
    // An attached message's size is that of its raw text as the message
    // holds it: what its attachment serves.
    std::vector<std::pair<GMimeObject*, GMimeObject*>> with_parents;
    if (GMimeObject* root = g_mime_message_get_mime_part(m.get()))
        walk_with_parents(root, nullptr, with_parents);
    const auto size_of = [&](GMimeObject* p) -> std::uint64_t {
        if (GMIME_IS_MESSAGE_PART(p))
            if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(p)))
                for (auto [q, parent] : with_parents)
                    if (q == p)
                        if (auto exact = raw_inner(raw, inner, parent))
                            return exact->size();
        return decoded_size(p);
    };
    out.attachments = attachments(id, parts, [&](GMimeObject* p, const mail::Attachment& a, std::size_t at) -> std::uint64_t {
        if (pictures && a.cid && a.kind.starts_with("image/") && GMIME_IS_PART(p)) {
            Shown& picture = shown.emplace_back(Shown{at, GMIME_PART(p)});
            picture.sent = sent_base64(picture.part, picture.held);
            return 0; // its size comes with its text, below
        }
        return size_of(p);
    });
    // The pictures' text is made one line each from the base64 they were
    // sent in; one that was not sent well formed in base64 is decoded here
    // and encoded again.
    for (Shown& picture : shown) {
        if (picture.sent && !picture.held.empty())
            picture.sent = picture.held;
        if (picture.sent)
            picture.line = one_line(*picture.sent);
    }
    for (Shown& picture : shown) {
        if (!picture.line) {
            std::string bytes = decoded(GMIME_OBJECT(picture.part));
            picture.line.emplace(text::base64(bytes), bytes.size());
        }
        mail::Attachment& a = out.attachments[picture.at];
        a.size = picture.line->second;
        (*pictures)[*a.cid] = std::move(picture.line->first);
    }
    // A message that does not read as it says still shows its text: a
    // multipart whose boundary never comes (and whose body no other one
    // cuts) holds its whole body before the first part, and a text in a
    // charset nobody knows comes as its bytes, shown as far as they are
    // UTF-8.
    if (!b.text && !b.html)
        if (GMimeObject* root = g_mime_message_get_mime_part(m.get());
            root && GMIME_IS_MULTIPART(root) && g_mime_multipart_get_count(GMIME_MULTIPART(root)) == 0)
            if (const char* before = g_mime_multipart_get_prologue(GMIME_MULTIPART(root)); before && *before)
                out.text = std::string(before);
    for (std::optional<std::string>* shown_text : {&out.text, &out.html})
        if (*shown_text && !text::utf8_valid(**shown_text))
            *shown_text = text::utf8_lossy(**shown_text);
    static const std::string kNoBody;
    out.summary = summary_from(m, id, flag_texts, received_at, size, folder, out.text ? &*out.text : &kNoBody);
    out.summary.has_attachment = any_attachment(parts);
    {
        const HeaderReading headers(m.get(), b.text ? b.text : b.html);
        out.reply_to = headers.addresses("Reply-To");
        out.bcc = headers.addresses("Bcc");
    }
    if (const char* mid = g_mime_message_get_message_id(m.get()))
        out.message_id = std::vector<std::string>{mid};
    out.in_reply_to = text_list(m.get(), "In-Reply-To");
    out.references = text_list(m.get(), "References");
    for (GMimeObject* p : parts)
        if (is_calendar_part(p)) {
            if (decoded_size(p) <= kLongestBody)
                out.calendar = text::utf8_lossy(decoded(p));
            break;
        }
    // A message that came short of what the server said it holds is shown
    // as far as it came, and says what of it never came.
    if (cut || size > raw.size()) {
        const Cut where = cut_in(m.get(), raw, parts, b);
        if (cut || where.open) {
            mail::Partial partial;
            partial.received = raw.size();
            partial.whole = std::max<std::uint64_t>(size, raw.size());
            if (where.file && *where.file < out.attachments.size())
                partial.cut_files.push_back(out.attachments[*where.file].blob_id);
            // A message of one part cut in its stream is cut in its text.
            GMimeObject* root = g_mime_message_get_mime_part(m.get());
            const bool one_text = root && (root == b.text || root == b.html);
            partial.cut_text = where.text || (cut && one_text);
            out.partial = std::move(partial);
        }
    }
    // What was left out is told where the message is read.
    for (std::string_view notice : {parts_over ? std::string_view(kPartsCut) : std::string_view(),
                                    body_cut ? kBodyCut : std::string_view()}) {
        if (notice.empty())
            continue;
        out.text = out.text ? *out.text + "\n\n" + std::string(notice) : std::string(notice);
        if (out.html)
            *out.html += "<p>" + std::string(notice) + "</p>";
    }
    return out;
}

} // namespace core_mail::imap
