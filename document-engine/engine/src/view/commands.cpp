// The view commands: view modes, reading settings, zoom and its fit modes,
// the show and hide switches, task panes and the view state. They write only
// the session's view state and queue requests for the host; none changes the
// document.
#include <cmath>

#include "scribola_engine/session.hpp"
#include "scribola_layout/fields.hpp"
#include "view/handlers.hpp"

namespace scribola_engine::cmd::view::handlers {

using session::ViewMode;
using session::ReadingPageColor;
using session::ViewState;

namespace {

// Sets the switch to a boolean `value`, or flips it when none is given: with gridlines on, a call
// without a value turns them off, while `true` leaves them on. The member pointer lets one
// function serve every switch, and the reply holds the state after the write.
jsonkit::Value flag(Session& s, const jsonkit::Value& args, bool ViewState::*field) {
    const bool v = p::boolean(args, "value").value_or(!(s.view.*field));
    s.view.*field = v;
    return jsonkit::Value(jsonkit::Object{{"value", v}});
}

std::string_view mode_name(ViewMode m) {
    switch (m) {
    case ViewMode::Print: return "print";
    case ViewMode::Web: return "web";
    case ViewMode::Draft: return "draft";
    case ViewMode::Read: return "read";
    case ViewMode::Outline: return "outline";
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new mode has no name.
    return "print";
}

// Read mode is a flag kept beside the mode, so the two are written together and both go into the
// reply.
CmdResult set_view_mode(Session& s, ViewMode mode, bool read) {
    // Only entering read mode resets the reading settings; a second read mode command keeps what
    // the user has chosen since. The test needs the old flag, so it must stay ahead of the write
    // to `read_mode`.
    if (read && !s.view.read_mode) {
        s.view.reading_column_width.reset();
        s.view.reading_line_spacing.reset();
        s.view.reading_text_size = 1.0f;
        s.view.reading_page_color = ReadingPageColor::None;
    }
    s.view.mode = mode;
    s.view.read_mode = read;
    s.relayout();
    return jsonkit::Value(jsonkit::Object{{"mode", std::string(mode_name(mode))}, {"readMode", read}});
}

// Null for arguments that are not an object, so callers test the pointer before using it.
const jsonkit::Value* value_of(const jsonkit::Value& args) {
    return args.is_object() ? args.get("value") : nullptr;
}

// Presets and steps go through the `zoom` command itself, so they meet the same range test and the
// same handling of the fit mode as a value from the caller.
CmdResult zoom_with(Session& s, const jsonkit::Value& v) {
    return zoom(s, jsonkit::Value(jsonkit::Object{{"value", v}}));
}

} // namespace

CmdResult marks(Session& s, const jsonkit::Value& a) {
    auto r = flag(s, a, &ViewState::marks);
    // The layout is asked for after the flag is written, so that it can see the new value.
    s.relayout();
    return r;
}
CmdResult hide_white_space(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::hide_white_space); }
CmdResult focus(Session& s, const jsonkit::Value& a) {
    auto r = flag(s, a, &ViewState::focus_mode);
    // Focus mode and full screen view exclude each other, but only switching one on clears the
    // other. Switching focus off leaves the other flag as it was, and the reply reports the focus
    // flag alone.
    if (s.view.focus_mode)
        s.view.full_screen_view = false;
    return r;
}
CmdResult full_screen_view(Session& s, const jsonkit::Value& a) {
    auto r = flag(s, a, &ViewState::full_screen_view);
    if (s.view.full_screen_view)
        s.view.focus_mode = false;
    return r;
}
CmdResult ruler(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::ruler); }
CmdResult gridlines(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::gridlines); }
CmdResult table_gridlines(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::table_gridlines); }
CmdResult navigation_pane(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::nav_pane); }
CmdResult dark_mode(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::dark_mode); }
CmdResult styles_pane(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::styles_pane); }
CmdResult comments_pane(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::comments_pane); }
CmdResult accessibility_pane(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::accessibility_pane); }
CmdResult alt_text_pane(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::alt_text_pane); }
CmdResult format_shape_pane(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::format_shape_pane); }
CmdResult full_screen(Session& s, const jsonkit::Value& a) { return flag(s, a, &ViewState::full_screen); }

