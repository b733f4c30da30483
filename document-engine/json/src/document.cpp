// The top level of the document form: the document, its parts, the core
// properties.
#include "scribola_engine/json/document.hpp"

#include <array>
#include <optional>
#include <vector>

#include "core_base/base64_fault.hpp"

#include "block_codecs.hpp"
#include "colour_codecs.hpp"
#include "describe.hpp"
#include "jsonkit/record.hpp"
#include "name_codec.hpp"
#include "object_hooks.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/colours.hpp"
#include "scribola_engine/json/primitives.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/settings.hpp"
#include "scribola_engine/json/styles.hpp"

namespace doc = scribola_doc;

namespace {

// A part's text-box settings as the form holds them.
struct TextBoxBody {
    // These initialisers are what an omitted body means: part_form compares a part with a default
    // TextBoxBody to decide whether to write one, and adopt_part falls back to one when none was
    // read. Changing a value here changes how existing texts without a body are understood.
    std::string vert = "horz";
    std::string anchor = "top";
    std::optional<std::uint32_t> next;
    std::optional<std::array<std::uint32_t, 4>> inset;
    bool auto_fit = false;
    std::optional<doc::Rgb> auto_color;
    // Compares member by member, so a member added to the struct joins the test in part_form
    // without further work.
    bool operator==(const TextBoxBody&) const = default;
};

// The shape between doc::Part, which holds the text-box settings flat, and the JSON, which nests
// them under "body". part_form and adopt_part convert in the two directions and must cover the
// same members.
struct PartForm {
    doc::PartKind kind = doc::PartKind::Header;
    doc::Blocks blocks;
    std::optional<TextBoxBody> body;
};

PartForm part_form(const doc::Part& p) {
    PartForm f;
    f.kind = p.kind;
    f.blocks = p.blocks;
    // Filled by position, in the order TextBoxBody declares its members. vert and anchor are both
    // text, so swapping them would still compile and would exchange their values.
    TextBoxBody b{p.vert, p.anchor, p.next, p.inset, p.auto_fit, p.auto_color};
    // A part with "horz", "top", no auto fit and the three optionals unset gets no body. Changing
    // the anchor alone to "center" gives a body that carries all six settings.
    if (!(b == TextBoxBody{}))
        f.body = std::move(b);
    return f;
}

// The reverse of part_form. It moves the blocks and the body out of the form, which must not be
// used for its contents afterwards.
doc::Part adopt_part(PartForm&& f) {
    doc::Part p;
    p.kind = f.kind;
    p.blocks = std::move(f.blocks);
    TextBoxBody b = f.body ? std::move(*f.body) : TextBoxBody{};
    p.vert = std::move(b.vert);
    p.anchor = std::move(b.anchor);
    p.next = b.next;
    p.inset = b.inset;
    p.auto_fit = b.auto_fit;
    p.auto_color = b.auto_color;
    return p;
}

using scribola_engine::json::NameCodec;
// The lengths of these two arrays are repeated as the 4 and the 3 in the NameCodec arguments of
// the TextBoxBody record, so a name added here needs that number changed too.
constexpr std::string_view kVerts[] = {"horz", "vert", "vert270", "stacked"};
constexpr std::string_view kAnchors[] = {"top", "center", "bottom"};

using PartMap = std::map<std::uint32_t, doc::Part>;

// Used for reading only: write_document takes its values straight from a Document. A new member
// therefore needs a place here, in the field table, in adopt_document and in write_document, or it
// is lost in one direction.
struct DocumentForm {
    doc::Blocks body;
    doc::SectionProps last_section;
    PartMap parts;
    doc::styles::StyleSheet styles;
    doc::Numbering numbering;
    std::map<std::uint32_t, doc::CommentInfo> comments;
    std::vector<doc::Revision> revisions;
    doc::Settings settings;
    doc::CoreProps core;
    std::vector<doc::Source> sources;
    std::vector<doc::CustomProp> custom_props;
    doc::NoteSeparators footnote_separators, endnote_separators;
    std::map<std::string, doc::Bytes> media, passthrough;
    std::vector<doc::BuildingBlock> glossary;
};

// This and the next two functions supply the values for a missing "body", "lastSection" or
// "styles". The form has to carry them itself, because adopt_document overwrites those members of
// its new document with whatever the form holds.
doc::Blocks new_body() {
    return doc::Document::new_().body;
}
doc::SectionProps new_section() {
    return doc::Document::new_().last_section;
}
doc::styles::StyleSheet new_styles() {
    return doc::Document::new_().styles;
}

} // namespace

