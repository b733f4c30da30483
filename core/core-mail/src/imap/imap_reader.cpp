// Reading IMAP server responses into values, every length checked.
#include "core_mail/imap_reader.hpp"

#include <cctype>
#include <cstddef>
#include <limits>

namespace core_mail::imap {

namespace {

// Lists nest only as deep as a BODYSTRUCTURE could sensibly go; a server
// that nests further is not followed down the stack: the list that goes
// too deep reads as NIL, and the rest of the response as it stands.
constexpr int kDeepest = 64;

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative values, which a plain char holds for bytes above 127 where char is signed.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A literal this long is taken out of a response handed over rather than
// copied: below it the copy costs less than moving the bytes down.
constexpr std::uint64_t kTakenLiteral = 256u << 10;

// A cursor over one response: each reading method starts at pos_ and, when it succeeds, leaves
// pos_ just after what it read. A large literal can swap the text under the cursor, so views from
// word() or rest_of_line() must be copied before value() or values() runs. After such a swap s_
// looks into the member rest_, so a Parser must stay where it was built, neither copied nor moved.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}
    // Reads `owned`, whose first literal of kTakenLiteral bytes or more it
    // may take over.
    explicit Parser(std::string& owned) : s_(owned), owned_(&owned) {}

    // A line break counts as the end, since the only breaks that belong to a response's inside are
    // those of literals, and literal() steps over them itself.
    bool at_end() const { return pos_ >= s_.size() || s_[pos_] == '\r' || s_[pos_] == '\n'; }
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    void skip_spaces() {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
    }
    std::string_view rest_of_line() {
        std::size_t end = s_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos)
            end = s_.size();
        std::string_view out = s_.substr(pos_, end - pos_);
        pos_ = end;
        return out;
    }
    // Stops only at a space or a line break, so parentheses and quotes stay in the word. At a
    // space it returns an empty view, which is why read_with skips spaces before the second word.
    std::string_view word() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\r' && s_[pos_] != '\n')
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // Chooses the reader by the first character. Top-level values arrive with depth 1 and each
    // list adds one, so 64 nested lists are followed and the 65th goes to passed_over().
    core_base::Result<Value, std::string> value(int depth) {
        char c = peek();
        if (depth > kDeepest && c == '(')
            return passed_over();
        if (c == '(')
            return list(depth);
        if (c == '"')
            return quoted();
        if (c == '{')
            return literal();
        return atom();
    }

