// The document settings record of the document form.
#include "scribola_engine/json/settings.hpp"

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "colour_codecs.hpp"
#include "describe.hpp"
#include "name_codec.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/equations.hpp"
#include "scribola_engine/json/notes.hpp"
#include "scribola_engine/json/primitives.hpp"

namespace sd = scribola_doc;
using scribola_engine::json::with_model_default;

template <> struct jsonkit::Record<sd::PagePicture> {
    using P = sd::PagePicture;
    static constexpr std::string_view name = "PagePicture";
    static constexpr auto fields =
        std::make_tuple(defaulted("media", &P::media), defaulted("fill_type", &P::fill_type),
                        defaulted("title", &P::title));
};

template <> struct jsonkit::Record<sd::Watermark> {
    using W = sd::Watermark;
    static constexpr std::string_view name = "Watermark";
    static constexpr auto fields = std::make_tuple(
        with_model_default<&W::text>("text"), with_model_default<&W::font>("font"),
        with_model_default<&W::color>("color"), with_model_default<&W::diagonal>("diagonal"),
        with_model_default<&W::semitransparent>("semitransparent"), defaulted("size", &W::size));
};

namespace {

// The zoom's fit rule: one of three names (null is none), kept as the
// model's text.
constexpr std::string_view kZoomFits[] = {"onePage", "pageWidth", "textWidth"};
using ZoomFitCodec =
    jsonkit::OptionalCodec<std::string, scribola_engine::json::NameCodec<kZoomFits, 3>>;

// A saved zoom, or null. Its array form needs both values, [percent, fit]
// with the fit possibly null, where the keyed form lets "fit" be left out.
constexpr std::string_view kZoomPair = "struct Zoom with 2 elements";
struct OptZoomCodec {
    using Opt = std::optional<sd::Zoom>;
    static bool read(jsonkit::Reader& r, Opt& out) {
        if (r.skip_ws() == '[') {
            jsonkit::Reader probe = r;
            jsonkit::Value v;
            // A malformed array fails below, where its own error is placed.
            if (jsonkit::read_value(probe, v, true) && v.as_array()->size() < 2)
                return r.fail(jsonkit::invalid_length(v.as_array()->size(), kZoomPair));
        }
        return jsonkit::Codec<Opt>::read(r, out);
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Opt& out) {
        if (const jsonkit::Array* a = v.as_array(); a && a->size() < 2)
            return t.fail(jsonkit::invalid_length(a->size(), kZoomPair));
        return jsonkit::Codec<Opt>::read(t, v, out);
    }
};

} // namespace

template <> struct jsonkit::Record<sd::Zoom> {
    using Z = sd::Zoom;
    static constexpr std::string_view name = "Zoom";
    static constexpr auto fields =
        std::make_tuple(required("percent", &Z::percent),
                        defaulted<ZoomFitCodec>("fit", &Z::fit).write(Written::NullWhenAbsent));
};

// The settings entry is this description, read in its keyed or array form
// on every road; its theme colours and the hash's [attribute, value] pairs
// are the list and pair readers of their element types. One description
// keeps the readers and the writer to the same keys, order and defaults.
template <> struct jsonkit::Record<sd::Settings> {
    using S = sd::Settings;
    static constexpr std::string_view name = "Settings";
    static constexpr auto fields = std::make_tuple(
        defaulted("trackChanges", &S::track_changes),
        with_model_default<&S::track_moves>("trackMoves"),
        with_model_default<&S::default_tab>("defaultTab"),
        defaulted("evenOddHeaders", &S::even_odd_headers),
        defaulted("mirrorMargins", &S::mirror_margins),
        defaulted("autoHyphenation", &S::auto_hyphenation),
        with_model_default<&S::hyphenation_zone>("hyphenationZone"),
        with_model_default<&S::hyphenate_caps>("hyphenateCaps"),
        defaulted("consecutiveHyphenLimit", &S::consecutive_hyphen_limit),
        defaulted("pageColor", &S::page_color).write(Written::NullWhenAbsent),
        defaulted("pagePicture", &S::page_picture).write(Written::NullWhenAbsent),
        defaulted("watermark", &S::watermark).write(Written::NullWhenAbsent),
        with_model_default<&S::major_font>("majorFont"),
        with_model_default<&S::minor_font>("minorFont"),
        with_model_default<&S::theme_colors>("themeColors"),
        with_model_default<&S::theme_name>("themeName"),
        with_model_default<&S::footnote_format>("footnoteFormat"),
        with_model_default<&S::endnote_format>("endnoteFormat"),
        defaulted("footnotePr", &S::footnote_pr).write(Written::OmitWhenDefault),
        defaulted("endnotePr", &S::endnote_pr).write(Written::OmitWhenDefault),
        defaulted("protection", &S::protection).write(Written::NullWhenAbsent),
        defaulted("protectFormatting", &S::protect_formatting).write(Written::OmitWhenFalse),
        defaulted("protectHash", &S::protect_hash).write(Written::OmitWhenEmpty),
        with_model_default<&S::compat_mode>("compatMode"),
        defaulted("romanFonts", &S::roman_fonts).write(Written::OmitWhenEmpty),
        defaulted("sumParagraphSpacing", &S::sum_paragraph_spacing).write(Written::OmitWhenFalse),
        defaulted("doNotExpandShiftReturn", &S::do_not_expand_shift_return)
            .write(Written::OmitWhenFalse),
        defaulted("allowSpaceOfSameStyleInTable", &S::allow_space_of_same_style_in_table),
        with_model_default<&S::grid_h>("gridH"), with_model_default<&S::grid_v>("gridV"),
        defaulted("math", &S::math), defaulted("bibStyle", &S::bib_style),
        defaulted("attachedTemplate", &S::attached_template),
        defaulted("linkStyles", &S::link_styles), defaulted<OptZoomCodec>("zoom", &S::zoom),
        defaulted("removePersonalInfo", &S::remove_personal_info).write(Written::OmitWhenFalse),
        defaulted("removeDateTime", &S::remove_date_time).write(Written::OmitWhenFalse),
        // Whether the endnotes start a page of their own comes from
        // OpenDocument files; without a key it would be lost on saving. It
        // goes last so that the thirty-seven positions of the array form
        // keep their meaning, and it is written only when set.
        defaulted("endnotesOwnPage", &S::endnotes_own_page).write(Written::OmitWhenFalse),
        // Likewise the line gap an OpenDocument file leaves out.
        defaulted("noLineGap", &S::no_line_gap).write(Written::OmitWhenFalse));
};

JSON_READERS(std::optional<sd::PagePicture>);
JSON_READERS(std::optional<sd::Watermark>);
JSON_READERS(std::optional<sd::Zoom>);
JSON_READERS(std::vector<sd::props::Rgb>);
JSON_READERS(std::vector<std::pair<std::string, std::string>>);
ENGINE_JSON_DESCRIBED(sd::PagePicture);
ENGINE_JSON_DESCRIBED(sd::Watermark);
ENGINE_JSON_DESCRIBED(sd::Zoom);
ENGINE_JSON_DESCRIBED(sd::Settings);

namespace scribola_engine::json {

Read<Settings> read_settings(jsonkit::Reader& r) {
    return scribola_engine::json::read<Settings>(r);
}

bool write_settings(PrettyWriter& w, const Settings& settings) {
    return write_text(w, settings);
}

jsonkit::Value settings_to_value(const Settings& settings) {
    return to_value(settings);
}

} // namespace scribola_engine::json
