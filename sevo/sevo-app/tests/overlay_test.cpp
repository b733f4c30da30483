// The overlay layer's card and the keyboard help drawn in it.
#include "main_window_harness.hpp"

#include "sevo_app/ui/overlay/keys.hpp"

namespace {

using namespace main_window_harness;
using sevo_app::ui::Overlay;
using sevo_app::ui::OverlayKind;
namespace overlay = sevo_app::ui::overlay;

TEST(OverlayLayer, KeysToggleOnCtrlSlashInACentredTitledCard) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Palette}; });
    o.draw();
    // The sheet replaces whatever dialog was open.
    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    o.draw();
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Keys);
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
    EXPECT_EQ(o.w->text("overlay-title"), "Klávesy");
    EXPECT_NE(o.w->text("keys").find("Pohyb"), std::string::npos);
    // The body scrolls to its second section.
    o.w->scroll(o.w->bounds("panel-body").center(), {0, -3000});
    o.draw();
    const std::string sheet = o.w->text("keys");
    for (const char* shown : {"Psaní", "tučně", "číslovaný seznam"})
        EXPECT_NE(sheet.find(shown), std::string::npos) << shown;

    // The card is 760 wide and, once its height is known, centred above the
    // middle by the top bar's share, never closer than 16 to the top.
    o.draw();
    const gui::Bounds card = o.w->bounds("overlay-card");
    EXPECT_FLOAT_EQ(card.size.width, 760);
    EXPECT_FLOAT_EQ(card.origin.y, std::max(16.0f, (800 - card.size.height - 81) / 2));

    // A second press closes it, and the layer with it.
    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    o.draw();
    EXPECT_FALSE(o.s().nav.overlay);
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 0u);
    EXPECT_FALSE(o.w->find("overlay-card"));
}

TEST(OverlayLayer, EscapeClosesTheKeysSheet) {
    Offline o;
    o.me();
    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    o.draw();
    ASSERT_TRUE(o.w->find("overlay-card"));
    o.w->keystrokes("escape");
    o.t.run_until_parked();
    o.draw();
    EXPECT_FALSE(o.s().nav.overlay);
    EXPECT_FALSE(o.w->find("overlay-card"));
}

TEST(KeysSheet, SendKeysFollowThePreferenceAndWritingRowsTheFormatButtons) {
    struct Case {
        bool ctrl_enter;
        const char* send;
        const char* new_line;
    };
    for (const Case& c : {Case{false, "Enter", "Shift+Enter"}, Case{true, "Ctrl+Enter", "Enter"}}) {
        const auto rows = overlay::moving_rows(c.ctrl_enter);
        ASSERT_EQ(rows.size(), 22u);
        EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Ctrl+P", "skočit kamkoli"}));
        EXPECT_EQ(rows[20], (std::pair<std::string, std::string>{c.send, "odeslat"}));
        EXPECT_EQ(rows[21], (std::pair<std::string, std::string>{c.new_line, "nový řádek"}));
    }
    const std::vector<std::pair<std::string, std::string>> writing{
        {"Ctrl+B", "tučně"},          {"Ctrl+I", "kurzíva"},       {"Ctrl+D", "škrtnuté"},
        {"Ctrl+Shift+E", "blok kódu"}, {"Ctrl+K", "odkaz"},         {"Ctrl+Shift+.", "citace"},
        {"Ctrl+Shift+8", "odrážky"},  {"Ctrl+Shift+7", "číslovaný seznam"}};
    EXPECT_EQ(overlay::writing_rows(), writing);
}

} // namespace
