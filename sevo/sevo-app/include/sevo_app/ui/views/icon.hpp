#pragma once
// The app's line icons: the kinds views name them by, the element that draws
// one, and the asset source the framework loads their documents from.
#include "gui/svg.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::views {

// Icon kinds, one byte each; callers use 255 (`NO_ICON`) for "no icon".
enum class Icon : std::uint8_t {
    Paperclip = 0,
    Pin = 1,
    Bookmark = 2,
    Reply = 3,
    Pencil = 4,
    Trash = 5,
    Smile = 6,
    Search = 7,
    Plus = 8,
    Hash = 9,
    AtSign = 10,
    Users = 11,
    Bell = 12,
    BellDot = 13,
    BellOff = 14,
    Check = 15,
    Archive = 16,
    LogOut = 17,
    Copy = 18,
    Image = 19,
    File = 20,
    Download = 21,
    Inbox = 22,
    Gear = 23,
    Link = 24,
    Bold = 25,
    Italic = 26,
    Strike = 27,
    Code = 28,
    Fence = 29,
    Quote = 30,
    List = 31,
    Numbered = 32,
    ChartBar = 33,
    Send = 34,
    Lock = 35,
    Contrast = 36,
    Forward = 37,
    X = 38,
    Keyboard = 39,
    Calendar = 40,
    Phone = 41,
    MicOff = 42,
    Mic = 43,
    CameraOff = 44,
    Video = 45,
    Expand = 46,
    Shrink = 47,
    Fullscreen = 48,
    Windowed = 49,
    Hangup = 50,
    Chat = 51,
    Screen = 52,
    ChevLeft = 53,
    ChevRight = 54,
    ChevDown = 55,
    More = 56,
    Info = 57,
    EyeOff = 58,
    Globe = 59,
    Notes = 60,
    BellAlias = 61, // a second kind drawn with the bell
    Hand = 62,
    Gamepad = 63,
    LayoutGrid = 64,
    CircleAlert = 65,
    ExternalLink = 66,
    Funnel = 67,
    Clock = 68,
    Mail = 69,
    Repeat = 70,
    TextPen = 71,
    Folder = 72,
    Upload = 73,
    History = 74,
};
inline constexpr std::size_t ICON_KINDS = 75;
inline constexpr std::uint8_t NO_ICON = 255;

// "icons/<name>.svg"; two kinds may share a picture. Empty for a byte that
// names no kind.
std::string_view icon_path(Icon kind);
// The bare name the kit's controls take ("more" for "icons/more.svg").
std::string_view icon_name(Icon kind);

// The icon tinted with the design colour through the active theme, `size`
// units square at the UI scale.
gui::Svg icon(Icon kind, std::uint32_t colour, float size);

} // namespace sevo_app::views

namespace sevo_app::assets {

// The embedded icon documents, served by exact path.
struct Icons {
    // The document, borrowed from the program's constant data; nothing for
    // any path that is not exactly one of the set.
    static std::optional<std::string_view> load(std::string_view path);
    // The set is not listed by folder: always empty.
    static std::vector<std::string> list(std::string_view) { return {}; }
    static std::size_t count();
    // The source for `ui::App::set_asset_source`.
    static std::optional<std::string> source(std::string_view path);
};

} // namespace sevo_app::assets
