// Proofing runs of a paragraph, the text the checker sees, and the filtering
// of its findings.
#include <algorithm>

#include "para/chars.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/proofing.hpp"

namespace scribola_layout::para {

// Gives each run of a paragraph a proofing language and a skip flag, builds the text the checker
// reads, and filters what the checker finds. Run ranges, the masked text and the issues are
// compared as byte offsets into the paragraph text, so masking must keep its length.
std::vector<ProofRun> proof_runs(const scribola_doc::Document& doc,
                                 const scribola_doc::para::Paragraph& p,
                                 const scribola_doc::props::CharProps* table_chr) {
    std::vector<ProofRun> out;
    out.reserve(p.runs.size());
    uint64_t at = 0;
    for (const auto& run : p.runs) {
        ResolvedChar rc = doc.styles->resolve_char_in(p.props.style, table_chr, run.props);
        ProofRun r;
        r.start = at;
        r.end = at + run.len;
        r.lang = uint8_t(scribola_proof::lang::from_tag(
            rc.lang ? std::optional<std::string_view>(*rc.lang) : std::nullopt));
        // The flag does not keep a run's text from the checker; paragraph_issues uses it
        // afterwards to drop findings.
        r.skip = rc.no_proof || rc.hidden || rc.link.has_value();
        out.push_back(r);
        at = r.end;
    }
    return out;
}

std::string proof_text(const scribola_doc::para::Paragraph& p) {
    const std::string& t = p.text;
    std::string out;
    out.reserve(t.size());
    size_t run = 0, run_end = p.runs.empty() ? 0 : p.runs[0].len;
    for (size_t i = 0; i < t.size();) {
        // A loop, so that empty runs are stepped over: with run lengths 3, 0 and 4, offset 3 moves
        // from the first run straight to the third.
        while (run < p.runs.size() && run_end <= i) {
            ++run;
            if (run < p.runs.size()) run_end += p.runs[run].len;
        }
        // Text past the last run takes the properties of the paragraph mark.
        const auto& props = run < p.runs.size() ? p.runs[run].props : p.mark;
        size_t len;
        char32_t c = utf8::decode(t, i, len);
        // One filler per byte, not per character: U+FFFC becomes three, so later offsets do not
        // shift.
        if (c == 0xFFFC || props.del.has_value())
            out.append(len, '\x01');
        else
            out.append(t, i, len);
        i += len;
    }
    return out;
}

std::vector<scribola_proof::Issue> paragraph_issues(const scribola_doc::para::Paragraph& p,
                                                    const std::vector<ProofRun>& runs,
                                                    std::array<uint8_t, 3> options, bool grammar,
                                                    bool list_item) {
    const std::string& t = p.text;
    // The limit counts bytes, not characters.
    if (t.empty() || t.size() > 100000) return {};
    bool blank = true;
    for (size_t i = 0; i < t.size() && blank;) {
        size_t len;
        blank = chars::is_white_space(utf8::decode(t, i, len));
        i += len;
    }
    if (blank) return {};
    std::string text = proof_text(p);
    std::vector<scribola_proof::LangRange> ranges;
    ranges.reserve(runs.size());
    for (const auto& r : runs)
        ranges.push_back({size_t(r.start), size_t(r.end), scribola_proof::ProofLang(r.lang)});
    scribola_proof::ProofOptions opts;
    opts.ignore_uppercase = options[0] != 0;
    opts.ignore_numbers = options[1] != 0;
    opts.ignore_internet = options[2] != 0;
    auto issues = scribola_proof::check_text_with(text, ranges, opts, grammar, list_item);
    // Ranges are half-open, and any overlap drops the whole issue: a skipped run 8 to 12 removes
    // an issue 4 to 9, but not one 4 to 8.
    std::erase_if(issues, [&](const scribola_proof::Issue& is) {
        return std::any_of(runs.begin(), runs.end(), [&](const ProofRun& r) {
            return r.skip && r.start < is.end && is.start < r.end;
        });
    });
    return issues;
}

bool is_list_item(const scribola_doc::Document& doc, const scribola_doc::para::Paragraph& p) {
    // Numbering set on the paragraph itself decides alone: a num of 0 makes it no list item,
    // whatever its style resolves to.
    if (p.props.numbering) return p.props.numbering->num != 0;
    auto rp = doc.styles->resolve_para_in(p.props);
    return rp.numbering && rp.numbering->num != 0;
}

uint8_t run_lang_at(const std::vector<ProofRun>& runs, uint64_t offset) {
    // Needs runs in text order. An offset on a boundary belongs to the later run: with runs 0 to 3
    // and 3 to 7, offset 3 finds the second.
    auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                               [](uint64_t o, const ProofRun& r) { return o < r.end; });
    if (it == runs.end() || it->start > offset) return 0;
    return it->lang;
}

} // namespace scribola_layout::para
