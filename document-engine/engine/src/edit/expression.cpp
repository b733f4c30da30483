// The expression of one search, built by PCRE2.
#include "edit/expression.hpp"

#include <algorithm>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "edit/find_pattern.hpp"

namespace scribola_engine::cmd::find_pattern {

namespace {

// Heap the PCRE2 interpreter may take for one match, in KiB: its own default
// is twenty gigabytes.
constexpr std::uint32_t PCRE2_HEAP_KIB = 64 * 1024;
constexpr std::uint32_t MATCH_STEPS = 10'000'000;

std::string pcre2_message(int code) {
    PCRE2_UCHAR buf[256];
    if (pcre2_get_error_message(code, buf, sizeof buf) < 0)
        return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buf));
}

} // namespace

struct Expression::Pcre {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    bool jit = false;

    ~Pcre() {
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
};

Expression::Expression() = default;
Expression::~Expression() = default;

core_base::Result<std::unique_ptr<Expression>, std::string> Expression::build(const CompiledFind& c) {
    std::unique_ptr<Expression> e(new Expression());
    auto pc = std::make_unique<Pcre>();
    const std::string& pattern = c.pattern;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Invalid UTF-8 in a paragraph's text (which any reader may fill) is
    // never matched rather than failing the search.
    pc->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF |
                                 (c.case_insensitive ? PCRE2_CASELESS : 0u),
                             &error, &offset, nullptr);
    if (!pc->code)
        return core_base::err(pcre2_message(error));
    std::size_t size = 0;
    if (pcre2_pattern_info(pc->code, PCRE2_INFO_SIZE, &size) != 0 || size > MAX_EXPRESSION_BYTES)
        return core_base::err(std::string("pattern too large"));
    pc->jit = pcre2_jit_compile(pc->code, PCRE2_JIT_COMPLETE) == 0;
    pc->data = pcre2_match_data_create_from_pattern(pc->code, nullptr);
    pc->context = pcre2_match_context_create(nullptr);
    if (!pc->data || !pc->context)
        return core_base::err(std::string("out of memory"));
    pcre2_set_heap_limit(pc->context, PCRE2_HEAP_KIB);
    // A pattern that would backtrack without end (nested repeats over a long
    // paragraph) stops at this many steps and fails the search rather than
    // holding the editor.
    pcre2_set_match_limit(pc->context, MATCH_STEPS);
    if (pc->jit) {
        pc->stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (pc->stack)
            pcre2_jit_stack_assign(pc->context, nullptr, pc->stack);
    }
    e->pcre_ = std::move(pc);
    return e;
}

std::uint32_t Expression::groups() const {
    std::uint32_t n = 0;
    pcre2_pattern_info(pcre_->code, PCRE2_INFO_CAPTURECOUNT, &n);
    return n;
}

std::optional<std::uint32_t> Expression::group_number(std::string_view name) const {
    const std::string n(name);
    const int g = pcre2_substring_number_from_name(pcre_->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
    if (g < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(g);
}

core_base::Result<bool, std::string> Expression::match(std::string_view text, std::size_t at,
                                                       std::span<std::string_view> caps) const {
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int rc = pcre2_match(pcre_->code, subject, text.size(), at, 0, pcre_->data, pcre_->context);
    // The compiled code's stack has a bound of its own; the interpreter,
    // which keeps its backtracking on the heap, tries again.
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH && pcre_->jit)
        rc = pcre2_match(pcre_->code, subject, text.size(), at, PCRE2_NO_JIT, pcre_->data, pcre_->context);
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (rc < 0)
        return core_base::err(pcre2_message(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(pcre_->data);
    const std::uint32_t pairs = pcre2_get_ovector_count(pcre_->data);
    for (std::size_t g = 0; g < caps.size(); ++g)
        caps[g] = g < pairs && ov[2 * g] != PCRE2_UNSET
                      ? text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])
                      : std::string_view();
    return true;
}

} // namespace scribola_engine::cmd::find_pattern
