// The XML pull reader. Names and plain text are views into the input; text
// and attribute values that hold references or carriage returns are
// resolved into buffers of the reader, valid until the next call.
#include "scribola_formats/xml.hpp"

#include <array>
#include <utility>

#include "core_base/text.hpp"

namespace scribola_formats::xml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes by what they may be in a name: 1 its start (and any later
// character), 2 a later character only.
constexpr std::array<std::uint8_t, 256> NAME_BYTES = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80)
            t[static_cast<std::size_t>(c)] = 1;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[static_cast<std::size_t>(c)] = 2;
    }
    return t;
}();

bool name_start(unsigned char c) { return NAME_BYTES[c] == 1; }

bool name_char(unsigned char c) { return NAME_BYTES[c] != 0; }

// Bytes an attribute value is scanned for: the markup it may not hold and
// what makes it need resolving.
constexpr std::array<bool, 256> VALUE_BYTES = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("<&\r\n\t"))
        t[c] = true;
    return t;
}();

bool xml_char(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether a text or attribute value needs resolving: a reference, a
// carriage return, or (in attributes) white space that is normalised.
bool has_any(std::string_view s, bool attribute) {
    for (char c : s)
        if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t')))
            return true;
    return false;
}

bool starts(std::string_view s, std::size_t at, std::string_view what) {
    return s.size() - at >= what.size() && s.compare(at, what.size(), what) == 0;
}

// The longest reference worth reading: "&#x10FFFF;" with leading zeros cut
// is ten bytes; names of the predefined entities are shorter still.
constexpr std::size_t MAX_REFERENCE = 32;

} // namespace

Reader::Reader(std::string_view bytes, Options options) : in_(bytes), opt_(options) {
    if (starts(in_, 0, "\xEF\xBB\xBF"))
        pos_ = 3;
}

namespace {
// Streamed input is read this much at a time, and topped up before an
// event when less than a quarter of it is left.
constexpr std::size_t STREAM_CHUNK = 256 * 1024;
} // namespace

Reader::Reader(Source &source, Options options) : opt_(options), src_(&source), src_done_(false) {
    while (buf_.size() < 3 && refill(STREAM_CHUNK)) {
    }
    in_ = buf_;
    if (starts(in_, 0, "\xEF\xBB\xBF"))
        pos_ = 3;
}

// Drops the bytes passed and appends at least `want` more, or what is left;
// false when nothing more came.
bool Reader::refill(std::size_t want) {
    if (src_done_)
        return false;
    buf_.erase(0, pos_);
    base_ += pos_;
    pos_ = 0;
    const std::size_t had = buf_.size();
    while (buf_.size() - had < want)
        if (!src_->more(buf_, want - (buf_.size() - had))) {
            src_done_ = true;
            break;
        }
    in_ = buf_;
    return buf_.size() > had;
}

std::string_view Reader::local_name() const {
    auto c = name_.rfind(':');
    return c == std::string_view::npos ? name_ : name_.substr(c + 1);
}

std::optional<std::string_view> Reader::attr(std::string_view name) const {
    for (const auto &a : attrs_)
        if (a.name == name)
            return a.value;
    return std::nullopt;
}

Event Reader::fail(std::string message, std::size_t at) {
    at += base_;
    failed_ = true;
    error_ = std::move(message) + " at byte " + std::to_string(at);
    error_at_ = at;
    return Event::Error;
}

