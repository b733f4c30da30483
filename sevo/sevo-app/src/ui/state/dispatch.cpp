// The reply dispatcher: one visit over every reply kind, the reply pump,
// the Dock badge after each reply, and the arms of the session itself (user
// record, connection, errors, sign-out, pictures, downloads, live events).
#include "sevo_app/ui/shared/message_bits.hpp"
#include "dispatch.hpp"

#include "core_base/text.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/net/transport.hpp"
#include "sevo_app/ui/viewer/viewer.hpp"
#include "sevo_app/ui/views/picture.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/state/kept_work.hpp"
#include "sevo_app/vstup/vstup.hpp"
#include "soubory/sign_in.hpp"
#include "gui/img.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <optional>

namespace sevo_app::ui {

using namespace std::chrono_literals;

namespace {

// How long after a silence was told the window asks whether the server
// answers again.
constexpr std::chrono::seconds kSilenceProbe{5};

// Calls the arm of the reply's kind; every kind needs one.
template <class... Ks> void visit_reply(net::Reply& reply, Arms& arms, net::detail::KindList<Ks...>) {
    const int index = reply.index();
    (void)((index == net::Reply::index_of<Ks> ? (arms(*reply.as<Ks>()), true) : false) || ...);
}

bool page_shown(const Sevo& s, std::int64_t space) {
    const auto& sc = s.nav.space_conversation;
    return sc && sc->space == space && (sc->chat || sc->feed);
}

// A page of the shown space that failed (a server out of reach, an answer
// that does not read) is asked for again after a while, for as long as the
// space is shown without it: the page does not say it loads while nothing
// is under way, and each failure shows its text again meanwhile. None when
// the space has its page or no space is shown.
std::optional<gui::Task> retry_shown_page(Sevo& s, gui::Context<Sevo>& cx) {
    if (s.nav.pane.kind != PaneKind::Space || page_shown(s, s.nav.pane.id))
        return std::nullopt;
    return cx.timer(std::chrono::seconds(5), [space = s.nav.pane.id](Sevo& s2, gui::Context<Sevo>&) {
        if (s2.nav.pane.kind == PaneKind::Space && s2.nav.pane.id == space && !page_shown(s2, space))
            s2.load_conversation(space);
    });
}

} // namespace

void Sevo::apply_reply(net::Reply reply, gui::Context<Sevo>& cx) {
    // A reply that comes between a change of pane and the frame that shows
    // it finds the pane left behind already: the page of the pane entered
    // puts its draft into the emptied composer, and the pane left saves
    // what it held, not the new page's draft.
    follow_pane(cx.app);
    // Whatever the server answered, through either worker, says that it
    // answers: a failure does not, nor does a socket that went down. A
    // reply delivered after the failure that told the silence was answered
    // after it, whenever it was asked.
    const auto* connection = reply.as<net::Reply::Connection>();
    if (!reply.as<net::Reply::Failed>() && !reply.as<net::Reply::MessageNotSent>() &&
        !reply.as<net::Reply::SignedOut>() && (!connection || connection->up))
        heard_from_server(connection != nullptr);
    // A change the server took is kept no longer, unless a newer one of the
    // same thing has gone since (its asking is then another).
    if (reply.asked != 0 && !reply.as<net::Reply::Failed>())
        std::erase_if(composing.kept_changes,
                      [&](const auto& entry) { return entry.second.asked == reply.asked; });
    Arms arms{*this, cx, reply.asked};
    visit_reply(reply, arms, net::Reply::Kinds{});
    cx.notify();
}

void Sevo::receive_replies(gui::Context<Sevo>& cx) {
    tasks_.push_back(
        cx.receive<net::Reply>(session.replies, [](Sevo& s, net::Reply r, gui::Context<Sevo>& c) {
            s.apply_reply(std::move(r), c);
            s.refresh_badge();
        }));
}

void Sevo::refresh_badge() {
    const std::uint64_t n = loaded.activity_unread + unread_direct_count();
    if (loaded.badge_shown == n)
        return;
    macos::set_dock_badge(n);
    loaded.badge_shown = n;
}

void Sevo::heard_from_server(bool reconnected) {
    if (loaded.error_text == net::kNoAnswer) {
        (void)loaded.error_text.clear();
        probe_waits_ = false;
        silence_probe_.cancel();
        // What failed in the silence (a page, a thread) is asked for again;
        // a socket that came back asks for it in its own arm.
        if (!reconnected)
            reload_shown();
    }
    // The changes the silence kept from the server go now.
    std::vector<net::Request> again;
    for (const auto& [key, change] : composing.kept_changes)
        if (change.failed)
            again.push_back(change.request);
    for (net::Request& request : again)
        queue(std::move(request));
}

void Sevo::show_error(std::string text, gui::Context<Sevo>& cx) {
    // A failure is news when it comes, whichever request it answers: kept
    // out, it would leave the user without a word that the action failed.
    (void)loaded.error_text.show(text);
    // A silent server is told for as long as it stays silent: the word goes
    // when it answers again, not while the user still waits on it. Nothing
    // else may ask meanwhile (a window left alone asks nothing), so the
    // window asks for its inbox a while after each silence: the answer to
    // that is the first that can end it.
    if (text == net::kNoAnswer) {
        if (!std::exchange(probe_waits_, true))
            silence_probe_ = cx.timer(kSilenceProbe, [](Sevo& s, gui::Context<Sevo>&) {
                s.probe_waits_ = false;
                if (s.loaded.error_text == net::kNoAnswer)
                    s.queue(net::Request::LoadInbox{});
            });
        return;
    }
    // Every other error clears itself 8 s on while the banner still reads the
    // same: another text keeps its own 8 s, while the same text come again
    // goes with the first one's time, being one failure told twice. The
    // clean-ups that have run are let go.
    const gui::Instant now = cx.app.now();
    std::erase_if(error_timers_, [now](const auto& t) { return t.first <= now; });
    error_timers_.emplace_back(
        now + 8s, cx.timer(8s, [text = std::move(text)](Sevo& s, gui::Context<Sevo>& c) {
            if (s.loaded.error_text == text) {
                (void)s.loaded.error_text.clear();
                c.notify();
            }
        }));
}

// An address is asked once, whether its picture came, is still on its way or
// failed: the walks run again on every render, and a picture on its way is
// not in the cache yet, so a walk alone would send its request again and
// again (a failed one would be fetched anew on every frame).
void Sevo::request_picture(const std::string& url) {
    if (pictures.pictures_asked.insert(url).second)
        queue(net::Request::FetchPicture{url});
}

void Sevo::request_author_photos(const std::vector<net::Msg>& messages) {
    // The picture attachments too, which the messages show in place of
    // their file chips once they come (and the viewer shows full size).
    for (const auto& m : messages) {
        // Every author, whether or not a loaded record says there is a
        // photo: a message's author need not be in any people list held
        // (another organisation's guest, a list not come yet), and asking
        // once costs one request whose failure stays quiet.
        request_picture(net::person_photo_url(session.server, m.author.id));
        request_file_pictures(m);
        for (const auto& reply : m.tail)
            request_file_pictures(reply);
    }
}

void Sevo::fetch_missing_pictures() {
    if (!loaded.me)
        return;
    // Asked for under the addresses the views look them up by.
    for (const std::string& url :
         net::missing_pictures(&*loaded.me, session.server, pictures.pictures_asked))
        request_picture(url);
    // The teams' own emoji too: the completion list and the messages draw
    // them as pictures, and nothing else would ask for them.
    for (const auto& d : loaded.me->domains)
        for (const auto& e : d.emoji)
            request_picture(session.server + "/api/emoji/" + std::to_string(e.file));
}

// ---- the session's own arms ----

void Arms::operator()(R::Me& r) {
    if (!r.me)
        return;
    net::Me& next = *r.me;
    // The settings a change answered with after this record was asked for
    // stay: the record holds them as they were before it.
    if (!newest("settings") && s.loaded.me)
        next.settings = s.loaded.me->settings;
    if (!s.nav.selected_domain)
        s.nav.selected_domain = next.domains.empty() ? std::nullopt
                                                 : std::optional(next.domains.front().id);
    if (!s.loaded.me) {
        s.queue(net::Request::LoadBranding{});
        s.queue(net::Request::LoadUpdateRing{});
        s.queue(net::Request::LoadGameKinds{});
        for (const auto& d : next.domains)
            s.view_state.collapsed_groups.insert({d.id, 3});
        s.loaded.my_status = status_kind(next.settings.status);
    }
    s.loaded.me = std::move(next);
    ++s.loaded.me_version;
    // The realtime socket may have come up before the record did: the own
    // presence is that socket's, whichever of the two came first.
    if (s.loaded.connected)
        s.loaded.presence.insert(s.loaded.me->id);
    s.loaded.user_load_failure.reset();
    s.loaded.user_load_wait = {};
    s.user_load_retry_.cancel();
    if (!s.loaded.started) {
        s.loaded.started = true;
        std::vector<std::int64_t> listed;
        for (const auto& d : s.loaded.me->domains)
            for (const auto& sp : d.spaces)
                if (!sp.archived)
                    listed.push_back(sp.id);
        std::optional<std::int64_t> chosen;
        if (s.nav.reopen_space &&
            std::find(listed.begin(), listed.end(), *s.nav.reopen_space) != listed.end())
            chosen = s.nav.reopen_space;
        else if (!listed.empty())
            chosen = listed.front();
        if (chosen) {
            s.nav.pane = {PaneKind::Space, *chosen};
            s.queue(net::Request::LoadSpaceThreads{*chosen});
            s.load_conversation(*chosen);
        }
    }
    s.fetch_missing_pictures();
    for (const auto& d : s.loaded.me->domains)
        s.queue(net::Request::LoadPeople{d.id});
    // The server answers again: an error that came before this was asked
    // goes, a newer one stays.
    (void)s.loaded.error_text.answer_clear(asked);
}

void Arms::operator()(R::Branding& r) {
    if (!r.logo) {
        s.loaded.branding_logo.reset();
        return;
    }
    s.loaded.branding_logo = net::branding_logo_url(s.session.server, *r.logo);
    s.request_picture(*s.loaded.branding_logo);
}

void Arms::operator()(R::Picture& r) {
    // Decoded off the UI thread: a picture at the 512 KiB body cap can hold
    // 4500 x 3000 pixels, whose decode takes 112 ms (decode_image_bench,
    // BM_DecodeFetchedPictureAtTheCap), seven frames the window would stand
    // still for. Pictures over the framework's pixel cap are refused before
    // any pixels are made.
    auto weak = cx.weak_entity();
    std::string url = r.url;
    views::decode_picture(cx.app, std::move(r.bytes),
                          [weak, url](std::shared_ptr<const gui::ImageData> image, gui::App& app) {
                              (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                                  // Bytes that make no picture (a server's error
                                  // page) are dropped; the address stays asked.
                                  if (!image)
                                      return;
                                  s.pictures.image_cache[url] = std::move(image);
                                  c.notify();
                              });
                          },
                          // No larger than the viewer would show it.
                          viewer::decode_fit(s, cx.app, r.url))
        .detach();
}

