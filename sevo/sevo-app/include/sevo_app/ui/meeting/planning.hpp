#pragma once
// Planning and booking meetings: the planning panel with its invitees,
// free/busy, time, repeat and channel; the actions on a meeting occurrence
// and the answers to invitations; the calendar's list of items and its
// agenda column; the meeting popover; the booking panel for an outside
// guest and the panel of a booked meeting. The steps run inside an update of
// the main entity, queue their requests and never wait for a reply.
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sevo_app::ui {

// A heading of a page's section: 16 px semibold, 4 above and 12 below.
gui::AnyElement section_heading(std::string text);

} // namespace sevo_app::ui

namespace sevo_app::ui::meeting {

using Plan = Sevo::MeetingPlan;
using Scope = Sevo::PlanScope;

// ---- times ----
// "5. 3. 2025" and "9:05" of `t` in the zone.
std::string day_text(when::Zone zone, std::int64_t t);
std::string clock_text(when::Zone zone, std::int64_t t);

// The start and end (Unix seconds, start < end) the planner's day and time
// fields name; for a whole-day plan the end is the midnight after the last
// day. Nothing without a plan or while the fields name no such range.
std::optional<std::pair<std::int64_t, std::int64_t>> plan_time(const Sevo& s, gui::App& app);

// ---- free/busy and invitees ----
// The busy times of the plan's people over the local days of the planned
// range (at most 42 of them), asked for only when the question changed.
void load_freebusy(Sevo& s, gui::App& app);
// The free/busy window for a planned range: the local midnight of its first
// day and the one after its last (cut to 42 days).
std::pair<std::int64_t, std::int64_t> freebusy_window(when::Zone zone, std::int64_t start,
                                                      std::int64_t end);
// The invitees with a user id as people, the others' addresses as e-mails.
std::pair<std::vector<net::Who>, std::vector<std::string>>
split_invitees(const std::vector<net::Invitee>& invitees);
// "Volno", "Obsazeno 9:00–9:30, …", or nothing while it cannot be told.
std::optional<std::string> busy_status(const Sevo& s, std::int64_t person, gui::App& app);
// The domain a meeting is planned in: the chosen one while the user's list
// holds it, else the first; none before the user record or without domains.
std::optional<std::int64_t> plan_domain(const Sevo& s);
// The people of the plan's domain whose folded names hold the folded query,
// not bots, not the user, not invited yet: the first `limit` of them.
std::vector<const net::Person*> people_offers(const Sevo& s, std::string_view query,
                                              std::size_t limit = 6);
// Whether the query is offered as an outside address.
bool offers_address(const Plan& plan, std::string_view query);
// The spaces a new meeting may be held in: (id, name), in the domain's order.
std::vector<std::pair<std::int64_t, std::string>> offered_channels(const Sevo& s);

// ---- the plan's steps ----
// The planner for a new meeting from `start` to `end`, for `channel`.
void open_meeting_editor(Sevo& s, std::optional<std::int64_t> channel, std::vector<net::Who> people,
                         std::int64_t start, std::int64_t end, gui::App& app);
// "plan-send": the plan as a new meeting or a change; false (the panel
// stays) when it cannot be sent.
bool send_meeting_plan(Sevo& s, gui::App& app);
void close_meeting_plan(Sevo& s);
void toggle_plan_all_day(Sevo& s);
void toggle_plan_online(Sevo& s);
void add_plan_person(Sevo& s, net::Who person, gui::Window* window, gui::App& app);
void remove_plan_person(Sevo& s, std::int64_t person, gui::App& app);
void add_plan_email(Sevo& s, std::string address, gui::App& app);
void remove_plan_email(Sevo& s, const std::string& address);
void choose_plan_repeat(Sevo& s, sevo_core::meeting::Repeat repeat);
void choose_plan_channel(Sevo& s, std::optional<std::int64_t> channel);
// The start fields typed: the end follows, keeping the length. The end
// fields typed: the planned range follows them.
void on_plan_start_edited(Sevo& s, gui::App& app);
void on_plan_edited(Sevo& s, gui::App& app);

// ---- acting on an occurrence ----
struct Action {
    enum Kind : std::uint8_t { Edit, Cancel, Answer };
    Kind kind = Edit;
    std::string answer; // of Answer
};
// Answers or cancels the occurrence or its series, or opens the planner on it.
void act_on_meeting(Sevo& s, const net::Occurrence& o, const Action& action, bool whole_series,
                    gui::App& app);
// Whether an occurrence's series repeats.
bool repeats(const net::Occurrence& o);

// ---- the calendar's items ----
// The key of the `n`-th occurrence of meeting `m` in the loaded list.
std::int64_t occurrence_key(std::int64_t meeting, std::int64_t n);
// The loaded agenda rebuilt from the server's and the meetings' occurrences.
void build_agenda(Sevo& s);
// The occurrence of a calendar item key; nothing for a booking or a key not held.
const net::Occurrence* occurrence_of(const Sevo& s, std::int64_t key);
// The booked meeting of a calendar item id.
const net::Meeting* booked_of(const Sevo& s, std::int64_t id);

// ---- the popover's steps ----
void select_item(Sevo& s, std::int64_t id);
void join_meeting(Sevo& s, std::int64_t meeting);
void open_meeting_chat(Sevo& s, std::optional<std::int64_t> thread, gui::App& app);
void answer_from_popover(Sevo& s, const net::Occurrence& o, const std::string& answer,
                         std::int64_t item, gui::App& app);

// ---- booking ----
// "Rezervace": the booking panel for the calendar's day, the kinds asked
// for, the guest's name field focused.
void start_booking(Sevo& s, gui::Window* window);
void choose_booking_kind(Sevo& s, std::string slug, std::string day);
void cancel_booking(Sevo& s);
// A free slot booked for the guest of the form; false (nothing sent) while
// the form is incomplete.
bool book_slot(Sevo& s, const std::string& slot, gui::App& app);
// A slot's time as UTC whatever offset it names; 0 when it does not read.
std::int64_t slot_time(std::string_view slot);
// A booked meeting's length for the hand-over: whole minutes, 15 at least.
std::uint32_t booked_minutes(const net::Meeting& m);

// ---- the views ----
// The planning panel's body; nothing without a plan.
std::optional<gui::AnyElement> render_planning(Sevo& s, gui::Window& w, gui::App& app,
                                               gui::WeakEntity<Sevo> weak);
// The labelled row of the panel, and the switch row (the caller adds the click).
gui::AnyElement form_row(std::string label, gui::AnyElement content);
gui::Div switch_row(const char* id, std::string label, bool on);
kit::PopupMenu& repeat_menu(gui::WeakEntity<Sevo> main, kit::PopupMenu& menu);
kit::PopupMenu& channel_menu(gui::WeakEntity<Sevo> main,
                             const std::vector<std::pair<std::int64_t, std::string>>& channels,
                             kit::PopupMenu& menu);
// "Tuto událost" / "Celou řadu" for a pending action on a repeating occurrence.
kit::PopupMenu& scope_menu(gui::WeakEntity<Sevo> main, net::Occurrence o, Action action,
                           kit::PopupMenu& menu);

// The agenda column of the calendar pane.
gui::AnyElement render_agenda(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);

// The three answer buttons; with an occurrence a repeating one asks for the
// scope first. Without a text size the buttons keep their own.
gui::AnyElement render_rsvp(std::int64_t meeting, const std::string& answer, const std::string& prefix,
                            const net::Occurrence* occurrence, gui::WeakEntity<Sevo> main,
                            std::optional<float> text_size = std::nullopt);

// The popover of a calendar item (the right-click menu of its chip or block).
kit::PopupMenu& meeting_menu(std::int64_t key, gui::WeakEntity<Sevo> main, kit::PopupMenu& menu,
                             gui::App& app);

// The booking panel ("booking-panel"); shown while a booking is open.
gui::AnyElement render_booking(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// The booked meeting's facts, guests, invite row and actions, as children
// of the side panel's frame.
std::vector<gui::AnyElement> render_booked(Sevo& s, const net::Meeting& m, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::meeting