    // Reads values up to the closing parenthesis (until_paren) or to the end of the line. The
    // spaces between them are optional: "(a)(b)" gives two lists. In a list the end of the line is
    // an error; at the top level a stray ")" is.
    core_base::Result<std::vector<Value>, std::string> values(int depth, bool until_paren) {
        std::vector<Value> out;
        for (;;) {
            skip_spaces();
            if (until_paren) {
                if (pos_ >= s_.size() || at_end())
                    return core_base::err(std::string("a list does not end"));
                if (peek() == ')') {
                    ++pos_;
                    return out;
                }
            } else if (at_end()) {
                return out;
            } else if (peek() == ')') {
                return core_base::err(std::string("a list ends that never began"));
            }
            auto v = value(depth + 1);
            if (!v)
                return std::move(v).take_err();
            out.push_back(std::move(*v));
        }
    }

private:
    // A list too deep to follow, passed over by counting its parentheses
    // (strings and literals inside it skipped whole): NIL in its place.
    core_base::Result<Value, std::string> passed_over() {
        // Entered with pos_ on the opening parenthesis, so open is 1 before a ")" can be counted
        // and the decrement cannot wrap. For "((a) b)" it goes 1, 2, 1, 0 and stops just after the
        // last parenthesis.
        std::size_t open = 0;
        while (pos_ < s_.size() && !at_end()) {
            const char c = s_[pos_];
            if (c == '"') {
                auto skipped = quoted();
                if (!skipped)
                    return std::move(skipped).take_err();
                continue;
            }
            if (c == '{') {
                // Called for its effect on the cursor; the value is dropped. It may replace s_ and
                // reset pos_, which this loop bears because it reads both afresh on each round.
                auto skipped = literal();
                if (!skipped)
                    return std::move(skipped).take_err();
                continue;
            }
            ++pos_;
            if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                Value nil;
                nil.type = Value::Type::Nil;
                return nil;
            }
        }
        return core_base::err(std::string("a list does not end"));
    }

    core_base::Result<Value, std::string> list(int depth) {
        ++pos_;
        // The depth is handed on unchanged: values() adds the one for the items.
        auto items = values(depth, true);
        if (!items)
            return std::move(items).take_err();
        Value v;
        v.type = Value::Type::List;
        v.items = std::move(*items);
        return v;
    }

    core_base::Result<Value, std::string> quoted() {
        ++pos_;
        Value v;
        v.type = Value::Type::String;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"')
                return v;
            if (c == '\r' || c == '\n')
                break;
            // A backslash makes the next character plain text, so an escaped quote does not end
            // the string: "a\"b" between its quotes gives the four bytes... a, the quote and b,
            // without the backslash.
            if (c == '\\') {
                if (pos_ >= s_.size())
                    break;
                c = s_[pos_++];
            }
            v.text.push_back(c);
        }
        return core_base::err(std::string("a quoted string does not end"));
    }

    // Reads "{5}", a line break, then exactly five bytes, whatever they are: quotes, parentheses
    // and line breaks among them mean nothing. A "+" or "-" after the digits is accepted and
    // ignored, and the carriage return before the line feed may be absent.
    core_base::Result<Value, std::string> literal() {
        std::size_t close = s_.find('}', pos_);
        if (close == std::string_view::npos)
            return core_base::err(std::string("a literal without its length"));
        std::string_view digits = s_.substr(pos_ + 1, close - pos_ - 1);
        if (!digits.empty() && (digits.back() == '+' || digits.back() == '-'))
            digits.remove_suffix(1);
        // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the sum below
        // cannot overflow.
        if (digits.empty() || digits.size() > 19)
            return core_base::err(std::string("a literal length that cannot be read"));
        std::uint64_t n = 0;
        for (char d : digits) {
            if (d < '0' || d > '9')
                return core_base::err(std::string("a literal length that cannot be read"));
            n = n * 10 + static_cast<std::uint64_t>(d - '0');
        }
        std::size_t start = close + 1;
        if (start < s_.size() && s_[start] == '\r')
            ++start;
        if (start >= s_.size() || s_[start] != '\n')
            return core_base::err(std::string("a literal not followed by a line break"));
        ++start;
        // Compared by subtraction because start + n could wrap for a huge n. start is at most
        // s_.size() here, as the line feed just before it was found inside the text.
        if (n > s_.size() - start)
            return core_base::err(std::string("a literal longer than what was received"));
        Value v;
        v.type = Value::Type::String;
        const std::size_t end = start + static_cast<std::size_t>(n);
        // The order matters: s_ looks into *owned_, so the tail is copied to rest_ before the
        // move, and s_ is pointed at rest_ before anything reads it again. With "* 1 FETCH (BODY[]
        // {300000}" and a CRLF, start is 28 and end 300028: the string is cut to 300028 bytes, its
        // first 28 are erased, and reading goes on in rest_ at ")". Clearing owned_ means a second
        // large literal is copied.
        if (owned_ && n >= kTakenLiteral) {
            // What follows the literal (the end of the response, short) is
            // read from a copy of its own; the received bytes become the
            // literal's, its head cut off in place.
            rest_.assign(s_.substr(end));
            v.text = std::move(*owned_);
            owned_ = nullptr;
            v.text.resize(end);
            v.text.erase(0, start);
            s_ = rest_;
            pos_ = 0;
            return v;
        }
        v.text.assign(s_.substr(start, static_cast<std::size_t>(n)));
        pos_ = end;
        return v;
    }

    // Inside square brackets spaces, parentheses and quotes belong to the atom, so
    // "BODY[HEADER.FIELDS (DATE FROM)]" is one name and not a name followed by a list. A line
    // break ends the atom even with a bracket still open.
    core_base::Result<Value, std::string> atom() {
        std::size_t start = pos_;
        int brackets = 0;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\r' || c == '\n')
                break;
            if (brackets == 0 && (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{'))
                break;
            if (c == '[')
                ++brackets;
            else if (c == ']' && brackets > 0)
                --brackets;
            ++pos_;
        }
        // An empty atom is refused, so a value that was read has consumed something and the loop
        // in values() cannot stand still.
        if (pos_ == start)
            return core_base::err(std::string("an unexpected character"));
        Value v;
        v.text.assign(s_.substr(start, pos_ - start));
        // Only the bare word becomes Nil, in any case of letters; a quoted "NIL" comes from
        // quoted() and stays a String. The text is kept here, while the Nil of passed_over() has
        // none.
        v.type = iequal(v.text, "NIL") ? Value::Type::Nil : Value::Type::Atom;
        return v;
    }

    // The text being read: the caller's, or rest_ once a literal has taken the caller's string.
    // pos_ is an offset into whichever it is.
    std::string_view s_;
    std::size_t pos_ = 0;
    std::string* owned_ = nullptr; // the response handed over, until a literal takes it
    std::string rest_;             // what followed the literal that took it
};

bool is_status_word(std::string_view w) {
    return iequal(w, "OK") || iequal(w, "NO") || iequal(w, "BAD") || iequal(w, "BYE") || iequal(w, "PREAUTH");
}

// Splits "[UIDNEXT 5] ready" into the code "UIDNEXT 5" and the text "ready". The first "]" ends
// the code; without one the whole line, bracket included, stays text.
void read_status_text(Parser& p, Response& r) {
    p.skip_spaces();
    std::string_view text = p.rest_of_line();
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            r.code = std::string(text.substr(1, close - 1));
            text.remove_prefix(close + 1);
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
        }
    }
    r.text = std::string(text);
}

} // namespace

