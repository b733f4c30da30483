// The protection check: before a document-changing command runs in a
// protected document, it is refused with a reason, let through, or let
// through on condition that only the editable regions change.
#include "scribola_engine/protect.hpp"

#include "core_base/text.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::protect {

namespace {

// `substr` shortens its count to the text available, so an id shorter than the prefix simply
// compares unequal.
bool prot_starts(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

bool prot_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (auto i : ids)
        if (id == i)
            return true;
    return false;
}

// The search for "Comment" is case-sensitive and limited to ids under "review."; `review.reply`
// lacks the word and is named separately.
bool comment_command(std::string_view id) {
    return (prot_starts(id, "review.") && id.find("Comment") != std::string_view::npos) ||
           id == "review.reply";
}

bool decision_command(std::string_view id) {
    return prot_one_of(id, {"review.accept", "review.reject", "review.acceptAll",
                            "review.rejectAll", "review.trackChanges"});
}

bool author_range_open(const scribola_doc::Document& d, std::string_view author) {
    return !open_ids(d, author).empty();
}

// Tests for the key's presence, not its value, so a key given as false still counts. Arguments
// that are not an object have no keys.
bool has_key(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Object* o = args.as_object();
    return o && o->contains(key);
}

// The style a style-applying command names, when it names one.
std::optional<std::string> target_style(std::string_view id, const jsonkit::Value& args) {
    // An empty result here means the command gave no style name, and `formatting_refusal` then
    // judges it by its id.
    if (prot_one_of(id, {"para.style", "table.style", "format.charStyle"})) {
        if (auto v = p::str(args, "style"))
            return std::string(*v);
        return std::nullopt;
    }
    if (id == "para.normal")
        return "Normal";
    if (id == "para.heading1")
        return "Heading1";
    if (id == "para.heading2")
        return "Heading2";
    if (id == "para.heading3")
        return "Heading3";
    return std::nullopt;
}

// Commands under "format." and "para." count as formatting unless listed as exceptions, so a new
// command with either prefix is limited by default. Table, edit and tools commands work the other
// way round and must be named.
bool formatting_command(std::string_view id, const jsonkit::Value& args) {
    if (prot_starts(id, "format."))
        return !prot_one_of(id, {"format.state", "format.changeCase", "format.fontDialog"});
    if (prot_starts(id, "para."))
        return !prot_one_of(id, {"para.dialog", "para.sort"});
    if (prot_starts(id, "styles.create") || prot_starts(id, "styles.modify") ||
        prot_starts(id, "styles.update") || prot_starts(id, "styles.delete"))
        return true;
    if (prot_one_of(id, {"table.shading", "table.borders", "table.newStyle", "table.rowHeight",
                         "table.cellAlign", "table.properties", "table.cellMargins",
                         "table.modifyStyle", "table.deleteStyle", "table.borderPainter",
                         "table.textDirection", "edit.pasteFormat", "tools.updateStyles"}))
        return true;
    if (id == "tools.attachTemplate") {
        // Attaching a template counts as formatting only when `update` is the boolean true; a
        // missing or other value does not.
        const jsonkit::Value* u = args.get("update");
        return u && u->as_bool() && *u->as_bool();
    }
    return false;
}

// The formatting limits; nothing when the command passes them.
std::optional<CmdError> formatting_refusal(const scribola_doc::Document& d, std::string_view id,
                                           const jsonkit::Value& args) {
    if (auto target = target_style(id, args)) {
        // A style may be named by id, matched exactly, or by display name, matched without regard
        // to ASCII case, so both are compared before it counts as unlocked.
        for (const auto& st : d.styles->styles)
            if (st.locked && (st.id == *target || core_base::text::ascii_iequal(st.name, *target)))
                return CmdError::unavailable(id, "the style " + *target +
                                                     " is locked in this document");
        // Returning here lets a command such as `para.heading1` apply an unlocked style; further
        // down, its "para." prefix would get it refused.
        return std::nullopt;
    }
    if (id == "table.style")
        return std::nullopt;
    if (formatting_command(id, args))
        return CmdError::unavailable(id, "formatting is limited to the document's styles");
    return std::nullopt;
}

// Shared by the "forms" and "readOnly" modes for when they find no place that may be edited.
constexpr std::string_view READ_ONLY = "the document is protected (read only)";

} // namespace

// An empty editor matches nobody. Without that test, an author name of blanks would trim to an
// empty string and equal it.
bool open_to(const scribola_doc::PermRange& r, std::string_view author) {
    if (r.everyone())
        return true;
    return !r.editor.empty() &&
           core_base::text::ascii_iequal(r.editor, core_base::text::trim_white_space(author));
}

// A true result makes `check` let the command through before any rule of the mode or of formatting
// is looked at.
bool allowed_when_protected(std::string_view id, const jsonkit::Value& args) {
    if (prot_one_of(id, {"edit.undo", "edit.redo", "review.restrict"}))
        return true;
    if (!prot_starts(id, "file."))
        return false;
    // These are held back from the general pass for "file." commands so that `check` can refuse
    // each with its own reason.
    if (prot_one_of(id, {"file.setAuthor", "file.properties", "file.privacyOptions"}))
        return false;
    if (id == "file.inspect") {
        const jsonkit::Value* rm = args.get("remove");
        const jsonkit::Array* a = rm ? rm->as_array() : nullptr;
        // Inspecting is allowed as long as it only reports; a non-empty `remove` list turns it
        // into a change.
        return !(a && !a->empty());
    }
    return true;
}

