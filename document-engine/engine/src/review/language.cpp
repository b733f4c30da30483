// Marking text with a language or as not to be proofed, and selecting the
// text formatted like the selection's start.
#include "review/language.hpp"
#include "review/word_count.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_proof/lang.hpp"

namespace scribola_engine::cmd::review {

CmdResult language(Session& s, const jsonkit::Value& args) {
    std::optional<std::string> lang;
    // An unusable tag is rejected here, before any session or document state changes.
    if (auto given = p::str(args, "lang")) {
        lang = scribola_proof::lang::normalize_tag(*given);
        if (!lang)
            return core_base::err(CmdError::bad_params(
                "`lang` must be a language tag such as pl-PL or en-US, not " + quoted_in_marks(*given)));
    }
    const auto no_proof = p::boolean(args, "noProof");
    const auto detect = p::boolean(args, "detect");
    if (detect)
        s.detect_language = *detect;
    const bool make_default = p::boolean(args, "default") == true;
    if (make_default) {
        if (!lang)
            return core_base::err(CmdError::bad_params("`default` needs `lang`"));
        auto& sheet = s.document.styles.mut();
        sheet.default_chr.lang = *lang;
        // Normal is changed only if it already sets a language, since that would override the new
        // sheet default. Otherwise it goes on inheriting.
        if (auto* normal = sheet.get_mut("Normal"); normal && normal->chr.lang)
            normal->chr.lang = *lang;
    }
    // A call with neither `lang` nor `detect` marks the text en-US. Past this line `lang` is empty
    // only when `detect` was given.
    if (!lang && !detect)
        lang = "en-US";
    // A call that only switches detection ends here without formatting anything.
    if (!lang && !no_proof)
        return jsonkit::Value(jsonkit::Object{{"detect", s.detect_language}});
    // The one road of character formatting: a caret inside a word marks that
    // word, as every character format does.
    auto r = format::apply(s, [lang, no_proof](scribola_doc::CharProps& c) {
        if (lang)
            c.lang = *lang;
        if (no_proof)
            c.rare.mut().no_proof = *no_proof;
    });
    // The session's default follows only once the formatting has succeeded.
    if (r.ok() && make_default)
        s.default_language = lang;
    return r;
}

CmdResult select_similar(Session& s, const jsonkit::Value&) {
    const scribola_doc::Pos start = s.selection.ordered().first;
    scribola_doc::CharProps reference;
    if (const auto* p = s.document.para_at(start)) {
        // The mark's formatting serves when no run covers the offset. With runs of 5 and 3 bytes,
        // offset 5 takes the second run, while offset 8, the paragraph's end, takes the mark.
        reference = p->mark;
        std::size_t at = 0;
        for (const auto& run : p->runs) {
            if (at <= start.off && start.off < at + run.len) {
                reference = run.props;
                break;
            }
            at += run.len;
        }
    }
    std::optional<scribola_doc::Pos> first, last;
    std::uint64_t count = 0;
    for (const auto& path : s.document.para_paths(start.story)) {
        const auto* b = s.document.block(start.story, path);
        const auto* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        std::size_t at = 0;
        for (const auto& run : p->runs) {
            // Compares the runs' own properties exactly, without resolving styles, so text that
            // merely looks the same through a different style doesn't match.
            if (run.props == reference) {
                ++count;
                if (!first)
                    first = scribola_doc::Pos{start.story, path, at};
                last = scribola_doc::Pos{start.story, path, at + run.len};
            }
            at += run.len;
        }
    }
    // One selection spans from the first match to the last, including any differently formatted
    // text between them; `runs` counts the matches alone. With no match the selection stays put.
    if (first) {
        s.selection.anchor = *first;
        s.selection.focus = *last;
    }
    return jsonkit::Value(jsonkit::Object{{"runs", jsonkit::Value(count)}});
}

} // namespace scribola_engine::cmd::review
