// Inline objects: the twenty kinds of object at a paragraph's U+FFFC
// characters, a group's children, and the small enumerations of note
// references, positional tabs and rubies.
//
// Most kinds are plain records described here. The records of drawings,
// placement and equations belong to their own families and are reached
// through object_hooks.hpp: the tag is read and written here, the members
// after it there.
#include "scribola_engine/json/objects.hpp"

#include "describe.hpp"
#include "object_hooks.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/controls.hpp"
#include "scribola_engine/json/para_values.hpp"
#include "tag_first.hpp"

namespace para = scribola_doc::para;
using para::InlineObject;
using IO = InlineObject;

namespace {

// The placement and the kept embedding of an image, held so that they are
// read and written through the hooks of their family.
struct PlacementSlot {
    para::Float f;
    bool operator==(const PlacementSlot&) const = default;
};
struct OleSlot {
    // An empty handle means the image has no embedding; in the form that is null or a missing
    // member.
    scribola_doc::Shared<scribola_doc::drawing::Embedded> e;
    // Only the handle counts: an Embedded whose own fields are all blank is still present and is
    // still written.
    bool is_empty() const { return !e; }
    bool operator==(const OleSlot&) const = default;
};

// An image as its members stand in the form.
struct ImageForm {
    // A member of an image appears in four places: here, in Record<ImageForm>, in
    // adopt_object_into and in image_form. One left out of either copying function is lost without
    // an error.
    std::string media;
    float w = 0, h = 0;
    std::string alt;
    PlacementSlot float_;
    // The model keeps these four numbers in a plain array, which cannot be assigned from a
    // std::array, so both conversions copy them element by element.
    std::array<float, 4> crop{};
    OleSlot ole;
    // The address of a linked picture: an eighth member, read and written,
    // so that a document saved and opened again keeps its links.
    std::string link;
};

// Keeps the first error and drops later ones: if a shape and then a group fail in one conversion,
// the shape's message is reported.
void note_value_error(std::string error) {
    std::string& pending = scribola_engine::json::hooks::pending_value_error();
    if (pending.empty())
        pending = std::move(error);
}

} // namespace

namespace scribola_engine::json::hooks {
// Each thread has its own string, so conversions running side by side do not mix their errors.
// checked_value clears it before converting and takes the error out afterwards, so an error noted
// earlier on the same thread does not survive a new call.
std::string& pending_value_error() {
    thread_local std::string error;
    return error;
}
} // namespace scribola_engine::json::hooks

// This specialization, like the one for OleSlot, must be declared before anything instantiates the
// readers of ImageForm.
template <> struct jsonkit::Codec<PlacementSlot> {
    // Hands the text reader straight to the hook, so a placement met in text needs no buffered
    // node, unlike the embedding below.
    static bool read(Reader& r, PlacementSlot& out) {
        return scribola_engine::json::hooks::read_placement(r, out.f);
    }
    static bool read(Tree& t, const Value& v, PlacementSlot& out) {
        return scribola_engine::json::hooks::read_placement(t, v, out.f);
    }
};

namespace {
// Turns the two states of the member into the two states of the handle: null empties it, and
// anything else must be read by the hook.
bool read_ole(jsonkit::Tree& t, const jsonkit::Value& v, OleSlot& out) {
    if (v.is_null()) {
        out.e = {};
        return true;
    }
    // Read into a local first, so that a hook that fails halfway leaves the slot as it was.
    scribola_doc::drawing::Embedded e;
    if (!scribola_engine::json::hooks::read_embedded(t, v, e))
        return false;
    out.e = std::move(e);
    return true;
}
} // namespace

// HookedCase supplies both overloads: a tree value goes to read_ole at once, while text is first
// buffered into a node and then takes the same path.
template <> struct jsonkit::Codec<OleSlot> : detail::HookedCase<OleSlot, &read_ole> {};

