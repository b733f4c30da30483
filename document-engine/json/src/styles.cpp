// The style sheet, styles with their table-style parts, and the list
// definitions.
#include "scribola_engine/json/styles.hpp"

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "jsonkit/record.hpp"
#include "scribola_engine/json/changes.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/notes.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/para_values.hpp"
#include "scribola_engine/json/props.hpp"
#include "scribola_engine/json/table_props.hpp"

namespace doc = scribola_doc;
namespace styles = scribola_doc::styles;
using Numbering = doc::Numbering;

namespace {
// What an absent key of the style sheet takes: the built-in sheet's value.
const styles::StyleSheet& builtin() {
    // Built on the first call and kept for the life of the program. C++ makes the initialisation
    // of a local static run once even when threads race to it, so the absence rules below can all
    // share this one sheet by reference.
    static const styles::StyleSheet sheet = styles::StyleSheet::builtin();
    return sheet;
}
// The plain auto return type copies the member out of the shared sheet, so a style sheet being
// read owns its fallback and can change it without touching the static one. Each member pointer
// gives a separate function with no arguments, which is the shape the sheet's record passes to
// defaulted as an absence rule.
template <auto M> auto from_builtin() {
    return builtin().*M;
}
} // namespace

template <> struct jsonkit::Enum<styles::TablePart> {
    // A reference to the model's own array, so the JSON spelling of a part has one source.
    // RegionsCodec also indexes that array by the enumerator's value, so the array's order has to
    // follow the enumerators, counting from zero.
    static constexpr const auto& names = styles::table_part_names;
};

template <> struct jsonkit::Record<styles::PartFormat> {
    using F = styles::PartFormat;
    static constexpr std::string_view name = "PartFormat";
    // The order of the entries is the field's position in the record's table, and array forms are
    // read by position. A new field therefore goes at the end, since one put in the middle would
    // shift the meaning of the values after it.
    static constexpr auto fields = std::make_tuple(
        defaulted("chr", &F::chr), defaulted("fill", &F::fill).write(Written::NullWhenAbsent),
        defaulted("borders", &F::borders).write(Written::NullWhenAbsent),
        defaulted("align", &F::align).write(Written::NullWhenAbsent),
        defaulted("vAlign", &F::v_align).write(Written::NullWhenAbsent));
};