namespace {

// Sorts a response by its first words: "+" is a continuation, "*" is untagged, and any other word
// is the tag of a command. A status response fills status, code and text and leaves data empty;
// other untagged ones fill data.
core_base::Result<Response, std::string> read_with(Parser& p) {
    Response r;
    if (p.peek() == '+') {
        r.kind = Response::Kind::Continuation;
        std::string_view rest = p.rest_of_line();
        // The view still begins with the "+" that peek() saw, so there is at least one character
        // to remove.
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        r.text = std::string(rest);
        return r;
    }
    std::string_view tag = p.word();
    if (tag.empty())
        return core_base::err(std::string("an empty line"));
    r.kind = tag == "*" ? Response::Kind::Untagged : Response::Kind::Tagged;
    if (r.kind == Response::Kind::Tagged)
        r.tag = std::string(tag);
    p.skip_spaces();
    std::string_view first = p.word();
    if (is_status_word(first)) {
        r.status = upper(first);
        read_status_text(p, r);
        return r;
    }
    if (r.kind == Response::Kind::Tagged)
        return core_base::err("a tagged answer without a status: " + std::string(first));
    // Copied into a string before values() runs, because a large literal there can take over the
    // bytes that `first` looks at. For "* 5 FETCH (UID 7)" data becomes "5", "FETCH" and the list,
    // the layout is_fetch relies on.
    Value head;
    head.text = std::string(first);
    r.data.push_back(std::move(head));
    // CAPABILITY and the like are plain words; numbered data and FETCH lists
    // go through the value reader.
    auto rest = p.values(0, false);
    if (!rest)
        return std::move(rest).take_err();
    for (auto& v : *rest)
        r.data.push_back(std::move(v));
    return r;
}

} // namespace

// The response holds its own copies of the text, so raw need not outlive the call.
core_base::Result<Response, std::string> read_response(std::string_view raw) {
    Parser p(raw);
    return read_with(p);
}

// raw has a name and so selects the Parser constructor that may take the string over. It is moved
// from only when a literal of at least kTakenLiteral bytes is met; otherwise it is left as it was.
core_base::Result<Response, std::string> take_response(std::string&& raw) {
    Parser p(raw);
    return read_with(p);
}

