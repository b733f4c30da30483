#pragma once
// Read-only text of the app (message bodies, posts, cards) that can be
// selected and copied across elements, with styled spans and live links: a
// link under the pointer is underlined, a plain click opens it, and the
// context menu offers copying the selection and opening or copying the link
// under the pointer. Where a link goes shows on hover and in the menu.
//
// The selection is the kit's per-window service; the element's own state
// (hovered and pressed link) is kept under its path in the element tree, so
// one id drawn twice in a frame (one message in two lists) is two elements.
#include "sevo_app/ui/views/icon.hpp"

#include <kit/menu.hpp>
#include <gui/element.hpp>
#include <gui/style.hpp>
#include <gui/text.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::select {

// A styled range [start, end) of the text, in bytes on character boundaries.
struct Span {
    std::uint64_t start = 0, end = 0;
    std::optional<std::uint32_t> colour{}; // design colour
    std::optional<float> weight{};
    std::optional<std::uint32_t> background{};            // design colour
    std::optional<gui::TextStyleRefinement> highlight{}; // laid over all the rest
    bool strikethrough = false;
    bool underline = false;
    bool code = false; // monospaced
};

// A span's design colours in the palette of the view that built it.
struct SpanInk {
    std::optional<gui::Hsla> colour, background;
};
// The spans' colours as the palette in force now maps them.
std::vector<SpanInk> span_inks(const std::vector<Span>& spans);

// A link: what a click opens, what stands for it in copied text, and the
// bytes [start, end) of the text that show it.
struct Link {
    std::string target;
    std::string copy_text;
    std::uint64_t start = 0, end = 0;
};

// A link's click: its target and the text it shows.
using LinkHandler =
    std::function<void(const std::string& target, const std::string& text, gui::Window&, gui::App&)>;

// A link as a click found it: where it goes and the text it shows.
struct ClickedLink {
    std::string target;
    std::string text;
};

// The link under the last right press, for the context menu opened by the
// same press; emptied by every right press first.
extern thread_local std::optional<ClickedLink> RIGHT_CLICKED_LINK;

// The family monospaced spans are set in.
inline constexpr const char* CODE_FAMILY = "JetBrains Mono";

class Selectable : public gui::Element {
public:
    // Spans and links ordered by start and not overlapping.
    Selectable(gui::ElementId id, std::string text, std::vector<Span> spans = {},
               std::vector<Link> links = {}, LinkHandler on_link = {});
    ~Selectable() override;
    Selectable(Selectable&&) noexcept;

    const gui::ElementId* element_id() const override { return &id_; }
    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

    const std::string& text() const { return text_; }
    const std::vector<Span>& spans() const { return spans_; }
    const std::vector<Link>& links() const { return links_; }

    struct Cell; // hovered and pressed link, kept between frames

private:
    // The pointer handling of the links (and the right press that feeds the
    // context menu), for this frame.
    void listen(gui::Point origin, gui::Window& window);

    gui::ElementId id_;
    std::string text_;
    std::vector<Span> spans_;
    // Mapped when the element is made: a view built in another palette
    // (the call stage's dark one) is laid out after that palette is gone.
    std::vector<SpanInk> inks_;
    std::vector<Link> links_;
    LinkHandler on_link_;
    std::shared_ptr<Cell> cell_;
    gui::Style box_;
    std::vector<gui::TextRun> runs_;
    gui::TextLayoutParams params_;
    bool no_wrap_ = false; // the cascading style keeps lines whole (code)
    gui::Hsla colour_;
    std::shared_ptr<const gui::TextLayout> layout_;
    gui::HitboxId hitbox_ = 0;
    std::size_t entry_ = 0;
};

// The runs of the whole text: the plain style where no span is, a span's own
// look laid over it (its highlight last); the span whose range is `hovered`
// is underlined. The spans' colours are `inks` (one a span) when given, else
// mapped now.
std::vector<gui::TextRun>
text_runs(std::size_t length, const std::vector<Span>& spans, const gui::TextStyle& plain,
          std::optional<std::pair<std::uint64_t, std::uint64_t>> hovered,
          const std::vector<SpanInk>* inks = nullptr);

// Bytes [from, to) of `text` as copied: every link overlapping the range
// gives its whole copy text in place of its shown part.
std::string copy_text(const std::string& text, const std::vector<Link>& links, std::size_t from,
                      std::size_t to);

// The link whose bytes hold the character at `local` (relative to the
// layout's origin), as (start, end, target).
struct LinkHit {
    std::uint64_t start = 0, end = 0;
    std::string target;
};
std::optional<LinkHit> link_at(const gui::TextLayout& layout, const std::vector<Link>& links,
                               gui::Point local);

// A menu entry that puts `text` on the clipboard as plain text.
kit::MenuItem copy_item(views::Icon icon, std::string label, std::string text);

// Opens a clicked link: a web link in the browser, and one whose text names
// another address only after a question that names where it goes; any
// other kind through the application's checked opener.
void follow_link(const std::string& target, const std::string& text, gui::Window& window,
                 gui::App& app);

// The menu's line that shows where a link goes (not an action).
kit::MenuItem target_item(const std::string& target);

// The selectable text's context menu: "Kopírovat" (disabled with nothing
// selected) and, after a right click on a link, where it goes, "Otevřít
// odkaz" and "Kopírovat odkaz".
void context_menu(kit::PopupMenu& menu, gui::Window& window, gui::App& app);

} // namespace sevo_app::select