// One reference starting at raw[i] == '&', appended to `out`; `i` is left
// on its ';'. A reference that names nothing this reader knows gives
// `Unknown` and appends nothing when tolerated; an error is reported.
Reader::Ref Reader::reference(std::string_view raw, std::size_t &i, std::string &out,
                              std::size_t at) {
    auto semi = raw.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > MAX_REFERENCE) {
        fail("unterminated reference", at + i);
        return Ref::Error;
    }
    std::string_view ref = raw.substr(i + 1, semi - i - 1);
    const std::size_t here = at + i;
    i = semi;
    static constexpr std::pair<std::string_view, char> predefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &[n, c] : predefined)
        if (ref == n) {
            out += c;
            return Ref::Ok;
        }
    bool known = false;
    std::uint32_t v = 0;
    if (ref.size() >= 2 && ref[0] == '#') {
        bool hex = ref[1] == 'x';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        known = !digits.empty();
        for (char c : digits) {
            int d = hex ? core_base::text::hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (d < 0) {
                fail("malformed reference", here);
                return Ref::Error;
            }
            if (v <= 0x10FFFF)
                v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        }
        known = known && xml_char(v);
        if (digits.empty()) {
            fail("malformed reference", here);
            return Ref::Error;
        }
    } else {
        // A name: a well-formed reference to an entity no document type may
        // define here.
        bool name = !ref.empty() && name_start(static_cast<unsigned char>(ref[0]));
        for (char c : ref)
            name = name && name_char(static_cast<unsigned char>(c));
        if (!name) {
            fail("malformed reference", here);
            return Ref::Error;
        }
    }
    if (!known) {
        if (!opt_.tolerate_unknown_references) {
            fail("unknown reference", here);
            return Ref::Error;
        }
        return Ref::Unknown;
    }
    core_base::text::utf8_append(out, static_cast<char32_t>(v));
    return Ref::Ok;
}

// Resolves references, and line ends to LF; in attribute values white space
// characters to spaces. An attribute value with an unknown reference, when
// tolerated, stays as written rather than with a hole in it. False on an
// error.
bool Reader::resolve(std::string_view raw, std::string &out, bool in_attr, std::size_t at) {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            Ref r = reference(raw, i, out, at);
            if (r == Ref::Error)
                return false;
            if (r == Ref::Unknown && in_attr) {
                out.resize(start);
                out += raw;
                return true;
            }
        } else if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            out += in_attr ? ' ' : '\n';
        } else if (in_attr && (c == '\t' || c == '\n')) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return true;
}

Event Reader::next() {
    if (failed_)
        return Event::Error;
    if (pending_end_) {
        pending_end_ = false;
        name_ = open_back();
        open_pop();
        empty_ = false;
        return Event::End;
    }
    if (done_)
        return Event::Eof;
    if (src_done_)
        return step();
    // Streamed: an event is parsed again with more input whenever the
    // input seen so far may have ended it early (a fault, the end, a text
    // running to the end of what has come), so that it is the event the
    // whole input gives. Each retry at least doubles what is held.
    if (in_.size() - pos_ < STREAM_CHUNK / 4)
        refill(STREAM_CHUNK);
    for (;;) {
        const std::size_t pos = pos_, depth = open_.size(), deep = deep_;
        const bool root_seen = root_seen_;
        const Event e = step();
        const bool early = e == Event::Error || e == Event::Eof || (e == Event::Text && pos_ == in_.size());
        if (!early || src_done_)
            return e;
        failed_ = false;
        done_ = false;
        error_.clear();
        error_at_ = 0;
        pending_end_ = false;
        pos_ = pos;
        root_seen_ = root_seen;
        open_.resize(depth);
        deep_ = deep;
        if (!refill(std::max(STREAM_CHUNK, in_.size())))
            return step();
    }
}

Event Reader::step() {
    attrs_.clear();
    empty_ = false;
    cdata_ = false;
    if (open_.empty()) {
        // Before or after the root: declarations, comments, instructions,
        // white space.
        if (!misc())
            return Event::Error;
        if (pos_ >= in_.size()) {
            if (!root_seen_)
                return fail("no root element", pos_);
            done_ = true;
            return Event::Eof;
        }
        if (root_seen_)
            return fail("content after the root element", pos_);
        root_seen_ = true;
        return start_tag();
    }
    return content();
}

