// The icon table: 61 line drawings on a 24 × 24 grid. Strokes are 2 units
// wide with round ends; small dots and blocks are fill pieces.
#include "scribola_render/icon_lib.hpp"

namespace scribola_render::icon_lib {

namespace {

using P = std::pair<std::uint8_t, std::string_view>;
using K = std::string_view;
// Each piece has one mode, S (0) for an outline or F (1) for a solid area, so an icon that needs
// both is split into several pieces: p_battery has an S piece for the case and its terminal and an
// F piece for the charge block. In the path text, O is followed by centre and radius, and R by
// left, top, width, height and corner radius: R3 5 18 16 2 in p_calendar runs from x 3 to 21,
// which is why its rule is M3 10 L21 10. A stroke inks 1 unit beyond its path, so a line ending at
// 22 reaches 23 of the 24 units.
constexpr std::uint8_t S = 0, F = 1;

// Defines one icon's search words as a constexpr array whose length follows from the list, so a
// word can be added without touching a count. The semicolon is part of the macro, which is why the
// uses have none. Keep the comma between words: two neighbouring string literals without one join
// into a single longer word, and that still compiles. Words need not be unique across icons:
// "message" stands under both k_mail and k_chat, and "winter" under k_tree and k_snowflake. They
// are written in lower case and may contain a space, as in "new user". At least one word is
// needed, since an array cannot have zero length.
#define ICON_KEYS(name, ...) constexpr K name[] = {__VA_ARGS__};
// Braces do not shield commas from the preprocessor, so a piece arrives as two macro arguments and
// __VA_ARGS__ puts it back together. Long paths rely on adjacent literals joining, so each part
// but the last ends in a space. The numbers after A fit centre, radius, start and end angle in
// degrees, with y pointing down, so 90 is the bottom. In p_cloud, M7 18 is where A7 14.5 3.5 90
// 270 starts (14.5 + 3.5 = 18); that arc ends at 7 11, where the next begins. The last one ends at
// 450 rather than 90 so that its angle keeps rising.
#define ICON_PIECES(name, ...) constexpr P name[] = {__VA_ARGS__};

// ---- Arrows ----
ICON_KEYS(k_arrow_right, "next", "forward", "east")
ICON_PIECES(p_arrow_right, {S, "M3.5 12 L20 12 M14 6 L20 12 L14 18"})
ICON_KEYS(k_arrow_left, "back", "previous", "west")
ICON_PIECES(p_arrow_left, {S, "M20.5 12 L4 12 M10 6 L4 12 L10 18"})
ICON_KEYS(k_arrow_up, "north", "increase", "top")
ICON_PIECES(p_arrow_up, {S, "M12 20.5 L12 4 M6 10 L12 4 L18 10"})
ICON_KEYS(k_arrow_down, "south", "decrease", "bottom", "download")
ICON_PIECES(p_arrow_down, {S, "M12 3.5 L12 20 M6 14 L12 20 L18 14"})
ICON_KEYS(k_refresh, "reload", "repeat", "cycle", "rotate")
ICON_PIECES(p_refresh, {S, "A12 12 7.5 -45 225"}, {S, "M2.7 6.7 L6.7 6.7 L6.7 10.7"})
ICON_KEYS(k_swap, "exchange", "transfer", "trade")
ICON_PIECES(p_swap, {S, "M4 8 L19 8 M15 4 L19 8 L15 12"}, {S, "M20 16 L5 16 M9 12 L5 16 L9 20"})

// ---- Communication ----
ICON_KEYS(k_mail, "email", "envelope", "letter", "message")
ICON_PIECES(p_mail, {S, "R2.5 5 19 14 2 M3.5 6.5 L12 13 L20.5 6.5"})
ICON_KEYS(k_chat, "speech", "bubble", "talk", "comment", "message")
ICON_PIECES(p_chat, {S, "R3 4 18 12 3 M8 16 L7 20.5 L12.5 16"})
ICON_KEYS(k_megaphone, "announce", "loud", "marketing", "news")
ICON_PIECES(p_megaphone, {S, "M3 10 L3 14 L7 14 L18 19 L18 5 L7 10 Z M7 14 L8.5 20 L11 20 L10 15.3"},
            {S, "M21 10 L21 14"})
ICON_KEYS(k_bell, "notification", "alert", "ring", "reminder")
ICON_PIECES(p_bell, {S, "M5 17 L19 17 M6.5 17 L6.5 11 A12 11 5.5 180 360 L17.5 17"},
            {S, "M10 20 L14 20"})
ICON_KEYS(k_inbox, "tray", "receive", "messages")
ICON_PIECES(p_inbox, {S, "M3 13 L3 19.5 L21 19.5 L21 13 L17.5 4.5 L6.5 4.5 Z"},
            {S, "M3 13 L8 13 L9.5 16 L14.5 16 L16 13 L21 13"})

// ---- Office ----
ICON_KEYS(k_document, "page", "file", "paper", "text")
ICON_PIECES(p_document, {S, "M5 2.5 L14 2.5 L19 7.5 L19 21.5 L5 21.5 Z M14 2.5 L14 7.5 L19 7.5"},
            {S, "M8.5 12 L15.5 12 M8.5 16 L15.5 16"})
ICON_KEYS(k_folder, "directory", "files", "archive")
ICON_PIECES(p_folder, {S, "M2.5 6 L2.5 19 L21.5 19 L21.5 8 L11.5 8 L9.5 5 L3.5 5 Z"})
ICON_KEYS(k_calendar, "date", "schedule", "month", "event")
ICON_PIECES(p_calendar, {S, "R3 5 18 16 2 M3 10 L21 10 M8 3 L8 7 M16 3 L16 7"},
            {F, "O8 13.8 1.1 O12 13.8 1.1 O16 13.8 1.1 O8 17.4 1.1 O12 17.4 1.1"})
ICON_KEYS(k_clipboard, "list", "tasks", "notes", "checklist")
ICON_PIECES(p_clipboard, {S, "R5 4 14 17.5 2 M9 2.5 L15 2.5 L15 5.5 L9 5.5 Z"},
            {S, "M8.5 11 L15.5 11 M8.5 15 L15.5 15"})
ICON_KEYS(k_pencil, "edit", "write", "draw", "pen")
ICON_PIECES(p_pencil, {S, "M4 20 L5 15 L16 4 L20 8 L9 19 Z M14 6 L18 10"})
ICON_KEYS(k_briefcase, "work", "business", "job", "case")
ICON_PIECES(p_briefcase, {S, "R2.5 7 19 13 2 M9 7 L9 4.5 L15 4.5 L15 7 M2.5 12.5 L21.5 12.5"})
ICON_KEYS(k_bar_chart, "graph", "statistics", "report", "data")
ICON_PIECES(p_bar_chart, {S, "M3 3 L3 21 L21 21"}, {F, "R6 12 3 7 0.5 R11 7 3 12 0.5 R16 10 3 9 0.5"})

// ---- People ----
ICON_KEYS(k_person, "user", "account", "profile", "human")
ICON_PIECES(p_person, {S, "O12 8 4"}, {S, "M4.5 21 A12 21 7.5 180 360"})
ICON_KEYS(k_group, "team", "users", "people", "friends")
ICON_PIECES(p_group, {S, "O9 8 3.5"}, {S, "M2.5 20 A9 20 6.5 180 360"}, {S, "O17 9 2.8"},
            {S, "M16.5 14 A17 20 5 270 360"})
ICON_KEYS(k_smiley, "face", "happy", "smile", "emotion")
ICON_PIECES(p_smiley, {S, "O12 12 9"}, {S, "A12 12 5 30 150"}, {F, "O9 9.5 1.2 O15 9.5 1.2"})
ICON_KEYS(k_person_add, "invite", "new user", "join")
ICON_PIECES(p_person_add, {S, "O10 8 4"}, {S, "M2.5 21 A10 21 7.5 180 360"},
            {S, "M19 8 L19 14 M16 11 L22 11"})
ICON_KEYS(k_badge, "id", "identity", "card", "employee")
ICON_PIECES(p_badge, {S, "R2.5 5 19 14 2 M13.5 10 L18.5 10 M13.5 14 L17 14"}, {S, "O8 10.5 2"},
            {S, "M5 16.5 L11 16.5"})

// ---- Nature ----
ICON_KEYS(k_leaf, "plant", "eco", "green", "growth")
ICON_PIECES(p_leaf, {S, "M4 20 C4 9 10 4 20 4 C20 14 15 20 4 20 Z M4 20 L13 11"})
ICON_KEYS(k_tree, "forest", "fir", "evergreen", "winter")
ICON_PIECES(p_tree, {S, "M12 2.5 L6 10 L9 10 L4.5 16 L19.5 16 L15 10 L18 10 Z M12 16 L12 21.5"})
ICON_KEYS(k_flower, "flower", "spring", "garden", "bloom")
ICON_PIECES(p_flower, {S, "M7 4 L9.5 7 L12 4 L14.5 7 L17 4 L17 9 A12 9 5 0 180 Z"},
            {S, "M12 14 L12 21.5 M12 18 Q8 18 6 15 M12 19 Q16 19 18 16"})
ICON_KEYS(k_mountain, "landscape", "peak", "hiking", "outdoors")
ICON_PIECES(p_mountain, {S, "M2 20 L9 7 L13 14 L16 10 L22 20 Z M7.2 10.3 L9 12 L11 10.5"})
ICON_KEYS(k_paw, "pet", "animal", "dog", "cat")
ICON_PIECES(p_paw, {F, "O6 10 2 O10 6 2 O14 6 2 O18 10 2"},
            {F, "M12 12 C8 12 6 17 7 19 C8 21 10 20 12 20 C14 20 16 21 17 19 C18 17 16 12 12 12 Z"})

// ---- Weather ----
ICON_KEYS(k_sun, "sunny", "bright", "day", "summer")
ICON_PIECES(p_sun, {S, "O12 12 4.5"},
            {S, "M12 2 L12 4 M12 20 L12 22 M2 12 L4 12 M20 12 L22 12 M4.9 4.9 L6.3 6.3 M17.7 17.7 L19.1 19.1 "
                "M4.9 19.1 L6.3 17.7 M17.7 6.3 L19.1 4.9"})
ICON_KEYS(k_cloud, "cloudy", "overcast", "storage")
ICON_PIECES(p_cloud, {S, "M7 18 A7 14.5 3.5 90 270 A12 11 5 180 360 A17 14.5 3.5 270 450 Z"})
ICON_KEYS(k_rain, "rainy", "shower", "storm", "wet")
ICON_PIECES(p_rain, {S, "M7 14 A7 10.5 3.5 90 270 A12 7 5 180 360 A17 10.5 3.5 270 450 Z"},
            {S, "M8 17 L7 20 M12 17 L11 20 M16 17 L15 20"})
ICON_KEYS(k_lightning, "bolt", "thunder", "energy", "flash")
ICON_PIECES(p_lightning, {S, "M13.5 2.5 L5 13.5 L11.5 13.5 L10.5 21.5 L19 10.5 L12.5 10.5 Z"})
ICON_KEYS(k_moon, "night", "crescent", "sleep", "dark")
ICON_PIECES(p_moon, {S, "M14 3.2 A12 12 9 -78 218 C8 18 6 9 14 3.2 Z"})
ICON_KEYS(k_snowflake, "snow", "cold", "winter", "frozen")
ICON_PIECES(p_snowflake, {S, "M12 2.5 L12 21.5 M3.8 7.2 L20.2 16.8 M3.8 16.8 L20.2 7.2"},
            {S, "M9.5 3.5 L12 6 L14.5 3.5 M9.5 20.5 L12 18 L14.5 20.5"})
ICON_KEYS(k_droplet, "water", "drop", "liquid", "humidity")
ICON_PIECES(p_droplet, {S, "M12 2.5 L6.6 10.8 A12 14.5 6 213 327 Z"})

// ---- Shapes ----
ICON_KEYS(k_circle, "round", "ring", "dot")
ICON_PIECES(p_circle, {S, "O12 12 8.5"})
ICON_KEYS(k_square, "box", "rectangle")
ICON_PIECES(p_square, {S, "R4 4 16 16 1.5"})
ICON_KEYS(k_triangle, "delta", "pyramid")
ICON_PIECES(p_triangle, {S, "M12 3.5 L21 19.5 L3 19.5 Z"})
ICON_KEYS(k_star, "favorite", "rating", "award")
ICON_PIECES(p_star, {S, "M12 2.5 L14.9 8.6 L21.5 9.3 L16.6 13.8 L17.9 20.5 L12 17.2 L6.1 20.5 L7.4 13.8 "
                        "L2.5 9.3 L9.1 8.6 Z"})
ICON_KEYS(k_hexagon, "polygon", "honeycomb", "cell")
ICON_PIECES(p_hexagon, {S, "M12 2.5 L20.2 7.2 L20.2 16.8 L12 21.5 L3.8 16.8 L3.8 7.2 Z"})

// ---- Symbols ----
ICON_KEYS(k_heart, "love", "like", "favorite", "health")
ICON_PIECES(p_heart, {S, "M12 20 L4.5 12.5 A8 8.5 4.5 135 315 L12 7.5 L12.8 6.7 A16 8.5 4.5 225 405 Z"})
ICON_KEYS(k_check, "done", "ok", "yes", "complete", "tick")
ICON_PIECES(p_check, {S, "M4 12.5 L9.5 18 L20 6.5"})
ICON_KEYS(k_plus, "add", "new", "more", "positive")
ICON_PIECES(p_plus, {S, "M12 4 L12 20 M4 12 L20 12"})
ICON_KEYS(k_info, "info", "about", "help", "details")
ICON_PIECES(p_info, {S, "O12 12 9"}, {S, "M12 11 L12 17"}, {F, "O12 7.5 1.3"})
ICON_KEYS(k_warning, "caution", "alert", "danger", "attention")
ICON_PIECES(p_warning, {S, "M12 3 L21.5 20 L2.5 20 Z M12 9.5 L12 14"}, {F, "O12 17 1.2"})
ICON_KEYS(k_question, "help", "ask", "faq", "unknown")
ICON_PIECES(p_question, {S, "O12 12 9"}, {S, "A12 9.5 3 180 405 L12 14"}, {F, "O12 17.3 1.2"})
ICON_KEYS(k_flag, "goal", "milestone", "report", "country")
ICON_PIECES(p_flag, {S, "M5 21.5 L5 3 M5 4 L18.5 4 L15.5 8.5 L18.5 13 L5 13"})
ICON_KEYS(k_lightbulb, "idea", "tip", "insight", "innovation")
ICON_PIECES(p_lightbulb, {S, "M9 17 L9 14.5 A12 9 6 125 415 L15 14.5 L15 17 Z"}, {S, "M9.5 20.5 L14.5 20.5"})

// ---- Technology ----
ICON_KEYS(k_laptop, "computer", "notebook", "device")
ICON_PIECES(p_laptop, {S, "R4.5 5 15 10.5 1 M2 19 L22 19 L20 15.5 L4 15.5 Z"})
ICON_KEYS(k_mobile, "phone", "smartphone", "cell", "device")
ICON_PIECES(p_mobile, {S, "R6.5 2.5 11 19 2"}, {F, "O12 18 1"})
ICON_KEYS(k_wifi, "wifi", "signal", "network", "internet")
ICON_PIECES(p_wifi, {S, "A12 19.5 4.5 225 315"}, {S, "A12 19.5 9 225 315"}, {S, "A12 19.5 13.5 225 315"},
            {F, "O12 19.5 1.4"})
ICON_KEYS(k_monitor, "screen", "display", "desktop", "computer")
ICON_PIECES(p_monitor, {S, "R2.5 3.5 19 13 1.5 M12 16.5 L12 20.5 M7.5 20.5 L16.5 20.5"})
ICON_KEYS(k_battery, "power", "charge", "energy")
ICON_PIECES(p_battery, {S, "R2.5 7 17 10 2 M21.5 10.5 L21.5 13.5"}, {F, "R5 9.5 8 5 0.6"})
ICON_KEYS(k_code, "programming", "brackets", "developer", "html")
ICON_PIECES(p_code, {S, "M8 6 L2.5 12 L8 18 M16 6 L21.5 12 L16 18 M13.5 4 L10.5 20"})
ICON_KEYS(k_power, "on", "off", "switch", "shutdown")
ICON_PIECES(p_power, {S, "A12 13 8 -50 230"}, {S, "M12 2.5 L12 12"})

// ---- Transport ----
ICON_KEYS(k_car, "auto", "vehicle", "drive", "road")
ICON_PIECES(p_car, {S, "M3 17 L3 12 L5.5 6.5 L18.5 6.5 L21 12 L21 17 Z M3 12 L21 12"},
            {F, "O7 17.5 2 O17 17.5 2"})
ICON_KEYS(k_bicycle, "bike", "cycling", "ride")
ICON_PIECES(p_bicycle, {S, "O5.5 16 3.5"}, {S, "O18.5 16 3.5"},
            {S, "M5.5 16 L9 9 L16 9 L18.5 16 M9 9 L12 16 L16 9 M8 6.5 L10.5 6.5 M16 9 L15 5.5 L17.5 5.5"})
ICON_KEYS(k_airplane, "plane", "flight", "travel", "airport")
ICON_PIECES(p_airplane, {S, "M12 2.5 C13 2.5 13.5 4 13.5 6 L13.5 9.5 L21 14 L21 16 L13.5 13.5 L13.5 18 "
                            "L16 20 L16 21.5 L12 20.5 L8 21.5 L8 20 L10.5 18 L10.5 13.5 L3 16 L3 14 L10.5 9.5 "
                            "L10.5 6 C10.5 4 11 2.5 12 2.5 Z"})
ICON_KEYS(k_bus, "coach", "public transport", "transit")
ICON_PIECES(p_bus, {S, "R4 3 16 15 2.5 M4 11 L20 11 M7 18 L7 21 M17 18 L17 21"}, {F, "O8 14.5 1.2 O16 14.5 1.2"})
ICON_KEYS(k_sailboat, "boat", "ship", "sea", "sailing")
ICON_PIECES(p_sailboat, {S, "M11 2.5 L11 15 L4 15 Z M13 5 L19 15 L13 15 Z"},
            {S, "M2.5 17.5 L21.5 17.5 L18.5 21 L5.5 21 Z"})
ICON_KEYS(k_map_pin, "location", "place", "marker", "map", "travel")
ICON_PIECES(p_map_pin, {S, "M12 21.5 L6.6 13 A12 9.5 6.3 149 391 Z"}, {S, "O12 9.5 2.3"})

constexpr Icon TABLE[] = {
    {"arrow-right", "Arrow Right", k_arrow_right, p_arrow_right, 0},
    {"arrow-left", "Arrow Left", k_arrow_left, p_arrow_left, 0},
    {"arrow-up", "Arrow Up", k_arrow_up, p_arrow_up, 0},
    {"arrow-down", "Arrow Down", k_arrow_down, p_arrow_down, 0},
    {"refresh", "Refresh", k_refresh, p_refresh, 0},
    {"swap", "Swap", k_swap, p_swap, 0},
    {"mail", "Mail", k_mail, p_mail, 1},
    {"chat", "Chat", k_chat, p_chat, 1},
    {"megaphone", "Megaphone", k_megaphone, p_megaphone, 1},
    {"bell", "Bell", k_bell, p_bell, 1},
    {"inbox", "Inbox", k_inbox, p_inbox, 1},
    {"document", "Document", k_document, p_document, 2},
    {"folder", "Folder", k_folder, p_folder, 2},
    {"calendar", "Calendar", k_calendar, p_calendar, 2},
    {"clipboard", "Clipboard", k_clipboard, p_clipboard, 2},
    {"pencil", "Pencil", k_pencil, p_pencil, 2},
    {"briefcase", "Briefcase", k_briefcase, p_briefcase, 2},
    {"bar-chart", "Bar Chart", k_bar_chart, p_bar_chart, 2},
    {"person", "Person", k_person, p_person, 3},
    {"group", "Group", k_group, p_group, 3},
    {"smiley", "Smiley", k_smiley, p_smiley, 3},
    {"person-add", "Add Person", k_person_add, p_person_add, 3},
    {"badge", "Name Badge", k_badge, p_badge, 3},
    {"leaf", "Leaf", k_leaf, p_leaf, 4},
    {"tree", "Pine Tree", k_tree, p_tree, 4},
    {"flower", "Tulip", k_flower, p_flower, 4},
    {"mountain", "Mountain", k_mountain, p_mountain, 4},
    {"paw", "Paw Print", k_paw, p_paw, 4},
    {"sun", "Sun", k_sun, p_sun, 5},
    {"cloud", "Cloud", k_cloud, p_cloud, 5},
    {"rain", "Rain", k_rain, p_rain, 5},
    {"lightning", "Lightning", k_lightning, p_lightning, 5},
    {"moon", "Moon", k_moon, p_moon, 5},
    {"snowflake", "Snowflake", k_snowflake, p_snowflake, 5},
    {"droplet", "Droplet", k_droplet, p_droplet, 5},
    {"circle", "Circle", k_circle, p_circle, 6},
    {"square", "Square", k_square, p_square, 6},
    {"triangle", "Triangle", k_triangle, p_triangle, 6},
    {"star", "Star", k_star, p_star, 6},
    {"hexagon", "Hexagon", k_hexagon, p_hexagon, 6},
    {"heart", "Heart", k_heart, p_heart, 7},
    {"check", "Check Mark", k_check, p_check, 7},
    {"plus", "Plus", k_plus, p_plus, 7},
    {"info", "Information", k_info, p_info, 7},
    {"warning", "Warning", k_warning, p_warning, 7},
    {"question", "Question", k_question, p_question, 7},
    {"flag", "Flag", k_flag, p_flag, 7},
    {"lightbulb", "Light Bulb", k_lightbulb, p_lightbulb, 7},
    {"laptop", "Laptop", k_laptop, p_laptop, 8},
    {"mobile", "Mobile Phone", k_mobile, p_mobile, 8},
    {"wifi", "Wireless", k_wifi, p_wifi, 8},
    {"monitor", "Monitor", k_monitor, p_monitor, 8},
    {"battery", "Battery", k_battery, p_battery, 8},
    {"code", "Code", k_code, p_code, 8},
    {"power", "Power", k_power, p_power, 8},
    {"car", "Car", k_car, p_car, 9},
    {"bicycle", "Bicycle", k_bicycle, p_bicycle, 9},
    {"airplane", "Airplane", k_airplane, p_airplane, 9},
    {"bus", "Bus", k_bus, p_bus, 9},
    {"sailboat", "Sailboat", k_sailboat, p_sailboat, 9},
    {"map-pin", "Map Pin", k_map_pin, p_map_pin, 9},
};
// Stops the build when a row is added or dropped without a deliberate change of the count, which
// the comment at the top of the file repeats. The rows per group, in the order of the sections
// above, are 6, 5, 7, 5, 5, 7, 5, 8, 7 and 6, which add up to 61. The last field of a row is the
// position of its section, from 0 for Arrows to 9 for Transport, so a new section in the middle
// means renumbering the rows after it. The assertion checks the count alone: that a row names its
// own k_ and p_ arrays and the right group number is kept by hand.
static_assert(std::size(TABLE) == 61);

} // namespace

// Gives code outside this file its way to the table, which has internal linkage. Nothing is copied
// or allocated: the rows, the key and piece arrays and the string literals all have static
// storage, so the span and pointers to its rows stay valid for the whole run and the caller has
// nothing to free. The data is constexpr and therefore in place before any dynamic initialisation,
// so a static initialiser elsewhere may call this too. As the elements are const and nothing
// writes to them, several threads can read the table at once without a lock.
std::span<const Icon> table() {
    // The span takes its length from the array type, so a new row needs no change here. Rows come
    // out in the order written: index 0 is arrow-right, index 6 is mail, the first of group 1, and
    // index 60 is map-pin. Moving a row shifts the index of those between its old and new place,
    // while the id in the first field stays the same.
    return TABLE;
}

} // namespace scribola_render::icon_lib
