#pragma once
// What the message views call of views that are not here yet: the message
// body, the poll card, the meeting answer buttons and the game window. Each
// takes what the row passes and draws nothing or does nothing until its
// view lands; the small message elements beside them are complete.
#include "sevo_app/net/msg.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>
#include <string>

namespace sevo_app::ui::chat::seams {

gui::AnyElement render_rsvp(std::int64_t meeting, const std::string& answer,
                             const std::string& prefix,
                             gui::Context<Sevo>& cx);

// An address from a message: a call or meeting link of the server opens the
// pre-join screen; every other address goes to the checked opener.
void open_call_link(Sevo& s, const std::string& url, gui::App& app); // replaced at merge
// Writing to someone until the mail compose lands: "mailto:" with the
// address percent-encoded, so "?" or "&" in it add no header or body.
void mail_to(gui::App& app, std::string_view address); // replaced at merge

// ---- small message elements ----
// The button that makes a link to a file for people outside the team.
gui::AnyElement file_link_button(std::int64_t file, const gui::WeakEntity<Sevo>& main);

} // namespace sevo_app::ui::chat::seams