namespace {

// The notice of a saved download. A file name is bytes: what is not UTF-8
// is shown as U+FFFD rather than handed to the text layout as it is.
// Where a download went: the downloads folder by its name; the stand-in
// folder, for a user without one, by its path.
std::string saved_notice(const std::filesystem::path& path) {
    const std::string name = core_base::text::utf8_lossy(path.filename().string());
    if (net::is_stand_in_downloads(path.parent_path()))
        return "Složka Stažené chybí, soubor je uložen v " +
               core_base::text::utf8_lossy(path.parent_path().string()) + ": " + name;
    return "Uloženo do Stažených: " + name;
}

} // namespace

// A download that came: the error of a failed download asked before it goes.
void Arms::downloaded() {
    auto& failed = s.loaded.download_error;
    if (failed && failed->second < asked && s.loaded.error_text == failed->first)
        (void)s.loaded.error_text.clear();
    if (failed && failed->second < asked)
        failed.reset();
}

void Arms::operator()(R::Downloaded& r) {
    downloaded();
    // The file the user asked for opens in the program the system gives for
    // its kind, a plain file of the downloads folder only: anything else
    // stays where it was saved. The notice says where that is, and why the
    // file did not open when it did not.
    const std::string saved = saved_notice(r.path);
    switch (download_opening(r.path, net::downloads_folder())) {
    case DownloadOpening::Elsewhere:
        say(saved);
        return;
    case DownloadOpening::RunsCode:
        say(saved + ". Neotevřel se: spustil by program.");
        return;
    case DownloadOpening::Opens:
        break;
    }
    const auto ticket = s.loaded.notice.answer(asked, saved);
    cx.app.open_file(r.path, [main = cx.weak_entity(), ticket, saved](gui::FileOpened how,
                                                                      gui::App& app) {
        if (how == gui::FileOpened::Yes || !ticket)
            return;
        const char* why = how == gui::FileOpened::NoOpener
                              ? ". Otevřít ho nelze: v systému chybí program xdg-open."
                          : how == gui::FileOpened::NoProgram
                              ? ". Otevřít ho nelze: systém nemá program pro soubory tohoto druhu."
                              : ". Otevřít ho se nepodařilo.";
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& c) {
            if (sv.loaded.notice.show(*ticket, saved + why))
                c.notify();
        });
    });
}