template <> struct jsonkit::Record<TextBoxBody> {
    using B = TextBoxBody;
    // The same name is spelt out in the messages of PartBodyCodec, so a null body and other wrong
    // types are reported against one type name.
    static constexpr std::string_view name = "TextBody";
    static constexpr auto fields = std::make_tuple(
        defaulted<NameCodec<kVerts, 4>>("vert", &B::vert,
                                        &scribola_engine::json::model_default<&B::vert>),
        defaulted<NameCodec<kAnchors, 3>>("anchor", &B::anchor,
                                          &scribola_engine::json::model_default<&B::anchor>),
        defaulted("next", &B::next).write(Written::NullWhenAbsent),
        defaulted("inset", &B::inset).write(Written::NullWhenAbsent),
        defaulted("autoFit", &B::auto_fit), defaulted("autoColor", &B::auto_color));
};

namespace {
// A part's text-box settings: left out when all are the defaults, but never
// null when given.
struct PartBodyCodec {
    // No JSON value but null begins with n, so the first character after the blanks is enough to
    // tell it apart before the record's own reader is tried.
    static bool read(jsonkit::Reader& r, std::optional<TextBoxBody>& out) {
        if (r.skip_ws() == 'n')
            return jsonkit::fail_invalid_type(r, "struct TextBody");
        TextBoxBody b;
        if (!jsonkit::Codec<TextBoxBody>::read(r, b))
            return false;
        // Assigned only once the whole record has been read, so a failure leaves the caller's
        // optional as it was.
        out = std::move(b);
        return true;
    }
    // The same rule for a value already parsed, where null is known by its kind rather than by its
    // first letter.
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::optional<TextBoxBody>& out) {
        if (v.is_null())
            return t.fail(jsonkit::invalid_type(t.describe(v), "struct TextBody"));
        TextBoxBody b;
        if (!jsonkit::Codec<TextBoxBody>::read(t, v, b))
            return false;
        out = std::move(b);
        return true;
    }
};
} // namespace

template <> struct jsonkit::Record<PartForm> {
    static constexpr std::string_view name = "Part";
    // A part without "kind" or "blocks" is refused. A missing "body" is accepted, stays unset in
    // the form and becomes the default settings in adopt_part.
    static constexpr auto fields =
        std::make_tuple(required("kind", &PartForm::kind), required("blocks", &PartForm::blocks),
                        defaulted<PartBodyCodec>("body", &PartForm::body));
};

template <> struct jsonkit::Record<doc::CoreProps> {
    using C = doc::CoreProps;
    static constexpr std::string_view name = "CoreProps";
    static constexpr auto fields = std::make_tuple(
        defaulted("title", &C::title), defaulted("subject", &C::subject),
        defaulted("creator", &C::creator), defaulted("keywords", &C::keywords),
        defaulted("description", &C::description), defaulted("category", &C::category),
        defaulted("lastModifiedBy", &C::last_modified_by), defaulted("created", &C::created),
        defaulted("modified", &C::modified), defaulted("revision", &C::revision));
};

template <> struct jsonkit::Record<doc::CommentInfo> {
    using C = doc::CommentInfo;
    static constexpr std::string_view name = "Comment";
    // The comment's id is not among the fields, since it is the key of the entry in the "comments"
    // map. Reading goes through CommentsCodec and writing through the loop in write_document.
    static constexpr auto fields = std::make_tuple(
        defaulted("author", &C::author), defaulted("initials", &C::initials),
        defaulted("date", &C::date), defaulted("parent", &C::parent).write(Written::NullWhenAbsent),
        defaulted("resolved", &C::resolved), defaulted("part", &C::part),
        defaulted("durableId", &C::durable_id), defaulted("dateUtc", &C::date_utc));
};