CmdResult print_layout(Session& s, const jsonkit::Value&) { return set_view_mode(s, ViewMode::Print, false); }
CmdResult web_layout(Session& s, const jsonkit::Value&) { return set_view_mode(s, ViewMode::Web, false); }
CmdResult draft(Session& s, const jsonkit::Value&) { return set_view_mode(s, ViewMode::Draft, false); }
CmdResult outline(Session& s, const jsonkit::Value&) { return set_view_mode(s, ViewMode::Outline, false); }
// Read mode runs on the Print mode with the flag set, so the reply says "print" with `readMode`
// true. The four commands above pass false and thereby leave read mode.
CmdResult read_mode(Session& s, const jsonkit::Value&) { return set_view_mode(s, ViewMode::Print, true); }

CmdResult read_column_width(Session& s, const jsonkit::Value& args) {
    const auto v = p::str(args, "value");
    // Stays empty for "auto", which the reply gives as null. A missing value is not the same as
    // "auto": it matches no name and ends in the error, before anything is stored.
    std::optional<float> width;
    if (v == "narrow")
        width = 180;
    else if (v == "medium")
        width = 240;
    else if (v == "wide")
        width = 350;
    else if (v == "page")
        width = 612;
    else if (v != "auto")
        return core_base::err(
            CmdError::bad_params("column width must be auto, narrow, medium, wide, or page"));
    s.view.reading_column_width = width;
    return jsonkit::Value(
        jsonkit::Object{{"width", width ? jsonkit::Value(*width) : jsonkit::Value()}});
}

CmdResult read_text_size(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = value_of(args);
    if (!v || !v->is_number())
        return core_base::err(CmdError::bad_params("reading text size must be a percentage"));
    const double d = v->get_number().f64();
    // The finite test is needed because NaN would pass both comparisons. The bounds are inclusive;
    // 120 is stored as the factor 1.2 while the reply repeats 120.
    if (!std::isfinite(d) || d < 75 || d > 150)
        return core_base::err(CmdError::bad_params("reading text size must be 75–150%"));
    s.view.reading_text_size = static_cast<float>(d) / 100.0f;
    return jsonkit::Value(jsonkit::Object{{"percent", jsonkit::Value(jsonkit::Number::from_f64(d))}});
}

CmdResult read_line_spacing(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = value_of(args);
    const CmdError bad =
        CmdError::bad_params("reading line spacing must be document, 1, 1.25, 1.5, or 2");
    // The word "document" clears the override; any other string falls through to the number test
    // and is refused.
    if (v && v->is_string() && v->get_string() == "document") {
        s.view.reading_line_spacing.reset();
        return jsonkit::Value(jsonkit::Object{{"spacing", jsonkit::Value()}});
    }
    if (!v || !v->is_number())
        return core_base::err(bad);
    const double d = v->get_number().f64();
    // Exact comparison works here because all four values are exact in binary, and for the same
    // reason the narrowing to float loses nothing.
    if (d != 1 && d != 1.25 && d != 1.5 && d != 2)
        return core_base::err(bad);
    s.view.reading_line_spacing = static_cast<float>(d);
    return jsonkit::Value(jsonkit::Object{{"spacing", static_cast<float>(d)}});
}

CmdResult read_page_color(Session& s, const jsonkit::Value& args) {
    const auto v = p::str(args, "value");
    static constexpr std::string_view NAMES[] = {"none", "sepia", "inverse"};
    // The index is cast straight to the enumeration, so NAMES must keep the order of its values.
    for (std::uint8_t i = 0; i < 3; ++i)
        if (v == NAMES[i]) {
            s.view.reading_page_color = ReadingPageColor{i};
            return jsonkit::Value(jsonkit::Object{{"pageColor", std::string(NAMES[i])}});
        }
    return core_base::err(
        CmdError::bad_params("reading page color must be none, sepia, or inverse"));
}

CmdResult zoom(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = value_of(args);
    if (!v) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "zoom"}}));
    } else if (v->is_number()) {
        const float pct = static_cast<float>(v->get_number().f64());
        // Written as a negated range so that NaN, which fails every comparison, is refused as
        // well.
        if (!(pct >= 10.0f && pct <= 500.0f))
            return core_base::err(CmdError::bad_params("zoom must be 10–500%"));
        s.view.zoom = pct / 100.0f;
        // An explicit percentage ends any fit mode; otherwise the view would hold a fixed zoom and
        // a fit at once.
        s.view.fit.clear();
        s.view.multi_page = false;
    } else if (v->is_string() && (v->get_string() == "onePage" || v->get_string() == "pageWidth" ||
                                  v->get_string() == "textWidth" ||
                                  v->get_string() == "multiplePages")) {
        // A fit name leaves the stored zoom factor alone, so the reply pairs the new fit with the
        // previous zoom. "textWidth" and "multiplePages" both clear `single_column`.
        s.view.fit = v->get_string();
        s.view.multi_page = s.view.fit == "multiplePages";
        s.view.single_column = s.view.fit == "onePage" || s.view.fit == "pageWidth";
    } else {
        return core_base::err(CmdError::bad_params("zoom percent or fit mode"));
    }
    const float z = static_cast<float>(s.view.zoom);
    // JSON has no NaN or infinity, so such a factor is written as null.
    return jsonkit::Value(jsonkit::Object{
        {"zoom", std::isfinite(z) ? jsonkit::Value(z) : jsonkit::Value()}, {"fit", s.view.fit}});
}

