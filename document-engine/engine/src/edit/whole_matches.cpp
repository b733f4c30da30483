// Whole matches through PCRE2's JIT where it reads the pattern as RE2 does,
// RE2 everywhere else.
#include "edit/whole_matches.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <re2/re2.h>

#include "core_base/text.hpp"

namespace scribola_engine::cmd::find_pattern {

namespace {

// Backtracking steps one search may take before the pattern is judged one
// that backtracks without end (a lazy star that fails at every start, say):
// some milliseconds, after which RE2, in linear time, takes over.
constexpr std::uint32_t STEP_LIMIT = 1'000'000;

// Whether both engines give the same matches for the pattern. The
// translation of a Find what text writes literals (escaped by RE2's
// QuoteMeta: a backslash before every ASCII character that is not a letter,
// digit or underscore), classes of such literals and ranges, \r \t \n \x{..},
// \b, the lazy star, counts and groups. Both engines are leftmost-first
// backtracking in what they report. Left to RE2: Unicode properties (the two
// libraries follow different Unicode versions), groups (an iteration of a
// group that matches nothing ends the loop in one engine only), a count on
// an assertion, any escape the translation does not write and, without
// case, a pattern beyond ASCII (the libraries' case folding of other
// letters is not known to agree).
bool read_alike(std::string_view p, bool case_insensitive) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) {
            if (case_insensitive)
                return false;
            continue;
        }
        if (c == '(') {
            if (p.compare(i, 3, "(?:") != 0)
                return false;
            i += 2;
            continue;
        }
        if (c != '\\')
            continue;
        if (i + 1 >= p.size())
            return false;
        const char n = p[++i];
        const bool alnum = (n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z') || (n >= '0' && n <= '9');
        if (!alnum)
            continue;
        if (n == 'b') {
            if (i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '*' || p[i + 1] == '?' || p[i + 1] == '{'))
                return false;
            continue;
        }
        if (n != 'r' && n != 't' && n != 'n' && n != 'x')
            return false;
    }
    return true;
}

} // namespace

struct WholeMatches::Jit {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    bool on = true;      // for this search
    bool text_ok = false; // the text given to begin is valid UTF-8

    ~Jit() {
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

WholeMatches::WholeMatches(const re2::RE2& re, std::string_view pattern, bool case_insensitive, bool translated)
    : re_(re) {
    if (!translated || !read_alike(pattern, case_insensitive))
        return;
    auto jit = std::make_unique<Jit>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    jit->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | (case_insensitive ? PCRE2_CASELESS : 0u), &error,
                              &offset, nullptr);
    if (!jit->code || pcre2_jit_compile(jit->code, PCRE2_JIT_COMPLETE) != 0)
        return;
    jit->data = pcre2_match_data_create(1, nullptr);
    jit->context = pcre2_match_context_create(nullptr);
    // A stack of its own, made once: without one every match call sets up
    // a fresh stack area of its own, which costs more than a short match.
    jit->stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (!jit->data || !jit->context || !jit->stack)
        return;
    pcre2_set_match_limit(jit->context, STEP_LIMIT);
    pcre2_jit_stack_assign(jit->context, nullptr, jit->stack);
    jit_ = std::move(jit);
}

WholeMatches::~WholeMatches() = default;

void WholeMatches::begin(std::string_view text) {
    text_ = text;
    // The fast path reads the text unchecked: it must be UTF-8.
    if (jit_ && jit_->on)
        jit_->text_ok = core_base::text::utf8_valid(text);
}

bool WholeMatches::fast() const { return jit_ && jit_->on; }

std::optional<std::pair<std::size_t, std::size_t>> WholeMatches::next(std::size_t at, std::size_t end) {
    // RE2 reads the text past `end` for a word boundary there; the other
    // engine sees only what it is given, so it takes searches to the end.
    if (jit_ && jit_->on && jit_->text_ok && end == text_.size()) {
        const int rc = pcre2_jit_match(jit_->code, reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), at,
                                       PCRE2_NO_UTF_CHECK, jit_->data, jit_->context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return std::nullopt;
        if (rc >= 0) {
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(jit_->data);
            return std::pair<std::size_t, std::size_t>(ov[0], ov[1]);
        }
        // The step limit, or the engine's own stack: RE2 from here on.
        jit_->on = false;
    }
    re2::StringPiece m;
    if (!re_.Match(text_, at, end, re2::RE2::UNANCHORED, &m, 1))
        return std::nullopt;
    const auto start = static_cast<std::size_t>(m.data() - text_.data());
    return std::pair<std::size_t, std::size_t>(start, start + m.size());
}

} // namespace scribola_engine::cmd::find_pattern