void Arms::operator()(R::FileSaved& r) {
    downloaded();
    say(saved_notice(r.path));
}

void Arms::operator()(R::Live& r) {
    s.apply_live(r.event, cx);
}

void Arms::operator()(R::Connection& r) {
    if (r.up) {
        if (!s.loaded.connected && s.loaded.was_connected)
            s.reload_shown();
        s.loaded.was_connected = true;
        if (s.loaded.me)
            s.loaded.presence.insert(s.loaded.me->id);
    } else {
        s.loaded.presence.clear();
    }
    s.loaded.connected = r.up;
}

// What it says (the server answers, a change went through) is taken for
// every reply before its arm.
void Arms::operator()(R::Answered&) {}

void Arms::operator()(R::Failed& r) {
    // What the asking's action showed meanwhile ("Ukládám…") goes with it.
    (void)s.loaded.notice.withdraw(asked);
    // A change of the user's text the server did not take waits to be sent
    // again once it answers; one it refused is dropped, as sending it again
    // would be refused again.
    for (auto it = s.composing.kept_changes.begin(); it != s.composing.kept_changes.end(); ++it)
        if (it->second.asked == asked) {
            if (net::worth_sending_again(r.text))
                it->second.failed = it->second.kept = true;
            else
                s.composing.kept_changes.erase(it);
            break;
        }
    if (r.request == net::Request::index_of<net::Request::StartThread>)
        s.post_answered(asked, false, cx.app);
    // The retry ends with the entity, as its other timers do.
    if (r.request == net::Request::index_of<net::Request::LoadChat> ||
        r.request == net::Request::index_of<net::Request::LoadFeed>)
        if (auto retry = retry_shown_page(s, cx))
            s.tasks_.push_back(std::move(*retry));
    // A thread asked for that does not come leaves the inbox's own pick free
    // again.
    if ((r.request == net::Request::index_of<net::Request::LoadThread> ||
         r.request == net::Request::index_of<net::Request::LoadThreadAround>) &&
        asked == s.nav.thread_wanted)
        s.nav.thread_wanted = 0;
    // A row's lookup of the place of its thread is no action of the user's:
    // its failure leaves the row with the name it came with, without a word.
    if (r.request == net::Request::index_of<net::Request::ReloadThread>)
        for (auto& [thread, place] : s.loaded.thread_places)
            if (place.asked == asked && !place.answered) {
                place.answered = true;
                return;
            }
    // A post that waited for the feed is shown in the feed held.
    if (r.request == net::Request::index_of<net::Request::LoadFeed> && s.nav.thread_highlight)
        s.nav.thread_highlight->awaits_page = false;
    if (!r.user_load || s.loaded.me) {
        if (r.request == net::Request::index_of<net::Request::OpenFile> ||
            r.request == net::Request::index_of<net::Request::DownloadFile> ||
            r.request == net::Request::index_of<net::Request::DownloadItem>)
            s.loaded.download_error.emplace(r.text, asked);
        s.show_error(std::move(r.text), cx);
        return;
    }
    // Without the user's record the window has nothing to show, and nothing
    // else asks for it again: a banner that cleared itself would leave an
    // empty window without a word. So the failure stays on screen until the
    // record comes, and the record is asked for again after a wait that
    // doubles up to a minute.
    s.loaded.user_load_failure = std::move(r.text);
    s.loaded.user_load_wait = s.loaded.user_load_wait.count() == 0
                                  ? std::chrono::seconds(5)
                                  : std::min(s.loaded.user_load_wait * 2, std::chrono::seconds(60));
    s.user_load_retry_ = cx.timer(s.loaded.user_load_wait, [](Sevo& s2, gui::Context<Sevo>&) {
        if (!s2.loaded.me)
            s2.queue(net::Request::LoadMe{});
    });
}

void Arms::operator()(R::SignedOut&) {
    // Several requests may meet the refused token; the session ends once.
    if (std::exchange(s.session.signed_out, true))
        return;
    // The stored sign-in goes first, so the next start does not try it.
    soubory::sign_in::forget("sevo", s.session.server);
    // What the user wrote waits for the next sign-in in this run.
    keep_work(s, cx.app);
    // A call cannot outlive its session.
    if (s.calling.call.has_value())
        incall::leave_call(s, cx);
    const std::string server = s.session.server;
    const auto window = s.window_sync.window_id;
    cx.app.defer([server, window](gui::App& app) {
        (void)vstup::open_window(app, server, std::nullopt);
        if (window && app.window(*window))
            app.close_window(*window);
    });
}

} // namespace sevo_app::ui
