// Content controls: the control, its lock, its kind and the entries of a list.
#include "scribola_engine/json/controls.hpp"

#include <string>
#include <string_view>

#include "char_codec.hpp"
#include "core_base/text.hpp"

namespace control = scribola_doc::control;
using control::ContentControl;
using control::ControlKind;

namespace {

// The one code point a UTF-8 text holds, or false when it holds none or more.
bool single_char(std::string_view s, char32_t& out) {
    // Plain char may be signed, which would turn bytes from 0x80 up into negative numbers in the
    // masks and shifts below.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    // Must come before the lead byte is read, as an empty text has none.
    if (n == 0)
        return false;
    // The lead byte gives the length of its sequence, and comparing that with the whole size
    // refuses longer texts: "ab" has a lead length of 1 but a size of 2. The text must already be
    // valid UTF-8, since the bytes after the lead are masked and not tested.
    std::size_t len = core_base::text::utf8_lead_length(p[0]);
    if (len != n)
        return false;
    // Strips the length marker from the lead byte, then each further byte adds six bits. For C3 A9
    // the lead leaves 3, and 3 shifted by six with 0x29 added gives U+00E9.
    char32_t c = len == 1 ? p[0] : len == 2 ? p[0] & 0x1F : len == 3 ? p[0] & 0x0F : p[0] & 0x07;
    for (std::size_t i = 1; i < len; ++i)
        c = (c << 6) | (p[i] & 0x3F);
    out = c;
    return true;
}

// A character that is no Unicode scalar value is written as U+FFFD, so that
// what is written always reads back.
std::string utf8(char32_t c) {
    // Done before the ranges are tested, so the branches below meet only values that UTF-8 can
    // encode; the replacement itself takes the three-byte branch.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    std::string s;
    // The limits follow the bits each length can carry: 7 in one byte, 11 in two, 16 in three and
    // 21 in four.
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For U+2612 the three parts are 0x2, 0x18 and 0x12, which gives the bytes E2 98 92.
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

constexpr std::string_view kCharacter = "a character";

} // namespace

// A character is a string of one: anything else, another kind of value
// included, is refused as not being one.
bool jsonkit::Codec<char32_t>::read(Reader& r, char32_t& out) {
    std::string_view s;
    // Passing kCharacter makes the error for a number or an object name a character as what was
    // expected, not a string.
    if (!read_str(r, s, kCharacter))
        return false;
    // Here the value is a string but of the wrong length, such as "" or "ab", so it is reported as
    // a bad value and not as a bad type.
    if (!single_char(s, out))
        return r.fail(invalid_value(describe_string(s), kCharacter));
    return true;
}
bool jsonkit::Codec<char32_t>::read(Tree& t, const Value& v, char32_t& out) {
    const std::string* s = v.as_string();
    // The same split as in the text reader: another kind of value is a type error, a string that
    // is not one character a value error.
    if (!s)
        return t.fail(invalid_type(describe(v), kCharacter));
    if (!single_char(*s, out))
        return t.fail(invalid_value(describe_string(*s), kCharacter));
    return true;
}

bool scribola_engine::json::Out<char32_t>::text(PrettyWriter& w, char32_t c, bool) {
    w.string(utf8(c));
    return true;
}
jsonkit::Value scribola_engine::json::Out<char32_t>::value(char32_t c) {
    return utf8(c);
}

template <> struct jsonkit::Enum<control::ControlLock> {
    // Names are found by position: an enumerator with the number 2 is written as "contentLocked".
    // Moving an entry changes the meaning of documents already saved.
    static constexpr std::array<std::string_view, 4> names = {"unlocked", "sdtLocked",
                                                              "contentLocked", "sdtContentLocked"};
};

template <> struct jsonkit::Record<control::ListItem> {
    static constexpr std::string_view name = "ListItem";
    static constexpr auto fields = std::make_tuple(defaulted("display", &control::ListItem::display),
                                                   defaulted("value", &control::ListItem::value));
};

template <> struct jsonkit::Record<ControlKind::RichText> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::RichText";
    // With no fields, the case is written as its tag alone: {"type": "richText"}.
    static constexpr auto fields = std::tuple<>();
};
template <> struct jsonkit::Record<ControlKind::Text> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::Text";
    static constexpr auto fields =
        std::make_tuple(defaulted("multiLine", &ControlKind::Text::multi_line));
};
template <> struct jsonkit::Record<ControlKind::CheckBox> {
    using C = ControlKind::CheckBox;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::CheckBox";
    // All five keys must be present, so a check box that lacks one of them is refused and not
    // filled in from defaults. The two characters are strings of one code point.
    static constexpr auto fields = std::make_tuple(
        required("checked", &C::checked), required("checkedChar", &C::checked_char),
        required("checkedFont", &C::checked_font), required("uncheckedChar", &C::unchecked_char),
        required("uncheckedFont", &C::unchecked_font));
};
template <> struct jsonkit::Record<ControlKind::ComboBox> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::ComboBox";
    // The list must be given even when it has no entries, as [], while the last value may be
    // missing.
    static constexpr auto fields =
        std::make_tuple(required("items", &ControlKind::ComboBox::items),
                        defaulted("lastValue", &ControlKind::ComboBox::last_value));
};
template <> struct jsonkit::Record<ControlKind::DropDown> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::DropDown";
    // The keys are the same as those of a combo box, so only the tag tells the two cases apart on
    // reading.
    static constexpr auto fields =
        std::make_tuple(required("items", &ControlKind::DropDown::items),
                        defaulted("lastValue", &ControlKind::DropDown::last_value));
};
template <> struct jsonkit::Record<ControlKind::Date> {
    using D = ControlKind::Date;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::Date";
    static constexpr auto fields =
        std::make_tuple(defaulted("fullDate", &D::full_date), defaulted("format", &D::format),
                        defaulted("lid", &D::lid), defaulted("calendar", &D::calendar),
                        defaulted("storeAs", &D::store_as));
};
template <> struct jsonkit::Record<ControlKind::Picture> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::Picture";
    static constexpr auto fields = std::tuple<>();
};
template <> struct jsonkit::Record<ControlKind::Gallery> {
    using G = ControlKind::Gallery;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::Gallery";
    static constexpr auto fields =
        std::make_tuple(defaulted("list", &G::list), defaulted("gallery", &G::gallery),
                        defaulted("category", &G::category), defaulted("unique", &G::unique));
};
template <> struct jsonkit::Record<ControlKind::RepeatingSection> {
    using S = ControlKind::RepeatingSection;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::RepeatingSection";
    static constexpr auto fields = std::make_tuple(
        defaulted("title", &S::title), defaulted("noInsertDelete", &S::no_insert_delete));
};
template <> struct jsonkit::Record<ControlKind::RepeatingSectionItem> {
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "ControlKind::RepeatingSectionItem";
    static constexpr auto fields = std::tuple<>();
};
template <> struct jsonkit::Union<ControlKind> {
    static constexpr std::string_view name = "ControlKind";
    // The tag goes into the same object as the members of the case, so no case record may have a
    // member with the key "type".
    static constexpr std::string_view tag = "type";
    // The writer picks the name by the index of the variant's active alternative, so this list
    // must keep the order and number of the alternatives: index 2 is written as "checkBox". A new
    // case needs its name at the same place, and a Record of its own.
    static constexpr std::array<std::string_view, 10> names{
        "richText", "text",    "checkBox", "comboBox",         "dropDown",
        "date",     "picture", "gallery",  "repeatingSection", "repeatingSectionItem"};
    // Takes a non-const reference, and the writers cast const away to call it, so it must do no
    // more than hand out the variant.
    static auto& get(ControlKind& k) { return k.v; }
};