// The lookups below index data[2].items only after this test has passed.
bool is_fetch(const Response& r) {
    return r.kind == Response::Kind::Untagged && r.data.size() >= 3 && iequal(r.data[1].text, "FETCH") &&
           r.data[1].type == Value::Type::Atom && r.data[2].type == Value::Type::List;
}

namespace {
// The items are name and value by turns, hence the step of two; a last name without a value is
// ignored. Names are put in upper case before matching, so match must compare with upper case. The
// first match wins, and the pointer is into `fetch`, valid while that stays alive and unchanged.
template <class Match> const Value* find_item(const Response& fetch, Match match) {
    if (!is_fetch(fetch))
        return nullptr;
    const auto& items = fetch.data[2].items;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        if (items[i].type == Value::Type::Atom && match(upper(items[i].text)))
            return &items[i + 1];
    return nullptr;
}
} // namespace

const Value* fetch_item(const Response& fetch, std::string_view name) {
    std::string want = upper(name);
    return find_item(fetch, [&](const std::string& n) { return n == want; });
}

// Returns the first item in the server's order whose name begins so: "BODY" would also match
// BODYSTRUCTURE, where "BODY[" would not.
const Value* fetch_item_prefix(const Response& fetch, std::string_view prefix) {
    std::string want = upper(prefix);
    return find_item(fetch, [&](const std::string& n) { return n.compare(0, want.size(), want) == 0; });
}

// Unlike find_item, passes over a matching name whose value is not a string, such as NIL, and
// looks further. The view given to `named` is of a temporary, so the function must not keep it.
const Value* fetch_section(const Response& fetch, bool (*named)(std::string_view name)) {
    if (!is_fetch(fetch))
        return nullptr;
    const auto& items = fetch.data[2].items;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        if (items[i].type == Value::Type::Atom && items[i + 1].type == Value::Type::String && named(upper(items[i].text)))
            return &items[i + 1];
    return nullptr;
}

std::optional<std::uint32_t> fetch_uid(const Response& fetch) {
    const Value* v = fetch_item(fetch, "UID");
    // The largest 32-bit number, 4294967295, has ten digits. Ten digits always fit in the 64-bit
    // sum, which is then checked against the 32-bit limit.
    if (!v || v->type != Value::Type::Atom || v->text.empty() || v->text.size() > 10)
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v->text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// Tells from the end of a line whether a literal follows and how long it is: "BODY[] {12}" with
// its line break gives 12. Nothing is returned when the line does not end in a number in braces.
std::optional<std::uint64_t> literal_wanted(std::string_view line) {
    std::size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n')
        --end;
    if (end > 0 && line[end - 1] == '\r')
        --end;
    if (end == 0 || line[end - 1] != '}')
        return std::nullopt;
    std::size_t open = line.rfind('{', end - 1);
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string_view digits = line.substr(open + 1, end - 1 - open - 1);
    if (!digits.empty() && (digits.back() == '+' || digits.back() == '-'))
        digits.remove_suffix(1);
    if (digits.empty())
        return std::nullopt;
    // A length too long to compute is reported as the largest number, so that a comparison with
    // the bytes at hand, as in broken_fetch_uid, fails instead of taking the line for one without
    // a literal.
    if (digits.size() > 19)
        return std::numeric_limits<std::uint64_t>::max();
    std::uint64_t n = 0;
    for (char d : digits) {
        if (d < '0' || d > '9')
            return std::nullopt; // braces in text, not a literal
        n = n * 10 + static_cast<std::uint64_t>(d - '0');
    }
    return n;
}

// Looks for the UID in the raw text without the Parser, so it can still find one where the value
// reader gives an error: "* 5 FETCH (UID 7 BODY" gives 7.
std::optional<std::uint32_t> broken_fetch_uid(std::string_view raw) {
    std::size_t i = 2;
    if (!raw.starts_with("* "))
        return std::nullopt;
    const std::size_t digits = i;
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9')
        ++i;
    if (i == digits || raw.size() - i < 8 || !iequal(raw.substr(i, 8), " FETCH ("))
        return std::nullopt;
    i += 8;
    // The items word by word, strings and literals passed over whole, so
    // that a name inside one (a file called "UID 5") is not taken.
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. An unended string can carry i beyond the text; the outer loop's bound then
            // stops the search.
            for (++i; i < raw.size() && raw[i] != '"'; ++i)
                if (raw[i] == '\\')
                    ++i;
            ++i;
            continue;
        }
        if (c == '{') {
            const std::size_t lf = raw.find('\n', i);
            const auto n = literal_wanted(raw.substr(i, lf == std::string_view::npos ? std::string_view::npos : lf - i + 1));
            if (n && lf != std::string_view::npos) {
                // A literal that is cut short leaves no later item to look at, and its own bytes
                // must not be searched.
                if (*n > raw.size() - lf - 1)
                    return std::nullopt;
                i = lf + 1 + static_cast<std::size_t>(*n);
                continue;
            }
        }
        // The word must follow a space or the opening parenthesis, so the end of a longer name
        // such as "XUID 5" does not match.
        const bool starts_word = i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '(';
        if (starts_word && raw.size() - i > 4 && iequal(raw.substr(i, 4), "UID ")) {
            std::size_t j = i + 4;
            std::uint64_t n = 0;
            const std::size_t from = j;
            // At most ten digits are taken. With 42949672950 the loop stops before the last 0,
            // which is not an ending, so the number is refused rather than shortened.
            while (j < raw.size() && raw[j] >= '0' && raw[j] <= '9' && j - from < 10)
                n = n * 10 + static_cast<std::uint64_t>(raw[j++] - '0');
            const bool ends = j == raw.size() || raw[j] == ' ' || raw[j] == ')' || raw[j] == '\r' || raw[j] == '\n';
            if (j > from && ends && n > 0 && n <= std::numeric_limits<std::uint32_t>::max())
                return static_cast<std::uint32_t>(n);
        }
        ++i;
    }
    return std::nullopt;
}

