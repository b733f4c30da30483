#pragma once
// Views of content: text given as simple HTML with clickable links,
// attachment cards, and selectable text whose selection a per-window
// service reports across elements.
#include "kit/component.hpp"
#include "kit/controls.hpp"
#include "gui/handles.hpp"
#include "gui/task.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {
struct ImageData;
}

namespace kit {

// A run of styled text inside a block.
struct HtmlSpan {
    std::string text;
    bool bold = false, italic = false, underline = false, code = false;
    std::string href{}; // set inside a link
    bool strike = false;
    // A picture's source (then `text` is its alternative text).
    std::string picture{};
    // The text's own colour (0xRRGGBB) where the message gives one; else the
    // theme's.
    std::optional<std::uint32_t> color{};
    friend bool operator==(const HtmlSpan&, const HtmlSpan&) = default;
};

struct HtmlBlock {
    enum class Kind { Paragraph, Heading, ListItem, Preformatted, TableRow, Rule };
    Kind kind = Kind::Paragraph;
    std::vector<HtmlSpan> spans;
    int level = 0;                  // headings: 1 to 6
    std::string marker;             // list items: "•", or "3." in numbered lists
    int indent = 0;                 // list items: how deep the list is nested
    int quote = 0;                  // how many quotations the block is inside
    std::vector<std::size_t> cells; // table rows: the first span of each cell
    // The block goes on the paragraph before it after a line break: it
    // stands close under it, where a new paragraph stands a blank apart.
    bool line_break = false;
};

// Reads the HTML that messages carry into blocks of spans: paragraphs, line
// breaks, headings, bulleted and numbered lists, quotations, preformatted
// text, table rows with their cells, rules; bold, italic, underline, strike,
// code and links. Entities are decoded; pictures show their alternative
// text, or become picture spans where they name a source. Scripts, styles
// and the like are dropped with their content, other tags leave their text.
// Nothing is run or loaded.
std::vector<HtmlBlock> parse_html(std::string_view html);

// A click on a link: its address and the whole text it shows.
using LinkHandler =
    std::function<void(const std::string& href, const std::string& text, gui::Window&, gui::App&)>;

// The pictures of one shown HTML text, kept by the view's host from frame to
// frame (one per text: make a new one when the text changes). "data:"
// pictures of image types are decoded on the app's workers under the pixel
// cap; pictures from the network (http, https) come only through the loader
// the host gives, at most `kMaxRemote` of them, also fetched off the UI
// thread. Nothing else is ever loaded. Each picture that arrives redraws
// the windows.
class HtmlPictures : public std::enable_shared_from_this<HtmlPictures> {
public:
    // Runs on a worker: the bytes at the address, or nothing.
    using Loader = std::function<std::optional<std::string>(const std::string& url)>;
    static constexpr std::size_t kMaxRemote = 100;