namespace {
// The formats of a table style's parts: an object keyed by part name, in part
// order, read from text as the rest of the style is (not buffered, so the
// text's rules hold for its formats). A part named twice keeps the later
// format.
struct RegionsCodec {
    using Map = std::map<styles::TablePart, styles::PartFormat>;
    // Both read overloads resolve names here, so text and node input accept the same parts and
    // word an unknown one alike. The error string is filled only when the result is empty;
    // reporting it is left to the caller, because the reader and the tree fail in different ways.
    static std::optional<styles::TablePart> part_of(std::string_view key, std::string& error) {
        auto part = styles::table_part_from_ooxml(key);
        if (!part)
            error = jsonkit::unknown_variant(key, styles::table_part_names.data(),
                                             styles::table_part_names.size());
        return part;
    }
    // An empty format is kept as no entry: an absent region reads as
    // empty, and the model's own setter drops empty regions too.
    static void keep(Map& entries, styles::TablePart part, styles::PartFormat&& f) {
        // The erase matters for a repeated part: if the first format has a fill and the later one
        // is empty, the later one still wins and the part ends with no entry. Merely skipping the
        // empty format would leave the earlier fill in place. For the same reason insert_or_assign
        // is used, as a plain insert would keep the first format.
        if (f.is_empty())
            entries.erase(part);
        else
            entries.insert_or_assign(part, std::move(f));
    }
    // Entries gather in a local map and reach the output only after the whole object has been
    // read, so a failure halfway leaves the caller's map as it was.
    static bool read(jsonkit::Reader& r, Map& out) {
        Map entries;
        // The callback takes one whole entry, meaning key, colon and format, and returns false as
        // soon as any of them fails.
        const bool ok = jsonkit::read_entries(r, "a map", [&] {
            std::string_view key;
            if (!jsonkit::read_key(r, key))
                return false;
            std::string error;
            auto part = part_of(key, error);
            // An unknown part stops the read before its colon and format are looked at, so the
            // name is what gets reported even if the format after it is malformed too. From here
            // on the entry is known by its enumerator, and the key view is not used again.
            if (!part)
                return r.fail_unplaced(std::move(error));
            styles::PartFormat f;
            if (!jsonkit::parse_colon(r) || !jsonkit::Codec<styles::PartFormat>::read(r, f))
                return false;
            keep(entries, *part, std::move(f));
            return true;
        });
        if (ok)
            out = std::move(entries);
        return ok;
    }
    // The same rules for an object already held as a node. Entries go through keep in the order
    // the object holds them, and the output is again replaced only at the end.
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Map& out) {
        const jsonkit::Object* o = v.as_object();
        if (!o)
            return t.fail(jsonkit::invalid_type(t.describe(v), "a map"));
        Map entries;
        for (const auto& [key, value] : *o) {
            std::string error;
            auto part = part_of(key, error);
            if (!part)
                return t.fail(std::move(error));
            styles::PartFormat f;
            // The format's codec has the tree in hand to report its own error, so the failure is
            // passed on without adding another message.
            if (!jsonkit::Codec<styles::PartFormat>::read(t, value, f))
                return false;
            keep(entries, *part, std::move(f));
        }
        out = std::move(entries);
        return true;
    }
    static bool text(scribola_engine::json::PrettyWriter& w, const Map& m, bool) {
        if (!w.begin_object())
            return false;
        // A std::map iterates by key, so parts come out in enumerator order whatever order they
        // were read in.
        for (const auto& [part, f] : m) {
            w.write_key(styles::table_part_names[static_cast<std::size_t>(part)]);
            if (!scribola_engine::json::write_text(w, f))
                return false;
        }
        return w.end_object();
    }
    // Follows the same order and naming as the text writer, so the two outputs carry the same
    // keys. The map holds each part once, so pushing without a lookup cannot produce a duplicate
    // key. The name is copied into a std::string because the node needs an owned key.
    static jsonkit::Value value(const Map& m) {
        jsonkit::Object o;
        for (const auto& [part, f] : m)
            o.push(std::string(styles::table_part_names[static_cast<std::size_t>(part)]),
                   scribola_engine::json::to_value(f));
        return o;
    }
};
} // namespace

template <> struct jsonkit::Record<styles::TableStyleParts> {
    using P = styles::TableStyleParts;
    static constexpr std::string_view name = "TableStyleParts";
    // Members that may be missing are written as null, while the character formats carry no such
    // rule. The regions go through RegionsCodec, which drops empty formats: a style whose regions
    // are all empty reads as an empty map, and OmitWhenEmpty then leaves the whole "regions" key
    // out when it is written again.
    static constexpr auto fields = std::make_tuple(
        defaulted("borders", &P::borders).write(Written::NullWhenAbsent),
        defaulted("fill", &P::fill).write(Written::NullWhenAbsent),
        defaulted("cellMargins", &P::cell_margins).write(Written::NullWhenAbsent),
        defaulted("headerFill", &P::header_fill).write(Written::NullWhenAbsent),
        defaulted("headerChr", &P::header_chr),
        defaulted("headerBorders", &P::header_borders).write(Written::NullWhenAbsent),
        defaulted("bandFill", &P::band_fill).write(Written::NullWhenAbsent),
        defaulted("bandChr", &P::band_chr),
        defaulted("bandBorders", &P::band_borders).write(Written::NullWhenAbsent),
        defaulted("bandSize", &P::band_size).write(Written::NullWhenAbsent),
        defaulted("colBandSize", &P::col_band_size).write(Written::NullWhenAbsent),
        defaulted("firstColChr", &P::first_col_chr), defaulted("totalChr", &P::total_chr),
        defaulted("totalBorderTop", &P::total_border_top).write(Written::NullWhenAbsent),
        defaulted("firstColFill", &P::first_col_fill).write(Written::NullWhenAbsent),
        defaulted("firstColBorders", &P::first_col_borders).write(Written::NullWhenAbsent),
        defaulted("lastColFill", &P::last_col_fill).write(Written::NullWhenAbsent),
        defaulted("lastColChr", &P::last_col_chr),
        defaulted("lastColBorders", &P::last_col_borders).write(Written::NullWhenAbsent),
        defaulted("totalFill", &P::total_fill).write(Written::NullWhenAbsent),
        defaulted("totalBorders", &P::total_borders).write(Written::NullWhenAbsent),
        defaulted("colBandFill", &P::col_band_fill).write(Written::NullWhenAbsent),
        defaulted("colBandChr", &P::col_band_chr),
        defaulted("colBandBorders", &P::col_band_borders).write(Written::NullWhenAbsent),
        defaulted<RegionsCodec>("regions", &P::regions).write(Written::OmitWhenEmpty));
};

