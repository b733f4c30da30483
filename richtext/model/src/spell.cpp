#include "richtext_model/spell.hpp"

#include "scribola_doc/para.hpp"
#include "scribola_proof/lang.hpp"
#include "scribola_proof/proof.hpp"

namespace richtext_model::spell {

namespace {

bool char_start(std::string_view text, std::size_t at) {
    if (at > text.size())
        return false;
    return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>> check(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    auto lang = scribola_proof::lang::from_tag(std::string_view("cs-CZ"));
    if (!scribola_proof::lang::has_spelling(lang))
        return out;
    for (const auto &issue : scribola_proof::check_spelling_in(text, lang)) {
        if (issue.kind != 0 || issue.start > issue.end)
            continue;
        if (!char_start(text, issue.start) || !char_start(text, issue.end))
            continue;
        if (text.substr(issue.start, issue.end - issue.start).find(scribola_doc::para::OBJ) !=
            std::string_view::npos)
            continue;
        out.emplace_back(issue.start, issue.end);
    }
    return out;
}

} // namespace richtext_model::spell