// Passes over what may stand outside the root element; false on an error.
// Stops at the root's "<" or the end of the input.
bool Reader::misc() {
    while (pos_ < in_.size()) {
        char c = in_[pos_];
        if (is_space(c)) {
            ++pos_;
            continue;
        }
        if (c != '<') {
            fail(root_seen_ ? "content after the root element" : "text before the root element",
                 pos_);
            return false;
        }
        if (starts(in_, pos_, "<?")) {
            auto e = in_.find("?>", pos_ + 2);
            if (e == std::string_view::npos) {
                fail("unterminated processing instruction", pos_);
                return false;
            }
            pos_ = e + 2;
        } else if (starts(in_, pos_, "<!--")) {
            auto e = in_.find("-->", pos_ + 4);
            if (e == std::string_view::npos) {
                fail("unterminated comment", pos_);
                return false;
            }
            pos_ = e + 3;
        } else if (starts(in_, pos_, "<!DOCTYPE")) {
            if (root_seen_) {
                fail("document type after the root element", pos_);
                return false;
            }
            // Passed over unread: its internal subset defines nothing here.
            auto e = core_base::text::declaration_end(in_, pos_ + 2);
            if (e == std::string_view::npos) {
                fail("unterminated document type", pos_);
                return false;
            }
            pos_ = e + 1;
        } else if (starts(in_, pos_, "<!") || starts(in_, pos_, "</")) {
            fail("unexpected markup", pos_);
            return false;
        } else {
            return true;
        }
    }
    return true;
}

Event Reader::start_tag() {
    const std::size_t at = pos_;
    std::size_t i = pos_ + 1;
    auto name_end = [&](std::size_t from) {
        while (from < in_.size() && name_char(static_cast<unsigned char>(in_[from])))
            ++from;
        return from;
    };
    if (i >= in_.size() || !name_start(static_cast<unsigned char>(in_[i])))
        return fail("malformed start tag", at);
    std::size_t e = name_end(i);
    name_ = in_.substr(i, e - i);
    i = e;
    values_.clear();
    // Offsets into values_ for resolved values, patched into views at the end.
    struct Pending {
        std::size_t index, off, len;
    };
    std::vector<Pending> pending;
    for (;;) {
        bool spaced = false;
        while (i < in_.size() && is_space(in_[i])) {
            ++i;
            spaced = true;
        }
        if (i >= in_.size())
            return fail("unterminated start tag", at);
        if (in_[i] == '>') {
            ++i;
            break;
        }
        if (in_[i] == '/') {
            if (i + 1 >= in_.size() || in_[i + 1] != '>')
                return fail("malformed start tag", at);
            i += 2;
            empty_ = true;
            break;
        }
        if (!spaced || !name_start(static_cast<unsigned char>(in_[i])))
            return fail("malformed attribute", i);
        std::size_t ne = name_end(i);
        std::string_view an = in_.substr(i, ne - i);
        i = ne;
        while (i < in_.size() && is_space(in_[i]))
            ++i;
        if (i >= in_.size() || in_[i] != '=')
            return fail("attribute without a value", i);
        ++i;
        while (i < in_.size() && is_space(in_[i]))
            ++i;
        if (i >= in_.size() || (in_[i] != '"' && in_[i] != '\''))
            return fail("unquoted attribute value", i);
        char q = in_[i++];
        // One pass to the closing quote, noting what the value holds.
        std::size_t close = i;
        bool lt = false, special = false;
        for (; close < in_.size() && in_[close] != q; ++close)
            if (VALUE_BYTES[static_cast<unsigned char>(in_[close])]) {
                special = true;
                lt = lt || in_[close] == '<';
            }
        if (close >= in_.size())
            return fail("unterminated attribute value", i);
        std::string_view raw = in_.substr(i, close - i);
        if (lt)
            return fail("\"<\" in an attribute value", i);
        if (attrs_.size() >= opt_.max_attributes) {
            // Not kept; its references must still be well-formed.
            std::string scratch;
            for (std::size_t k = raw.find('&'); k != std::string_view::npos; k = raw.find('&', k + 1)) {
                scratch.clear();
                if (reference(raw, k, scratch, i) == Ref::Error)
                    return Event::Error;
            }
        } else if (!special) {
            attrs_.push_back({an, raw});
        } else {
            std::size_t off = values_.size();
            if (!resolve(raw, values_, true, i))
                return Event::Error;
            pending.push_back({attrs_.size(), off, values_.size() - off});
            attrs_.push_back({an, {}});
        }
        i = close + 1;
    }
    for (const auto &p : pending)
        attrs_[p.index].value = std::string_view(values_).substr(p.off, p.len);
    if (deep_ > 0 || open_.size() >= opt_.max_depth) {
        if (!opt_.pass_over_deep)
            return fail("elements nested too deep", at);
        if (!empty_)
            ++deep_;
        empty_ = false;
        passed_ = true;
        pos_ = i;
        return Event::Start;
    }
    const std::uint32_t top = open_.empty() ? 0 : open_.back().first + open_.back().second;
    open_names_.resize(top);
    open_names_ += name_;
    open_.emplace_back(top, static_cast<std::uint32_t>(name_.size()));
    pending_end_ = empty_;
    pos_ = i;
    return Event::Start;
}