template <> struct jsonkit::Record<styles::Style> {
    using S = styles::Style;
    static constexpr std::string_view name = "Style";
    // "locked" and "default" appear in the output only when true, so their absence has to keep
    // reading as false for a style to survive being written and read back. The member is default_
    // because default is a C++ keyword; the key in the file has no underscore.
    static constexpr auto fields = std::make_tuple(
        defaulted("id", &S::id), defaulted("name", &S::name), defaulted("kind", &S::kind),
        defaulted("basedOn", &S::based_on).write(Written::NullWhenAbsent),
        defaulted("next", &S::next).write(Written::NullWhenAbsent),
        defaulted("linked", &S::linked).write(Written::NullWhenAbsent),
        defaulted("para", &S::para), defaulted("chr", &S::chr),
        defaulted("priority", &S::priority).write(Written::NullWhenAbsent),
        defaulted("quick", &S::quick), defaulted("hidden", &S::hidden),
        defaulted("builtin", &S::builtin),
        defaulted("locked", &S::locked).write(Written::OmitWhenFalse),
        defaulted("default", &S::default_).write(Written::OmitWhenFalse),
        defaulted("table", &S::table).write(Written::NullWhenAbsent));
};

template <> struct jsonkit::Record<styles::StyleSheet> {
    using S = styles::StyleSheet;
    static constexpr std::string_view name = "StyleSheet";
    // The fallback works key by key, not for the sheet as a whole. A sheet holding only "styles":
    // [] keeps its empty list and still takes the default formats and latent styles from the
    // built-in sheet. "defaultParaPresent" likewise follows its own key: giving "defaultPara"
    // alone does not set it, and the built-in flag is used.
    static constexpr auto fields = std::make_tuple(
        defaulted("defaultChr", &S::default_chr, &from_builtin<&S::default_chr>),
        defaulted("defaultPara", &S::default_para, &from_builtin<&S::default_para>),
        defaulted("defaultParaPresent", &S::default_para_present,
                  &from_builtin<&S::default_para_present>),
        defaulted("styles", &S::styles, &from_builtin<&S::styles>),
        defaulted("latentStyles", &S::latent_styles, &from_builtin<&S::latent_styles>));
};

template <> struct jsonkit::Enum<Numbering::LevelSuffix> {
    // These spellings are listed here and not borrowed from the model, so a new enumerator needs
    // its name added at the matching position and the array size raised with it.
    static constexpr std::array<std::string_view, 3> names = {"tab", "space", "nothing"};
};

template <> struct jsonkit::Record<Numbering::Level> {
    using L = Numbering::Level;
    static constexpr std::string_view name = "Level";
    // The helper chosen for a field settles what a missing key means. Swapping with_model_default
    // for defaulted, or the reverse, can change how existing files that lack the key are read,
    // even though nothing changes for files that spell it out.
    static constexpr auto fields = std::make_tuple(
        scribola_engine::json::with_model_default<&L::start>("start"),
        scribola_engine::json::with_model_default<&L::format>("format"),
        scribola_engine::json::with_model_default<&L::text>("text"),
        scribola_engine::json::with_model_default<&L::align>("align"),
        scribola_engine::json::with_model_default<&L::indent>("indent"),
        scribola_engine::json::with_model_default<&L::hanging>("hanging"),
        scribola_engine::json::with_model_default<&L::suffix>("suffix"),
        defaulted("chr", &L::chr),
        scribola_engine::json::with_model_default<&L::restart>("restart"),
        defaulted("restartAfter", &L::restart_after), defaulted("tab", &L::tab),
        defaulted("legal", &L::legal),
        defaulted("style", &L::style).write(Written::NullWhenAbsent));
};