template <> struct jsonkit::Enum<doc::Revision::Kind> {
    // The names carry no enumerator beside them, so they pair with Revision::Kind by position.
    // Reordering either side would change the meaning of stored texts.
    static constexpr std::array<std::string_view, 3> names = {"insert", "delete", "format"};
};

template <> struct jsonkit::Record<doc::Revision> {
    using R = doc::Revision;
    static constexpr std::string_view name = "Revision";
    // Keys are matched as spelt here: "move_name" has an underscore, while other records use forms
    // such as "durableId".
    static constexpr auto fields =
        std::make_tuple(defaulted("kind", &R::kind), defaulted("author", &R::author),
                        defaulted("date", &R::date), defaulted("move_name", &R::move_name));
};

template <> struct jsonkit::Record<doc::Source> {
    using S = doc::Source;
    static constexpr std::string_view name = "Source";
    // source_from_value reads a single source through this same table, so it takes the same keys
    // as an entry of the document's "sources".
    static constexpr auto fields = std::make_tuple(
        defaulted("tag", &S::tag), defaulted("kind", &S::kind), defaulted("author", &S::author),
        defaulted("title", &S::title), defaulted("year", &S::year),
        defaulted("publisher", &S::publisher), defaulted("city", &S::city),
        defaulted("journal", &S::journal), defaulted("volume", &S::volume),
        defaulted("pages", &S::pages), defaulted("url", &S::url), defaulted("editor", &S::editor),
        defaulted("edition", &S::edition), defaulted("issue", &S::issue),
        defaulted("month", &S::month), defaulted("day", &S::day),
        defaulted("accessed", &S::accessed), defaulted("doi", &S::doi));
};

template <> struct jsonkit::Record<doc::CustomProp> {
    using P = doc::CustomProp;
    static constexpr std::string_view name = "CustomProp";
    static constexpr auto fields = std::make_tuple(
        defaulted("name", &P::name), defaulted("kind", &P::kind), defaulted("value", &P::value));
};

template <> struct jsonkit::Record<doc::BuildingBlock> {
    using B = doc::BuildingBlock;
    static constexpr std::string_view name = "BuildingBlock";
    // The five fields marked OmitWhenEmpty may be missing from written text. That is harmless on
    // reading because they are defaulted, and making one of them required would refuse blocks
    // written without it.
    static constexpr auto fields = std::make_tuple(
        defaulted("name", &B::name), defaulted("gallery", &B::gallery),
        defaulted("category", &B::category),
        defaulted("description", &B::description).write(Written::OmitWhenEmpty),
        defaulted("guid", &B::guid).write(Written::OmitWhenEmpty),
        defaulted("style", &B::style).write(Written::OmitWhenEmpty),
        defaulted("types", &B::types).write(Written::OmitWhenEmpty),
        defaulted("behaviors", &B::behaviors).write(Written::OmitWhenEmpty),
        defaulted("blocks", &B::blocks));
};

// These lines stand below the Record and Enum specialisations because C++ wants an explicit
// specialisation declared before the first use that would otherwise instantiate the general
// template.
ENGINE_JSON_DESCRIBED(doc::CommentInfo);
ENGINE_JSON_DESCRIBED(doc::Revision::Kind);
ENGINE_JSON_DESCRIBED(doc::Revision);
ENGINE_JSON_DESCRIBED(std::vector<doc::Revision>);
ENGINE_JSON_DESCRIBED(doc::Source);
ENGINE_JSON_DESCRIBED(std::vector<doc::Source>);
ENGINE_JSON_DESCRIBED(doc::CustomProp);
ENGINE_JSON_DESCRIBED(std::vector<doc::CustomProp>);
ENGINE_JSON_DESCRIBED(doc::BuildingBlock);
ENGINE_JSON_DESCRIBED(std::vector<doc::BuildingBlock>);

JSON_READERS(TextBoxBody);
JSON_READERS(PartForm);
ENGINE_JSON_DESCRIBED(doc::CoreProps);

