// Shows every control of the view kit in a real window. With --screenshot
// PATH it saves what the window shows after its first frames and quits.
#include "gallery.hpp"

#include <gui/gtk.hpp>

#include <cstdio>
#include <cstring>

// Opens the gallery in a GTK window and runs it until the app quits. The exit code is 0 normally,
// 1 when the window cannot be opened and 2 when the screenshot is not saved.
int main(int argc, char** argv) {
    std::string screenshot;
    // Stopping one short of the end keeps argv[i + 1] a real argument, so a trailing --screenshot
    // without a path is ignored. If repeated, the last path wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[i + 1];
    gui::App app(gui::gtk_platform("sevo-kit-gallery"));
    int status = 0;
    app.run([&](gui::App& app) {
        // Set before the window opens, so its first frame can already find the icons.
        app.set_asset_source(kit_gallery::icon_source);
        kit::init(app);
        gui::WindowOptions options;
        options.bounds = gui::bounds(0, 0, 1100, 640);
        options.title = "Sevo – ovládací prvky";
        auto id = app.open_window<kit_gallery::Gallery>(
            options, [](gui::Window&, gui::Context<kit_gallery::Gallery>& cx) {
                return kit_gallery::Gallery::create(cx.app);
            });
        if (!id) {
            status = 1;
            app.quit();
            return;
        }
        gui::WindowId wid = *id;
        if (!screenshot.empty())
            app.timer(std::chrono::milliseconds(800),
                      [wid, screenshot, &status](gui::App& a) {
                          // Looked up again by id, because the window may have closed during the
                          // 800 ms wait.
                          gui::Window* w = a.window(wid);
                          if (!w || !gui::save_window_screenshot(*w, screenshot)) {
                              std::fprintf(stderr, "kit_gallery: no screenshot\n");
                              status = 2;
                          }
                          a.quit();
                      })
                .detach();
        app.set_quit_on_last_window_closed(true);
    });
    return status;
}
