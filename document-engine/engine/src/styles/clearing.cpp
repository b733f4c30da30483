// The style inspector's clearing steps: each strips one level of formatting
// (paragraph style, direct paragraph formatting, character style, direct
// character formatting) and keeps what is not formatting: list membership,
// language, links and the tracked revisions, which must outlive a clear.
#include "styles/handlers.hpp"
#include "styles/match_handlers.hpp"

#include "scribola_engine/format.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::clearing {

using scribola_doc::props::CharProps;
using scribola_doc::props::ParaProps;

void clear_paragraph_style(ParaProps& p) {
    p.style = std::nullopt;
}

void clear_paragraph_formatting(ParaProps& p) {
    ParaProps kept;
    kept.style = std::move(p.style);
    kept.numbering = p.numbering;
    kept.num_change = std::move(p.num_change);
    kept.fmt_change = std::move(p.fmt_change);
    p = std::move(kept);
}

void clear_character_style(CharProps& c) {
    c.style = std::nullopt;
}

void clear_character_formatting(CharProps& c) {
    CharProps kept;
    kept.style = std::move(c.style);
    kept.lang = std::move(c.lang);
    kept.link = std::move(c.link);
    kept.ins = c.ins;
    kept.del = c.del;
    kept.rtl = c.rtl;
    // The rare group is only made when one of its kept fields is set.
    if (c.rare->fmt_change || c.rare->no_proof) {
        auto& rare = kept.rare.mut();
        rare.fmt_change = c.rare->fmt_change;
        rare.no_proof = c.rare->no_proof;
    }
    c = std::move(kept);
}

} // namespace scribola_engine::cmd::clearing

namespace scribola_engine::cmd::inspector::handlers {

CmdResult clear(Session& s, const jsonkit::Value& args) {
    const auto level = p::str(args, "level");
    if (!level)
        return core_base::err(CmdError::bad_params("`level` (string) is required"));
    if (*level == "paragraphStyle" || *level == "paragraphFormatting") {
        const auto step = *level == "paragraphStyle" ? clearing::clear_paragraph_style
                                                     : clearing::clear_paragraph_formatting;
        const auto [start, end] = s.selection.ordered();
        SEVO_CHECK(s.document.format_paragraphs(start, end, step));
        return sel_result(s);
    }
    if (*level == "characterStyle")
        return format::apply(s, clearing::clear_character_style);
    if (*level == "characterFormatting")
        return format::apply(s, clearing::clear_character_formatting);
    return core_base::err(CmdError::bad_params(
        "unknown level `" + std::string(*level) +
        "`; expected one of paragraphStyle, paragraphFormatting, characterStyle, "
        "characterFormatting"));
}

} // namespace scribola_engine::cmd::inspector::handlers