// --- the parts map: keys are ids in decimal --------------------------------------

namespace {

// Given for a key that does not even begin like a number, such as an empty one or "abc". A key
// that starts well and goes wrong later gets the message of the step that failed.
constexpr std::string_view kNotAnId = "invalid value: expected key to be a number in quotes";

// An id key from its first byte inside the quotes: one JSON number, a whole
// number from 0 to 4294967295, as a value would be read.
bool read_id_number(jsonkit::Reader& r, std::uint32_t& id) {
    // A minus sign is let through although ids are unsigned, so that read_unsigned judges the
    // number and reports it as a bad number, not as a key that is no number.
    const int c = r.peek();
    if (c != '-' && !(c >= '0' && c <= '9'))
        return r.fail_peek(kNotAnId);
    std::uint64_t n = 0;
    if (!jsonkit::read_unsigned(r, 0xFFFFFFFF, "u32", n))
        return false;
    // The limit passed above, 0xFFFFFFFF or 4294967295, is the largest 32-bit value, so this
    // narrowing loses nothing.
    id = static_cast<std::uint32_t>(n);
    return true;
}

// The id of a key in text, read from its bytes as they are written: the
// closing quote must follow the number at once.
bool read_id_key(jsonkit::Reader& r, std::uint32_t& id) {
    r.bump(); // the opening quote, found by map_has_next_key
    if (!read_id_number(r, id))
        return false;
    if (r.peek() != '"')
        return r.fail_peek(jsonkit::msg::expected_quote);
    r.bump();
    return true;
}

// The id of a key of a tree, its text unescaped: the same number, and
// nothing after it.
bool part_id(std::string_view key, std::uint32_t& id, std::string& error) {
    // A second reader over the key alone lets the tree path share read_id_number with the text
    // path, so both apply the same range and the same number syntax.
    jsonkit::Reader r(key);
    // fail_peek is reached only when the number was good but characters remain, and it records the
    // error that is picked up below.
    if (read_id_number(r, id) && (r.at_end() || r.fail_peek(jsonkit::msg::expected_quote)))
        return true;
    // Only the message is handed on, because a position in this small reader would count from the
    // start of the key and not from the start of the document.
    error = r.error().message;
    return false;
}

// A map keyed by ids in decimal; an id given twice keeps the later entry,
// as a map of the form does, though a key given twice in a record fails.
template <class Form, class T, T (*Adopt)(Form&&)> struct IdMapCodec {
    using Map = std::map<std::uint32_t, T>;
    static bool read(jsonkit::Reader& r, Map& out) {
        // Entries gather in a local map that replaces the caller's only after the last one
        // succeeds, so a fault in the third entry does not leave two behind in the result.
        Map entries;
        const bool ok = jsonkit::read_entries(r, "a map", [&] {
            std::uint32_t id = 0;
            if (!read_id_key(r, id))
                return false;
            // A fresh form for each entry, so that a field missing here cannot keep the value of
            // the entry before.
            Form f{};
            if (!jsonkit::parse_colon(r) || !jsonkit::Codec<Form>::read(r, f))
                return false;
            // Given "7" twice, the second entry replaces the first; emplace would keep the first
            // instead. Adopt turns the form into the stored type just before it goes in.
            entries.insert_or_assign(id, Adopt(std::move(f)));
            return true;
        });
        if (ok)
            out = std::move(entries);
        return ok;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Map& out) {
        const jsonkit::Object* o = v.as_object();
        if (!o)
            return t.fail(jsonkit::invalid_type(t.describe(v), "a map"));
        Map entries;
        for (const auto& [key, value] : *o) {
            std::uint32_t id = 0;
            std::string error;
            // part_id knows nothing of the tree, so its message comes back in a string and is
            // raised here.
            if (!part_id(key, id, error))
                return t.fail(std::move(error));
            Form f{};
            if (!jsonkit::Codec<Form>::read(t, value, f))
                return false;
            entries.insert_or_assign(id, Adopt(std::move(f)));
        }
        out = std::move(entries);
        return true;
    }
};

// IdMapCodec needs a function from form to stored type. A comment is its own form, so this one
// passes it through unchanged.
doc::CommentInfo same_comment(doc::CommentInfo&& c) {
    return std::move(c);
}

using PartsCodec = IdMapCodec<PartForm, doc::Part, &adopt_part>;
using CommentsCodec = IdMapCodec<doc::CommentInfo, doc::CommentInfo, &same_comment>;

// Named bytes: Base64 text (or, read only, an array of byte values); a name
// given twice keeps the later bytes, as the id maps keep the later entry.
// The decoded bytes are never more than the text that holds them. Text that
// does not decode is refused with the decoder's account of its fault.
// A picture may be tens of megabytes: the text is decoded strictly in one
// pass straight into the buffer the document keeps, sized once from the
// text, never held aside and copied.
constexpr std::string_view kByteMap = "a map of part names to base64 text or byte arrays";
constexpr std::string_view kBytes = "base64 text or an array of bytes";
struct ByteMapCodec {
    using Map = std::map<std::string, doc::Bytes>;
    // The value of a character of the standard alphabet; 64 for any other.
    static constexpr std::array<std::uint8_t, 256> kSextets = [] {
        std::array<std::uint8_t, 256> t{};
        // 64 is one more than the largest sextet, 63, so it cannot be mistaken for a value.
        // Because '=', blanks and line breaks keep it, the lookup in strict refuses them with no
        // test of their own.
        t.fill(64);
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // The position in the alphabet is the value: 'A' is 0, 'a' is 26, '0' is 52 and '/' is 63.
        // The cast to unsigned char matters here and in strict, as a plain char may be negative
        // and would index outside the table.
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
        return t;
    }();
    // The bytes of strict, padded Base64 text, or nothing when it is not.
    static std::optional<std::vector<std::uint8_t>> strict(std::string_view text) {
        // Unpadded text such as "TWE" stops here. Empty text passes, skips the loop and gives no
        // bytes, which counts as success and not as a fault.
        if (text.size() % 4 != 0)
            return std::nullopt;
        // Sized for text without padding, three bytes to each quad, so 8 characters make room for
        // 6. The resize at the end cuts off the one or two bytes that padding left unused, and
        // shrinking a vector does not reallocate it.
        std::vector<std::uint8_t> out(text.size() / 4 * 3);
        std::size_t at = 0;
        for (std::size_t i = 0; i < text.size(); i += 4) {
            // Only the last quad may have padding. An '=' in an earlier quad, or one followed by a
            // letter as in "AB=C", is looked up like any character, yields 64 and is refused.
            const bool last = i + 4 == text.size();
            // Padding stands only at the end of the last quad: "x=" or "==".
            const std::size_t pad =
                last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
            // For "TWE=" the values are 19, 22 and 4 with pad 1, and the quad becomes 0x4D6100:
            // its low byte is zero, so the bytes 0x4D and 0x61 come out. "TWF=" gives 0x4D6140,
            // whose low byte is not zero, and is refused, so two spellings cannot stand for the
            // same bytes.
            std::uint32_t quad = 0;
            for (std::size_t k = 0; k < 4 - pad; ++k) {
                const std::uint8_t v = kSextets[static_cast<unsigned char>(text[i + k])];
                if (v == 64)
                    return std::nullopt;
                // The four characters land at shifts 18, 12, 6 and 0, filling 24 bits from the
                // top. Padded places stay zero.
                quad |= std::uint32_t{v} << (18 - 6 * k);
            }
            // The bits past the last whole byte must be zero.
            if ((pad == 1 && (quad & 0xFF)) || (pad == 2 && (quad & 0xFFFF)))
                return std::nullopt;
            // The first byte is present in every quad, as pad is at most 2; the second needs pad
            // below 2 and the third needs pad 0.
            out[at++] = static_cast<std::uint8_t>(quad >> 16);
            if (pad < 2)
                out[at++] = static_cast<std::uint8_t>(quad >> 8);
            if (pad < 1)
                out[at++] = static_cast<std::uint8_t>(quad);
        }
        out.resize(at);
        return out;
    }
    // The bytes of strict Base64 text into `out`; else what is wrong with it.
    static std::string decode(std::string_view text, doc::Bytes& out) {
        auto decoded = strict(text);
        if (!decoded) {
            // The fault is looked for only after strict has refused the text, so good text is
            // passed over once. The fallback wording is needed because callers take an empty
            // string for success, and an empty fault would let bad text through with no bytes set.
            std::string fault = core_base::text::base64_fault(text);
            return fault.empty() ? std::string("invalid base64 text") : fault;
        }
        out = doc::Bytes(std::move(*decoded));
        return {};
    }
    // The first character after the blanks picks the form: a quote for Base64, a bracket for a
    // list of numbers. Anything else, null included, is refused with kBytes as the expected type.
    static bool bytes(jsonkit::Reader& r, doc::Bytes& out) {
        const int c = r.skip_ws();
        if (c == '"') {
            std::string_view text;
            if (!jsonkit::read_str(r, text))
                return false;
            const std::string fault = decode(text, out);
            // An empty fault yields true; otherwise the reader records the fault and the call
            // reports failure.
            return fault.empty() || r.fail(fault);
        }
        if (c != '[')
            return jsonkit::fail_invalid_type(r, kBytes);
        std::vector<std::uint8_t> raw;
        if (!jsonkit::Codec<std::vector<std::uint8_t>>::read(r, raw))
            return false;
        out = std::move(raw);
        return true;
    }
    // Makes the same choice by the kind of the parsed value. The string goes through the same
    // decode, so the accepted Base64 and the wording of its faults agree with the text path.
    static bool bytes(jsonkit::Tree& t, const jsonkit::Value& v, doc::Bytes& out) {
        if (const std::string* s = v.as_string()) {
            std::string fault = decode(*s, out);
            return fault.empty() || t.fail(std::move(fault));
        }
        if (!v.as_array())
            return t.fail(jsonkit::invalid_type(t.describe(v), kBytes));
        std::vector<std::uint8_t> raw;
        if (!jsonkit::Codec<std::vector<std::uint8_t>>::read(t, v, raw))
            return false;
        out = std::move(raw);
        return true;
    }
    static bool read(jsonkit::Reader& r, Map& out) {
        Map entries;
        const bool ok = jsonkit::read_entries(r, kByteMap, [&] {
            std::string_view k;
            if (!jsonkit::read_key(r, k))
                return false;
            // The key read above is only a view, so its characters are copied before the reader
            // moves on to the value.
            std::string key(k);
            doc::Bytes b;
            if (!jsonkit::parse_colon(r) || !bytes(r, b))
                return false;
            entries.insert_or_assign(std::move(key), std::move(b));
            return true;
        });
        if (ok)
            out = std::move(entries);
        return ok;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Map& out) {
        const jsonkit::Object* o = v.as_object();
        if (!o)
            return t.fail(jsonkit::invalid_type(t.describe(v), kByteMap));
        Map entries;
        for (const auto& [key, value] : *o) {
            doc::Bytes b;
            if (!bytes(t, value, b))
                return false;
            // The key belongs to the tree, which is only read here, so it is copied while the
            // decoded bytes are moved.
            entries.insert_or_assign(key, std::move(b));
        }
        out = std::move(entries);
        return true;
    }
};

} // namespace

