// The picture viewer's operations on the main entity: opening it on a list
// of pictures (those of the conversation on screen among them), stepping,
// downloading the shown picture and closing.
#include "sevo_app/ui/viewer/viewer.hpp"

#include "sevo_app/net/pictures.hpp"

#include "gui/window.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace sevo_app::ui {

// Every picture of the list is asked for at once, not just the shown one, so a later step lands on
// a picture already requested. The index is stored as given, so the caller has to pass one that
// fits the list; it matters because the list is moved into the viewer and not looked at again
// here.
void Sevo::open_viewer(std::vector<ViewerEntry> entries, std::size_t index) {
    for (const auto& entry : entries) {
        std::string url = viewer::picture_url(session.server, entry);
        // A URL already in the image cache is skipped, so reopening the viewer on the same
        // pictures asks for nothing new.
        if (!pictures.image_cache.contains(url))
            request_picture(url);
    }
    view_state.viewer = Viewer{std::move(entries), index, {}};
    nav.overlay.reset();
}

namespace {

// The conversation whose pictures the viewer steps through: the space's
// chat on a space's pane (only while the loaded chat is that space's),
// else the open thread; with the thread id its messages are under.
struct Source {
    const std::vector<net::Msg>* messages = nullptr;
    std::int64_t thread = 0;
};

// The result points into the state of `s` and owns nothing, so it has to be used before the pane,
// the thread or the loaded chat changes. A null `messages` means there is no conversation to walk.
Source conversation_source(const Sevo& s) {
    if (s.nav.pane.kind != PaneKind::Space) {
        if (s.nav.thread)
            return {&s.nav.thread->messages, s.nav.thread->id};
        return {};
    }
    const auto& sc = s.nav.space_conversation;
    if (sc && sc->chat && sc->space == s.nav.pane.id && sc->chat->space == s.nav.pane.id)
        return {&sc->chat->messages, sc->chat->thread.value_or(0)};
    return {};
}

} // namespace

// Collects the previewable files of the conversation in message order: a message's own files, then
// the cached replies of its thread, then the replies in its tail. The same reply may stand in both
// the cache and the tail, so `take` drops a file id it already holds and stepping never meets one
// picture twice.
void Sevo::conversation_files(std::int64_t file) {
    std::vector<ViewerEntry> entries;
    auto take = [&entries](std::span<const net::File> files) {
        for (const auto& f : files)
            if (net::previewable_file(f.name, true) &&
                std::none_of(entries.begin(), entries.end(),
                             [&](const ViewerEntry& e) { return e.file == f.id; }))
                entries.push_back(ViewerEntry{std::nullopt, f.id, {}, f.name});
    };
    const Source source = conversation_source(*this);
    if (source.messages)
        for (const auto& m : *source.messages) {
            take(m.files);
            // A message without a thread of its own falls back to the thread the whole source is
            // under.
            const std::int64_t key = m.thread.value_or(source.thread);
            if (auto cached = loaded.thread_cache.find(key); cached != loaded.thread_cache.end())
                for (const auto& held : cached->second)
                    take(held.files);
            for (const auto& reply : m.tail)
                take(reply.files);
        }
    auto at = std::find_if(entries.begin(), entries.end(),
                           [file](const ViewerEntry& e) { return e.file == file; });
    // The clicked file may be missing from the walk, for instance when its name is not
    // previewable. It is then added at the end without a name, so the viewer still opens on what
    // was clicked.
    if (at == entries.end()) {
        entries.push_back(ViewerEntry{std::nullopt, file, {}, {}});
        at = entries.end() - 1;
    }
    // The position is worked out before the list is moved away, as the move would leave `at` of no
    // use for it.
    const std::size_t index = std::size_t(at - entries.begin());
    open_viewer(std::move(entries), index);
}

bool Sevo::step_viewer(int step) {
    if (!view_state.viewer || view_state.viewer->pictures.empty())
        return false;
    auto& v = *view_state.viewer;
    const auto n = std::int64_t(v.pictures.size());
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: with 5 pictures, index 0 and step -1 give -1, then 4; index 4 and step 1 give 5, then 0.
    v.index = std::size_t(((std::int64_t(v.index) + step) % n + n) % n);
    return true;
}

void Sevo::download_viewed() {
    if (!view_state.viewer || view_state.viewer->index >= view_state.viewer->pictures.size())
        return;
    const ViewerEntry& shown = view_state.viewer->pictures[view_state.viewer->index];
    // An entry with a drive is fetched by drive and item; one without, such as those built from a
    // conversation, by its file id.
    if (shown.drive)
        queue(net::Request::DownloadItem{*shown.drive, shown.item, std::nullopt, shown.name});
    else
        queue(net::Request::OpenFile{shown.file, shown.name});
}

void Sevo::close_viewer(gui::Context<Sevo>& cx) {
    view_state.viewer.reset();
    cx.notify();
}

} // namespace sevo_app::ui

namespace sevo_app::ui::viewer {

// Gives the viewer's picture box in device pixels for URLs of files and drive items on the
// session's server. Other URLs, and the time when there is no window to measure, get no size.
std::optional<gui::Size> decode_fit(const Sevo& s, gui::App& app, std::string_view url) {
    const std::string& server = s.session.server;
    const bool file = url.starts_with(server + "/api/files/");
    const bool drive_item = url.starts_with(server + "/api/spaces/") &&
                            url.find("/drive/items/") != std::string_view::npos;
    if ((!file && !drive_item) || !s.window_sync.window_id)
        return std::nullopt;
    const gui::Window* window = app.window(*s.window_sync.window_id);
    if (!window)
        return std::nullopt;
    const gui::Size box = picture_box(window->viewport_size());
    const float scale = window->scale_factor();
    // The box is in logical units, so a box 800 wide at scale 2 gives 1600.
    return gui::Size{box.width * scale, box.height * scale};
}

} // namespace sevo_app::ui::viewer
