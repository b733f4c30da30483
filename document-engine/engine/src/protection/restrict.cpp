// Restrict Editing: starting and stopping protection, the formatting limits
// and locked styles, and the exceptions open to everyone. The password only
// ever reaches the salted, iterated hash; it is neither stored nor logged.
#include <set>

#include "core_base/text.hpp"
#include "scribola_docx/crypt.hpp"
#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::protect {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::Pos;

constexpr std::uint32_t RESTRICT_SPIN_COUNT = 100000;
constexpr std::size_t LOCKED_STYLES_LIMIT = 10000;

CmdError not_available(std::string text) { return {CmdError::Kind::Unavailable, std::move(text)}; }

bool protected_now(const Session& s) { return s.document.settings->protection.has_value(); }

core_base::Result<void, CmdError> add_exception(Session& s) {
    const auto [start, end] = s.selection.ordered();
    if (start.story != end.story || (start.path == end.path && start.off == end.off))
        return core_base::err(CmdError::bad_params("select the text that stays editable"));
    std::uint32_t id = 0;
    bool any = false;
    for (const auto& r : s.document.perm_ranges()) {
        id = any ? std::max(id, r.id) : r.id;
        any = true;
    }
    if (any && id < 4294967295u)
        ++id;
    SEVO_CHECK(s.document.insert_object(end, InlineObject(InlineObject::PermEnd{id}), {}));
    SEVO_TRY(const Pos at, s.document.insert_object(
                               start, InlineObject(InlineObject::PermStart{id, "everyone", ""}), {}));
    Pos focus = end;
    if (start.path == end.path)
        focus.off += 3;
    s.selection.anchor = at;
    s.selection.focus = focus;
    return core_base::ok;
}

// The ids of the ranges that hold the span a..b, or of every range with `all`.
// Ranges that touch the span count, not only those that contain it, as the
// command describes itself ("exceptions touching the selection"): a caret at
// an edge removes it.
std::set<std::uint32_t> ranges_containing(const std::vector<scribola_doc::PermRange>& ranges, Pos a, Pos b, bool all) {
    std::set<std::uint32_t> ids;
    for (const auto& r : ranges)
        if (all || (r.start.story == a.story && r.start <= b && r.end >= a))
            ids.insert(r.id);
    return ids;
}

core_base::Result<void, CmdError> remove_exceptions(Session& s, bool all) {
    const auto [a, b] = s.selection.ordered();
    const std::set<std::uint32_t> ids = ranges_containing(s.document.perm_ranges(), a, b, all);
    if (ids.empty())
        return core_base::ok;
    scribola_doc::Document& d = s.document;
    for (auto story : d.all_stories())
        for (const auto& path : d.para_paths(story)) {
            const auto* block = d.block(story, path);
            const auto* p = block ? block->para() : nullptr;
            if (!p)
                continue;
            std::vector<std::size_t> offs;
            for (std::size_t off : p->object_offsets()) {
                // A mark the text holds with no object of its own is no range's.
                const InlineObject* o = p->object_at(off);
                if (!o)
                    continue;
                if (const auto* ps = o->as<InlineObject::PermStart>(); ps && ids.count(ps->id))
                    offs.push_back(off);
                else if (const auto* pe = o->as<InlineObject::PermEnd>(); pe && ids.count(pe->id))
                    offs.push_back(off);
            }
            if (offs.empty())
                continue;
            SEVO_TRY(auto* w, d.para_mut(story, path));
            for (auto it = offs.rbegin(); it != offs.rend(); ++it)
                SEVO_CHECK(w->delete_(*it, *it + 3));
        }
    s.clamp_selection();
    return core_base::ok;
}

CmdResult stop(Session& s, std::string_view password) {
    if (protected_now(s)) {
        using scribola_docx::crypt::PasswordCheck;
        switch (scribola_docx::crypt::check_protection_password(s.document.settings->protect_hash,
                                                                password)) {
        case PasswordCheck::NoPassword:
        case PasswordCheck::Correct: break;
        case PasswordCheck::Incorrect:
            return core_base::err(CmdError::bad_params(
                password.empty() ? "type the document's password to stop protection"
                                 : "the password is incorrect"));
        case PasswordCheck::Unsupported:
            return core_base::err(not_available("This password type isn't supported"));
        }
    }
    auto& st = s.document.settings.mut();
    st.protection.reset();
    st.protect_formatting = false;
    st.protect_hash.clear();
    return state(s);
}

