// The grammar checkers' entry points. No language has grammar rules yet, so
// each checker finds nothing; the rules plug in behind these functions.
#include "scribola_proof/grammar.hpp"

namespace scribola_proof {

std::vector<Issue> grammar_en(std::string_view, bool) { return {}; }
std::vector<Issue> pl::grammar::check_with(std::string_view, bool) { return {}; }
std::vector<Issue> pt::grammar::check_with(std::string_view, bool) { return {}; }
std::vector<Issue> it::grammar::check_with(std::string_view, bool) { return {}; }
std::vector<Issue> hr::grammar::check_with(std::string_view, bool) { return {}; }
std::vector<Issue> tr::grammar::check_with(std::string_view, bool) { return {}; }
std::vector<Issue> ru::grammar::check_with(std::string_view, bool) { return {}; }
std::vector<Issue> cs::grammar::check(std::string_view) { return {}; }
std::vector<Issue> id::grammar::check(std::string_view) { return {}; }
std::vector<Issue> es::grammar::check(std::string_view, ProofLang) { return {}; }

} // namespace scribola_proof
