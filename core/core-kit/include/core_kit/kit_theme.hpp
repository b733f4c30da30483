#pragma once
// The theme record of the view kit and its synchronisation with the active
// theme: the kit's buttons, inputs, lists, menus and the rest draw from this
// one record, so it is rebuilt from the theme colour mapping whenever the
// theme flags or the UI scale change, and left alone otherwise.
#include "core_kit/colour.hpp"

#include <atomic>
#include <cstdint>
#include <string>

namespace core_kit {

// Process-wide UI scale in percent (80 to 150), 100 at start. Views multiply
// their own pixel sizes by SCALE / 100 as well. UI thread only.
inline std::uint32_t SCALE = 100;

// The key of the theme last pushed into the kit; no real key is 0xFFFFFFFF,
// so the first sync always rebuilds.
inline std::atomic<std::uint32_t> SYNCED{0xFFFFFFFF};

// Dark in bit 0, high contrast in bit 1, the palette number from bit 2 and
// the UI scale from bit 8. Rail mode and the rail scheme are not part of it.
std::uint32_t theme_key();

// One family of the kit's coloured controls.
struct KitFamily {
    Hsla background{}, active{}, foreground{}, hover{};
    bool operator==(const KitFamily&) const = default;
};

// The kit's colour roles.
struct KitColors {
    // Button families and the status colour families.
    KitFamily button, primary_button, info_button, success_button, danger_button, warning_button,
        secondary_button;
    KitFamily primary, info, success, danger, warning, secondary;

    Hsla background{}, foreground{}, border{}, caret{}, ring{}, accent{}, accent_foreground{};
    Hsla accordion_background{};
    Hsla group_box_background{}, group_box_foreground{};
    Hsla description_label_background{}, description_label_foreground{};
    Hsla drag_border{}, drop_target{}, input_border{};
    Hsla link{}, link_active{}, link_hover{};
    Hsla list_background{}, list_active{}, list_active_border{}, list_even{}, list_head{},
        list_hover{};
    Hsla muted{}, muted_foreground{};
    Hsla popover{}, popover_foreground{};
    Hsla progress_bar{};
    Hsla scrollbar{}, scrollbar_thumb{}, scrollbar_thumb_hover{};
    Hsla selection{};
    Hsla sidebar{}, sidebar_accent{}, sidebar_accent_foreground{}, sidebar_border{},
        sidebar_foreground{}, sidebar_primary{}, sidebar_primary_foreground{};
    Hsla skeleton{};
    Hsla slider_bar{}, slider_thumb{};
    Hsla switch_track{}, switch_thumb{};
    Hsla tab{}, tab_active{}, tab_active_foreground{}, tab_foreground{};
    Hsla tab_bar{}, tab_bar_segmented{};
    Hsla table{}, table_active{}, table_active_border{}, table_even{};
    Hsla table_head{}, table_head_foreground{}, table_foot{}, table_foot_foreground{};
    Hsla table_hover{}, table_row_border{};
    Hsla title_bar{}, title_bar_border{}, status_bar{}, status_bar_border{};
    Hsla window_border{};
    Hsla overlay{};
    Hsla red{}, red_light{}, green{}, green_light{}, yellow{}, yellow_light{};

    // The kit's own values, which the theme sync leaves as they are.
    Hsla chart_1{0.61f, 0.75f, 0.6f, 1}, chart_2{0.42f, 0.55f, 0.45f, 1},
        chart_3{0.11f, 0.8f, 0.55f, 1}, chart_4{0.78f, 0.5f, 0.6f, 1},
        chart_5{0.0f, 0.65f, 0.6f, 1};
    Hsla chart_rise{0.36f, 0.55f, 0.42f, 1}, chart_fall{0.0f, 0.65f, 0.5f, 1},
        chart_grid{0.0f, 0.0f, 0.85f, 1};
    Hsla blue{0.6f, 0.7f, 0.5f, 1}, blue_light{0.6f, 0.7f, 0.92f, 1};
    Hsla magenta{0.85f, 0.6f, 0.5f, 1}, magenta_light{0.85f, 0.6f, 0.93f, 1};
    Hsla cyan{0.5f, 0.7f, 0.42f, 1}, cyan_light{0.5f, 0.7f, 0.92f, 1};

    bool operator==(const KitColors&) const = default;
};

// The kit's global theme record.
struct KitTheme {
    enum class Mode { Light, Dark };

    KitColors colors;
    std::string font_family = "Sans";
    std::string mono_font_family = "Monospace";
    float font_size = 14;
    float mono_font_size = 13;
    float radius = 8;
    float radius_lg = 12;
    bool shadow = true;
    Mode mode = Mode::Light; // the kit's light/dark setting; the sync leaves it alone
};

// Writes the fonts, sizes, radii, shadow switch and colour roles of `theme`
// from the active theme flags and SCALE.
void build_kit_theme(KitTheme& theme);

// What the sync needs of the kit that owns the theme record.
class KitHost {
public:
    virtual ~KitHost() = default;
    // The kit's theme record, marked as changed so that its observers are
    // told after the current update.
    virtual KitTheme& theme_for_change() = 0;
    // Re-derives the kit's own tokens from the new colours, given the colours
    // and the record from before the change.
    virtual void reconcile(const KitColors& now, const KitColors& before,
                           const KitTheme& before_record) = 0;
    virtual void resolve_ui_font() = 0;
    virtual void resolve_mono_font() = 0;
    virtual void rederive_base() = 0;
    // Queues a refresh of every window.
    virtual void refresh_windows() = 0;
};

// Brings the kit's theme up to date; costs one atomic exchange when the
// theme key is unchanged since the last call.
void sync_kit(KitHost& host);

} // namespace core_kit