CmdResult zoom100(Session& s, const jsonkit::Value&) { return zoom_with(s, jsonkit::Value(100)); }
CmdResult zoom_in(Session& s, const jsonkit::Value&) {
    const float z = static_cast<float>(s.view.zoom);
    // Rounds to a whole tenth before stepping: 1.12 becomes 1.1 and then 120%, while 1.25 rounds
    // up to 1.3 and gives 140%. The cap of 5.0 keeps the result within what `zoom` accepts.
    const float next = std::fmin(std::round(z * 10.0f) / 10.0f + 0.1f, 5.0f);
    return zoom_with(s, jsonkit::Value(next * 100.0f));
}
CmdResult zoom_out(Session& s, const jsonkit::Value&) {
    const float z = static_cast<float>(s.view.zoom);
    // The same rounding downwards: 1.12 gives 100% and 1.25 gives 120%. The floor of 0.1 matches
    // the 10% minimum.
    const float next = std::fmax(std::round(z * 10.0f) / 10.0f - 0.1f, 0.1f);
    return zoom_with(s, jsonkit::Value(next * 100.0f));
}
CmdResult one_page(Session& s, const jsonkit::Value&) { return zoom_with(s, jsonkit::Value("onePage")); }
CmdResult multiple_pages(Session& s, const jsonkit::Value&) {
    return zoom_with(s, jsonkit::Value("multiplePages"));
}
CmdResult page_width(Session& s, const jsonkit::Value&) { return zoom_with(s, jsonkit::Value("pageWidth")); }

CmdResult interface_theme(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = value_of(args);
    // The theme is not kept in the view state: the host gets a request, and without a value it is
    // asked to toggle. A value that is present but not one of the three names is an error, not a
    // toggle.
    if (!v) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"toggle", "interfaceTheme"}}));
        return jsonkit::Value(jsonkit::Object{{"value", "toggle"}});
    }
    const std::string* t = v->as_string();
    if (!t || (*t != "light" && *t != "dark" && *t != "system"))
        return core_base::err(CmdError::bad_params("interface theme: light|dark|system"));
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"interfaceTheme", *t}}));
    return jsonkit::Value(jsonkit::Object{{"value", *t}});
}

CmdResult new_window(Session& s, const jsonkit::Value&) {
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "newWindow"}}));
    return sel_result(s);
}
CmdResult split(Session& s, const jsonkit::Value&) {
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"toggle", "split"}}));
    return sel_result(s);
}

CmdResult state(Session& s, const jsonkit::Value&) { return s.view.to_json(s.ink_tools); }

CmdResult numeral(Session& s, const jsonkit::Value& args) {
    static constexpr std::string_view NAMES[] = {"arabic", "hindi", "context", "system"};
    const jsonkit::Value* v = value_of(args);
    // Without a value this only reports the current mode, with no new layout.
    if (!v)
        return jsonkit::Value(
            jsonkit::Object{{"value", std::string(NAMES[static_cast<std::size_t>(s.view.numeral)])}});
    const std::string* t = v->as_string();
    if (const auto mode = t ? scribola_layout::parse_numeral_mode(*t) : std::nullopt) {
        // The parsed mode crosses to the session's enumeration by number and also picks the name,
        // so both enumerations and NAMES must keep one order.
        const auto i = static_cast<std::size_t>(*mode);
        s.view.numeral = static_cast<session::Numeral>(i);
        s.relayout();
        return jsonkit::Value(jsonkit::Object{{"value", std::string(NAMES[i])}});
    }
    return core_base::err(CmdError::bad_params("numeral mode: arabic|hindi|context|system"));
}

} // namespace scribola_engine::cmd::view::handlers
