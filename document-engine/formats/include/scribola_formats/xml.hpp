#pragma once
// A pull reader over XML held in memory, for the package formats (text
// documents, workbooks, formulas). It never builds a tree and never reads a
// document type declaration: the declaration is passed over unread, so no
// entity can be defined and nothing is fetched. Only the five predefined
// entities and numeric character references are resolved. Text and
// attribute values arrive with their references resolved; names as written,
// prefix included. The bytes are taken as UTF-8 and passed through as they
// are (callers decide what invalid sequences mean).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_formats::xml {

// Elements open at once, at most, unless the options say otherwise.
inline constexpr std::size_t MAX_DEPTH = 256;

enum class Event : std::uint8_t {
    Start, // a start tag, or an empty-element tag (then `End` follows at once)
    End,   // an end tag
    Text,  // character data or a CDATA section
    Eof,   // the input ended after the root element closed
    Error, // malformed input; every later call gives `Error` again
};

struct Attr {
    std::string_view name;  // as written, prefix included
    std::string_view value; // references resolved
};

struct Options {
    // A reference that names no predefined entity, or a character XML cannot
    // carry, is an error unless this is set; then it gives no text in
    // content and leaves an attribute value as written.
    bool tolerate_unknown_references = false;
    // Attributes of one tag kept, at most; later ones are still checked but
    // not kept, so a tag's cost in memory stays bounded.
    std::size_t max_attributes = std::numeric_limits<std::size_t>::max();
    // Elements open at once, at most. A reader whose caller keeps no stack
    // of its own per element may lift it: each open element costs the
    // reader a few bytes beside the bytes of its tag.
    std::size_t max_depth = MAX_DEPTH;
    // Elements nested deeper than max_depth are passed over with their
    // content (their end tags matched by count, not by name) instead of
    // ending the input with an error.
    bool pass_over_deep = false;
};

// Input that arrives in chunks (a part being inflated), for a reader that
// holds only the markup it has not passed yet.
class Source {
  public:
    virtual ~Source() = default;
    // Appends more bytes to `out`, at least one and about `want`; false,
    // appending nothing, once the input has ended. A source that fails
    // ends its input and keeps its fault for its owner.
    virtual bool more(std::string &out, std::size_t want) = 0;
};

class Reader {
  public:
    explicit Reader(std::string_view bytes, Options options = {});
    // Reads from `source`, which must outlive the reader. Events, names and
    // errors (their offsets counted from the start of the whole input) are
    // those the whole input at once would give.
    explicit Reader(Source &source, Options options = {});

    Event next();

    // Of the last `Start` or `End`: the qualified name, and the part after
    // the last colon.
    std::string_view name() const { return name_; }
    std::string_view local_name() const;
    // Of the last `Start`: its attributes in document order (duplicates are
    // not rejected), and whether it came from an empty-element tag.
    std::span<const Attr> attrs() const { return attrs_; }
    std::optional<std::string_view> attr(std::string_view name) const;
    bool empty_element() const { return empty_; }
    // Of the last `Text`: the text; `cdata` tells a CDATA section.
    std::string_view text() const { return text_; }
    bool cdata() const { return cdata_; }
    // Elements open after the last event (an element's own `Start` counts).
    std::size_t depth() const { return open_.size(); }
    // Of an `Error`: what was wrong, and the byte offset where.
    const std::string &error() const { return error_; }
    std::size_t error_offset() const { return error_at_; }

  private:
    Event step();
    bool refill(std::size_t want);
    Event fail(std::string message, std::size_t at);
    std::string_view open_back() const {
        return std::string_view(open_names_).substr(open_.back().first, open_.back().second);
    }
    // The popped name's bytes stay until the next push: the `End` that
    // gives it views them.
    void open_pop() { open_.pop_back(); }
    Event start_tag();
    Event end_tag();
    Event content();
    bool misc();
    enum class Ref : std::uint8_t { Ok, Unknown, Error };
    bool resolve(std::string_view raw, std::string &out, bool in_attr, std::size_t at);
    Ref reference(std::string_view raw, std::size_t &i, std::string &out, std::size_t at);

    std::string_view in_;
    Options opt_;
    std::size_t pos_ = 0;
    // Names of the open elements, copied: streamed input moves under them.
    std::string open_names_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> open_;
    // Streamed input: the bytes not passed yet are in buf_ (in_ views it),
    // base_ of the input came before them.
    Source *src_ = nullptr;
    std::string buf_;
    std::size_t base_ = 0;
    bool src_done_ = true;
    std::vector<Attr> attrs_;
    std::string values_; // attribute values that needed resolving
    std::string text_buf_;
    std::string_view name_;
    std::string_view text_;
    std::string error_;
    std::size_t error_at_ = 0;
    bool empty_ = false;
    // Elements open past max_depth, being passed over; and whether the tag
    // just read was one of them, which gives no event.
    std::size_t deep_ = 0;
    bool passed_ = false;
    bool pending_end_ = false;
    bool cdata_ = false;
    bool root_seen_ = false;
    bool failed_ = false;
    bool done_ = false;
};

} // namespace scribola_formats::xml
