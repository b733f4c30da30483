// Oniguruma patterns with a retry limit per search and a memo of the last
// search, so that one pattern is not searched again over the same stretch
// of a line while the tokenizer walks it.
#include <atomic>
#include <mutex>

#include "internal.hpp"
#include "prefilter.hpp"

namespace highlight {

namespace {

// About a few milliseconds of backtracking: enough for every pattern of the
// embedded grammars on ordinary lines, and a bound on what a crafted line can
// cost the thread that draws.
constexpr unsigned long kRetryLimitInSearch = 1'000'000;

void init_onig() {
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding enc = ONIG_ENCODING_UTF8;
        onig_initialize(&enc, 1);
    });
}

struct MatchParam {
    OnigMatchParam* mp = onig_new_match_param();
    OnigRegion* region = onig_region_new();
    MatchParam() {
        onig_initialize_match_param(mp);
        onig_set_retry_limit_in_search_of_match_param(mp, kRetryLimitInSearch);
        onig_set_retry_limit_in_match_of_match_param(mp, kRetryLimitInSearch);
    }
    ~MatchParam() {
        onig_free_match_param(mp);
        onig_region_free(region, 1);
    }
};

MatchParam& match_param() {
    thread_local MatchParam p;
    return p;
}

} // namespace

std::uint64_t next_subject_serial() {
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

Regex::Regex(std::string source) : source_(std::move(source)) {
    for (std::size_t i = 0; i + 1 < source_.size(); ++i) {
        if (source_[i] != '\\')
            continue;
        has_a_ = has_a_ || source_[i + 1] == 'A';
        has_g_ = has_g_ || source_[i + 1] == 'G';
        ++i;
    }
    needs_ = required_texts(source_);
}

// Patterns compile on their first search that the literal test lets
// through: most of a large grammar's patterns never get that far.
bool Regex::compile() {
    if (re_ || bad_)
        return re_ != nullptr;
    init_onig();
    OnigErrorInfo info;
    const auto* p = reinterpret_cast<const OnigUChar*>(source_.data());
    const int r = onig_new(&re_, p, p + source_.size(), ONIG_OPTION_CAPTURE_GROUP,
                           ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info);
    if (r != ONIG_NORMAL) {
        re_ = nullptr;
        bad_ = true;
    }
    return re_ != nullptr;
}

Regex::~Regex() {
    if (re_)
        onig_free(re_);
}

Found Regex::search(const Subject& s, std::size_t from, bool allow_a, bool allow_g) {
    if (lacks_subject_ == s.serial)
        return Found::None;
    if (needs_ && !may_match(*needs_, std::string_view(s.data, s.size))) {
        lacks_subject_ = s.serial;
        return Found::None;
    }
    if (!compile())
        return Found::Failed;
    // A pattern without \A or \G searches the same either way; one set of
    // options lets the memo serve it.
    allow_a = allow_a && has_a_;
    allow_g = allow_g && has_g_;
    OnigOptionType options = ONIG_OPTION_NONE;
    if (!allow_a)
        options |= ONIG_OPTION_NOT_BEGIN_STRING;
    if (!allow_g)
        options |= ONIG_OPTION_NOT_BEGIN_POSITION;

    if (memo_subject_ == s.serial && memo_options_ == options &&
        (memo_found_ == Found::Match || memo_found_ == Found::None)) {
        // Without \G the answer from an earlier start still holds for any
        // start up to where that answer's match began.
        const bool same = from == memo_from_;
        const bool later = !allow_g && from > memo_from_ &&
                           (memo_found_ == Found::None || from <= static_cast<std::size_t>(caps_[0]));
        if (same || later)
            return memo_found_;
    }

    MatchParam& mp = match_param();
    const auto* str = reinterpret_cast<const OnigUChar*>(s.data);
    const int r = onig_search_with_param(re_, str, str + s.size, str + from, str + s.size,
                                         mp.region, options, mp.mp);
    memo_subject_ = s.serial;
    memo_from_ = from;
    memo_options_ = options;
    if (r == ONIG_MISMATCH) {
        memo_found_ = Found::None;
    } else if (r == ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER || r == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER) {
        memo_found_ = Found::Limit;
    } else if (r < 0) {
        memo_found_ = Found::Failed;
    } else {
        memo_found_ = Found::Match;
        caps_.resize(static_cast<std::size_t>(mp.region->num_regs) * 2);
        for (int i = 0; i < mp.region->num_regs; ++i) {
            caps_[2 * i] = mp.region->beg[i];
            caps_[2 * i + 1] = mp.region->end[i];
        }
    }
    return memo_found_;
}

} // namespace highlight