// Looks for a later line that starts like a numbered FETCH. The search begins at a line break, so
// the response's own first line does not count. Literals are not skipped: such a line inside a
// message's text counts too.
bool holds_another_fetch(std::string_view raw) {
    for (std::size_t at = raw.find("\n* "); at != std::string_view::npos; at = raw.find("\n* ", at + 1)) {
        std::size_t i = at + 3;
        const std::size_t digits = i;
        while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9')
            ++i;
        if (i > digits && raw.substr(i, 8) == " FETCH (")
            return true;
    }
    return false;
}

// Read from the text: a whole folder's answer is long, and a value for
// every number costs more than the server's own search.
bool search_answer(std::string_view raw, std::vector<std::uint32_t>& uids) {
    constexpr std::string_view head = "* SEARCH";
    if (raw.size() < head.size() || !iequal(raw.substr(0, head.size()), head))
        return false;
    std::string_view rest = raw.substr(head.size());
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
        rest.remove_suffix(1);
    // "* SEARCH" alone is a valid answer with no numbers, while a longer word such as "* SEARCHED"
    // is not this response.
    if (!rest.empty() && rest.front() != ' ')
        return false;
    // Numbers are appended to what uids already holds. On a failure it is cut back to this size,
    // so the caller gets its list as it was: with "* SEARCH 2 84 x" both numbers are added, then
    // removed at the x.
    const std::size_t kept = uids.size();
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            ++i;
            continue;
        }
        std::uint64_t n = 0;
        std::size_t digits = 0;
        for (; i < rest.size() && rest[i] != ' '; ++i, ++digits) {
            // An eleventh digit is refused before it is added, which keeps the sum far inside 64
            // bits; the 32-bit limit is checked after the loop.
            if (rest[i] < '0' || rest[i] > '9' || digits == 10) {
                uids.resize(kept);
                return false;
            }
            n = n * 10 + static_cast<std::uint64_t>(rest[i] - '0');
        }
        if (n > std::numeric_limits<std::uint32_t>::max()) {
            uids.resize(kept);
            return false;
        }
        uids.push_back(static_cast<std::uint32_t>(n));
    }
    return true;
}

} // namespace core_mail::imap
