// Oniguruma patterns with a retry limit per search and a memo of the last
// search, so that one pattern is not searched again over the same stretch
// of a line while the tokenizer walks it.
//
// Before the engine is asked, what the pattern's text tells (see
// prefilter.cpp) rules out lines and places: the texts every match needs,
// the bytes a match starts with, and the lead-in, which leaves only the
// places of a line from which its bytes lead to one of those texts. Long
// patterns are compiled in a form that backtracks less (quicker_form.cpp).
#include <algorithm>
#include <atomic>
#include <mutex>

#include "internal.hpp"
#include "prefilter.hpp"
#include "core_base/text.hpp"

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
    explicit MatchParam(unsigned long limit = kRetryLimitInSearch) {
        onig_initialize_match_param(mp);
        onig_set_retry_limit_in_search_of_match_param(mp, limit);
        onig_set_retry_limit_in_match_of_match_param(mp, limit);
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

// Longer patterns are where backtracking costs (short ones are not worth
// the rewrite, nor reading their lead-in).
constexpr std::size_t kWorthRewriting = 100;

// Tries at single places: a small budget each.
MatchParam& probe_param() {
    thread_local MatchParam p(kRetryLimitInSearch / 64);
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
}

// What the quick tests need is read from the source on the first search:
// a grammar has many patterns that a given text never reaches.
void Regex::analyze() {
    analyzed_ = true;
    if (auto texts = required_texts(source_))
        needs_.emplace(std::move(*texts));
    if (const auto first = first_bytes(source_)) {
        first_ = *first;
        has_first_ = true;
    }
}

// Patterns compile on their first search that the literal test lets
// through: most of a large grammar's patterns never get that far.
bool Regex::compile() {
    if (re_ || bad_)
        return re_ != nullptr;
    init_onig();
    auto build = [this](const std::string& text) {
        OnigErrorInfo info;
        const auto* p = reinterpret_cast<const OnigUChar*>(text.data());
        const int r = onig_new(&re_, p, p + text.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                               ONIG_SYNTAX_DEFAULT, &info);
        if (r != ONIG_NORMAL)
            re_ = nullptr;
        return re_ != nullptr;
    };
    // Longer patterns are where backtracking costs (short ones are not
    // worth the rewrite); a rewrite the engine refuses leaves the pattern
    // as written.
    if (source_.size() > kWorthRewriting) {
        const std::string quicker = quicker_form(source_);
        if (quicker != source_ && build(quicker))
            return true;
    }
    bad_ = !build(source_);
    return !bad_;
}

Regex::~Regex() {
    if (re_)
        onig_free(re_);
}

// The lead-in is read on the pattern's first search that gets this far,
// the places once for each text.
const std::vector<std::uint32_t>* Regex::lead_places(const Subject& s, std::size_t from) {
    if (!lead_read_) {
        lead_read_ = true;
        lead_ = lead_in(source_);
    }
    if (!lead_)
        return nullptr;
    if (lead_subject_ != s.serial) {
        lead_subject_ = s.serial;
        lead_from_ = SIZE_MAX;
    }
    // The places from `from` on (searches of a text mostly go forward).
    if (from < lead_from_) {
        lead_->places(std::string_view(s.data, s.size), from, lead_places_);
        lead_from_ = from;
    }
    return &lead_places_;
}

Found Regex::search(const Subject& s, std::size_t from, bool allow_a, bool allow_g,
                    std::size_t last) {
    if (!analyzed_)
        analyze();
    std::size_t latest = SIZE_MAX; // no match starts after it
    if (needs_) {
        if (needs_subject_ != s.serial) {
            needs_subject_ = s.serial;
            needs_last_ = needs_->last_start(std::string_view(s.data, s.size), s.pairs);
        }
        if (needs_last_ == std::string_view::npos || from > needs_last_)
            return Found::None;
        latest = needs_last_;
    }
    // No place up to the last one that matters can start a match: nothing
    // to compile or search.
    if (has_first_) {
        const std::size_t bound = std::min(last, latest);
        const std::size_t end = bound >= s.size ? s.size : bound + 1;
        if (next_candidate(s, from, end) >= end)
            return Found::None;
    }
    // Nor when the lead-in rules out every such place.
    const std::vector<std::uint32_t>* places = nullptr;
    if (source_.size() > kWorthRewriting) {
        places = lead_places(s, from);
        if (places) {
            const std::size_t bound = std::min(last, latest);
            const auto first = std::lower_bound(places->begin(), places->end(), from);
            if (first == places->end() || *first > bound)
                return Found::None;
        }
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

    last = std::min(last, latest);
    std::size_t at = from; // no match starts in [from, at)
    const bool usable = memo_subject_ == s.serial && memo_options_ == options && memo_ != Memo::Empty &&
                        (from == memo_from_ || (!allow_g && from > memo_from_));
    if (usable && memo_ == Memo::Match && from <= static_cast<std::size_t>(caps_[0]))
        return Found::Match;
    if (usable && memo_ == Memo::None)
        return Found::None;
    if (usable && memo_ == Memo::Partial && from <= memo_clear_to_) {
        at = memo_clear_to_;
    } else {
        memo_subject_ = s.serial;
        memo_from_ = from;
        memo_clear_to_ = from;
        memo_options_ = options;
        memo_ = Memo::Partial;
    }

    const auto* str = reinterpret_cast<const OnigUChar*>(s.data);
    // Where the pattern's lead-in lets a match start: when that is only a
    // few places up to the last that matters, they are tried one by one
    // (each try with a small budget; one that runs out hands over to the
    // whole search), and nowhere else.
    if (places) {
        const auto first = std::lower_bound(places->begin(), places->end(), at);
        const auto stop = last >= s.size ? places->end() : std::upper_bound(first, places->end(), last);
        constexpr std::ptrdiff_t kFewLeadPlaces = 16;
        if (stop - first <= kFewLeadPlaces) {
            MatchParam& mp = probe_param();
            auto it = first;
            for (; it != stop; ++it) {
                const std::size_t p = *it;
                const OnigOptionType o = options | (p == from ? 0 : ONIG_OPTION_NOT_BEGIN_POSITION);
                const int r = onig_match_with_param(re_, str, str + s.size, str + p, mp.region, o, mp.mp);
                if (r >= 0)
                    return take_match(*mp.region);
                if (r != ONIG_MISMATCH)
                    break;
            }
            if (it == stop) {
                if (last >= s.size)
                    memo_ = Memo::None;
                else
                    memo_clear_to_ = std::max(memo_clear_to_, last + 1);
                return Found::None;
            }
            at = *it; // over budget or an error there: the whole search decides
        } else {
            at = *first;
        }
    }

    // A costly pattern is tried only at the few places that could still
    // win, one by one; each try has a small budget, and one that runs out
    // hands over to the whole search.
    constexpr std::size_t kFewPlaces = 64;
    if (costly() && last != SIZE_MAX && (last < at || last - at < kFewPlaces)) {
        MatchParam& mp = probe_param();
        std::size_t p = next_candidate(s, at, s.size);
        if (has_first_ && p >= s.size)
            p = s.size + 1;
        for (; p <= last && p <= s.size; ) {
            const OnigOptionType o = options | (p == from ? 0 : ONIG_OPTION_NOT_BEGIN_POSITION);
            // Where the lead-in rules a match out, no need to try.
            const int r = places && !std::binary_search(places->begin(), places->end(), p)
                              ? ONIG_MISMATCH
                              : onig_match_with_param(re_, str, str + s.size, str + p, mp.region, o, mp.mp);
            if (r >= 0)
                return take_match(*mp.region);
            if (r != ONIG_MISMATCH)
                break; // over budget or an error: the whole search decides
            // next character that can start a match
            ++p;
            while (p < s.size && core_base::text::utf8_continuation(s.data[p]))
                ++p;
            p = next_candidate(s, p, s.size);
            if (has_first_ && p >= s.size)
                p = s.size + 1;
        }
        if (p > last || p > s.size) {
            memo_clear_to_ = std::max(memo_clear_to_, p);
            return Found::None;
        }
        at = p;
    }
    at = next_candidate(s, at, s.size);
    if (has_first_ && at >= s.size) {
        memo_ = Memo::None;
        return Found::None;
    }
    return full_search(s, from, at, allow_g, options);
}

Found Regex::full_search(const Subject& s, std::size_t from, std::size_t at, bool allow_g,
                         OnigOptionType options) {
    // \G holds only at the first place asked for.
    if (!(allow_g && at == from))
        options |= ONIG_OPTION_NOT_BEGIN_POSITION;
    MatchParam& mp = match_param();
    const auto* str = reinterpret_cast<const OnigUChar*>(s.data);
    const int r = onig_search_with_param(re_, str, str + s.size, str + at, str + s.size, mp.region,
                                         options, mp.mp);
    if (r == ONIG_MISMATCH) {
        memo_ = Memo::None;
        return Found::None;
    }
    if (r < 0) {
        memo_ = Memo::Empty;
        return r == ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER || r == ONIGERR_RETRY_LIMIT_IN_MATCH_OVER
                   ? Found::Limit
                   : Found::Failed;
    }
    return take_match(*mp.region);
}

Found Regex::take_match(const OnigRegion& region) {
    memo_ = Memo::Match;
    caps_.resize(static_cast<std::size_t>(region.num_regs) * 2);
    for (int i = 0; i < region.num_regs; ++i) {
        caps_[2 * i] = region.beg[i];
        caps_[2 * i + 1] = region.end[i];
    }
    return Found::Match;
}

} // namespace highlight
