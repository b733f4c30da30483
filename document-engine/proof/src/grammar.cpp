// The grammar checkers' entry points: each runs the checker installed for its
// language, or finds nothing when none is.
#include <array>
#include <mutex>
#include <shared_mutex>

#include "scribola_proof/grammar.hpp"

namespace scribola_proof {

namespace {

struct Registry {
    std::shared_mutex lock;
    std::array<GrammarChecker, static_cast<size_t>(ProofLang::Unsupported) + 1> checkers;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::vector<Issue> run(ProofLang lang, std::string_view text, bool sentence_start) {
    GrammarChecker checker;
    {
        std::shared_lock lock(registry().lock);
        checker = registry().checkers[static_cast<size_t>(lang)];
    }
    if (!checker)
        return {};
    return checker(text, sentence_start);
}

} // namespace

void set_grammar_checker(ProofLang lang, GrammarChecker checker) {
    std::unique_lock lock(registry().lock);
    registry().checkers[static_cast<size_t>(lang)] = std::move(checker);
}

std::vector<Issue> grammar_en(std::string_view text, bool s) {
    return run(ProofLang::EnUs, text, s);
}
std::vector<Issue> pl::grammar::check_with(std::string_view text, bool s) {
    return run(ProofLang::Pl, text, s);
}
std::vector<Issue> pt::grammar::check_with(std::string_view text, bool s) {
    return run(ProofLang::Pt, text, s);
}
std::vector<Issue> it::grammar::check_with(std::string_view text, bool s) {
    return run(ProofLang::It, text, s);
}
std::vector<Issue> hr::grammar::check_with(std::string_view text, bool s) {
    return run(ProofLang::Hr, text, s);
}
std::vector<Issue> tr::grammar::check_with(std::string_view text, bool s) {
    return run(ProofLang::Tr, text, s);
}
std::vector<Issue> ru::grammar::check_with(std::string_view text, bool s) {
    return run(ProofLang::Ru, text, s);
}
std::vector<Issue> cs::grammar::check(std::string_view text) {
    return run(ProofLang::Cs, text, true);
}
std::vector<Issue> id::grammar::check(std::string_view text) {
    return run(ProofLang::Id, text, true);
}
std::vector<Issue> es::grammar::check(std::string_view text, ProofLang lang) {
    return run(lang, text, true);
}

} // namespace scribola_proof
