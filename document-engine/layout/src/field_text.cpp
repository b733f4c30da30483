// Fields whose results only the laid-out pages know: page numbers and counts,
// page references to bookmarks, STYLEREF, and the document's own texts when a
// field keeps no result of its own.
#include "scribola_layout/field_switches.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/styleref.hpp"

#include "para/utf8.hpp"

#include <unicode/uchar.h>

namespace scribola_layout::fields {
namespace {

// Tests the Unicode White_Space property, which includes the no-break space, so that splits words
// too.
bool unicode_space(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

// The words of an instruction, split at Unicode white space.
std::vector<std::string_view> words(std::string_view s, std::size_t most) {
    // start does double duty: npos means that no word is open. The limit in most ends the scan
    // early for callers that need just the first word or two.
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size() && out.size() < most) {
        std::size_t len = 1;
        const char32_t c = para::utf8::decode(s, i, len);
        if (unicode_space(c)) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, i - start)), start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        // Moves on by at least one byte, so a decoded length of zero cannot stall the loop.
        i += std::max<std::size_t>(len, 1);
    }
    if (start != std::string_view::npos && out.size() < most) out.push_back(s.substr(start));
    return out;
}

std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 1;
        if (!unicode_space(para::utf8::decode(s, i, len))) break;
        i += std::max<std::size_t>(len, 1);
    }
    return s.substr(i);
}

// The bookmark a PAGEREF names.
std::string pageref_name(std::string_view instr) {
    // Quoted names are read from the raw text because splitting would break them at spaces:
    // PAGEREF "my mark" \h gives "my mark".
    const auto w = words(instr, 2);
    if (w.empty()) return {};
    // Only white space can precede the first word, so the first match is that word itself.
    const std::size_t at = instr.find(w[0]);
    std::string_view part = trim_start(instr.substr(at + w[0].size()));
    if (!part.empty() && part.front() == '"') {
        const std::size_t end = part.find('"', 1);
        // Without a closing quote the name runs to the end of the instruction. An empty name falls
        // through to the second word.
        std::string name(part.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
        if (!name.empty()) return name;
    }
    if (w.size() < 2) return {};
    std::string_view n = w[1];
    // Drops a switch attached to the name, as in _Toc1\h. When the second word is itself a switch,
    // nothing is left and the name is empty.
    if (const auto bs = n.find('\\'); bs != std::string_view::npos) n = n.substr(0, bs);
    while (!n.empty() && n.front() == '"') n.remove_prefix(1);
    while (!n.empty() && n.back() == '"') n.remove_suffix(1);
    return std::string(n);
}

} // namespace

// Gives the upper-case form that field_text_on compares with: both "page" and "=page" become
// "PAGE". Only ASCII letters change, so other UTF-8 bytes stay intact.
std::string field_name(std::string_view instr) {
    const auto w = words(instr, 1);
    if (w.empty()) return {};
    std::string_view first = w[0];
    while (!first.empty() && first.front() == '=') first.remove_prefix(1);
    std::string out(first);
    for (auto &c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return out;
}

// Looks at each stretch between one backslash and the next. \p counts when it stands alone or is
// followed by something other than a letter or number, so \p "x" matches and \pages does not.
bool has_p_switch(std::string_view instr) {
    std::size_t at = instr.find('\\');
    while (at != std::string_view::npos) {
        const std::size_t next = instr.find('\\', at + 1);
        const std::string_view piece = instr.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
        if (!piece.empty() && (piece[0] == 'p' || piece[0] == 'P')) {
            // Nothing follows the letter before the next backslash or the end, as in \p\h.
            if (piece.size() == 1) return true;
            std::size_t len = 1;
            const char32_t c = para::utf8::decode(piece, 1, len);
            if (!u_isalpha(UChar32(c)) && !u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC) &&
                !u_isdigit(UChar32(c)) && u_charType(UChar32(c)) != U_LETTER_NUMBER &&
                u_charType(UChar32(c)) != U_OTHER_NUMBER)
                return true;
        }
        at = next;
    }
    return false;
}

// The flag in the returned value is true for text worked out from the layout and false for a
// stored result or a document text.
FieldText field_text_on(std::string_view instr, std::string_view result, const FieldCtx &ctx, std::uint32_t page) {
    const std::string name = field_name(instr);
    const auto sw = format_switch(instr);
    using scribola_doc::NumFormat;
    // A format switch in the instruction wins over the fallback that each field supplies.
    auto num = [&](std::uint32_t v, NumFormat fallback) { return FieldText{field_number(instr, sw.value_or(fallback), v), true}; };
    if (name == "ASK" || name == "SET") return {};
    if (name == "PAGE") return num(page, NumFormat(ctx.page.format));
    if (name == "NUMPAGES") return num(ctx.page.pages, NumFormat::Decimal);
    if (name == "SECTIONPAGES") return num(ctx.page.section_pages, NumFormat::Decimal);
    if (name == "SECTION") return num(ctx.page.section, NumFormat::Decimal);
    if (name == "PAGEREF") {
        const std::string mark = pageref_name(instr);
        // With a \p switch, an unknown bookmark or no bookmark table, control drops to the last
        // line and the stored result is shown.
        if (!mark.empty() && !has_p_switch(instr) && ctx.marks && !ctx.marks->empty()) {
            if (auto it = ctx.marks->find(mark); it != ctx.marks->end())
                return num(it->second.first, it->second.second);
        }
    } else if (name == "STYLEREF") {
        // Both the index and the page are needed; otherwise the stored result stands.
        if (ctx.style_index && ctx.styleref_page)
            return {apply_case_switch(instr, ctx.style_index->eval(instr, *ctx.styleref_page)), true};
    } else if (result.empty()) {
        if (name == "TITLE" && ctx.title) return {apply_case_switch(instr, *ctx.title), false};
        if (name == "AUTHOR" && ctx.author) return {apply_case_switch(instr, *ctx.author), false};
        if (name == "FILENAME") {
            std::string text = "Document1";
            // The path needs both the switch and a non-empty value; failing that, the file name is
            // tried, then the default.
            if (has_p_switch(instr) && ctx.file_path && !ctx.file_path->empty()) text = *ctx.file_path;
            else if (ctx.file_name && !ctx.file_name->empty()) text = *ctx.file_name;
            return {apply_case_switch(instr, std::move(text)), false};
        }
    }
    return {std::string(result), false};
}

} // namespace scribola_layout::fields
