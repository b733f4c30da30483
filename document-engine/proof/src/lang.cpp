/*
 * Maps language tags to the proofing languages and brings tags into a uniform spelling. from_tag
 * reads the language part, and for English and Spanish also the region, which region_subtag
 * extracts and the two tables sort into variants. normalize_tag is a separate path: it checks the
 * form of a tag and fixes separators and letter case, without asking whether the language is
 * supported. Both paths split with split_tag, accept "-" and "_" alike, and compare ASCII letters
 * without regard to case.
 */
#include "scribola_proof/lang.hpp"

#include <array>
#include <vector>

#include "core_base/text.hpp"
#include "uni.hpp"

namespace scribola_proof::lang {

namespace {

// The regions that get British English. Canada is missing because english tests it first. The
// array size is written out, so it has to grow with the list or the code does not compile.
constexpr std::array<std::string_view, 26> kBritishRegions = {
    "GB", "UK", "IE", "AU", "NZ", "ZA", "IN", "SG", "HK", "MY", "MT", "CY", "GI",
    "IM", "JE", "GG", "JM", "TT", "BS", "BB", "BZ", "KE", "NG", "GH", "PK", "150"};
// The regions that share the general Latin American variant. Mexico and Uruguay have variants of
// their own and are tested before this table.
constexpr std::array<std::string_view, 22> kLatinAmericanRegions = {
    "419", "005", "013", "029", "AR", "BO", "CL", "CO", "CR", "CU", "DO",
    "EC",  "GT",  "HN",  "NI",  "PA", "PE", "PR", "PY", "SV", "US", "VE"};

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
using core_base::text::ascii_lower;
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}


template <size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view region) {
    for (std::string_view r : table) {
        if (core_base::text::ascii_iequal(r, region))
            return true;
    }
    return false;
}

// An absent or unlisted region falls back to American English: "en-AU" gives EnGb, while "en" and
// "en-FR" give EnUs.
ProofLang english(std::string_view tag) {
    auto region = region_subtag(tag);
    if (!region)
        return ProofLang::EnUs;
    if (core_base::text::ascii_iequal(*region, "CA"))
        return ProofLang::EnCa;
    if (in_table(kBritishRegions, *region))
        return ProofLang::EnGb;
    return ProofLang::EnUs;
}

// The fallback is the Spanish of Spain: "es-AR" and "es-US" give Es419, "es" and "es-ES" give Es.
ProofLang spanish(std::string_view tag) {
    auto region = region_subtag(tag);
    if (!region)
        return ProofLang::Es;
    if (core_base::text::ascii_iequal(*region, "MX"))
        return ProofLang::EsMx;
    if (core_base::text::ascii_iequal(*region, "UY"))
        return ProofLang::EsUy;
    if (in_table(kLatinAmericanRegions, *region))
        return ProofLang::Es419;
    return ProofLang::Es;
}

// Empty pieces are kept, so "en--GB" gives "en", "" and "GB", and normalize_tag can reject it. The
// loop runs one step past the last character to store the last piece; even an empty string
// therefore yields one piece. The views point into the caller's string.
std::vector<std::string_view> split_tag(std::string_view s) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '-' || s[i] == '_') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

// No tag or a blank one means American English, whereas a tag with an unknown language gives
// Unsupported.
ProofLang from_tag(std::optional<std::string_view> tag) {
    if (!tag)
        return ProofLang::EnUs;
    std::string_view t = uni::trim_white_view(*tag);
    if (t.empty())
        return ProofLang::EnUs;
    std::string_view primary = t.substr(0, t.find_first_of("_-"));
    if (primary.size() != 2 && primary.size() != 3)
        return ProofLang::Unsupported;
    struct Entry {
        std::string_view code;
        ProofLang lang;
    };
    // Languages whose region makes no difference: "pt-BR" and "pt-PT" both give Pt. Some have more
    // than one code, such as "ces" and "cze", or "id" and the older "in".
    static constexpr Entry kTable[] = {
        {"pl", ProofLang::Pl},  {"pol", ProofLang::Pl}, {"bg", ProofLang::Bg},
        {"bul", ProofLang::Bg}, {"pt", ProofLang::Pt},  {"por", ProofLang::Pt},
        {"it", ProofLang::It},  {"ita", ProofLang::It}, {"hr", ProofLang::Hr},
        {"hrv", ProofLang::Hr}, {"tr", ProofLang::Tr},  {"tur", ProofLang::Tr},
        {"ru", ProofLang::Ru},  {"rus", ProofLang::Ru}, {"cs", ProofLang::Cs},
        {"ces", ProofLang::Cs}, {"cze", ProofLang::Cs}, {"id", ProofLang::Id},
        {"in", ProofLang::Id},  {"ind", ProofLang::Id}, {"de", ProofLang::De},
        {"deu", ProofLang::De}, {"ger", ProofLang::De},
    };
    if (core_base::text::ascii_iequal(primary, "en") || core_base::text::ascii_iequal(primary, "eng"))
        return english(t);
    if (core_base::text::ascii_iequal(primary, "es") || core_base::text::ascii_iequal(primary, "spa"))
        return spanish(t);
    for (const Entry& e : kTable) {
        if (core_base::text::ascii_iequal(primary, e.code))
            return e.lang;
    }
    return ProofLang::Unsupported;
}