namespace {
// A ruby's annotation formatting with nothing set is none: it is left out
// when written, so it reads back as none.
struct RubyPropsCodec {
    using Props = scribola_doc::Boxed<scribola_doc::props::CharProps>;
    // Must run after every successful read, from text and from a tree alike, so that both give the
    // same ruby for "props": {}. Formatting with anything set is left alone.
    static void settle(Props& out) {
        if (out.has_value() && out->is_empty())
            out.reset();
    }
    static bool read(jsonkit::Reader& r, Props& out) {
        if (!jsonkit::Codec<Props>::read(r, out))
            return false;
        settle(out);
        return true;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, Props& out) {
        if (!jsonkit::Codec<Props>::read(t, v, out))
            return false;
        settle(out);
        return true;
    }
};
} // namespace

namespace scribola_engine::json {
template <> struct Out<PlacementSlot> {
    // Writes just the value, since the key "float" is already out; the error of a failed write
    // stays in the writer.
    static bool text(PrettyWriter& w, const PlacementSlot& s, bool) {
        return hooks::write_placement(w, s.f);
    }
    // The signature leaves no room for an error, so it is noted aside and a value is returned all
    // the same. That value means nothing until checked_value has found no pending error.
    static jsonkit::Value value(const PlacementSlot& s) {
        jsonkit::Value out;
        std::string error;
        if (!hooks::placement_to_value(s.f, out, error))
            note_value_error(std::move(error));
        return out;
    }
};
template <> struct Out<OleSlot> {
    static bool text(PrettyWriter& w, const OleSlot& s, bool) {
        // Null is what read_ole turns back into an empty handle, so a slot without an embedding
        // survives writing and reading.
        if (!s.e) {
            w.null();
            return true;
        }
        return hooks::write_embedded(w, *s.e);
    }
    static jsonkit::Value value(const OleSlot& s) {
        jsonkit::Value out;
        std::string error;
        // An empty slot skips the hook and yields the default-made value without noting an error.
        if (s.e && !hooks::embedded_to_value(*s.e, out, error))
            note_value_error(std::move(error));
        return out;
    }
};
} // namespace scribola_engine::json

// --- enumerations -----------------------------------------------------------------

template <> struct jsonkit::Enum<para::NoteKind> {
    // These strings are the spelling stored in documents, so renaming one changes the format and
    // not just the code.
    static constexpr std::array<std::string_view, 2> names = {"footnote", "endnote"};
};
template <> struct jsonkit::Enum<para::PTabAlign> {
    static constexpr std::array<std::string_view, 3> names = {"left", "center", "right"};
};
template <> struct jsonkit::Enum<para::PTabBase> {
    static constexpr std::array<std::string_view, 2> names = {"margin", "indent"};
};
template <> struct jsonkit::Enum<para::RubyAlign> {
    static constexpr std::array<std::string_view, 6> names = {
        "center", "distributeLetter", "distributeSpace", "left", "right", "rightVertical"};
};

// --- the plain kinds ----------------------------------------------------------------

#define OBJECT_CASE(Type, Name)                                                                    \
    static constexpr std::string_view kind = "struct variant";                                     \
    static constexpr std::string_view name = "InlineObject::" Name

