// The app's line icons, drawn on a 24-unit grid in one style: outlines in
// the current colour with round caps and joins; the hang-up receiver alone is
// a filled shape. Generated once from the drawings and kept as constant data.
#include "sevo_app/ui/views/icon.hpp"

#include <algorithm>
#include <array>

namespace sevo_app {
namespace {

#define SEVO_ICON_OUTLINE(width, body)                                                             \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "             \
    "stroke=\"currentColor\" stroke-width=\"" width "\" stroke-linecap=\"round\" "               \
    "stroke-linejoin=\"round\">" body "</svg>"
// Takes no width because nothing is stroked: the area inside the path is painted, still in the
// caller's colour. A body made for the outline macro would not carry over, as an open line such as
// M5 12h14 encloses no area and would show nothing here.
#define SEVO_ICON_FILLED(body)                                                                     \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"currentColor\" "     \
    "stroke=\"none\">" body "</svg>"

// One embedded drawing under the path that finds it. Both members are views of string literals,
// which live as long as the program, so entries can be constant data and views taken from them
// stay valid. The table gives its length outright: a row too many does not compile, while a row
// too few would leave an empty path at the end and break the sort order. Change the number
// together with the rows.
struct Document {
    // The full key, with "icons/" in front and ".svg" behind; icon_name cuts off exactly these two
    // parts. Sorting is by bytes and includes the ending, so a hyphen comes before the dot:
    // "icons/bell-dot.svg" and "icons/bell-off.svg" stand before "icons/bell.svg", and
    // "icons/mic-off.svg" before "icons/mic.svg". Sorting by the bare names would give another
    // order and make the lookup miss entries.
    std::string_view path;
    // The complete document, not just its shapes, so it can be handed out as the content of a file
    // with nothing added.
    std::string_view svg;
};

// Sorted by path, for the lookup.
constexpr std::array<Document, 76> DOCUMENTS = {{
    {"icons/archive.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"3\" y=\"4\" width=\"18\" height=\"4\" rx=\"1\"/><path d=\"M5 8v11a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1V8\"/><path d=\"M10 12h4\"/>")},
    {"icons/at-sign.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"3.5\"/><path d=\"M15.5 8.5v5a2.5 2.5 0 0 0 5 0V12a8.5 8.5 0 1 0-3.4 6.8\"/>")},
    {"icons/bell-dot.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M6 16v-5a6 6 0 0 1 9.2-5.1\"/><path d=\"M18 11v5l1.5 2h-15\"/><path d=\"M10 20.5a2.2 2.2 0 0 0 4 0\"/><circle cx=\"18.5\" cy=\"5.5\" r=\"2.5\"/>")},
    {"icons/bell-off.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M6 16v-5a6 6 0 0 1 12 0v5l1.5 2h-15z\"/><path d=\"M10 20.5a2.2 2.2 0 0 0 4 0\"/><path d=\"M4 4l16 16\"/>")},
    {"icons/bell.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M6 16v-5a6 6 0 0 1 12 0v5l1.5 2h-15z\"/><path d=\"M10 20.5a2.2 2.2 0 0 0 4 0\"/>")},
    {"icons/bold.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M7 4.5h6a3.75 3.75 0 0 1 0 7.5H7z\"/><path d=\"M7 12h7a4 4 0 0 1 0 8H7z\"/>")},
    {"icons/bookmark.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M7 3.5h10a1 1 0 0 1 1 1V21l-6-4-6 4V4.5a1 1 0 0 1 1-1z\"/>")},
    {"icons/calendar.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"3.5\" y=\"5\" width=\"17\" height=\"15.5\" rx=\"2\"/><path d=\"M3.5 10h17\"/><path d=\"M8 3v4\"/><path d=\"M16 3v4\"/>")},
    {"icons/camera-off.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"3\" y=\"6.5\" width=\"12.5\" height=\"11\" rx=\"2\"/><path d=\"M15.5 10.5l5.5-3v9l-5.5-3z\"/><path d=\"M4 4l16 16\"/>")},
    {"icons/chart-bar.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M4 20h16\"/><path d=\"M7 16v-5\"/><path d=\"M12 16V6\"/><path d=\"M17 16V8\"/>")},
    {"icons/chat.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H10l-4.5 4v-4A1.5 1.5 0 0 1 4 14.5z\"/>")},
    {"icons/check.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M5 12.5l4.5 4.5L19 7.5\"/>")},
    {"icons/chev-down.svg",
     SEVO_ICON_OUTLINE("2", "<path d=\"M5.5 9l6.5 6.5L18.5 9\"/>")},
    {"icons/chev-left.svg",
     SEVO_ICON_OUTLINE("2", "<path d=\"M15 5.5L8.5 12l6.5 6.5\"/>")},
    {"icons/chev-right.svg",
     SEVO_ICON_OUTLINE("2", "<path d=\"M9 5.5l6.5 6.5L9 18.5\"/>")},
    {"icons/circle-alert.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M12 7.5V13\"/><path d=\"M12 16.3h.01\"/>")},
    {"icons/clock.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M12 7.5V12l3 2\"/>")},
    {"icons/code.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M8.5 7l-5 5 5 5\"/><path d=\"M15.5 7l5 5-5 5\"/>")},
    {"icons/contrast.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M12 3.5v17\"/><path d=\"M12 8h7\"/><path d=\"M12 12h8.5\"/><path d=\"M12 16h7\"/>")},
    {"icons/copy.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"8\" y=\"8\" width=\"12\" height=\"12\" rx=\"2\"/><path d=\"M16 8V5.5A1.5 1.5 0 0 0 14.5 4h-9A1.5 1.5 0 0 0 4 5.5v9A1.5 1.5 0 0 0 5.5 16H8\"/>")},
    {"icons/download.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M12 4v11\"/><path d=\"M7.5 10.5L12 15l4.5-4.5\"/><path d=\"M5 19.5h14\"/>")},
    {"icons/expand.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M14 4h6v6\"/><path d=\"M10 20H4v-6\"/><path d=\"M20 4l-6.5 6.5\"/><path d=\"M4 20l6.5-6.5\"/>")},
    {"icons/external-link.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M13.5 4.5h6v6\"/><path d=\"M19.5 4.5L11 13\"/><path d=\"M17 14v4.5a1.5 1.5 0 0 1-1.5 1.5h-10A1.5 1.5 0 0 1 4 18.5v-10A1.5 1.5 0 0 1 5.5 7H10\"/>")},
    {"icons/eye-off.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M3 12s3.5-6.5 9-6.5S21 12 21 12s-3.5 6.5-9 6.5S3 12 3 12z\"/><circle cx=\"12\" cy=\"12\" r=\"2.8\"/><path d=\"M4 4l16 16\"/>")},
    {"icons/fence.svg",
     SEVO_ICON_OUTLINE("1.7", "<rect x=\"3.5\" y=\"4.5\" width=\"17\" height=\"15\" rx=\"2\"/><path d=\"M8 10l-2 2 2 2\"/><path d=\"M16 10l2 2-2 2\"/><path d=\"M13 9l-2 6\"/>")},
    {"icons/file.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M14 3.5H7A1.5 1.5 0 0 0 5.5 5v14A1.5 1.5 0 0 0 7 20.5h10a1.5 1.5 0 0 0 1.5-1.5V8z\"/><path d=\"M14 3.5V8h4.5\"/>")},
    {"icons/folder.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M3.5 6.5A1.5 1.5 0 0 1 5 5h4.5l2 2.5H19a1.5 1.5 0 0 1 1.5 1.5v8.5A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z\"/>")},
    {"icons/forward.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M14 8l5 4.5-5 4.5\"/><path d=\"M19 12.5h-8a6 6 0 0 0-6 6V20\"/>")},
    {"icons/fullscreen.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M4 9V4h5\"/><path d=\"M15 4h5v5\"/><path d=\"M20 15v5h-5\"/><path d=\"M9 20H4v-5\"/>")},
    {"icons/funnel.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M4 5h16l-6 7.5V19l-4 1.5v-8z\"/>")},
    {"icons/gamepad.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M7 7.5h10a4.5 4.5 0 0 1 4.4 5.4l-.8 3.9a2.3 2.3 0 0 1-4 1l-2-2.3H9.4l-2 2.3a2.3 2.3 0 0 1-4-1l-.8-3.9A4.5 4.5 0 0 1 7 7.5z\"/><path d=\"M7.5 10.5v3\"/><path d=\"M6 12h3\"/><path d=\"M15.5 11.5h.01\"/><path d=\"M17.5 13h.01\"/>")},
    {"icons/gear.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"6.5\"/><circle cx=\"12\" cy=\"12\" r=\"2.5\"/><path d=\"M12 2.5V5\"/><path d=\"M12 19v2.5\"/><path d=\"M2.5 12H5\"/><path d=\"M19 12h2.5\"/><path d=\"M5.3 5.3l1.8 1.8\"/><path d=\"M16.9 16.9l1.8 1.8\"/><path d=\"M5.3 18.7l1.8-1.8\"/><path d=\"M16.9 7.1l1.8-1.8\"/>")},
    {"icons/globe.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M3.5 12h17\"/><path d=\"M12 3.5c2.4 2.4 3.6 5.3 3.6 8.5s-1.2 6.1-3.6 8.5c-2.4-2.4-3.6-5.3-3.6-8.5S9.6 5.9 12 3.5z\"/>")},
    {"icons/hand.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M8 12V6a1.5 1.5 0 0 1 3 0v5\"/><path d=\"M11 10.5v-6a1.5 1.5 0 0 1 3 0v6\"/><path d=\"M14 10.5V6a1.5 1.5 0 0 1 3 0v7.5a6.5 6.5 0 0 1-6.5 6.5H10a6 6 0 0 1-4.7-2.3l-1.7-3.5a1.5 1.5 0 0 1 2.3-1.9L8 14.5\"/>")},
    {"icons/hangup.svg",
     SEVO_ICON_FILLED("<path d=\"M12 9c-3.6 0-7 1-9 2.9-.6.6-.6 1.6 0 2.2l1.6 1.6c.5.5 1.3.6 1.9.2l2-1.3c.4-.3.6-.7.6-1.2v-1.6a11 11 0 0 1 5.8 0v1.6c0 .5.2.9.6 1.2l2 1.3c.6.4 1.4.3 1.9-.2l1.6-1.6c.6-.6.6-1.6 0-2.2C19 10 15.6 9 12 9z\"/>")},
    {"icons/hash.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M9.5 4l-2 16\"/><path d=\"M16.5 4l-2 16\"/><path d=\"M5 9h15\"/><path d=\"M4 15h15\"/>")},
    {"icons/history.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M4 12a8 8 0 1 0 2.4-5.7L4 8.5\"/><path d=\"M4 4v4.5h4.5\"/><path d=\"M12 8v4.5l3 1.8\"/>")},
    {"icons/image.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"3.5\" y=\"4.5\" width=\"17\" height=\"15\" rx=\"2\"/><circle cx=\"9\" cy=\"10\" r=\"1.5\"/><path d=\"M20.5 16l-5-5-9 8.5\"/>")},
    {"icons/inbox.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M3.5 13L6 5h12l2.5 8v6a1 1 0 0 1-1 1h-15a1 1 0 0 1-1-1z\"/><path d=\"M3.5 13H9l1 2.5h4l1-2.5h5.5\"/>")},
    {"icons/info.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M12 11v5.5\"/><path d=\"M12 7.8h.01\"/>")},
    {"icons/italic.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M10 4.5h8\"/><path d=\"M6 19.5h8\"/><path d=\"M14.5 4.5l-5 15\"/>")},
    {"icons/keyboard.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"2.5\" y=\"6\" width=\"19\" height=\"12\" rx=\"2\"/><path d=\"M6 9.5h.01\"/><path d=\"M9.5 9.5h.01\"/><path d=\"M13 9.5h.01\"/><path d=\"M16.5 9.5h.01\"/><path d=\"M6.5 14.5h11\"/>")},
    {"icons/layout-grid.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"4\" y=\"4\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"13\" y=\"4\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"4\" y=\"13\" width=\"7\" height=\"7\" rx=\"1\"/><rect x=\"13\" y=\"13\" width=\"7\" height=\"7\" rx=\"1\"/>")},
    {"icons/link.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1.2 1.2\"/><path d=\"M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1.2-1.2\"/>")},
    {"icons/list.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M9 6h11\"/><path d=\"M9 12h11\"/><path d=\"M9 18h11\"/><path d=\"M4.5 6h.01\"/><path d=\"M4.5 12h.01\"/><path d=\"M4.5 18h.01\"/>")},
    {"icons/lock.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"5\" y=\"10.5\" width=\"14\" height=\"10\" rx=\"2\"/><path d=\"M8 10.5v-3a4 4 0 0 1 8 0v3\"/>")},
    {"icons/log-out.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M9 4H5.5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1H9\"/><path d=\"M15 8l4 4-4 4\"/><path d=\"M19 12H9\"/>")},
    {"icons/mail.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"3\" y=\"5.5\" width=\"18\" height=\"13\" rx=\"1.5\"/><path d=\"M3.5 7l8.5 6 8.5-6\"/>")},
    {"icons/mic-off.svg",
     SEVO_ICON_OUTLINE("1.7", "<rect x=\"9\" y=\"3\" width=\"6\" height=\"11\" rx=\"3\"/><path d=\"M5.5 11a6.5 6.5 0 0 0 13 0\"/><path d=\"M12 17.5V21\"/><path d=\"M4 4l16 16\"/>")},
    {"icons/mic.svg",
     SEVO_ICON_OUTLINE("1.7", "<rect x=\"9\" y=\"3\" width=\"6\" height=\"11\" rx=\"3\"/><path d=\"M5.5 11a6.5 6.5 0 0 0 13 0\"/><path d=\"M12 17.5V21\"/>")},
    {"icons/moon.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5z\"/>")},
    {"icons/more.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"5.5\" cy=\"12\" r=\"1\"/><circle cx=\"12\" cy=\"12\" r=\"1\"/><circle cx=\"18.5\" cy=\"12\" r=\"1\"/>")},
    {"icons/notes.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"5\" y=\"3.5\" width=\"14\" height=\"17\" rx=\"1\"/><path d=\"M8.5 8h7\"/><path d=\"M8.5 12h7\"/><path d=\"M8.5 16h4\"/>")},
    {"icons/numbered.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M10 6h10\"/><path d=\"M10 12h10\"/><path d=\"M10 18h10\"/><path d=\"M4 5l1.5-1v5\"/><path d=\"M3.8 14.2a1.3 1.3 0 0 1 2.4.6c0 1-2.4 2.2-2.4 3.2h2.6\"/>")},
    {"icons/paperclip.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M20 11.5l-7.6 7.6a5 5 0 0 1-7.1-7.1l8.2-8.2a3.3 3.3 0 0 1 4.7 4.7l-8.2 8.2a1.7 1.7 0 0 1-2.4-2.4l7.5-7.5\"/>")},
    {"icons/pencil.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M16.5 3.5l4 4L8 20H4v-4z\"/><path d=\"M14 6l4 4\"/>")},
    {"icons/phone.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M5 4h3.5L10 8.5 7.8 9.9a11 11 0 0 0 6.3 6.3l1.4-2.2 4.5 1.5V19a1.5 1.5 0 0 1-1.5 1.5A16 16 0 0 1 3.5 5.5 1.5 1.5 0 0 1 5 4z\"/>")},
    {"icons/pin.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M9 4h6l-1 6 3 3v2H7v-2l3-3z\"/><path d=\"M12 15v6\"/>")},
    {"icons/plus-circle.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M12 8v8\"/><path d=\"M8 12h8\"/>")},
    {"icons/plus.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M12 5v14\"/><path d=\"M5 12h14\"/>")},
    {"icons/quote.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M5 5v14\"/><path d=\"M9 8h10\"/><path d=\"M9 12h10\"/><path d=\"M9 16h6\"/>")},
    {"icons/repeat.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M17 3.5l3 3-3 3\"/><path d=\"M4 11.5V10a3.5 3.5 0 0 1 3.5-3.5H20\"/><path d=\"M7 20.5l-3-3 3-3\"/><path d=\"M20 12.5V14a3.5 3.5 0 0 1-3.5 3.5H4\"/>")},
    {"icons/reply.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M10 8l-5 4.5 5 4.5\"/><path d=\"M5 12.5h8a6 6 0 0 1 6 6V20\"/>")},
    {"icons/screen.svg",
     SEVO_ICON_OUTLINE("1.7", "<rect x=\"3\" y=\"4\" width=\"18\" height=\"12.5\" rx=\"1.5\"/><path d=\"M8.5 20h7\"/><path d=\"M12 16.5V20\"/>")},
    {"icons/search.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"11\" cy=\"11\" r=\"6.5\"/><path d=\"M16 16l4.5 4.5\"/>")},
    {"icons/send.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M4 11.5L20 4l-7.5 16-2-6.5z\"/><path d=\"M10.5 13.5L20 4\"/>")},
    {"icons/shrink.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M19.5 10H14V4.5\"/><path d=\"M4.5 14H10v5.5\"/><path d=\"M14 10l6-6\"/><path d=\"M10 14l-6 6\"/>")},
    {"icons/smile.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M8.5 14.5a4.5 4.5 0 0 0 7 0\"/><path d=\"M9 9.5h.01\"/><path d=\"M15 9.5h.01\"/>")},
    {"icons/strike.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M5 12h14\"/><path d=\"M16.5 7c-.6-1.5-2.3-2.5-4.5-2.5-2.5 0-4.5 1.3-4.5 3.2 0 1.3 1 2.3 2.5 2.8\"/><path d=\"M8 17c.7 1.6 2.3 2.5 4.3 2.5 2.6 0 4.5-1.4 4.5-3.3 0-.9-.4-1.6-1-2.2\"/>")},
    {"icons/text-pen.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M4 19.5h7\"/><path d=\"M5.5 15l4-10.5h1L14.5 15\"/><path d=\"M7 11h5\"/><path d=\"M15.5 19.5l4.5-4.5-2-2-4.5 4.5v2z\"/>")},
    {"icons/trash.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M4 7h16\"/><path d=\"M9 7V4.5h6V7\"/><path d=\"M6.5 7l1 13h9l1-13\"/><path d=\"M10 11v5\"/><path d=\"M14 11v5\"/>")},
    {"icons/upload.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M12 15V4\"/><path d=\"M7.5 8.5L12 4l4.5 4.5\"/><path d=\"M5 19.5h14\"/>")},
    {"icons/users.svg",
     SEVO_ICON_OUTLINE("1.6", "<circle cx=\"9\" cy=\"8\" r=\"3.5\"/><path d=\"M3 20a6 6 0 0 1 12 0\"/><path d=\"M16 4.5a3.5 3.5 0 0 1 0 7\"/><path d=\"M18 14.5a6 6 0 0 1 3 5.5\"/>")},
    {"icons/video.svg",
     SEVO_ICON_OUTLINE("1.6", "<rect x=\"3\" y=\"6.5\" width=\"12.5\" height=\"11\" rx=\"2\"/><path d=\"M15.5 10.5l5.5-3v9l-5.5-3z\"/>")},
    {"icons/windowed.svg",
     SEVO_ICON_OUTLINE("1.7", "<path d=\"M9 4v5H4\"/><path d=\"M20 9h-5V4\"/><path d=\"M15 20v-5h5\"/><path d=\"M4 15h5v5\"/>")},
    {"icons/x.svg",
     SEVO_ICON_OUTLINE("1.6", "<path d=\"M6 6l12 12\"/><path d=\"M18 6L6 18\"/>")},
}};

