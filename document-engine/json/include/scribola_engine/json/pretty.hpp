#pragma once
// The pretty text writer of the document form and the number texts it uses.
//
// Layout: two spaces per level, ": " after a key, each member and element on
// a line of its own, "{}" and "[]" for empty containers, nothing after the
// outermost closing bracket. Numbers: a 32-bit float is written by its
// shortest digits in fixed notation for decimal exponents -6 to 12 and in
// exponent notation ("1e+13", "9.9e-7") beyond; a 64-bit float the same way
// for exponents -5 to 15; every number that is not finite is null.
//
// Writing fails, and the writer keeps the first error, where the text would
// not read back: an array or object at the 128th level, or a number that is
// not finite in a member that takes no null. The error names the member.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace jsonkit {
class Value;
}

namespace scribola_engine::json {

// Levels that a reader accepts: an array or object at level 128 is refused.
inline constexpr std::size_t kMaxDepth = 127;

class PrettyWriter {
public:
    PrettyWriter() = default;
    PrettyWriter(const PrettyWriter&) = delete;
    PrettyWriter& operator=(const PrettyWriter&) = delete;
    ~PrettyWriter();

    // --- containers ----------------------------------------------------------
    // The bracket, at the place the value goes. False (and the error kept)
    // when the container would stand at the 128th level.
    bool begin_object();
    bool end_object();
    bool begin_array();
    bool end_array();

    // --- entries ---------------------------------------------------------------
    // A member's start: separator, newline, indentation, the quoted key and
    // ": ". Not inside an object it is a broken invariant. The key's text
    // stays the writer's current key: it must outlive the member's value.
    void write_key(std::string_view key);
    // The same for a key known to need no escape (printable ASCII without
    // quote or backslash), as the form's own keys are: copied unchecked.
    void write_plain_key(std::string_view key);
    // A member of a map keyed by a 32-bit number: the digits as the key.
    void write_u32(std::uint32_t key);
    // An element's start: separator, newline, indentation.
    void begin_array_element();

    // --- values ------------------------------------------------------------------
    void null();
    void boolean(bool b);
    void u64(std::uint64_t n);
    void i64(std::int64_t n);
    void string(std::string_view s);
    // The bytes as a Base64 string, encoded a slice at a time straight into
    // the text: a large picture is never held whole a second time as text.
    void base64_string(std::string_view bytes);
    // Null when not finite.
    void f32(float f);
    void f64(double d);
    // A value tree, its numbers by the 64-bit rule.
    bool value(const jsonkit::Value& v);

    // --- failing -----------------------------------------------------------------
    // Keeps the first error ("cannot write `{member}`: {why}"); returns false.
    bool fail(std::string_view member, std::string_view why);
    bool failed() const { return error_.has_value(); }
    const std::optional<std::string>& error() const { return error_; }
    // The member being written, for errors: the last key started.
    std::string_view current_key() const { return key_; }

    std::size_t depth() const { return depth_; }
    // The text so far (a copy kept in the writer).
    const std::string& output() const;
    // The text, in one string of its exact size; the writer's text is then
    // empty.
    std::string take();

private:
    // Space for `n` more contiguous bytes at the end of the text, which the
    // caller fills and then counts with `wrote`. The block runs ahead of
    // the text, so that most entries cost one comparison and plain stores
    // instead of a string append each.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - cur_) < n)
            grow(n);
        return cur_;
    }
    void wrote(std::size_t n) { cur_ += n; }
    void grow(std::size_t n);
    // Grows for `n` bytes, then calls `again` with `a`.
    template <class R, class... A>
    [[gnu::noinline]] R grow_then(std::size_t n, R (PrettyWriter::*again)(A...), A... a);
    void put(const char* s, std::size_t n);
    // The out-of-line roads of the entries.
    void entry_start();
    void plain_key_slow(std::string_view key);
    // A lead of up to kInlineLead bytes at `p` (which has room for them):
    // a line break after a comma or not, and spaces.
    static void lead_at(char* p, std::size_t comma);
    static constexpr std::size_t kInlineLead = 48;
    bool open_inline(char bracket, unsigned char state);
    bool close_inline(char bracket);
    void escaped_string(std::string_view s);
    bool open(char bracket);
    void close(char bracket);
    // Appends the text to `out`.
    void copy_text(std::string& out) const;
    // Lets the blocks go: the text is then empty.
    void release();