template <> struct jsonkit::Record<ImageForm> {
    // The macro uses only its Name argument. The form is therefore described under the model's
    // name, InlineObject::Image, and ImageForm does not show in it.
    OBJECT_CASE(ImageForm, "Image");
    // "media", "w" and "h" must be present, while the others fall back to their defaults. "ole" is
    // left out when its slot is empty and "link" when it equals its default; "float" and "crop"
    // have no such rule here.
    static constexpr auto fields =
        std::make_tuple(required("media", &ImageForm::media), required("w", &ImageForm::w),
                        required("h", &ImageForm::h), defaulted("alt", &ImageForm::alt),
                        defaulted("float", &ImageForm::float_), defaulted("crop", &ImageForm::crop),
                        defaulted("ole", &ImageForm::ole).write(Written::OmitWhenEmpty),
                        defaulted("link", &ImageForm::link).write(Written::OmitWhenDefault));
};
template <> struct jsonkit::Record<IO::Field> {
    OBJECT_CASE(IO::Field, "Field");
    // Only "instr" is required. "dirty", "code" and "form" disappear from the output when they say
    // nothing, so a reader must take their absence as false or empty.
    static constexpr auto fields = std::make_tuple(
        required("instr", &IO::Field::instr), defaulted("result", &IO::Field::result),
        defaulted("locked", &IO::Field::locked),
        defaulted("dirty", &IO::Field::dirty).write(Written::OmitWhenFalse),
        defaulted("code", &IO::Field::code).write(Written::OmitWhenFalse),
        defaulted("form", &IO::Field::form).write(Written::OmitWhenEmpty));
};
template <> struct jsonkit::Record<IO::FieldStart> {
    OBJECT_CASE(IO::FieldStart, "FieldStart");
    static constexpr auto fields = std::make_tuple(
        required("instr", &IO::FieldStart::instr), defaulted("locked", &IO::FieldStart::locked),
        defaulted("dirty", &IO::FieldStart::dirty).write(Written::OmitWhenFalse));
};
template <> struct jsonkit::Record<IO::FieldEnd> {
    OBJECT_CASE(IO::FieldEnd, "FieldEnd");
    // With no members the whole object is its tag: {"type": "fieldEnd"}. That also makes this kind
    // the cheap placeholder in no_object.
    static constexpr auto fields = std::tuple<>();
};
template <> struct jsonkit::Record<IO::ControlStart> {
    OBJECT_CASE(IO::ControlStart, "ControlStart");
    static constexpr auto fields = std::make_tuple(required("control", &IO::ControlStart::control));
};
template <> struct jsonkit::Record<IO::ControlEnd> {
    OBJECT_CASE(IO::ControlEnd, "ControlEnd");
    static constexpr auto fields = std::tuple<>();
};
template <> struct jsonkit::Record<IO::NoteRef> {
    OBJECT_CASE(IO::NoteRef, "NoteRef");
    // The member "kind" is the note's own, stored as "footnote" or "endnote"; it has nothing to do
    // with the static `kind` that the macro declares.
    static constexpr auto fields =
        std::make_tuple(required("kind", &IO::NoteRef::kind), required("id", &IO::NoteRef::id),
                        defaulted("custom", &IO::NoteRef::custom));
};
template <> struct jsonkit::Record<IO::BookmarkStart> {
    OBJECT_CASE(IO::BookmarkStart, "BookmarkStart");
    // Start and end both carry the name, and nothing here checks that the two are paired.
    static constexpr auto fields = std::make_tuple(required("name", &IO::BookmarkStart::name));
};
template <> struct jsonkit::Record<IO::BookmarkEnd> {
    OBJECT_CASE(IO::BookmarkEnd, "BookmarkEnd");
    static constexpr auto fields = std::make_tuple(required("name", &IO::BookmarkEnd::name));
};
template <> struct jsonkit::Record<IO::CommentStart> {
    OBJECT_CASE(IO::CommentStart, "CommentStart");
    static constexpr auto fields = std::make_tuple(required("id", &IO::CommentStart::id));
};
template <> struct jsonkit::Record<IO::CommentEnd> {
    OBJECT_CASE(IO::CommentEnd, "CommentEnd");
    static constexpr auto fields = std::make_tuple(required("id", &IO::CommentEnd::id));
};
template <> struct jsonkit::Record<IO::PermStart> {
    OBJECT_CASE(IO::PermStart, "PermStart");
    // "group" and "editor" are each left out when empty, and an object with neither of them still
    // reads.
    static constexpr auto fields =
        std::make_tuple(required("id", &IO::PermStart::id),
                        defaulted("group", &IO::PermStart::group).write(Written::OmitWhenEmpty),
                        defaulted("editor", &IO::PermStart::editor).write(Written::OmitWhenEmpty));
};
template <> struct jsonkit::Record<IO::PermEnd> {
    OBJECT_CASE(IO::PermEnd, "PermEnd");
    static constexpr auto fields = std::make_tuple(required("id", &IO::PermEnd::id));
};
template <> struct jsonkit::Record<IO::Ruby> {
    OBJECT_CASE(IO::Ruby, "Ruby");
    // "size" and "raise" must be stated, while "base_size" may be missing. "props" goes through
    // RubyPropsCodec, so formatting that sets nothing is dropped on reading as well as on writing.
    static constexpr auto fields = std::make_tuple(
        required("base", &IO::Ruby::base), required("ruby", &IO::Ruby::ruby),
        defaulted("align", &IO::Ruby::align), required("size", &IO::Ruby::size),
        required("raise", &IO::Ruby::raise), defaulted("base_size", &IO::Ruby::base_size),
        defaulted("lang", &IO::Ruby::lang).write(Written::OmitWhenEmpty),
        defaulted<RubyPropsCodec>("props", &IO::Ruby::props).write(Written::OmitWhenEmpty));
};
template <> struct jsonkit::Record<IO::PositionalTab> {
    OBJECT_CASE(IO::PositionalTab, "PositionalTab");
    static constexpr auto fields =
        std::make_tuple(defaulted("align", &IO::PositionalTab::align),
                        defaulted("relative_to", &IO::PositionalTab::relative_to),
                        defaulted("leader", &IO::PositionalTab::leader));
};
template <> struct jsonkit::Record<IO::Opaque> {
    OBJECT_CASE(IO::Opaque, "Opaque");
    // Both "format" and "xml" are required, so an opaque object lacking either is refused; "text"
    // may be missing.
    static constexpr auto fields =
        std::make_tuple(required("format", &IO::Opaque::format), required("xml", &IO::Opaque::xml),
                        defaulted("text", &IO::Opaque::text));
};
#undef OBJECT_CASE