template <> struct jsonkit::Record<DocumentForm> {
    using D = DocumentForm;
    static constexpr std::string_view name = "Document";
    // Every field is defaulted, so an empty object reads as a document. The four maps name a codec
    // because their keys are ids or their values are bytes, which needs more than the codec chosen
    // by type.
    static constexpr auto fields = std::make_tuple(
        defaulted("body", &D::body, &new_body),
        defaulted("lastSection", &D::last_section, &new_section),
        defaulted<PartsCodec>("parts", &D::parts),
        defaulted("styles", &D::styles, &new_styles), defaulted("numbering", &D::numbering),
        defaulted<CommentsCodec>("comments", &D::comments),
        defaulted("revisions", &D::revisions),
        defaulted("settings", &D::settings),
        defaulted("core", &D::core),
        defaulted("sources", &D::sources), defaulted("customProps", &D::custom_props),
        defaulted("footnoteSeparators", &D::footnote_separators),
        defaulted("endnoteSeparators", &D::endnote_separators),
        defaulted<ByteMapCodec>("media", &D::media),
        defaulted<ByteMapCodec>("passthrough", &D::passthrough),
        defaulted("glossary", &D::glossary));
};

JSON_READERS(DocumentForm);

// The two local forms that go through the general writers are instantiated here. DocumentForm is
// not among them, as write_document writes the top level by hand.
template struct scribola_engine::json::Writers<TextBoxBody>;
template struct scribola_engine::json::Writers<PartForm>;

