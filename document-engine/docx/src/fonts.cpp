// Embedded fonts: each embed element of the kept font table names, through
// the table's kept relationships, a kept font part whose first 32 bytes are
// XORed with the entry's key.
#include <array>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/fonts.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::fonts {

namespace {

constexpr std::string_view FONT_TABLE = "word/fontTable.xml";

// The key of a "w:fontKey" GUID: its 16 bytes in the reverse order of the text.
std::optional<std::array<std::uint8_t, 16>> font_key(std::string_view text) {
    std::string digits;
    // Dashes and braces are dropped wherever they stand, so the key reads the same with or without
    // them. What remains must be exactly 32 characters.
    for (char c : text)
        if (c != '-' && c != '{' && c != '}')
            digits.push_back(c);
    if (digits.size() != 32)
        return std::nullopt;
    std::array<std::uint8_t, 16> key{};
    for (std::size_t k = 0; k < 16; ++k) {
        std::string_view pair = std::string_view(digits).substr(2 * k, 2);
        int value;
        // A pair that starts with "+" takes its value from the second character alone, so "+A"
        // reads as 10.
        if (pair[0] == '+') {
            value = core_base::text::hex_value(pair[1]);
        } else {
            int hi = core_base::text::hex_value(pair[0]), lo = core_base::text::hex_value(pair[1]);
            value = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
        }
        if (value < 0)
            return std::nullopt;
        // The first pair fills the last byte: text beginning "1F" puts 0x1F in key[15].
        key[15 - k] = static_cast<std::uint8_t>(value);
    }
    return key;
}

std::string_view text_of(const scribola_doc::Bytes& b) {
    return std::string_view(reinterpret_cast<const char*>(b->data()), b->size());
}

} // namespace

std::vector<EmbeddedFont> embedded_fonts(const scribola_doc::Document& doc) {
    std::vector<EmbeddedFont> out;
    auto table = doc.passthrough.find(std::string(FONT_TABLE));
    // The records hold each kept part's relationships. Without them an embed's r:id leads nowhere,
    // so a missing table or missing records means no fonts.
    auto records = doc.passthrough.find("scribola:embedded.parts");
    if (table == doc.passthrough.end() || records == doc.passthrough.end())
        return out;
    auto root = xml::parse(text_of(table->second));
    if (!root)
        return out;
    auto kept = package::parse_kept_parts(text_of(records->second));
    auto entry = kept.find(std::string(FONT_TABLE));
    if (entry == kept.end())
        return out;
    const auto& rels = entry->second.rels;
    for (const xml::El* font : root->elements()) {
        if (font->name != "w:font")
            continue;
        for (const xml::El* embed : font->elements()) {
            if (embed->name != "w:embedRegular" && embed->name != "w:embedBold" && embed->name != "w:embedItalic" &&
                embed->name != "w:embedBoldItalic")
                continue;
            // Counts fonts already taken, so embeds skipped for a missing relationship or part
            // don't use up the limit. The test comes before the next embed is resolved, so the
            // warning can appear even if that embed would have been skipped.
            if (out.size() >= MAX_EMBEDDED_FONTS) {
                SEVO_WARN("scribola_docx::fonts", "docx: more than " + std::to_string(MAX_EMBEDDED_FONTS) +
                                                      " embedded fonts; the rest are not loaded");
                return out;
            }
            auto id = embed->attr("r:id");
            if (!id)
                continue;
            // External relationships are left out because the target is looked up among the
            // document's own kept parts.
            auto rel = std::find_if(rels.begin(), rels.end(), [&](const auto& r) { return r.id == *id && !r.external; });
            if (rel == rels.end())
                continue;
            auto part = doc.passthrough.find(rel->target);
            if (part == doc.passthrough.end())
                continue;
            std::array<std::uint8_t, 16> key{};
            if (auto given = embed->attr("w:fontKey")) {
                auto read = font_key(*given);
                // A bad key costs only this one font; the loop goes on with the next embed.
                if (!read) {
                    SEVO_WARN("scribola_docx::fonts", "docx: embedded font " + shown(rel->target) +
                                                          " has an unreadable key " + shown(*given));
                    continue;
                }
                key = *read;
            }
            // The XOR is done on a copy, so the kept part stays as it was stored.
            std::vector<std::uint8_t> data(part->second->begin(), part->second->end());
            // The 16-byte key is used twice over the first 32 bytes: bytes 0 and 16 both take
            // key[0]. Shorter data stops at its own end, and everything past byte 31 is left
            // alone.
            for (std::size_t j = 0; j < 32 && j < data.size(); ++j)
                data[j] ^= key[j % 16];
            // One entry for each embed element, so a font with regular and bold data appears twice
            // under the same name, in table order.
            out.push_back({std::string(font->attr("w:name").value_or("")), std::move(data)});
        }
    }
    return out;
}

} // namespace scribola_docx::fonts
