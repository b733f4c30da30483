/*
 * Runs the proofing library's spelling check over a text and returns misspelt ranges as pairs of
 * byte offsets. A language without spelling data gives an empty list.
 */
#include "richtext_model/spell.hpp"

#include "core_base/text.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_proof/lang.hpp"
#include "scribola_proof/proof.hpp"

namespace richtext_model::spell {

namespace {


} // namespace

std::vector<std::pair<std::size_t, std::size_t>> check(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    auto lang = scribola_proof::lang::from_tag(language);
    if (!scribola_proof::lang::has_spelling(lang))
        return out;
    for (const auto &issue : scribola_proof::check_spelling_in(text, lang)) {
        if (issue.kind != 0 || issue.start > issue.end)
            continue;
        // Both ends must fall between characters: an offset inside a two-byte "é" drops the issue.
        if (!core_base::text::utf8_boundary(text, issue.start) ||
            !core_base::text::utf8_boundary(text, issue.end))
            continue;
        // A range that covers an embedded object's placeholder is dropped.
        if (text.substr(issue.start, issue.end - issue.start).find(scribola_doc::para::OBJ) !=
            std::string_view::npos)
            continue;
        out.emplace_back(issue.start, issue.end);
    }
    return out;
}

} // namespace richtext_model::spell
