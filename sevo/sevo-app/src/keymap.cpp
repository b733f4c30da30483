/*
 * Builds the app's table of keyboard shortcuts and hands it to the gui library. Each row in
 * bindings() names an action type, its strokes and the key contexts it holds in, and bind_rows
 * expands the row into one binding for each pair of stroke and context. Every stroke passes
 * through for_mac on the way, so a row written with "ctrl-" ends up on the Command key. Some
 * strokes appear in several rows, told apart by context, so check the whole table before adding or
 * moving one.
 */
#include "sevo_app/keymap.hpp"

#include "sevo_app/actions.hpp"
#include "gui/app.hpp"
#include "core_base/text.hpp"

#include <initializer_list>
#include <optional>

namespace sevo_app::keymap {
using namespace gui;

// Rewrites each "ctrl-" to "cmd-" and joins the strokes with single spaces, so "ctrl-k  ctrl-b"
// becomes "cmd-k cmd-b". Strokes without "ctrl-", such as "alt-down", come through unchanged.
std::string for_mac(std::string_view strokes) {
    std::string out;
    for (std::string_view word : core_base::text::white_space_words(strokes)) {
        std::string stroke(word);
        // The search resumes 4 characters on, just past the "cmd-" that was put in.
        for (std::size_t at = stroke.find("ctrl-"); at != std::string::npos;
             at = stroke.find("ctrl-", at + 4))
            stroke.replace(at, 5, "cmd-");
        if (!out.empty())
            out += ' ';
        out += stroke;
    }
    return out;
}

// One binding of the action type: the strokes in their "cmd-" form, in the
// key context when one is given.
template <class A>
gui::KeyBinding binding(std::string_view keystrokes, std::optional<std::string_view> context) {
    const std::string keys = for_mac(keystrokes);
    if (!context)
        return gui::KeyBinding::make<A>(keys);
    return gui::KeyBinding::make<A>(keys, std::string(*context));
}

namespace {

// One binding per stroke and context, strokes outer, contexts inner.
template <class A>
void bind_rows(std::vector<gui::KeyBinding> &out, std::initializer_list<const char *> strokes,
               std::initializer_list<const char *> contexts = {}) {
    for (const char *stroke : strokes) {
        // With no contexts given, the stroke gets a single binding that is not tied to one, and
        // the loop below has nothing to do.
        if (contexts.size() == 0)
            out.push_back(binding<A>(stroke, std::nullopt));
        for (const char *context : contexts)
            out.push_back(binding<A>(stroke, context));
    }
}

} // namespace

std::vector<gui::KeyBinding> bindings() {
    using namespace sevo_app::sevo;
    std::vector<gui::KeyBinding> b;
    b.reserve(100);
    // A named initializer_list keeps its array alive as long as the variable, so it can be passed
    // to every row below that shares these two contexts.
    const auto composer = {"Composer", "Channel"};
    // Field::render handles these two actions by stepping the focus on or back.
    bind_rows<field::NextField>(b, {"tab"});
    bind_rows<field::PreviousField>(b, {"shift-tab"});
    bind_rows<Send>(b, {"enter"}, composer);
    bind_rows<StartThread>(b, {"enter"}, {"Title"});
    bind_rows<Bold>(b, {"ctrl-b"}, composer);
    bind_rows<Italic>(b, {"ctrl-i"}, composer);
    bind_rows<Strike>(b, {"ctrl-d"}, composer);
    // The same stroke is bound to CallShare in "Sevo" further down; only the context separates the
    // two. "ctrl-k" is shared in the same way by Link and FocusFinder.
    bind_rows<Fence>(b, {"ctrl-shift-e"}, composer);
    bind_rows<Link>(b, {"ctrl-k"}, composer);
    bind_rows<Quote>(b, {"ctrl-shift-."}, composer);
    // Four strokes in two contexts make eight bindings.
    bind_rows<Bullet>(b, {"ctrl-shift-8", "ctrl-*", "ctrl-(", "ctrl-8"}, composer);
    bind_rows<Numbered>(b, {"ctrl-7", "ctrl-shift-7"}, composer);
    bind_rows<HitUp>(b, {"up"}, composer);
    bind_rows<HitDown>(b, {"down"}, composer);
    bind_rows<Numbered>(b, {"ctrl-&"}, composer);
    // for_mac leaves "cmd-" strokes as they are, so these three rows name the same keys as their
    // "ctrl-" rows above. To move such a shortcut, change both.
    bind_rows<Bold>(b, {"cmd-b"}, composer);
    bind_rows<Italic>(b, {"cmd-i"}, composer);
    bind_rows<Link>(b, {"cmd-k"}, composer);
    bind_rows<Bold>(b, {"ctrl-b"}, {"Note"});
    bind_rows<Italic>(b, {"ctrl-i"}, {"Note"});
    bind_rows<Strike>(b, {"ctrl-d"}, {"Note"});
    bind_rows<Bullet>(b, {"ctrl-8"}, {"Note"});
    bind_rows<Numbered>(b, {"ctrl-7"}, {"Note"});
    bind_rows<Escape>(b, {"escape"}, {"Sevo"});
    bind_rows<CallHand>(b, {"ctrl-shift-k"});
    bind_rows<FocusFinder>(b, {"ctrl-k"}, {"Sevo"});
    bind_rows<FocusFinder>(b, {"ctrl-e"});
    bind_rows<CallMute>(b, {"ctrl-shift-m"});
    bind_rows<CallCamera>(b, {"ctrl-shift-o"});
    bind_rows<CallShare>(b, {"ctrl-shift-e"}, {"Sevo"});
    bind_rows<CallLeave>(b, {"ctrl-shift-h"});
    bind_rows<Refresh>(b, {"ctrl-r"});
    bind_rows<NewThread>(b, {"ctrl-n"});
    bind_rows<NextRow>(b, {"alt-down"});
    bind_rows<PrevRow>(b, {"alt-up"});
    bind_rows<NextSpace>(b, {"alt-right"});
    bind_rows<PrevSpace>(b, {"alt-left"});
    bind_rows<ZoomIn>(b, {"ctrl-=", "ctrl-+", "ctrl-shift-="});
    // The second hyphen is the key itself: for_mac replaces only the first five characters and
    // gives "cmd--".
    bind_rows<ZoomOut>(b, {"ctrl--"});
    bind_rows<ZoomReset>(b, {"ctrl-0"});
    bind_rows<OpenSettings>(b, {"ctrl-,", "cmd-,"});
    bind_rows<SendNow>(b, {"ctrl-enter"}, composer);
    bind_rows<GoSaved>(b, {"ctrl-shift-s"});
    bind_rows<GoBack>(b, {"ctrl-["});
    bind_rows<GoForward>(b, {"ctrl-]"});
    bind_rows<Palette>(b, {"ctrl-p", "cmd-p"});
    // A single-line Field looks up "enter" and "shift-enter" under its own name and dispatches the
    // action it finds. For such a field, the context in the row must match the field's name
    // exactly.
    bind_rows<OpenRow>(b, {"enter"}, {"Palette"});
    bind_rows<Keys>(b, {"ctrl-/", "cmd-/"});
    bind_rows<ReportProblem>(b, {"ctrl-shift-f", "cmd-shift-f"});
    bind_rows<MarkUnread>(b, {"ctrl-u"});
    bind_rows<Domain1>(b, {"ctrl-1"});
    bind_rows<Domain2>(b, {"ctrl-2"});
    bind_rows<Domain3>(b, {"ctrl-3"});
    bind_rows<Domain4>(b, {"ctrl-4"});
    bind_rows<Domain5>(b, {"ctrl-5"});
    bind_rows<Find>(b, {"ctrl-f"});
    bind_rows<FindNext>(b, {"enter"}, {"Find"});
    bind_rows<FindPrev>(b, {"shift-enter"}, {"Find"});
    bind_rows<ViewerPrev>(b, {"left"}, {"Viewer"});
    bind_rows<ViewerNext>(b, {"right"}, {"Viewer"});
    bind_rows<toast::ToastSend>(b, {"enter"}, {"ToastReply"});
    bind_rows<popout::PopSend>(b, {"enter"}, {"PopComposer"});
    bind_rows<vstup::Odeslat>(b, {"enter"}, {"SignIn"});
    return b;
}

// Adds the whole table in one call, so calling it again would hand the same bindings over a second
// time.
void bind(gui::App &app) { app.bind_keys(bindings()); }

} // namespace sevo_app::keymap