JSON_READERS(ImageForm);

namespace {
// An object as read. The model's choice of object kinds cannot be made
// empty to read into; this one, with the image as its form, can.
struct ObjectCases {
    // The order must match the names in Union<ObjectCases> and the order of the model's own
    // variant, because object_type looks up a name by the model's index. ImageForm comes first,
    // and being default-constructible it lets ObjectCases be made empty.
    std::variant<ImageForm, IO::Graphic, IO::Shape, IO::Group, IO::Field, IO::FieldStart,
                 IO::FieldEnd, IO::ControlStart, IO::ControlEnd, IO::NoteRef, IO::BookmarkStart,
                 IO::BookmarkEnd, IO::CommentStart, IO::CommentEnd, IO::PermStart, IO::PermEnd,
                 IO::Equation, IO::Ruby, IO::PositionalTab, IO::Opaque>
        v;
};

// The object read, made in `out` in place.
void adopt_object_into(ObjectCases&& c, InlineObject& out) {
    // Visiting the moved variant hands each case over as an rvalue, so strings and nested lists
    // are moved and not copied. `c` must not be used afterwards.
    std::visit(
        [&out](auto&& x) {
            using X = std::decay_t<decltype(x)>;
            // The image is the one case whose type differs from the model's; the others are the
            // same type on both sides and move across whole.
            if constexpr (std::is_same_v<X, ImageForm>) {
                IO::Image img;
                img.media = std::move(x.media);
                img.link = std::move(x.link);
                img.w = x.w;
                img.h = x.h;
                img.alt = std::move(x.alt);
                img.float_ = std::move(x.float_.f);
                std::copy(x.crop.begin(), x.crop.end(), img.crop);
                img.ole = std::move(x.ole.e);
                // Destroys whatever `out` held, usually the placeholder from no_object, and builds
                // the image in its place.
                out.v.emplace<IO::Image>(std::move(img));
            } else {
                // Compiles only if the model's variant holds X exactly once, so a kind added to
                // ObjectCases alone is caught at build time.
                out.v.emplace<X>(std::move(x));
            }
        },
        std::move(c.v));
}

// The empty value an object is read into (the model's objects have none).
InlineObject no_object() {
    // A field end stands for "nothing read yet". It must be replaced before the object is handed
    // on, since it cannot be told from a real field end.
    return InlineObject(IO::FieldEnd{});
}

InlineObject adopt_object(ObjectCases&& c) {
    InlineObject out = no_object();
    adopt_object_into(std::move(c), out);
    return out;
}

// A group's child as read.
struct ChildForm {
    // Mirrors para::GroupChild, but holds the object as ObjectCases, so that a child can be
    // default-made before its members are read.
    float x = 0, y = 0;
    ObjectCases obj;
};
} // namespace