    // The text is held in a chain of blocks that never move once made: a
    // full block stays where it is and the text goes on in a new one, so
    // no byte is copied until the text is taken whole. The last block's
    // text ends at cur_, its room at end_.
    struct Block;
    Block* first_ = nullptr;
    Block* last_ = nullptr;
    char* cur_ = nullptr;
    char* end_ = nullptr;
    // The text in the blocks before the last.
    std::size_t held_ = 0;
    mutable std::string shown_;
    // The state of an open level.
    static constexpr unsigned char kHasEntry = 1;
    static constexpr unsigned char kObject = 2;
    std::size_t depth_ = 0;
    // The open level's state (whether it is an object, whether it has an
    // entry yet), and that of each level around it while it is open.
    unsigned char top_ = 0;
    unsigned char outer_[kMaxDepth + 1] = {};
    std::string_view key_;
    char number_key_[12] = {};
    std::optional<std::string> error_;
};

namespace detail {
// A comma, a line break and the indentation of the deepest level: an entry
// takes the comma when one came before it, and the indentation of its
// level. Two chunks of 16 spaces follow, as a lead is copied in whole
// chunks.
struct PrettyLead {
    char text[2 + 2 * kMaxDepth + 32];
};
inline constexpr PrettyLead kPrettyLead = [] {
    PrettyLead l{};
    l.text[0] = ',';
    l.text[1] = '\n';
    for (std::size_t i = 2; i < sizeof l.text; ++i)
        l.text[i] = ' ';
    return l;
}();
} // namespace detail

// The entries' common road is inline where they are called (the form's
// keys, known there, are then copied without a branch on their length);
// a lead longer than three chunks, a full block, a level past the limit
// and a key outside an object go out of line.
[[gnu::always_inline]] inline void PrettyWriter::lead_at(char* p, std::size_t comma) {
    const char* from = detail::kPrettyLead.text + 1 - comma;
    std::memcpy(p, from, 16);
    std::memcpy(p + 16, from + 16, 16);
    std::memcpy(p + 32, from + 32, 16);
}

[[gnu::always_inline]] inline void PrettyWriter::write_plain_key(std::string_view key) {
    const unsigned top = top_;
    const std::size_t n = key.size();
    const std::size_t comma = top & kHasEntry;
    const std::size_t lead = comma + 1 + 2 * depth_;
    if (!(top & kObject) || lead > kInlineLead ||
        static_cast<std::size_t>(end_ - cur_) < kInlineLead + n + 5) [[unlikely]] {
        plain_key_slow(key);
        return;
    }
    key_ = key;
    top_ = static_cast<unsigned char>(top | kHasEntry);
    char* p = cur_;
    lead_at(p, comma);
    p += lead;
    p[0] = '"';
    std::memcpy(p + 1, key.data(), n);
    std::memcpy(p + 1 + n, "\": ", 4);
    cur_ = p + n + 4;
}

[[gnu::always_inline]] inline void PrettyWriter::begin_array_element() {
    const unsigned top = top_;
    const std::size_t comma = top & kHasEntry;
    const std::size_t lead = comma + 1 + 2 * depth_;
    if (lead > kInlineLead || static_cast<std::size_t>(end_ - cur_) < kInlineLead) [[unlikely]] {
        entry_start();
        return;
    }
    top_ = static_cast<unsigned char>(top | kHasEntry);
    lead_at(cur_, comma);
    cur_ += lead;
}

[[gnu::always_inline]] inline bool PrettyWriter::open_inline(char bracket, unsigned char state) {
    if (depth_ >= kMaxDepth || cur_ == end_) [[unlikely]]
        return open(bracket);
    *cur_++ = bracket;
    outer_[depth_] = top_;
    ++depth_;
    top_ = state;
    return true;
}

[[gnu::always_inline]] inline bool PrettyWriter::close_inline(char bracket) {
    // The line break and indentation only after an entry: "{}" and "[]"
    // stay on one line.
    const std::size_t indent = top_ & kHasEntry ? 2 * depth_ - 1 : 0;
    if (indent >= kInlineLead || static_cast<std::size_t>(end_ - cur_) < kInlineLead) [[unlikely]] {
        close(bracket);
        return true;
    }
    --depth_;
    top_ = outer_[depth_];
    char* p = cur_;
    lead_at(p, 0);
    p[indent] = bracket;
    cur_ = p + indent + 1;
    return true;
}

[[gnu::always_inline]] inline bool PrettyWriter::begin_object() {
    return open_inline('{', kObject);
}
[[gnu::always_inline]] inline bool PrettyWriter::end_object() {
    return close_inline('}');
}
[[gnu::always_inline]] inline bool PrettyWriter::begin_array() {
    return open_inline('[', 0);
}
[[gnu::always_inline]] inline bool PrettyWriter::end_array() {
    return close_inline(']');
}

// The number texts of the form, appended to `out`.
void append_f32(std::string& out, float f);
void append_f64(std::string& out, double d);
// A string between double quotes, escaped as the form escapes.
void append_string(std::string& out, std::string_view s);

} // namespace scribola_engine::json