// An error refuses the command. False lets it run without a condition, and true lets it run on
// condition that only the editable regions change.
core_base::Result<bool, CmdError> check(Session& s, std::string_view id, const jsonkit::Value& args) {
    const scribola_doc::Document& d = s.document;
    const auto& mode_opt = d.settings->protection;
    // Without a protection mode nothing is limited, not even by `protect_formatting`, which agrees
    // with `restricts_formatting`.
    if (!mode_opt)
        return false;
    if (allowed_when_protected(id, args))
        return false;
    const std::string& mode = *mode_opt;
    auto refuse = [&](std::string_view why) {
        return core_base::err(CmdError::unavailable(id, why));
    };
    // This and the other refusals before the mode rules apply whatever the mode is.
    if (id == "file.setAuthor")
        return core_base::err(CmdError{CmdError::Kind::Unavailable,
                                       "file.setAuthor: stop protection before changing the user "
                                       "name"});
    // Naming either lock is enough to be refused, whatever value it is given; other changes to a
    // control's properties are left to the mode rules.
    if (id == "developer.properties" && (has_key(args, "lockEdit") || has_key(args, "lockDelete")))
        return refuse("stop protection before changing a content control's locks");
    if (id == "file.inspect")
        return refuse("stop protection before removing content with the inspector");
    if (id == "file.privacyOptions")
        return refuse("stop protection before changing the privacy options");
    if (id == "file.properties")
        return refuse("stop protection before changing the document's properties");

    // The rules of the protection mode.
    if (mode == "forms") {
        // Filling in a form may change what controls hold but not which controls there are, so
        // these are refused even when the document has fillable ones.
        if (prot_one_of(id, {"developer.picture", "developer.richText", "developer.checkBox",
                             "developer.comboBox", "developer.dropDown", "developer.plainText",
                             "developer.datePicker", "developer.buildingBlock",
                             "developer.repeatingSection"}))
            return refuse("stop protection before inserting a content control");
        if (id == "developer.properties")
            return refuse("stop protection before changing a content control's properties");
        if (id == "developer.removeControl")
            return refuse("stop protection before removing a content control");
        // This mode depends on fillable controls, the first value of the pair; the read-only and
        // comments modes look at the second, the ranges open to the author.
        if (!editable_places(s).first)
            return refuse(READ_ONLY);
    } else if (mode == "trackedChanges") {
        // Edits pass in this mode, but accepting or rejecting changes and using the tracking
        // switch do not, since either could undo the tracking.
        if (decision_command(id))
            return refuse("changes to this document are tracked");
    } else if (mode == "readOnly") {
        if (!editable_places(s).second)
            return refuse(READ_ONLY);
    } else if (mode == "comments") {
        // A comment command passes even with no open range; anything else needs a range that this
        // author may edit.
        if (!comment_command(id) && !editable_places(s).second)
            return refuse("only comments are allowed in this document");
    }

    // The formatting limits come on top of the mode, so a command that the mode lets through can
    // still be refused here.
    if (d.settings->protect_formatting) {
        if (auto refused = formatting_refusal(d, id, args))
            return core_base::err(std::move(*refused));
    }
    // Tracked changes yield false because edits may go anywhere, and so do comment commands in the
    // comments mode, which are not tied to the open ranges.
    return mode == "forms" || mode == "readOnly" || (mode == "comments" && !comment_command(id));
}

// The first value tells whether the document has fillable controls, the second whether the
// session's author has an open range.
std::pair<bool, bool> editable_places(const Session& s) {
    return {s.document.fillable_controls() != 0, author_range_open(s.document, s.author())};
}

// Lists only the ranges open to the session's author, so two authors can get different lists from
// the same document.
jsonkit::Value open_regions(const Session& s) {
    jsonkit::Array out;
    for (const auto& r : s.document.perm_ranges())
        if (open_to(r, s.author()))
            out.push_back(jsonkit::Value(jsonkit::Object{{"start", pos_json(r.start)},
                                                   {"end", pos_json(r.end)}}));
    return jsonkit::Value(std::move(out));
}

jsonkit::Value state(const Session& s) {
    const scribola_doc::Document& d = s.document;
    const auto& st = *d.settings;
    jsonkit::Array locked;
    for (const auto& style : d.styles->styles)
        if (style.locked)
            locked.push_back(jsonkit::Value(style.id));
    jsonkit::Value regions = open_regions(s);
    // Counted before `regions` is moved into the reply below. The number covers the ranges open to
    // this author, not all the ranges in the document.
    const std::size_t exceptions = regions.get_array().size();
    jsonkit::Object o;
    // The key is present even without protection, with null as its value, so a reader need not
    // test for it.
    o.push("protection", st.protection ? jsonkit::Value(*st.protection) : jsonkit::Value(nullptr));
    o.push("formatting", jsonkit::Value(st.protect_formatting));
    // Tells only whether a password hash is stored; the hash itself does not go into the reply.
    o.push("password", jsonkit::Value(!st.protect_hash.empty()));
    o.push("lockedStyles", jsonkit::Value(std::move(locked)));
    o.push("exceptions", jsonkit::Value(exceptions));
    o.push("regions", std::move(regions));
    o.push("formFields", jsonkit::Value(d.fillable_controls()));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::protect
