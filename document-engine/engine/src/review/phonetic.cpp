// The phonetic guide: small annotation text over a short piece of base text,
// kept as a ruby object in place of the base text. One command makes, edits
// and removes it; its state fills the dialog.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "review/phonetic.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "shared/command_helpers.hpp"

namespace scribola_engine::cmd::phonetic {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using Ruby = InlineObject::Ruby;

namespace {

constexpr float MAX_POINTS = 1584;
// Counted in characters, not bytes.
constexpr std::size_t GUIDE_CHARS = 255;

// Indexed by the numeric value of the alignment, so the order must follow that enumeration.
constexpr std::string_view ALIGN_NAMES[] = {"center", "distributeLetter", "distributeSpace",
                                            "left",   "right",            "rightVertical"};

const Ruby* ruby_at(const Paragraph& p, std::size_t off) {
    const InlineObject* o = p.object_at(off);
    return o ? o->as<Ruby>() : nullptr;
}

// Finds the guide the selection stands for. An object takes three bytes of the paragraph text, so
// a guide at offset 10 is found from a caret at 10 or 13, or from a selection of exactly 10 to 13.
// A wider selection does not count.
std::optional<Pos> ruby_at_selection(const Session& s) {
    const auto [a, b] = s.selection.ordered();
    if (a.story != b.story || a.path != b.path)
        return std::nullopt;
    const Paragraph* p = s.document.para_at(a);
    if (!p)
        return std::nullopt;
    if (a.off == b.off) {
        if (ruby_at(*p, a.off))
            return a;
        // A caret between two guides takes the one after it, as that was tested first. The
        // comparison with 3 keeps the unsigned subtraction from wrapping near the paragraph's
        // start.
        if (a.off >= 3 && ruby_at(*p, a.off - 3))
            return Pos{a.story, a.path, a.off - 3};
        return std::nullopt;
    }
    if (b.off == a.off + 3 && ruby_at(*p, a.off))
        return a;
    return std::nullopt;
}

double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

// JSON has no infinity or NaN, so such a value is given as null.
jsonkit::Value number_or_null(double v) {
    return std::isfinite(v) ? jsonkit::Value(v) : jsonkit::Value();
}

} // namespace

// Describes the guide at the selection, or the values a new one would start with.
// set_phonetic_guide returns this after every successful change, so the selection it leaves must
// lead back here to the right text.
jsonkit::Value state(const Session& s) {
    jsonkit::Object o;
    if (auto at = ruby_at_selection(s)) {
        const Ruby& r = *ruby_at(*s.document.para_at(*at), at->off);
        // A guide without a base size of its own is measured by the font size at its place.
        const float b = r.base_size > 0 ? r.base_size : references::font_size_at(s, *at);
        o.push("base", jsonkit::Value(r.base));
        o.push("ruby", jsonkit::Value(r.ruby));
        o.push("align", jsonkit::Value(ALIGN_NAMES[static_cast<int>(r.align)]));
        o.push("size", number_or_null(r.size));
        // Undoes the sum that set_phonetic_guide stores in `raise`. With a base of 12 and a guide
        // of 6, an offset of 0 is stored as 9.6 + 1.2 = 10.8 and comes back as 0; the rounding
        // hides the remainder of the float arithmetic.
        o.push("offset", number_or_null(one_decimal(r.raise - 0.8 * b - 0.2 * r.size)));
        o.push("existing", jsonkit::Value(true));
        return jsonkit::Value(std::move(o));
    }
    // Without a guide, the base is the selected text, left empty when the selection spans
    // paragraphs.
    const auto [a, b] = s.selection.ordered();
    std::string base;
    if (a.story == b.story && a.path == b.path)
        if (const Paragraph* p = s.document.para_at(a); p && b.off <= p->text.size())
            base = helpers::clean_control_text(std::string_view(p->text).substr(a.off, b.off - a.off),
                                               GUIDE_CHARS);
    const float bs = s.document.para_at(a) ? references::font_size_at(s, a) : 10.0f;
    o.push("base", jsonkit::Value(base));
    o.push("ruby", jsonkit::Value(""));
    o.push("align", jsonkit::Value("center"));
    // Half the whole-point font size, but at least 1: 11 gives 5.5, and 10.5 is first cut to 10
    // and gives 5. set_phonetic_guide uses the same rule when no size is passed.
    o.push("size", jsonkit::Value(static_cast<double>(std::max(std::floor(bs) * 0.5f, 1.0f))));
    o.push("offset", jsonkit::Value(0.0));
    o.push("existing", jsonkit::Value(false));
    return jsonkit::Value(std::move(o));
}

// The `ruby` argument selects the action: absent, the dialog is requested and nothing changes;
// null or blank, the guide at the selection is removed; any other text creates a guide or edits
// the one there. The arguments are checked before the document is touched.
CmdResult set_phonetic_guide(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* ruby_arg = args.is_object() ? args.get("ruby") : nullptr;
    if (!ruby_arg) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "phonetic"}}));
        return state(s);
    }
    std::string ruby;
    if (const std::string* t = ruby_arg->as_string())
        ruby = std::string(core_base::text::trim_white_space(helpers::clean_control_text(*t, GUIDE_CHARS)));
    else if (!ruby_arg->is_null())
        return core_base::err(CmdError::bad_params("`ruby` must be a string or null"));
    std::optional<scribola_doc::para::RubyAlign> align;
    if (auto name = p::str(args, "align")) {
        align = scribola_doc::para::ruby_align_from_ooxml(*name);
        if (!align)
            return core_base::err(
                CmdError::bad_params("unknown alignment `" + std::string(*name) + "`"));
    }
    // A value that is missing, not a number or not finite counts as not given, so the default or
    // the guide's present value applies.
    auto finite = [&](const char* key) -> std::optional<float> {
        const jsonkit::Value* v = args.get(key);
        const auto* n = v ? v->as_number() : nullptr;
        if (!n || !std::isfinite(n->f64()))
            return std::nullopt;
        return static_cast<float>(n->f64());
    };
    std::optional<float> size = finite("size"), offset = finite("offset");
    if (size)
        size = std::clamp(*size, 1.0f, MAX_POINTS);
    if (offset)
        offset = std::clamp(*offset, -MAX_POINTS, MAX_POINTS);

    const auto at = ruby_at_selection(s);
    if (!at) {
        // Empty annotation text asks for removal, which needs an existing guide.
        if (ruby.empty())
            return core_base::err(CmdError::failed("no phonetic guide at the selection"));
        const auto [a, b] = s.selection.ordered();
        if (a.story != b.story || a.path != b.path || a.off == b.off)
            return core_base::err(CmdError::failed(
                "select the text, within one paragraph, to set a phonetic guide over"));
        const Paragraph* p = s.document.para_at(a);
        if (!p)
            return core_base::err(CmdError::failed("no paragraph at the selection"));
        std::string base;
        // If either end would split a character, the base stays empty and is refused below along
        // with the other unsuitable text.
        if (p->is_boundary(a.off) && p->is_boundary(b.off))
            base = p->text.substr(a.off, b.off - a.off);
        bool plain = !base.empty();
        // The base is decoded in one pass that both looks for control characters and counts
        // characters, as the limit is not in bytes.
        std::size_t chars = 0, i = 0;
        while (i < base.size()) {
            const auto d = core_base::text::utf8_decode(base, i);
            plain = plain && !helpers::is_control_char(d.c);
            ++chars;
            i += d.length ? d.length : 1;
        }
        if (!plain)
            return core_base::err(CmdError::failed(
                "a phonetic guide goes over plain text (no objects, tabs or breaks)"));
        if (chars > GUIDE_CHARS)
            return core_base::err(CmdError::failed("a phonetic guide covers at most " +
                                                   std::to_string(GUIDE_CHARS) + " characters"));
        // Font size and formatting are read while the base text is still in the paragraph; after
        // the deletion they could no longer be taken from it.
        const float bs = references::font_size_at(s, a);
        Ruby r;
        r.base = base;
        r.ruby = ruby;
        r.size = size.value_or(std::max(std::floor(bs) * 0.5f, 1.0f));
        r.align = align.value_or(scribola_doc::para::RubyAlign::Center);
        // The stored raise includes the font sizes, so that the offset is relative to the normal
        // position. It cannot go below zero: with a base of 12 and a guide of 6, an offset of -20
        // gives a raise of 0, which state() then reports as -10.8.
        r.raise = std::clamp(offset.value_or(0) + 0.8f * bs + 0.2f * r.size, 0.0f, MAX_POINTS);
        r.base_size = bs;
        const scribola_doc::CharProps props = p->props_at(a.off);
        SEVO_CHECK(s.document.delete_range(a, b));
        SEVO_CHECK(s.document.insert_object(a, InlineObject(std::move(r)), props));
        // Selecting exactly the new object lets state() find it and lets a following call edit it.
        s.selection.anchor = a;
        s.selection.focus = Pos{a.story, a.path, a.off + 3};
        return state(s);
    }
    const float bs = references::font_size_at(s, *at);
    SEVO_TRY(Paragraph * para, s.document.para_mut(at->story, at->path));
    InlineObject* obj = para->object_at_mut(at->off);
    Ruby* r = obj ? obj->as<Ruby>() : nullptr;
    if (!r)
        return core_base::err(CmdError::failed("no phonetic guide at the selection"));
    if (!ruby.empty()) {
        r->ruby = ruby;
        if (align)
            r->align = *align;
        const float new_size = size.value_or(r->size);
        const float b = r->base_size > 0 ? r->base_size : bs;
        // The offset is recovered from the old size, so it must be computed before the new size is
        // stored. A guide of size 6 over a base of 12 with a raise of 10.8 has offset 0; changed
        // to size 8 it gets 9.6 + 1.6 = 11.2 and keeps that offset.
        const float o = offset.value_or(r->raise - 0.8f * b - 0.2f * r->size);
        r->raise = std::clamp(o + 0.8f * b + 0.2f * new_size, 0.0f, MAX_POINTS);
        r->size = new_size;
        // Stores the size actually used, so a guide that had none is measured the same way from
        // now on.
        r->base_size = b;
        para->touch();
        s.selection.anchor = *at;
        s.selection.focus = Pos{at->story, at->path, at->off + 3};
        return state(s);
    }
    // The base text and formatting are copied out first, because deleting the object destroys the
    // guide that holds them.
    const std::string base = r->base;
    // The run holding the guide: the base text keeps the guide's formatting.
    const scribola_doc::CharProps props = para->props_at(at->off + 1);
    SEVO_CHECK(s.document.delete_range(*at, Pos{at->story, at->path, at->off + 3}));
    SEVO_TRY(const Pos end, s.document.insert_text(*at, base, props));
    // The restored text ends up selected, so state() offers it as the base and a new guide can be
    // set over it at once.
    s.selection.anchor = *at;
    s.selection.focus = end;
    return state(s);
}

} // namespace scribola_engine::cmd::phonetic