template <> struct jsonkit::Union<ObjectCases> {
    static constexpr std::string_view name = "InlineObject";
    static constexpr std::string_view tag = "type";
    // Position is what ties a name to its kind: index 5 is IO::FieldStart in the variant and
    // "fieldStart" here. A new kind must go to the same position in both lists and in the model,
    // or objects are written under another kind's tag.
    static constexpr std::array<std::string_view, 20> names{
        "image",         "graphic",     "shape",        "group",         "field",
        "fieldStart",    "fieldEnd",    "controlStart", "controlEnd",    "noteRef",
        "bookmarkStart", "bookmarkEnd", "commentStart", "commentEnd",    "permStart",
        "permEnd",       "equation",    "ruby",         "positionalTab", "opaque"};
    static auto& get(ObjectCases& o) { return o.v; }
};

template <> struct jsonkit::Record<ChildForm> {
    static constexpr std::string_view name = "GroupChild";
    // The object is read through the tag-first codec, the one read_object_element uses for the
    // objects of a paragraph.
    static constexpr auto fields = std::make_tuple(
        required("x", &ChildForm::x), required("y", &ChildForm::y),
        required<scribola_engine::json::tag_first::Codec<ObjectCases>>("obj", &ChildForm::obj));
};

template <> struct jsonkit::Record<para::GroupChild> {
    static constexpr std::string_view name = "GroupChild";
    // Children are written through this record but read through Record<ChildForm>. The keys of the
    // two must stay equal, or a written group will not read back.
    static constexpr auto fields =
        std::make_tuple(required("x", &para::GroupChild::x), required("y", &para::GroupChild::y),
                        required("obj", &para::GroupChild::obj));
};

// --- writing ------------------------------------------------------------------------