#undef SEVO_ICON_OUTLINE
#undef SEVO_ICON_FILLED

} // namespace

namespace views {

// Turns a kind into the key of its drawing, using the enum value as a position. The order of the
// list is therefore bound to the order of the enum: kind 3 gives "icons/reply.svg", and a path
// inserted in the middle would shift the icon of every later kind without any error. The result
// only names the drawing; the document itself is found by Icons::load. The view points at a
// literal and never expires.
std::string_view icon_path(Icon kind) {
    // Several kinds may share a drawing: 12 and 61 both name the bell. Each path has to match a
    // path in DOCUMENTS letter for letter, which the compiler does not check; a misspelt one shows
    // up only when the lookup finds nothing. If ICON_KINDS grows without a new row here, the last
    // element is an empty view, so the new kind acts like one out of range. More rows than
    // ICON_KINDS do not compile.
    static constexpr std::array<std::string_view, ICON_KINDS> PATHS = {
        "icons/paperclip.svg", // 0
        "icons/pin.svg", // 1
        "icons/bookmark.svg", // 2
        "icons/reply.svg", // 3
        "icons/pencil.svg", // 4
        "icons/trash.svg", // 5
        "icons/smile.svg", // 6
        "icons/search.svg", // 7
        "icons/plus.svg", // 8
        "icons/hash.svg", // 9
        "icons/at-sign.svg", // 10
        "icons/users.svg", // 11
        "icons/bell.svg", // 12
        "icons/bell-dot.svg", // 13
        "icons/bell-off.svg", // 14
        "icons/check.svg", // 15
        "icons/archive.svg", // 16
        "icons/log-out.svg", // 17
        "icons/copy.svg", // 18
        "icons/image.svg", // 19
        "icons/file.svg", // 20
        "icons/download.svg", // 21
        "icons/inbox.svg", // 22
        "icons/gear.svg", // 23
        "icons/link.svg", // 24
        "icons/bold.svg", // 25
        "icons/italic.svg", // 26
        "icons/strike.svg", // 27
        "icons/code.svg", // 28
        "icons/fence.svg", // 29
        "icons/quote.svg", // 30
        "icons/list.svg", // 31
        "icons/numbered.svg", // 32
        "icons/chart-bar.svg", // 33
        "icons/send.svg", // 34
        "icons/lock.svg", // 35
        "icons/contrast.svg", // 36
        "icons/forward.svg", // 37
        "icons/x.svg", // 38
        "icons/keyboard.svg", // 39
        "icons/calendar.svg", // 40
        "icons/phone.svg", // 41
        "icons/mic-off.svg", // 42
        "icons/mic.svg", // 43
        "icons/camera-off.svg", // 44
        "icons/video.svg", // 45
        "icons/expand.svg", // 46
        "icons/shrink.svg", // 47
        "icons/fullscreen.svg", // 48
        "icons/windowed.svg", // 49
        "icons/hangup.svg", // 50
        "icons/chat.svg", // 51
        "icons/screen.svg", // 52
        "icons/chev-left.svg", // 53
        "icons/chev-right.svg", // 54
        "icons/chev-down.svg", // 55
        "icons/more.svg", // 56
        "icons/info.svg", // 57
        "icons/eye-off.svg", // 58
        "icons/globe.svg", // 59
        "icons/notes.svg", // 60
        "icons/bell.svg", // 61
        "icons/hand.svg", // 62
        "icons/gamepad.svg", // 63
        "icons/layout-grid.svg", // 64
        "icons/circle-alert.svg", // 65
        "icons/external-link.svg", // 66
        "icons/funnel.svg", // 67
        "icons/clock.svg", // 68
        "icons/mail.svg", // 69
        "icons/repeat.svg", // 70
        "icons/text-pen.svg", // 71
        "icons/folder.svg", // 72
        "icons/upload.svg", // 73
        "icons/history.svg", // 74
    };
    // The conversion to an unsigned type lets one comparison check both ends: a negative value
    // would wrap to a huge index and fail the test below.
    auto index = static_cast<std::size_t>(kind);
    // A value outside the list gives an empty path instead of reading past the array. Callers have
    // to expect that: icon_name tests for it before it cuts off the prefix and suffix, which an
    // empty view is too short for.
    return index < PATHS.size() ? PATHS[index] : std::string_view();
}

} // namespace views