// Returns a view into the tag. A locale suffix is cut off first, so "en_GB.UTF-8" gives "GB". The
// search starts after the language, which would otherwise pass for a two-letter region itself.
// Longer pieces such as the script "Latn" are stepped over.
std::optional<std::string_view> region_subtag(std::string_view tag) {
    std::string_view t = tag.substr(0, tag.find_first_of(".@"));
    std::vector<std::string_view> pieces = split_tag(t);
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string_view p = pieces[i];
        if (p.size() == 2 && is_ascii_letter(p[0]) && is_ascii_letter(p[1]))
            return p;
        if (p.size() == 3 && is_ascii_digit(p[0]) && is_ascii_digit(p[1]) && is_ascii_digit(p[2]))
            return p;
        // A single character opens an extension, and what follows is no longer a region. Without
        // this stop "en-u-ca-gregory" would be taken for Canadian English because of its "ca".
        if (p.size() == 1)
            return std::nullopt;
    }
    return std::nullopt;
}

// Returns nothing for a tag of the wrong form. Locale suffixes are not cut off here: the dot in
// "en_US.UTF-8" is enough to reject it.
std::optional<std::string> normalize_tag(std::string_view tag) {
    std::string_view t = uni::trim_white_view(tag);
    if (t.empty() || t.size() > 35)
        return std::nullopt;
    for (char c : t) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '_')
            return std::nullopt;
    }
    std::vector<std::string_view> subtags = split_tag(t);
    for (std::string_view s : subtags) {
        if (s.empty() || s.size() > 8)
            return std::nullopt;
    }
    std::string_view first = subtags[0];
    bool first_letters = first.size() >= 2;
    for (char c : first)
        first_letters = first_letters && is_ascii_letter(c);
    // A one-letter start is accepted for "x" and "i" alone; other tags have to begin with at least
    // two letters.
    bool private_use =
        first.size() == 1 && (ascii_lower(first[0]) == 'x' || ascii_lower(first[0]) == 'i');
    if (!first_letters && !private_use)
        return std::nullopt;

    // Position of the first one-character subtag, or the number of subtags if there is none. From
    // there on everything is lowered, so "en-U-CA-Gregory" becomes "en-u-ca-gregory" and its "ca"
    // is not capitalised as a region.
    size_t singleton = subtags.size();
    for (size_t i = 0; i < subtags.size(); ++i) {
        if (subtags[i].size() == 1) {
            singleton = i;
            break;
        }
    }
    std::string out;
    for (size_t i = 0; i < subtags.size(); ++i) {
        std::string s(subtags[i]);
        bool all_letters = true;
        for (char c : s)
            all_letters = all_letters && is_ascii_letter(c);
        // The casing goes by position and length: "ZH_hant_tw" becomes "zh-Hant-TW". Four letters
        // are treated as a script and two as a region; the rest is lowered, which leaves digits
        // such as "419" unchanged.
        if (i == 0 || i >= singleton) {
            for (char& c : s)
                c = ascii_lower(c);
        } else if (s.size() == 4 && all_letters) {
            for (char& c : s)
                c = ascii_lower(c);
            s[0] = ascii_upper(s[0]);
        } else if (s.size() == 2 && all_letters) {
            for (char& c : s)
                c = ascii_upper(c);
        } else {
            for (char& c : s)
                c = ascii_lower(c);
        }
        if (i > 0)
            out += '-';
        out += s;
    }
    return out;
}

} // namespace scribola_proof::lang