CmdResult enforce(Session& s, std::optional<std::string_view> mode, std::optional<bool> formatting,
                  const jsonkit::Value& args) {
    const auto& st = *s.document.settings;
    if ((st.protection && *st.protection != "none") || !st.protect_hash.empty())
        return core_base::err(not_available(
            !st.protect_hash.empty() ? "the document is protected with a password: stop protection first"
                                     : "the document is protected: stop protection first"));
    const std::string new_mode(mode.value_or("none"));
    if (new_mode == "none" && formatting != true)
        return stop(s, "");
    std::vector<std::pair<std::string, std::string>> verifier;
    if (auto pw = p::str(args, "password"); pw && !pw->empty()) {
        auto made = scribola_docx::crypt::protection_hash(*pw, RESTRICT_SPIN_COUNT);
        if (!made.ok())
            return core_base::err(CmdError::bad_params(made.error().payload));
        verifier = std::move(made).value();
    }
    auto& w = s.document.settings.mut();
    w.protection = new_mode;
    w.protect_formatting = formatting == true;
    w.protect_hash = std::move(verifier);
    if (new_mode == "trackedChanges")
        w.track_changes = true;
    return state(s);
}

} // namespace

CmdResult restrict(Session& s, const jsonkit::Value& args) {
    if (!args.is_object())
        return state(s);
    if (const jsonkit::Value* ex = args.get("exception"); ex && ex->as_string()) {
        if (protected_now(s))
            return core_base::err(not_available("stop protection before changing the exceptions"));
        const std::string& what = *ex->as_string();
        if (what == "add")
            SEVO_CHECK(add_exception(s));
        else if (what == "remove")
            SEVO_CHECK(remove_exceptions(s, false));
        else if (what == "removeAll")
            SEVO_CHECK(remove_exceptions(s, true));
        else
            return core_base::err(
                CmdError::bad_params("`exception` is \"add\", \"remove\" or \"removeAll\""));
        return state(s);
    }
    if (const jsonkit::Value* locked = args.get("lockedStyles")) {
        const jsonkit::Array* list = locked->as_array();
        if (!list)
            return core_base::err(
                CmdError::bad_params("`lockedStyles` is a list of style ids or names"));
        if (protected_now(s))
            return core_base::err(
                not_available("stop protection before changing the formatting restrictions"));
        std::vector<std::string> names;
        for (const auto& item : *list) {
            if (names.size() >= LOCKED_STYLES_LIMIT)
                break;
            if (const std::string* t = item.as_string())
                names.push_back(*t);
        }
        for (auto& style : s.document.styles.mut().styles) {
            bool lock = false;
            for (const auto& n : names)
                if (style.id == n || core_base::text::ascii_lower(style.name) ==
                                         core_base::text::ascii_lower(n)) {
                    lock = true;
                    break;
                }
            style.locked = lock;
        }
    }
    const auto mode = p::str(args, "mode");
    if (mode && *mode != "none" && *mode != "forms" && *mode != "readOnly" && *mode != "comments" &&
        *mode != "trackedChanges")
        return core_base::err(CmdError::bad_params(
            "unknown `mode` " + std::string(*mode) +
            ": none, readOnly, comments, trackedChanges or forms"));
    const auto formatting = p::boolean(args, "formatting");
    const bool stopping = p::boolean(args, "stop") == true;
    const std::string password(p::str(args, "password").value_or(""));
    if (mode && *mode == "none") {
        if (protected_now(s) && !stopping && formatting != true)
            return core_base::err(
                not_available("the document is protected: stop protection first (\"stop\": true)"));
        if (!stopping && formatting == true)
            return enforce(s, mode, formatting, args);
        return stop(s, password);
    }
    if (stopping)
        return stop(s, password);
    if (mode || formatting)
        return enforce(s, mode, formatting, args);
    return state(s);
}

CmdResult file_protect(Session& s, const jsonkit::Value& args) {
    jsonkit::Object a;
    a.push("mode", jsonkit::Value(std::string(p::str(args, "mode").value_or("readOnly"))));
    return s.run("review.restrict", jsonkit::Value(std::move(a)));
}

} // namespace scribola_engine::cmd::protect