namespace assets {

// Finds an embedded drawing by its full path, so "icons/x.svg" is found while "x" or "icons/X.svg"
// is not. An unknown path is an ordinary result and not an error: Icons::source takes the empty
// optional as its cue to try the mail icons next. That order is what lets a drawing here win over
// a mail icon of the same path. The text is not copied here; source makes the copy.
std::optional<std::string_view> Icons::load(std::string_view path) {
    // A binary search, which needs about seven comparisons for the 76 entries. It relies wholly on
    // the table being sorted in the order that string_view's < gives: a row out of place can hide
    // itself or others, though they are in the table. The comparison takes a row on the left and
    // the bare path on the right, the order in which lower_bound calls it, so no Document has to
    // be built for the search.
    auto it = std::lower_bound(DOCUMENTS.begin(), DOCUMENTS.end(), path,
                               [](const Document &d, std::string_view p) { return d.path < p; });
    // The search gives the first row not below the path, which need not be a match.
    // "icons/cat.svg" lands on "icons/chart-bar.svg", and the comparison turns it down;
    // "icons/zoom.svg" is past every row and gives end(). The test for end() has to come first,
    // since there is no row to read there.
    if (it == DOCUMENTS.end() || it->path != path)
        return std::nullopt;
    // The view refers to constant data and not to the path passed in, so it may be kept after the
    // caller's string is gone.
    return it->svg;
}

// The number of drawings, which is not the number of kinds: the bell serves two kinds, while the
// moon and plus-circle drawings have no kind in icon_path and are reached by path alone. Neither
// number can stand in for the other as a loop bound.
std::size_t Icons::count() { return DOCUMENTS.size(); }

} // namespace assets
} // namespace sevo_app