// The id and the run properties are left out when absent; the markup kept
// as text when empty.
template <> struct jsonkit::Record<ContentControl> {
    using C = ContentControl;
    static constexpr std::string_view name = "ContentControl";
    // The kind is an object nested under its own key, with its own tag, as in {"kind": {"type":
    // "picture"}}. A member marked OmitWhenEmpty leaves no key behind when empty, so it comes back
    // as the default of the member.
    static constexpr auto fields = std::make_tuple(
        defaulted("id", &C::id), defaulted("tag", &C::tag), defaulted("title", &C::title),
        defaulted("lock", &C::lock), defaulted("placeholder", &C::placeholder),
        defaulted("showingPlaceholder", &C::showing_placeholder),
        defaulted("temporary", &C::temporary), defaulted("kind", &C::kind),
        defaulted("placeholderText", &C::placeholder_text), defaulted("block", &C::block),
        defaulted("rprXml", &C::rpr_xml).write(Written::OmitWhenEmpty),
        defaulted("runProps", &C::run_props),
        defaulted("extra", &C::extra).write(Written::OmitWhenEmpty),
        defaulted("endPrXml", &C::end_pr_xml).write(Written::OmitWhenEmpty));
};

// Readers alone are built for this list: the writer for vectors walks the elements itself and
// calls the writer of each item.
JSON_READERS(std::vector<control::ListItem>);
ENGINE_JSON_DESCRIBED(control::ControlLock);
ENGINE_JSON_DESCRIBED(control::ListItem);
ENGINE_JSON_DESCRIBED(ControlKind);
ENGINE_JSON_DESCRIBED(ContentControl);
// This list gets a writer table as well, so it can be written as a whole through the tables.
ENGINE_JSON_DESCRIBED(std::vector<ContentControl>);

namespace scribola_engine::json {

// The buffered node and the value tree are separate sources with their own readers, hence the two
// functions for one type.
Read<ContentControl> content_control_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ContentControl>(node);
}
Read<ContentControl> content_control_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<ContentControl>(v);
}
Read<ControlKind> control_kind_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ControlKind>(node);
}
bool write_content_control(PrettyWriter& w, const ContentControl& control) {
    // Members go out one after another, so a false result can leave part of the control already in
    // the writer; the caller must not ignore it.
    return write_text(w, control);
}
jsonkit::Value content_control_to_value(const ContentControl& control) {
    return to_value(control);
}

} // namespace scribola_engine::json