    static std::shared_ptr<HtmlPictures> make(Loader remote = {});
    // The decoded picture of a source; nothing while it comes, or when it
    // cannot be had. The first ask for a source starts its decoding or fetch.
    std::shared_ptr<const gui::ImageData> get(const std::string& source, gui::App& app);
    // How many sources went to the loader.
    std::size_t remote_asked() const { return remote_asked_; }

private:
    struct Entry {
        std::shared_ptr<const gui::ImageData> image;
        gui::Task job; // dropped with the pictures: a late result is not kept
    };
    Loader remote_;
    std::size_t remote_asked_ = 0;
    std::map<std::string, Entry> entries_;
};

// How far a long HTML text is drawn when its view scrolls by itself: its
// blocks as far as the reader can scroll next (two screens past the one in
// view), more as they scroll. Kept by the host for one text.
struct HtmlReach {
    gui::ScrollHandle scroll;
    std::size_t blocks = 64;
};

// Blocks are "<id>-block-<n>", links "<id>-link-<n>" in order. Hovering a
// link shows where it goes.
class HtmlView : public Component {
public:
    explicit HtmlView(gui::ElementId id) : Component(std::move(id)) {}
    HtmlView&& html(std::string_view source) {
        blocks_ = parse_html(source);
        return std::move(*this);
    }
    HtmlView&& on_link(LinkHandler f) {
        link_ = std::move(f);
        return std::move(*this);
    }
    // Makes the view its own vertical scroller ("<id>-scroll") that draws
    // only as far as the reach says.
    HtmlView&& scrolled(std::shared_ptr<HtmlReach> reach) {
        reach_ = std::move(reach);
        return std::move(*this);
    }
    // Where pictures come from; without it pictures show their alternative
    // text.
    HtmlView&& pictures(std::shared_ptr<HtmlPictures> p) {
        pictures_ = std::move(p);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    std::vector<HtmlBlock> blocks_;
    LinkHandler link_;
    std::shared_ptr<HtmlPictures> pictures_;
    std::shared_ptr<HtmlReach> reach_;
};

// An address as a link's tooltip shows it: the host of a web address in its
// ASCII form (a label of other characters as "xn--" and its Punycode), then
// its first 300 bytes, a longer one cut between characters with "…" after
// them.
std::string shown_address(std::string_view href);

// "12 kB", "3,4 MB": sizes as the attachment cards show them.
std::string format_size(uint64_t bytes);

// A file attached to a message: icon, name, size; a click opens it, the
// remove button (when given a handler) removes it. A name too long for the
// card is shortened before its extension, which always shows.
class AttachmentCard : public Component {
public:
    explicit AttachmentCard(gui::ElementId id) : Component(std::move(id)) {}
    AttachmentCard&& name(std::string n) {
        name_ = std::move(n);
        return std::move(*this);
    }
    AttachmentCard&& size(uint64_t bytes) {
        size_ = bytes;
        return std::move(*this);
    }
    AttachmentCard&& icon(std::string i) {
        icon_ = std::move(i);
        return std::move(*this);
    }
    AttachmentCard&& on_open(Handler f) {
        open_ = std::move(f);
        return std::move(*this);
    }
    // What the card's own click does, as its tooltip.
    AttachmentCard&& open_label(std::string label) {
        open_label_ = std::move(label);
        return std::move(*this);
    }
    AttachmentCard&& on_remove(Handler f) {
        remove_ = std::move(f);
        return std::move(*this);
    }
    // The line under the name in place of the size.
    AttachmentCard&& description(std::string text) {
        description_ = std::move(text);
        return std::move(*this);
    }
    // One more thing to do with the file: a small button with an icon,
    // its label as tooltip; its click does not open the card.
    AttachmentCard&& action(gui::ElementId id, std::string icon, std::string label, Handler f) {
        action_id_ = std::move(id);
        action_icon_ = std::move(icon);
        action_label_ = std::move(label);
        action_ = std::move(f);
        return std::move(*this);
    }

protected:
    gui::AnyElement build(gui::Window& window, gui::App& app) override;

private:
    std::string name_, icon_ = "file";
    uint64_t size_ = 0;
    Handler open_, remove_;
    std::optional<std::string> open_label_;
    std::optional<std::string> description_;
    std::optional<gui::ElementId> action_id_;
    std::string action_icon_, action_label_;
    Handler action_;
};

// ---- selectable text ----

struct SelectedRange {
    std::string id;
    std::size_t start = 0, end = 0; // bytes of that element's text
    friend bool operator==(const SelectedRange&, const SelectedRange&) = default;
};

// Text that can be selected by dragging, also across several of them in
// the order they were drawn.
gui::AnyElement selectable_text(std::string id, std::string text);

// A text element of its own kind joins the same selection by registering
// itself from its prepaint in every frame. Entries are told apart by the
// element's key (its path in the tree), so one id drawn twice in a frame
// gives two entries.
struct SelectableEntry {
    std::string id; // as reported in SelectedRange
    std::string text;
    gui::Bounds bounds;
    std::shared_ptr<const gui::TextLayout> layout;
    gui::HitboxId hitbox = 0;
    // What stands for bytes [from, to) of `text` in copied text; the bytes
    // themselves when not given.
    std::function<std::string(std::size_t from, std::size_t to)> copy;
};
// Registers the entry for this frame and handles presses on it: a press
// starts a selection (Shift extends it), dragging extends it over every
// entry, a double click takes the word and a triple click the whole text.
// Returns the entry's number in this frame.
std::size_t join_selection(gui::Window& window, gui::App& app, SelectableEntry entry);
// The selected bytes [first, second) of entry `entry` of this frame, if any.
std::optional<std::pair<std::size_t, std::size_t>> entry_selection(gui::Window& window, gui::App& app,
                                                                   std::size_t entry);

// What is selected in the window, per element, and as one text (elements
// joined by line breaks).
std::vector<SelectedRange> selected_ranges(gui::Window& window, gui::App& app);
std::string selected_text(gui::Window& window, gui::App& app);
void clear_selection(gui::Window& window, gui::App& app);

} // namespace kit
