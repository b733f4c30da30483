#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scribola_proof::lang {

// Proofing language. The order is binding: callers test ranges of the value
// (English is below 3, Spanish is 12 to 15, spelling is "at most 3 or 5 to 15").
enum class ProofLang : uint8_t {
    EnUs,
    EnGb,
    EnCa,
    Pl,
    Bg,
    Pt,
    It,
    Hr,
    Tr,
    Ru,
    Cs,
    Id,
    Es,
    EsMx,
    Es419,
    EsUy,
    De,
    Unsupported,
};

// Any tag (BCP 47, POSIX locale name, bare code) to a proofing language; never fails.
ProofLang from_tag(std::optional<std::string_view> tag);
// The region subtag of a tag, as a view into it, or nothing.
std::optional<std::string_view> region_subtag(std::string_view tag);
// A loosely written tag in canonical casing, or nothing when it is not a tag.
std::optional<std::string> normalize_tag(std::string_view tag);

inline bool is_english(ProofLang l) {
    return static_cast<uint8_t>(l) < 3;
}
inline bool is_spanish(ProofLang l) {
    auto v = static_cast<uint8_t>(l);
    return v >= 12 && v <= 15;
}
inline bool has_spelling(ProofLang l) {
    auto v = static_cast<uint8_t>(l);
    return v <= 3 || (v >= 5 && v <= 15);
}

} // namespace scribola_proof::lang

namespace scribola_proof {
using lang::ProofLang;
}