template <> struct jsonkit::Record<Numbering::AbstractNum> {
    using A = Numbering::AbstractNum;
    static constexpr std::string_view name = "AbstractNum";
    // "multi_level_type" is the one key here written with underscores. It is part of the file
    // format as it stands, so making it match its camelCase neighbours would stop existing files
    // from supplying the value.
    static constexpr auto fields = std::make_tuple(
        defaulted("id", &A::id), defaulted("name", &A::name).write(Written::NullWhenAbsent),
        defaulted("levels", &A::levels), defaulted("nsid", &A::nsid),
        defaulted("tmpl", &A::tmpl), defaulted("multi_level_type", &A::multi_level_type));
};

template <> struct jsonkit::Record<Numbering::Num> {
    using N = Numbering::Num;
    static constexpr std::string_view name = "Num";
    // The two override lists are written differently: "levelOverrides" disappears when it is
    // empty, while "startOverrides" has no such rule.
    static constexpr auto fields = std::make_tuple(
        defaulted("id", &N::id), defaulted("abstractId", &N::abstract_id),
        defaulted("startOverrides", &N::start_overrides),
        defaulted("levelOverrides", &N::level_overrides).write(Written::OmitWhenEmpty));
};

template <> struct jsonkit::Record<Numbering> {
    static constexpr std::string_view name = "Numbering";
    static constexpr auto fields = std::make_tuple(defaulted("abstracts", &Numbering::abstracts),
                                                   defaulted("nums", &Numbering::nums));
};

// Angle brackets do not shield a comma from the preprocessor, so the pair's comma splits this into
// two macro arguments. It works only with a variadic macro.
JSON_READERS(std::vector<std::pair<std::uint8_t, std::uint32_t>>);
// These lines stay below the Enum and Record specialisations, because C++ wants an explicit
// specialisation declared before the first use that would instantiate it. Optionals and vectors
// are types of their own and get their own lines.
ENGINE_JSON_DESCRIBED(styles::TablePart);
ENGINE_JSON_DESCRIBED(styles::PartFormat);
ENGINE_JSON_DESCRIBED(styles::TableStyleParts);
ENGINE_JSON_DESCRIBED(std::optional<styles::TableStyleParts>);
ENGINE_JSON_DESCRIBED(styles::Style);
ENGINE_JSON_DESCRIBED(std::vector<styles::Style>);
ENGINE_JSON_DESCRIBED(styles::StyleSheet);
ENGINE_JSON_DESCRIBED(Numbering::LevelSuffix);
ENGINE_JSON_DESCRIBED(Numbering::Level);
ENGINE_JSON_DESCRIBED(std::vector<Numbering::Level>);
ENGINE_JSON_DESCRIBED(Numbering::AbstractNum);
ENGINE_JSON_DESCRIBED(std::vector<Numbering::AbstractNum>);
ENGINE_JSON_DESCRIBED(Numbering::Num);
ENGINE_JSON_DESCRIBED(std::vector<Numbering::Num>);
ENGINE_JSON_DESCRIBED(Numbering);

namespace scribola_engine::json {

// The records are specialised in this source file, where other translation units cannot see them,
// so callers come in through plain functions like this one. The qualified call also switches off
// argument-dependent lookup, which would otherwise bring in any read template of jsonkit through
// the Reader argument.
Read<styles::StyleSheet> read_style_sheet(jsonkit::Reader& r) {
    return scribola_engine::json::read<styles::StyleSheet>(r);
}
// A style read alone goes through the same record as one inside a sheet, so its missing keys
// follow the Style rules and take nothing from the built-in sheet.
Read<styles::Style> read_style(jsonkit::Reader& r) {
    return scribola_engine::json::read<styles::Style>(r);
}
Read<Numbering> read_numbering(jsonkit::Reader& r) {
    return scribola_engine::json::read<Numbering>(r);
}

} // namespace scribola_engine::json