Event Reader::end_tag() {
    const std::size_t at = pos_;
    std::size_t i = pos_ + 2;
    std::size_t e = i;
    while (e < in_.size() && name_char(static_cast<unsigned char>(in_[e])))
        ++e;
    std::string_view n = in_.substr(i, e - i);
    while (e < in_.size() && is_space(in_[e]))
        ++e;
    if (n.empty() || e >= in_.size() || in_[e] != '>')
        return fail("malformed end tag", at);
    if (deep_ > 0) {
        --deep_;
        passed_ = true;
        pos_ = e + 1;
        return Event::End;
    }
    if (n != open_back())
        return fail("end tag </" + std::string(n) + "> does not close <" +
                        std::string(open_back()) + ">",
                    at);
    name_ = n;
    open_pop();
    pos_ = e + 1;
    return Event::End;
}

Event Reader::content() {
    for (;;) {
        if (pos_ >= in_.size())
            return fail("unexpected end of input inside <" + std::string(open_back()) + ">",
                        pos_);
        if (in_[pos_] != '<') {
            auto e = in_.find('<', pos_);
            if (e == std::string_view::npos)
                e = in_.size();
            if (deep_ > 0) {
                pos_ = e;
                continue;
            }
            std::string_view raw = in_.substr(pos_, e - pos_);
            if (!has_any(raw, false)) {
                text_ = raw;
            } else {
                text_buf_.clear();
                if (!resolve(raw, text_buf_, false, pos_))
                    return Event::Error;
                text_ = text_buf_;
            }
            pos_ = e;
            if (text_.empty())
                continue; // only unknown references, tolerated
            return Event::Text;
        }
        // Most markup is a start tag; the rarer kinds all begin "</",
        // "<!" or "<?".
        if (pos_ + 1 < in_.size() && in_[pos_ + 1] != '/' && in_[pos_ + 1] != '!' && in_[pos_ + 1] != '?') {
            const Event ev = start_tag();
            if (!std::exchange(passed_, false))
                return ev;
            continue;
        }
        if (starts(in_, pos_, "</")) {
            const Event ev = end_tag();
            if (!std::exchange(passed_, false))
                return ev;
            continue;
        }
        if (starts(in_, pos_, "<!--")) {
            auto e = in_.find("-->", pos_ + 4);
            if (e == std::string_view::npos)
                return fail("unterminated comment", pos_);
            pos_ = e + 3;
            continue;
        }
        if (starts(in_, pos_, "<![CDATA[")) {
            auto e = in_.find("]]>", pos_ + 9);
            if (e == std::string_view::npos)
                return fail("unterminated CDATA section", pos_);
            std::string_view raw = in_.substr(pos_ + 9, e - pos_ - 9);
            pos_ = e + 3;
            if (raw.empty() || deep_ > 0)
                continue;
            if (raw.find('\r') == std::string_view::npos) {
                text_ = raw;
            } else {
                text_buf_.clear();
                for (std::size_t k = 0; k < raw.size(); ++k) {
                    if (raw[k] == '\r') {
                        if (k + 1 < raw.size() && raw[k + 1] == '\n')
                            ++k;
                        text_buf_ += '\n';
                    } else {
                        text_buf_ += raw[k];
                    }
                }
                text_ = text_buf_;
            }
            cdata_ = true;
            return Event::Text;
        }
        if (starts(in_, pos_, "<?")) {
            auto e = in_.find("?>", pos_ + 2);
            if (e == std::string_view::npos)
                return fail("unterminated processing instruction", pos_);
            pos_ = e + 2;
            continue;
        }
        if (starts(in_, pos_, "<!"))
            return fail("unexpected markup", pos_);
        const Event ev = start_tag();
        if (!std::exchange(passed_, false))
            return ev;
    }
}

} // namespace scribola_formats::xml