namespace scribola_engine::json {

namespace {

// The inverse of the image branch in adopt_object_into. It copies each member because the model's
// image is const and must stay intact after writing.
ImageForm image_form(const IO::Image& img) {
    ImageForm f;
    f.media = img.media;
    f.w = img.w;
    f.h = img.h;
    f.alt = img.alt;
    f.float_.f = img.float_;
    std::copy(std::begin(img.crop), std::end(img.crop), f.crop.begin());
    f.ole.e = img.ole;
    f.link = img.link;
    return f;
}

// Writes the members after "type" into the object the caller has open, and does not close it. A
// drawing body or equation goes to its hook, an image is first turned into its form, and the rest
// are written by their records.
template <class C> bool object_members_text(PrettyWriter& w, const C& c) {
    if constexpr (std::is_same_v<C, IO::Image>)
        return write_members_text(w, image_form(c));
    else if constexpr (std::is_same_v<C, IO::Shape>)
        return hooks::write_shape_members(w, c);
    else if constexpr (std::is_same_v<C, IO::Group>)
        return hooks::write_group_members(w, c);
    else if constexpr (std::is_same_v<C, IO::Graphic>)
        return hooks::write_graphic_members(w, c);
    else if constexpr (std::is_same_v<C, IO::Equation>)
        return hooks::write_equation_members(w, c);
    else
        return write_members_text(w, c);
}

// Only the hooks report failure directly. For an image the result stays true even when its
// placement or embedding fails, because those slots note their error themselves; the pending
// error, not this result, is what decides.
template <class C> bool object_members_value(jsonkit::Object& o, const C& c) {
    std::string error;
    bool ok = true;
    if constexpr (std::is_same_v<C, IO::Image>)
        members_to_value(o, image_form(c));
    else if constexpr (std::is_same_v<C, IO::Shape>)
        ok = hooks::shape_members_to_value(c, o, error);
    else if constexpr (std::is_same_v<C, IO::Group>)
        ok = hooks::group_members_to_value(c, o, error);
    else if constexpr (std::is_same_v<C, IO::Graphic>)
        ok = hooks::graphic_members_to_value(c, o, error);
    else if constexpr (std::is_same_v<C, IO::Equation>)
        ok = hooks::equation_members_to_value(c, o, error);
    else
        members_to_value(o, c);
    if (!ok)
        note_value_error(std::move(error));
    return ok;
}

// Indexes the names with the model's variant, not with ObjectCases, which is why both variants
// must list the kinds in one order.
std::string_view object_type(const InlineObject& obj) {
    return jsonkit::Union<ObjectCases>::names[obj.v.index()];
}

} // namespace

template <> struct OwnWriters<InlineObject> {
    static bool text(PrettyWriter& w, const InlineObject& obj) {
        if (!w.begin_object())
            return false;
        // The tag goes first so that the reader can choose the case before meeting any member, and
        // so read the object without buffering it.
        w.write_key("type");
        w.string(object_type(obj));
        // If a member fails, the object is left open and false is returned, so the text written so
        // far is not valid JSON and must be dropped.
        const bool ok = std::visit([&](const auto& c) { return object_members_text(w, c); }, obj.v);
        return ok && w.end_object();
    }
    // Never fails visibly: if a body cannot be converted, the object comes back incomplete with
    // the error pending. Callers that need to know must go through checked_value, as
    // inline_object_to_value does.
    static jsonkit::Value value(const InlineObject& obj) {
        jsonkit::Object o;
        o.push("type", jsonkit::Value(object_type(obj)));
        std::visit([&](const auto& c) { object_members_value(o, c); }, obj.v);
        return o;
    }
};

} // namespace scribola_engine::json

// The drawing bodies and the equation: their hooks read the record from the
// node (object_bodies.cpp), the equation then dropping a "math" that states
// nothing; from the text they are read the same way without the node.
template <> struct scribola_engine::json::tag_first::Streamed<IO::Shape> : std::true_type {};
template <> struct scribola_engine::json::tag_first::Streamed<IO::Group> : std::true_type {};
template <> struct scribola_engine::json::tag_first::Streamed<IO::Graphic> : std::true_type {};
template <> struct scribola_engine::json::tag_first::Streamed<IO::Equation> : std::true_type {
    static void settle(IO::Equation& e) {
        if (e.math && e.math->is_empty())
            e.math.reset();
    }
};

JSON_READERS(IO::Field);
JSON_READERS(IO::FieldStart);
JSON_READERS(IO::FieldEnd);
JSON_READERS(IO::ControlStart);
JSON_READERS(IO::ControlEnd);
JSON_READERS(IO::NoteRef);
JSON_READERS(IO::BookmarkStart);
JSON_READERS(IO::BookmarkEnd);
JSON_READERS(IO::CommentStart);
JSON_READERS(IO::CommentEnd);
JSON_READERS(IO::PermStart);
JSON_READERS(IO::PermEnd);
JSON_READERS(IO::Ruby);
JSON_READERS(IO::PositionalTab);
JSON_READERS(IO::Opaque);
ENGINE_JSON_DESCRIBED(para::NoteKind);
ENGINE_JSON_DESCRIBED(para::PTabAlign);
ENGINE_JSON_DESCRIBED(para::PTabBase);
ENGINE_JSON_DESCRIBED(para::RubyAlign);
JSON_READERS(ObjectCases);
JSON_READERS(std::vector<ObjectCases>);
JSON_READERS(ChildForm);
JSON_READERS(std::vector<ChildForm>);
// These explicit instantiations must follow OwnWriters<InlineObject> and the records above, since
// a specialization declared after its first use would be ill-formed.
template struct scribola_engine::json::Writers<InlineObject>;
template struct scribola_engine::json::Writers<std::vector<InlineObject>>;
template struct scribola_engine::json::Writers<para::GroupChild>;
template struct scribola_engine::json::Writers<std::vector<para::GroupChild>>;

