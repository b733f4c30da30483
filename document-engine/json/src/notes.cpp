// Number formats and note properties.
#include "scribola_engine/json/notes.hpp"

#include "describe.hpp"
#include "scribola_engine/json/primitives.hpp"

namespace section = scribola_doc::section;

// Describes number formats and the note properties built on them, and offers readers for text,
// values and buffered nodes. The three enumerations take their names from the model's lists, and
// the table of the note properties ties four keys to their members. The functions at the end pass
// the wanted type to the shared read, from_value, from_buffer and to_value templates.
template <> struct jsonkit::Enum<section::NumFormat> {
    static constexpr const auto& names = section::num_format_names;
};
template <> struct jsonkit::Enum<section::NotePosition> {
    static constexpr const auto& names = section::note_pos_names;
};
template <> struct jsonkit::Enum<section::NoteRestart> {
    static constexpr const auto& names = section::note_restart_names;
};

// The note properties' one description serves every road (text, buffered
// node, value tree), so a section's notes read alike wherever they stand.
template <> struct jsonkit::Record<section::NoteProps> {
    static constexpr std::string_view name = "NoteProps";
    // Every field is defaulted, so an object that names only some of the four keys, or none, still
    // reads.
    static constexpr auto fields =
        std::make_tuple(defaulted("pos", &section::NoteProps::pos),
                        defaulted("numFmt", &section::NoteProps::num_fmt),
                        defaulted("numStart", &section::NoteProps::num_start),
                        defaulted("numRestart", &section::NoteProps::num_restart));
};

// These two optionals take JSON_READERS, while the optional number format below takes
// ENGINE_JSON_DESCRIBED.
JSON_READERS(std::optional<section::NotePosition>);
JSON_READERS(std::optional<section::NoteRestart>);
ENGINE_JSON_DESCRIBED(section::NumFormat);
ENGINE_JSON_DESCRIBED(section::NotePosition);
ENGINE_JSON_DESCRIBED(section::NoteRestart);
ENGINE_JSON_DESCRIBED(section::NoteProps);
ENGINE_JSON_DESCRIBED(std::optional<section::NumFormat>);

namespace scribola_engine::json {

Read<NumFormat> read_num_format(jsonkit::Reader& r) {
    return scribola_engine::json::read<NumFormat>(r);
}
// Unlike read_num_format, this can succeed without a format, so the caller has to check the inner
// optional as well.
Read<std::optional<NumFormat>> read_opt_num_format(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<NumFormat>>(r);
}
Read<NumFormat> num_format_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<NumFormat>(v);
}
Read<NumFormat> num_format_from_buffer(const jsonkit::Value& node) {
    return from_buffer<NumFormat>(node);
}
// Despite its name this returns a JSON value, not a string, ready to be put into an object.
jsonkit::Value num_format_name(NumFormat f) {
    return to_value(f);
}
Read<NoteProps> read_note_props(jsonkit::Reader& r) {
    return scribola_engine::json::read<NoteProps>(r);
}
Read<NoteProps> note_props_from_buffer(const jsonkit::Value& node) {
    return from_buffer<NoteProps>(node);
}

} // namespace scribola_engine::json
