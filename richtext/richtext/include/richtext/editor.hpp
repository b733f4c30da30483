#pragma once
// The rich-text editor as an entity any window can embed: it owns the
// document model and the view-side state around it (composition, layout,
// drag, link editor, remembered paste, scroll, caches). Every operation runs
// the model, then brings that state up to date in one way (the edit
// epilogue), tells subscribers when the document changed and redraws.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "richtext/layout.hpp"
#include "richtext_model/model.hpp"
#include "gui/app.hpp"
#include "gui/handles.hpp"
#include "gui/input.hpp"
#include "gui/input_handler.hpp"

namespace gui {
class Div;
struct ImageData;
class PendingImage;
} // namespace gui
namespace kit {
class InputState;
class PopupMenu;
struct MenuStack;
} // namespace kit

namespace richtext {

using scribola_doc::Pos;

// What the editor tells its host.
struct RichTextEvent {
    enum Kind : std::uint8_t { Changed, Submit, PastedPicture };
    Kind kind = Changed;
    std::vector<std::uint8_t> bytes; // PastedPicture
    std::string format;              // "png", "jpeg", "webp", "gif" or "bmp"
};

// Where a left-button drag started, and by what unit it extends.
struct DragOrigin {
    Pos start, end;
    std::uint8_t unit = 0; // 0 character, 1 word, 2 paragraph
};

// The last paste, kept for the paste-options menu.
struct Pasted {
    std::optional<std::string> text, html;
    bool menu_open = false;
    bool ctrl_armed = false; // Control went down alone
    std::uint8_t option = 0;
};

// The open link editor: two single-line inputs and their subscriptions.
struct LinkEditor {
    std::string initial_text;
    gui::Entity<kit::InputState> text_input, address_input;
    std::vector<gui::Subscription> subscriptions;
    bool editing_link = false;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

// The result of the last layout pass.
struct Laid {
    std::vector<layout::ParaLayout> paras;
    std::vector<layout::CellBox> cells;
    float height = 0;
};

// A picture's decoding, shared by the frames that draw it: decoded to fit
// `fit`; drawn larger later, it is decoded again (`larger`), and the smaller
// one is shown until that is ready.
struct PictureSlot {
    std::shared_ptr<gui::PendingImage> pending;
    gui::Size fit;
    std::shared_ptr<gui::PendingImage> larger;
    gui::Size larger_fit;
};

class RichText {
public:
    explicit RichText(gui::App &app);
    RichText(RichText &&) noexcept;
    RichText &operator=(RichText &&) noexcept;
    ~RichText();

    richtext_model::Model model;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> marked;
    std::optional<Laid> layout;
    std::optional<DragOrigin> drag;
    std::optional<LinkEditor> link_editor;
    std::optional<Pasted> pasted;
    std::optional<float> max_height;
    std::optional<float> text_size;
    std::optional<float> goal_x;
    gui::FocusHandle focus;
    std::string placeholder;
    layout::Cache layout_cache;
    std::unordered_map<std::string, PictureSlot> pictures;
    layout::Spelling misspelled;
    std::uint64_t min_lines = 1;
    std::optional<Rect> bounds;
    bool resizing = false;
    Rect resize_from, resize_to;
    gui::Point resize_press;
    float scroll_y = 0;
    // Options the host sets right after creating the editor. `enter_newline`:
    // Enter inserts a paragraph (off: Enter submits). `paragraph_keys`:
    // paragraph mode, which adds the alignment keys. `paste_options`: a paste
    // is remembered and offered again with another option. `paste_pictures`:
    // a pasted picture goes inline (off: it is handed to the host). The
    // editor, its hosts and their tests share these names; `pasted`,
    // `close_link_editor`, `remove_link` and `layout_pass` likewise.
    bool enter_newline = true;
    bool paragraph_keys = false;
    bool paste_options = false;
    bool paste_pictures = true;
    bool spell_check = true;
    bool reveal_caret = false;
    bool completion_open = false;
    // Where the last render placed the popups (the caret's window point);
    // a paint that finds the caret elsewhere draws again.
    std::optional<gui::Point> popup_at;
    // The open context menu, if any.
    std::shared_ptr<kit::MenuStack> menu_stack;
    // How long the last layout pass took.
    std::chrono::nanoseconds last_pass{0};

    using Cx = gui::Context<RichText>;

