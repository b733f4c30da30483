// Manual hyphenation: the next word at the start of a line that could be
// hyphenated so that its first part fits at the end of the line before. It
// only proposes; the caller asks again from past the word for the next one.
#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "page/handlers.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_proof/hyphen.hpp"

namespace scribola_engine::cmd::page::handlers {

using scribola_doc::Pos;

namespace {

// Apostrophes, straight (0x27) or curly (0x2019), belong to the word, so "don't" is one run, while
// digits, hyphens and spaces end it. The ICU lookup starts at 0xAA, the first alphabetic code
// point after the ASCII letters.
bool hyphen_word_char(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == 0x27 || c == 0x2019)
        return true;
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool upper_letter(char32_t c) {
    if (c < 128)
        return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// `pos` is a byte offset into the paragraph, but `points` and `suggest` count characters from the
// start of the word, as `utf8_first` takes them below.
struct Candidate {
    Pos pos;
    std::string word;
    std::vector<std::size_t> points;
    std::size_t suggest = 0;
};

} // namespace

CmdResult manual_hyphenation(Session& s, const jsonkit::Value& args) {
    Pos from = s.selection.ordered().first;
    // A missing or null `from` leaves the search at the start of the selection; a value that does
    // not parse is an error, not a fallback.
    if (const jsonkit::Value* f = args.is_object() ? args.get("from") : nullptr; f && !f->is_null()) {
        auto parsed = parse_pos(*f);
        if (!parsed)
            return core_base::err(CmdError::bad_params("bad `from`"));
        from = *parsed;
    }
    // Without a layout `doc` stays null, the scan is skipped and the answer is the same "done" as
    // when no word qualifies.
    auto laid = s.fresh_layout(s.typing_word());
    const auto* doc = laid ? session::pages_of(*laid) : nullptr;
    const bool caps = s.document.settings->hyphenate_caps;
    std::optional<Candidate> best;
    if (doc) {
        // The scan does not stop at the first hit. It goes through all placed items and keeps the
        // earliest position, so the result does not depend on the order of items on a page.
        for (const auto& page : doc->pages)
            for (const auto& item : page.items) {
                const auto* lines = std::get_if<scribola_layout::Placed::Lines>(&item.v);
                if (!lines || !lines->story.is_body || !lines->layout)
                    continue;
                const scribola_doc::Path path(lines->path);
                const auto* block = s.document.block(scribola_doc::StoryRef::body(), path);
                const auto* para = block ? block->para() : nullptr;
                if (!para)
                    continue;
                const auto& pl = *lines->layout;
                for (std::uint64_t L = std::max<std::uint64_t>(lines->first, 1);
                     L < lines->end && L < pl.lines.size(); ++L) {
                    const auto& before = pl.lines[L - 1];
                    if (before.ending != 0 || before.hyphenated)
                        continue;
                    const std::size_t start = static_cast<std::size_t>(pl.lines[L].start_offset);
                    const Pos P{scribola_doc::StoryRef::body(), path, start};
                    // A word exactly at `from` still qualifies, so asking again with the same
                    // position gives the same word.
                    if (P < from || (best && !(P < best->pos)))
                        continue;
                    const std::string& text = para->text;
                    if (!core_base::text::utf8_boundary(text, start))
                        continue;
                    std::size_t end = start, chars = 0;
                    bool all_upper = true;
                    while (end < text.size()) {
                        const auto d = core_base::text::utf8_decode(text, end);
                        if (!hyphen_word_char(d.c))
                            break;
                        all_upper = all_upper && upper_letter(d.c);
                        // A decoded length of 0 still advances one byte, so the loop ends. `end`
                        // counts bytes and `chars` counts characters; the length test below uses
                        // the characters.
                        end += d.length ? d.length : 1;
                        ++chars;
                    }
                    // A soft hyphen right after the run means the word already has a manual break
                    // there, so it is not proposed.
                    if (chars < 5 || text.compare(end, 2, "\u00AD") == 0)
                        continue;
                    if (!caps && all_upper)
                        continue;
                    const std::string word = text.substr(start, end - start);
                    scribola_proof::hyphen::HyphenOptions opts{5, 2, 2, true};
                    const auto points =
                        scribola_proof::hyphen::hyphen_points_in(word, opts, scribola_proof::lang::ProofLang::EnUs);
                    if (points.empty())
                        continue;
                    const float content_end = before.positions.empty() ? before.x_start : before.positions.back();
                    const float room = before.x_end - content_end;
                    // The hyphen's width is estimated as 0.6 of the first character's width, or 6
                    // when the layout gives no x for it. A first character 10 wide counts as a
                    // hyphen of 6.
                    const auto x0 = pl.x_of(static_cast<std::size_t>(L), start);
                    const auto first = core_base::text::utf8_decode(word, 0);
                    const auto x1 = pl.x_of(static_cast<std::size_t>(L), start + first.length);
                    const float hyphen = x0 && x1 ? 0.6f * (*x1 - *x0) : 6.0f;
                    std::optional<std::size_t> fit;
                    // Keeps the largest point whose prefix plus hyphen fits. With room 40 and
                    // hyphen 6, a prefix of 18 fits (24) and one of 37 does not (43), so the
                    // shorter one is suggested.
                    for (std::size_t pt : points) {
                        const std::string_view prefix = core_base::text::utf8_first(word, pt);
                        const auto xs = pl.x_of(static_cast<std::size_t>(L), start);
                        const auto xe = pl.x_of(static_cast<std::size_t>(L), start + prefix.size());
                        if (!xs || !xe)
                            continue;
                        if (*xe - *xs + hyphen <= room)
                            fit = std::max(fit.value_or(0), pt);
                    }
                    // A word with no fitting point never becomes `best`, so a later word can still
                    // be chosen.
                    if (!fit)
                        continue;
                    best = Candidate{P, word, points, *fit};
                }
            }
    }
    if (!best)
        return jsonkit::Value(jsonkit::Object{{"done", true}});
    jsonkit::Array pts;
    for (std::size_t pt : best->points)
        pts.push_back(jsonkit::Value(pt));
    jsonkit::Object o;
    o.push("word", best->word);
    o.push("pos", scribola_engine::json::pos_to_value(best->pos));
    o.push("points", std::move(pts));
    o.push("suggest", best->suggest);
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::page::handlers
