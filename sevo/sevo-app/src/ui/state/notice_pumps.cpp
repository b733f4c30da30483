// The main window's side of the notification answers, the device previews
// and the update check: the entity as the event pumps see it, the pumps it
// starts, and what a notification opens.
#include "sevo_app/ui/state/sevo.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/state/pump_updater.hpp"
#include "sevo_app/ui/incall/call.hpp"

#include <algorithm>
#include <cstdlib>

namespace sevo_app::ui {

namespace {

// The main UI entity inside one of its updates, as the pumps see it.
class SevoPumpTarget final : public PumpTarget {
public:
    SevoPumpTarget(Sevo& s, gui::Context<Sevo>& cx) : s_(s), cx_(cx) {}

    std::optional<std::int64_t> ringing_call() const override {
        if (!s_.pumps.ringing)
            return std::nullopt;
        return s_.pumps.ringing->call;
    }
    void bring_window_forward() override { bring_to_front(cx_.app); }
    void rerender() override { cx_.notify(); }
    void accept_ringing(bool camera) override { s_.accept_ringing(camera, cx_); }
    void decline_ringing() override { s_.decline_ringing(cx_); }
    void send_text(std::int64_t thread, std::string text) override {
        s_.send_text(thread, std::move(text));
    }
    void open_notified(bool meeting, std::int64_t id) override {
        s_.open_notified(meeting, id, cx_);
    }
    PreviewRun& preview() override { return s_.pumps.preview; }
    MeterRun& meter() override { return s_.pumps.meter; }
    std::optional<std::string>& ready_update() override { return s_.pumps.ready_update; }

private:
    Sevo& s_;
    gui::Context<Sevo>& cx_;
};

Updater sevo_updater(gui::Context<Sevo>& cx) {
    return pump_updater<SevoPumpTarget>(cx.weak_entity());
}

// A new run of a device worker: the run before it, if any, is asked to
// stop and its channel closed (its pump ends with it); gives the new run's
// number.
template <class Item, class Message>
std::uint64_t begin_run(DeviceRun<Item, Message>& record,
                        std::shared_ptr<core_base::Channel<Message>> channel,
                        std::shared_ptr<std::atomic<bool>> stop) {
    // Closed too, so that its pump and worker end now, not at a next
    // message that may never come.
    if (record.stop)
        record.stop->store(true);
    if (record.receiver)
        record.receiver->close();
    record.run += 1;
    record.receiver = std::move(channel);
    record.stop = std::move(stop);
    record.error.reset();
    return record.run;
}

} // namespace

void Sevo::start_notice_pumps(gui::Context<Sevo>& cx) {
    session.call_actions_tx = core_base::Channel<macos::CallResponse>::unbounded();
    session.notice_replies_tx = core_base::Channel<macos::NoticeResponse>::unbounded();
    closer_->call_actions = session.call_actions_tx;
    closer_->notice_replies = session.notice_replies_tx;
    tasks_.push_back(start_call_action_pump(cx.app, sevo_updater(cx), session.call_actions_tx));
    tasks_.push_back(start_notice_response_pump(cx.app, sevo_updater(cx), session.notice_replies_tx));
}

void Sevo::open_notified(bool meeting, std::int64_t id, gui::Context<Sevo>& cx) {
    bring_to_front(cx.app);
    if (meeting) {
        open_meeting(id, cx);
        return;
    }
    save_draft(cx.app);
    nav.scroll_mark.reset();
    // The thread opens where it lives, whatever the pane shows now: its
    // space (a chat, or the channel with the thread marked) comes with it.
    nav.thread_link = id;
    queue(net::Request::LoadThread{id});
    cx.notify();
}

void Sevo::open_loaded_thread(net::Conversation c) {
    nav.thread_link.reset();
    // A channel's post is shown once the feed asked for below has come.
    nav.thread_highlight = PostToShow{c.space, c.id, !is_direct_space(c.space)};
    request_author_photos(c.messages);
    // A direct chat's thread lives in its chat, not among the threads.
    if (!is_direct_space(c.space))
        loaded.thread_cache[c.id] = c.messages;
    if (!shows_space(c.space)) {
        nav.pane = {PaneKind::Space, c.space};
        loaded.space_threads.clear();
        nav.space_conversation.reset();
    }
    queue(net::Request::LoadSpaceThreads{c.space});
    // A chat's next page scrolls to the message the jump named.
    space_page.scroll_to_mark = is_direct_space(c.space) && nav.scroll_mark.has_value();
    load_conversation(c.space);
    queue(net::Request::LoadInbox{});
    queue(net::Request::LoadActivity{loaded.activity_filter});
    // It is the open conversation too, its composer the thread's.
    take_thread_composer(c, *app_);
    nav.thread = std::move(c);
}

void Sevo::open_meeting(std::int64_t meeting, gui::Context<Sevo>& cx) {
    const std::int64_t now = std::max<std::int64_t>(when::now(), 0);
    // One that has not ended beats one that has; then the earlier start,
    // and of equal starts the one listed first.
    const net::Occurrence* best = nullptr;
    std::int64_t nth = 0, best_nth = 0; // its place among the meeting's occurrences
    for (const auto& o : loaded.meetings) {
        if (o.meeting != meeting)
            continue;
        const std::int64_t n = nth++;
        if (!best) {
            best = &o;
            continue;
        }
        const bool upcoming = o.end >= now, best_upcoming = best->end >= now;
        if (upcoming != best_upcoming ? upcoming : o.start < best->start) {
            best = &o;
            best_nth = n;
        }
    }
    nav.pane.kind = PaneKind::Calendar;
    if (best) {
        // The side panel shows it, in the view the user chose.
        planning.calendar_pick = ui::meeting::occurrence_key(meeting, best_nth);
        local.calendar_time = best->start;
    }
    queue(net::Request::LoadMeetings{});
    cx.notify();
}

void Sevo::accept_ringing(bool camera, gui::Context<Sevo>& cx) {
    if (!pumps.ringing)
        return;
    RingingCall call = *pumps.ringing;
    // The ring stops before the call starts, not when this copy goes.
    call.sound.reset();
    dismiss_ringing();
    calling.prejoin.reset();
    // The call's conversation opens beside it.
    save_draft(cx.app);
    nav.scroll_mark.reset();
    queue(net::Request::LoadThread{call.conversation});
    cx.notify();
    incall::start_call(*this, call.link, camera, false, call.call, true, call.conversation, cx);
    // The one who rings is the one who started the call.
    if (calling.call && !calling.call_host_id && call.caller_id != 0)
        incall::set_call_host(*this, call.caller_id);
}

void Sevo::dismiss_ringing() {
    if (auto ringing = std::exchange(pumps.ringing, std::nullopt)) {
        live_state.ring_timer = {};
        macos::withdraw_notifications(ringing->call);
    }
}

void Sevo::decline_ringing(gui::Context<Sevo>& cx) {
    if (pumps.ringing) {
        const std::int64_t call = pumps.ringing->call;
        dismiss_ringing();
        queue(net::Request::DeclineCall{call});
    }
    cx.notify();
}

void Sevo::start_preview(std::shared_ptr<core_base::Channel<PreviewMsg>> channel,
                         std::shared_ptr<std::atomic<bool>> stop, gui::Context<Sevo>& cx) {
    closer_->preview = channel;
    const std::uint64_t run = begin_run(pumps.preview, channel, stop);
    pumps.preview.pump = preview_task(cx.app, sevo_updater(cx), channel, run);
}

void Sevo::start_meter(std::shared_ptr<core_base::Channel<LevelReport>> channel,
                       std::shared_ptr<std::atomic<bool>> stop, gui::Context<Sevo>& cx) {
    closer_->meter = channel;
    const std::uint64_t run = begin_run(pumps.meter, channel, stop);
    pumps.meter.pump = meter_task(cx.app, sevo_updater(cx), channel, run);
}

void Sevo::watch_updates(std::shared_ptr<core_base::Channel<std::string>> channel,
                         gui::Context<Sevo>& cx) {
    closer_->updates = channel;
    tasks_.push_back(start_update_pump(cx.app, sevo_updater(cx), std::move(channel)));
}

} // namespace sevo_app::ui
