// Cut, copy and paste, paste as text and with merged formatting, and the
// Spike. The engine never touches the system clipboard: copy and cut answer
// with the flavours for the host, and paste receives the host's flavours.
#include <string>
#include <utility>

#include "clipboard/handlers.hpp"
#include "scribola_engine/clipboard.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/moves.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/mathml.hpp"

namespace scribola_engine::cmd {

namespace {

using scribola_doc::Fragment;

constexpr std::string_view SPIKE = "Spike";

// The copy of the selection: the fragment and its clipboard text.
std::pair<Fragment, std::string> copy_of_selection(const Session& s) {
    const auto [start, end] = s.selection.ordered();
    Fragment f = s.document.copy_range(start, end);
    std::string text = f.clipboard_text();
    return {std::move(f), std::move(text)};
}

// Makes the copy the internal clipboard, offers it to the history and gives
// the payload for the host.
jsonkit::Value keep_copy(Session& s, Fragment f, std::string text) {
    s.clipboard_text = std::move(text);
    edit::record_copy(s, f, s.clipboard_text);
    s.clipboard = std::move(f);
    return edit::clipboard_payload(s);
}

core_base::Result<void, CmdError> cut_selection(Session& s) {
    SEVO_TRY(bool moved, moves::cut_tracked(s));
    if (!moved) {
        SEVO_CHECK(delete_selection(s));
    }
    if (s.services.restore_placeholder) {
        SEVO_CHECK(s.services.restore_placeholder(s));
    }
    return core_base::ok;
}

core_base::Result<Fragment, CmdError> content_fragment(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(paste::PasteContent content, paste::paste_content(s, args));
    if (auto* rich = std::get_if<paste::Rich>(&content))
        return std::move(rich->fragment);
    return Fragment::from_text(std::get<paste::Text>(content).text);
}

} // namespace

jsonkit::Value edit::clipboard_payload(Session& s) {
    std::string html;
    if (s.clipboard) {
        scribola_doc::Document d = scribola_doc::Document::new_();
        scribola_doc::Blocks body;
        for (const scribola_doc::Block& b : s.clipboard->blocks)
            body.push_back(scribola_doc::BlockRef(b));
        d.body = std::move(body);
        d.ensure_nonempty();
        html = scribola_formats::html::export_fragment(d);
    }
    s.clipboard_html = std::move(html);
    jsonkit::Object out{{"text", s.clipboard_text}};
    if (!s.clipboard_html.empty())
        out.push("html", s.clipboard_html);
    if (s.clipboard)
        if (auto eq = s.clipboard->sole_equation())
            out.push("mathml", scribola_formats::mathml::linear_to_mathml(eq->first, eq->second));
    return out;
}

namespace handlers {

CmdResult edit_copy(Session& s, const jsonkit::Value&) {
    if (s.selection.collapsed())
        return jsonkit::Value(jsonkit::Object{{"text", ""}});
    auto [f, text] = copy_of_selection(s);
    return keep_copy(s, std::move(f), std::move(text));
}

CmdResult edit_cut(Session& s, const jsonkit::Value&) {
    if (s.selection.collapsed())
        return jsonkit::Value(jsonkit::Object{{"text", ""}});
    auto [f, text] = copy_of_selection(s);
    // A cut is a copy first (the tracked cut reads the copy's clipboard
    // text), then the removal: a removal that is refused still leaves the
    // copy on the clipboard and in its history, as Copy would have.
    jsonkit::Value payload = keep_copy(s, std::move(f), std::move(text));
    SEVO_CHECK(cut_selection(s));
    return payload;
}

CmdResult edit_paste(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(paste::PasteContent content, paste::paste_content(s, args));
    if (auto* rich = std::get_if<paste::Rich>(&content)) {
        SEVO_CHECK(paste::insert(s, std::move(rich->fragment)));
    } else {
        SEVO_CHECK(paste::insert_text(s, std::get<paste::Text>(content).text));
    }
    return sel_result(s);
}

CmdResult edit_paste_text(Session& s, const jsonkit::Value& args) {
    std::string text;
    if (auto t = p::str(args, "text"))
        text = *t;
    else if (s.clipboard)
        text = s.clipboard->plain_text();
    if (text.empty())
        return core_base::err(CmdError::failed("the clipboard is empty"));
    SEVO_CHECK(insert_text(s, paste::paragraph_breaks(text), false));
    return sel_result(s);
}

CmdResult edit_paste_merge(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(Fragment f, content_fragment(s, args));
    paste::merge_formatting(s, f);
    SEVO_CHECK(paste::insert(s, std::move(f)));
    return sel_result(s);
}

CmdResult edit_spike(Session& s, const jsonkit::Value&) {
    const auto [start, end] = s.selection.ordered();
    if (start == end)
        return core_base::err(CmdError::unavailable("edit.spike", "nothing is selected"));
    Fragment f = s.document.copy_range(start, end);
    if (f.blocks.empty())
        return core_base::err(
            CmdError::unavailable("edit.spike", "this selection can't be collected"));
    SEVO_CHECK(delete_selection(s));
    if (s.services.restore_placeholder) {
        SEVO_CHECK(s.services.restore_placeholder(s));
    }
    s.fragment_store[std::string(SPIKE)].append_piece(std::move(f));
    return sel_result(s);
}

CmdResult edit_insert_spike(Session& s, const jsonkit::Value&) {
    auto it = s.fragment_store.find(std::string(SPIKE));
    if (it == s.fragment_store.end())
        return core_base::err(CmdError::unavailable("edit.insertSpike", "the Spike is empty"));
    SEVO_CHECK(paste::insert(s, it->second));
    s.fragment_store.erase(std::string(SPIKE));
    return sel_result(s);
}

} // namespace handlers

} // namespace scribola_engine::cmd