    // ---- operations ----
    void insert_html(std::string_view html, Cx &cx);
    void insert_text(std::string_view text, Cx &cx);
    void insert_image(const std::vector<std::uint8_t> &bytes, Cx &cx);
    std::string take_markup(Cx &cx);
    void complete_text(std::string_view query, std::string_view replacement, Cx &cx);
    void complete_mention(std::string_view query, const richtext_model::mention::Mention &m,
                          Cx &cx);
    void command(richtext_model::EditCommand c, Cx &cx);
    void nav(std::string_view id, bool extend, Cx &cx);
    void run(std::string_view id, Cx &cx);
    void reset(Cx &cx);
    void select_to(const Pos &pos, bool extend, Cx &cx);
    std::pair<std::size_t, std::size_t> input_range(std::string_view text,
                                                    std::optional<gui::Utf16Range> range) const;
    void unmark_text(Cx &cx);

    // ---- movements of the keys ----
    void collapse_or_move(std::string_view id, bool to_end, Cx &cx);
    void line_edge(bool to_end, bool extend, Cx &cx);
    void move_vertical(float lines, bool extend, Cx &cx);
    // Lines one page holds, at least 1.
    float page_lines() const;

    // ---- clipboard, paste options, context menu ----
    void cut(Cx &cx);
    void copy(Cx &cx);
    void paste(Cx &cx) { paste_as(0, cx); }
    void paste_as(std::uint8_t option, Cx &cx);
    void repaste(std::uint8_t option, Cx &cx);
    void paste_plain(Cx &cx);
    void toggle_paste_menu(Cx &cx);
    void on_key_down(Cx &cx);
    void on_modifiers(const gui::Modifiers &m, Cx &cx);
    void context_menu(kit::PopupMenu &menu, gui::Window &window, Cx &cx);
    // The misspelled word that holds the caret: its paragraph range and text.
    std::optional<std::pair<std::pair<Pos, Pos>, std::string>> word_at_caret() const;
    void replace_word(const Pos &from, const Pos &to, std::string_view with, Cx &cx);

    // ---- link editor ----
    void open_link_editor(gui::Window &window, Cx &cx);
    void apply_link(gui::Window &window, Cx &cx);
    void remove_link(gui::Window &window, Cx &cx);
    void close_link_editor(gui::Window &window, Cx &cx);

    // ---- mouse ----
    gui::Point editor_point(gui::Point window_point) const;
    void on_left_press(const gui::MouseDownEvent &e, gui::Window &window, Cx &cx);
    void on_right_press(const gui::MouseDownEvent &e, gui::Window &window, Cx &cx);
    void on_mouse_move(const gui::MouseMoveEvent &e, Cx &cx);
    void on_release(Cx &cx);
    // True when the wheel scrolled the editor (the event stops here).
    bool on_wheel(const gui::ScrollWheelEvent &e, float line_height, Cx &cx);
    std::vector<layout::ObjectBox> picture_boxes() const;

    // ---- layout and painting ----
    // `visible`: the window's rows where the editor shows (top, bottom), when
    // known; the paragraphs near them, the caret's and the selection's are
    // shaped (see layout.hpp).
    void layout_pass(Rect bounds, const layout::Look &look, bool focused, gui::TextSystem &ts,
                     std::optional<std::pair<float, float>> visible = std::nullopt);
    // Shapes the paragraphs near the content rows [top, bottom] that the view
    // shows, once the pass's scrolling is settled.
    void shape_view(float top, float bottom, gui::TextSystem &ts);
    // Positions against the last pass, the paragraph they read shaped first.
    layout::CaretPoint caret_of(const Pos &pos, gui::TextSystem &ts);
    Pos pos_at(float x, float y, gui::TextSystem &ts);
    // The decoded picture of a name; nothing while it decodes or when it
    // cannot be decoded. The first ask starts its decoding off the UI thread.
    std::shared_ptr<const gui::ImageData> picture_image(const std::string &name, float w, float h,
                                                       Cx &cx);
    void set_scroll(float offset);
    // The height the element asks for with the given base text size.
    float wanted_height(float theme_size) const;
    // Brings the spelling map up to the body's paragraph texts.
    void refresh_spelling();

    // ---- the view ----
    gui::Div render(gui::Window &window, Cx &cx);

    // The edit epilogue around a model call, and its second half given the
    // change counter noted before the call.
    template <class F> void edit(Cx &cx, F &&call);
    void after_edit(std::uint64_t before, Cx &cx);
};

// The session's change counter.
std::uint64_t change_counter(const richtext_model::Model &m);
// Whether clipboard HTML shows anything: text outside its tags, in the body
// when it has one.
bool html_has_content(std::string_view html);
// The label of a paste option (0 keeps the formatting, 1 merges it, 2 keeps
// the text only), as every paste-options menu shows it.
const char *paste_option_label(std::uint8_t option);
// The link target of a typed address: unchanged with a scheme or "#",
// "mailto:" for an address, else "https://".
std::string link_target(std::string_view typed);

} // namespace richtext