namespace scribola_engine::json {

namespace {
// The last step shared by the three ways of reading a whole document. A failed read passes its
// error on and builds no document.
Read<Document> adopt_document(Read<DocumentForm>&& form) {
    if (!form)
        return core_base::err(std::move(form.error()));
    // Starting from a new document gives a sensible value to anything the form does not carry.
    // Each member listed below is replaced, even where the text left it out and the form holds a
    // default.
    Document d = Document::new_();
    d.body = std::move(form->body);
    d.last_section = std::move(form->last_section);
    d.parts = std::move(form->parts);
    d.styles = std::move(form->styles);
    d.numbering = std::move(form->numbering);
    d.comments = std::move(form->comments);
    d.revisions = std::move(form->revisions);
    d.settings = std::move(form->settings);
    d.core = std::move(form->core);
    d.sources = std::move(form->sources);
    d.custom_props = std::move(form->custom_props);
    d.media = std::move(form->media);
    d.passthrough = std::move(form->passthrough);
    d.glossary = std::move(form->glossary);
    d.footnote_separators = std::move(form->footnote_separators);
    d.endnote_separators = std::move(form->endnote_separators);
    return d;
}
} // namespace

Read<Document> read_document(jsonkit::Reader& r) {
    // The scope must have a name: it then lasts until the result has been built. An unnamed
    // temporary would end at its own semicolon, before the first block was read.
    const BlockArenaScope arena;
    return adopt_document(scribola_engine::json::read<DocumentForm>(r));
}

// Uses the same form and the same adoption as read_document, so missing members get the same
// defaults whether the source is text or a parsed value.
Read<Document> document_from_value(const jsonkit::Value& v) {
    return adopt_document(scribola_engine::json::from_value<DocumentForm>(v));
}

Read<Document> document_from_buffer(const jsonkit::Value& node) {
    return adopt_document(scribola_engine::json::from_buffer<DocumentForm>(node));
}

Read<Part> part_from_value(const jsonkit::Value& v) {
    auto f = scribola_engine::json::from_value<PartForm>(v);
    if (!f)
        return core_base::err(std::move(f.error()));
    return adopt_part(std::move(*f));
}

Read<std::map<std::uint32_t, Part>> read_parts(jsonkit::Reader& r) {
    PartMap parts;
    // The codec is called directly, as the map has no record of its own. It returns only true or
    // false, so the error has to be fetched from the reader.
    if (!PartsCodec::read(r, parts)) {
        // Held in a local so that the move below empties this object and not the reader, which
        // belongs to the caller.
        jsonkit::Error e = r.error();
        return core_base::err(std::move(e));
    }
    return parts;
}

Read<CoreProps> read_core_props(jsonkit::Reader& r) {
    return scribola_engine::json::read<CoreProps>(r);
}

Read<scribola_doc::Source> source_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<scribola_doc::Source>(v);
}