namespace {
// Keeps the order and moves each object out of `read`, which is left with its length but with
// moved-from elements. An empty list gives an empty list.
std::vector<InlineObject> adopt_objects(std::vector<ObjectCases>& read) {
    std::vector<InlineObject> out;
    out.reserve(read.size());
    for (ObjectCases& c : read)
        out.push_back(adopt_object(std::move(c)));
    return out;
}
// The position is copied and the object moved, one child for each form and in the same order.
std::vector<para::GroupChild> adopt_children(std::vector<ChildForm>& read) {
    std::vector<para::GroupChild> out;
    out.reserve(read.size());
    for (ChildForm& c : read)
        out.push_back(para::GroupChild{c.x, c.y, adopt_object(std::move(c.obj))});
    return out;
}
} // namespace

namespace {
// A paragraph's objects read from text go each into its place in the
// paragraph's list as soon as it is read, so that the list is made once, at
// its length, and no list of the objects as read is made beside it. Objects
// as this form writes them, tag first, are read without a node.
bool read_object_element(jsonkit::Reader& r, void* at) {
    // A fresh value for each element, so nothing from the previous object can leak into this one
    // and a failed read leaves the place untouched.
    ObjectCases c;
    if (!scribola_engine::json::tag_first::Codec<ObjectCases>::read(r, c))
        return false;
    // `at` must already hold a living InlineObject, because this replaces its contents and does
    // not construct it. The constructing entry of kObjectList sees to that.
    adopt_object_into(std::move(c), *static_cast<InlineObject*>(at));
    return true;
}
bool tree_object_element(jsonkit::Tree& t, const jsonkit::Value& v, void* at) {
    ObjectCases c;
    // A node already has all its members at hand, so the plain codec is enough here and the order
    // of the tag does not matter.
    if (!jsonkit::Codec<ObjectCases>::read(t, v, c))
        return false;
    adopt_object_into(std::move(c), *static_cast<InlineObject*>(at));
    return true;
}
namespace jd = jsonkit::detail;
// The list reader works on untyped memory, so everything it needs to know about an element is
// here: its size, how to make, destroy and move it, and how to read it from text or tree. Making
// one needs a function of its own, as the model's object has no empty state and starts as the
// placeholder.
constexpr jsonkit::ListTable kObjectList{sizeof(InlineObject),
                                         [](void* at) { ::new (at) InlineObject(no_object()); },
                                         &jd::list_destroy<InlineObject>,
                                         &jd::list_adopt<InlineObject>,
                                         &read_object_element,
                                         &tree_object_element};
} // namespace

namespace scribola_engine::json {
bool ObjectListCodec::read(jsonkit::Reader& r, std::vector<InlineObject>& out) {
    // What a failed read leaves in the list is not the paragraph's.
    std::vector<InlineObject> read;
    // The list is passed without its type, so it must be a vector of exactly the element type
    // kObjectList describes; the compiler cannot check this.
    if (!jsonkit::detail::read_list(kObjectList, r, &read))
        return false;
    // Reached only after the whole list has been read, so on failure the caller's list keeps what
    // it had. On success it is replaced, not added to.
    out = std::move(read);
    return true;
}
bool ObjectListCodec::read(jsonkit::Tree& t, const jsonkit::Value& v,
                           std::vector<InlineObject>& out) {
    // From a tree the objects are first gathered as forms and then moved over, so this path does
    // make the second list that the text path avoids. `out` is again set only on success.
    std::vector<ObjectCases> read;
    if (!jsonkit::Codec<std::vector<ObjectCases>>::read(t, v, read))
        return false;
    out = adopt_objects(read);
    return true;
}
} // namespace scribola_engine::json