// Goes through part_form, so text-box settings that are all defaults leave no "body" in the text.
bool write_part(PrettyWriter& w, const Part& part) {
    return write_text(w, part_form(part));
}

bool write_parts(PrettyWriter& w, const std::map<std::uint32_t, Part>& parts) {
    if (!w.begin_object())
        return false;
    for (const auto& [id, part] : parts) {
        // The id stands where the object expects a key, in the form read_id_key takes back. The
        // map is ordered by number, so 2 comes before 10, which keys sorted as text would reverse.
        w.write_u32(id);
        if (!write_part(w, part))
            return false;
    }
    return w.end_object();
}

namespace {
// Named bytes as Base64 text, names in ascending byte order (the map's).
bool write_byte_map(PrettyWriter& w, const std::map<std::string, doc::Bytes>& map) {
    if (!w.begin_object())
        return false;
    for (const auto& [name, bytes] : map) {
        w.write_key(name);
        // Bytes may be an empty handle, which must not be dereferenced below. The entry is still
        // written, so its name is not lost.
        if (!bytes) {
            w.string("");
            continue;
        }
        const std::vector<std::uint8_t>& b = *bytes;
        // base64_string takes characters, so the vector is viewed as such without copying; the
        // view is good only while the map's bytes stay unchanged.
        w.base64_string(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    return w.end_object();
}

// One of the three is enough. write_document asks this first and leaves the member out when none
// is set.
bool has_separators(const doc::NoteSeparators& s) {
    return s.separator || s.continuation_separator || s.continuation_notice;
}
} // namespace

bool write_document(PrettyWriter& w, const Document& d) {
    // Writes a key and then its value. Only the value's result is returned, and that is what stops
    // the chain below on failure.
    auto member = [&w](std::string_view key, const auto& value) {
        w.write_key(key);
        return write_text(w, value);
    };
    auto comments = [&w, &d] {
        w.write_key("comments");
        if (!w.begin_object())
            return false;
        for (const auto& [id, comment] : *d.comments) {
            w.write_u32(id);
            if (!write_text(w, comment))
                return false;
        }
        return w.end_object();
    };
    auto byte_map = [&w](std::string_view key, const std::map<std::string, doc::Bytes>& map) {
        w.write_key(key);
        return write_byte_map(w, map);
    };
    // The && chain runs left to right, so it fixes the order of the members and stops at the first
    // failure. The comma with true lets the "parts" key join the chain without counting as a
    // result. Separators, media, passthrough and glossary are left out when empty; the other
    // members are written even then.
    return w.begin_object() && member("body", d.body) &&
           member("lastSection", *d.last_section) && (w.write_key("parts"), true) &&
           write_parts(w, d.parts) && member("styles", *d.styles) &&
           member("numbering", *d.numbering) && comments() && member("revisions", *d.revisions) &&
           member("settings", *d.settings) &&
           member("core", *d.core) && member("sources", d.sources) &&
           member("customProps", d.custom_props) &&
           (!has_separators(*d.footnote_separators) ||
            member("footnoteSeparators", *d.footnote_separators)) &&
           (!has_separators(*d.endnote_separators) ||
            member("endnoteSeparators", *d.endnote_separators)) &&
           (d.media.empty() || byte_map("media", d.media)) &&
           (d.passthrough.empty() || byte_map("passthrough", d.passthrough)) &&
           (d.glossary.empty() || member("glossary", d.glossary)) && w.end_object();
}

core_base::Result<std::string, std::string> document_to_text(const Document& d) {
    PrettyWriter w;
    // After a failure the writer may hold no message, hence the fallback. The text is taken only
    // on success, so a half-written document is not returned.
    if (!write_document(w, d))
        return core_base::err(w.error().value_or("cannot write the document"));
    return w.take();
}

bool write_core_props(PrettyWriter& w, const CoreProps& core) {
    return write_text(w, core);
}

// Unlike core_props_to_value this can fail, so the caller has to check the result before using the
// value.
core_base::Result<jsonkit::Value, std::string> part_to_value(const Part& part) {
    return hooks::checked_value(part_form(part));
}

jsonkit::Value core_props_to_value(const CoreProps& core) {
    return to_value(core);
}

// Builds the body with no comparison to the defaults, so a caller gets a value even for a part
// whose "body" part_form would leave out. The members are again given by position.
jsonkit::Value text_box_props_to_value(const Part& part) {
    return to_value(TextBoxBody{part.vert, part.anchor, part.next, part.inset, part.auto_fit,
                                part.auto_color});
}

} // namespace scribola_engine::json