namespace scribola_engine::json {

using hooks::checked_value;

namespace {
// Takes the result by value so that either the error or the object can be moved out of it. R stays
// open because the same step serves buffer, value and text.
template <class R> Read<InlineObject> one_object(R read) {
    if (!read)
        return core_base::err(std::move(read.error()));
    return adopt_object(std::move(*read));
}
// The list counterpart of one_object: one bad object fails the whole read, and no partial list is
// returned.
template <class R> Read<std::vector<InlineObject>> object_list(R read) {
    if (!read)
        return core_base::err(std::move(read.error()));
    return adopt_objects(*read);
}
} // namespace

// Buffer, value and text differ only in how ObjectCases is read; the conversion to the model is
// shared.
Read<InlineObject> inline_object_from_buffer(const jsonkit::Value& node) {
    return one_object(from_buffer<ObjectCases>(node));
}
Read<InlineObject> inline_object_from_value(const jsonkit::Value& v) {
    return one_object(scribola_engine::json::from_value<ObjectCases>(v));
}
Read<InlineObject> inline_object_from_text(std::string_view text) {
    return one_object(from_text<ObjectCases>(text));
}
Read<std::vector<InlineObject>> inline_objects_from_buffer(const jsonkit::Value& node) {
    return object_list(from_buffer<std::vector<ObjectCases>>(node));
}
Read<std::vector<InlineObject>> inline_objects_from_value(const jsonkit::Value& v) {
    return object_list(scribola_engine::json::from_value<std::vector<ObjectCases>>(v));
}
// An enumeration is read directly into the model's type, so it needs no adopting step, and the
// same holds for the three readers after it.
Read<NoteKind> note_kind_from_buffer(const jsonkit::Value& node) {
    return from_buffer<NoteKind>(node);
}
Read<PTabAlign> ptab_align_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PTabAlign>(node);
}
Read<PTabBase> ptab_base_from_buffer(const jsonkit::Value& node) {
    return from_buffer<PTabBase>(node);
}
Read<RubyAlign> ruby_align_from_buffer(const jsonkit::Value& node) {
    return from_buffer<RubyAlign>(node);
}
Read<std::vector<std::string>> string_list_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<std::string>>(node);
}

// Children are read as forms and adopted at the end, so a failure in any child leaves `out` as it
// was, and success replaces its contents.
bool read_group_children(jsonkit::Tree& t, const jsonkit::Value& v, std::vector<GroupChild>& out) {
    std::vector<ChildForm> read;
    if (!jsonkit::Codec<std::vector<ChildForm>>::read(t, v, read))
        return false;
    out = adopt_children(read);
    return true;
}
// The same steps from text, where each child's object goes through the tag-first codec named in
// Record<ChildForm>.
bool read_group_children(jsonkit::Reader& r, std::vector<GroupChild>& out) {
    std::vector<ChildForm> read;
    if (!jsonkit::Codec<std::vector<ChildForm>>::read(r, read))
        return false;
    out = adopt_children(read);
    return true;
}

// On false the reason is kept in the writer, and what it has already written is incomplete.
bool write_inline_object(PrettyWriter& w, const InlineObject& obj) {
    return write_text(w, obj);
}
// Goes through checked_value because a plain conversion would return an incomplete object without
// saying so.
core_base::Result<jsonkit::Value, std::string> inline_object_to_value(const InlineObject& obj) {
    return checked_value(obj);
}
// One object that cannot be written fails the whole list: if the second of three fails, the caller
// gets its error and neither of the others.
core_base::Result<jsonkit::Value, std::string>
inline_objects_to_value(const std::vector<InlineObject>& objs) {
    return checked_value(objs);
}
bool write_group_children(PrettyWriter& w, const std::vector<GroupChild>& children) {
    return write_text(w, children);
}
// An error in any child, however deep it was noted, comes back as the failure of the whole list,
// first error first.
core_base::Result<jsonkit::Value, std::string>
group_children_to_value(const std::vector<GroupChild>& children) {
    return checked_value(children);
}

} // namespace scribola_engine::json
