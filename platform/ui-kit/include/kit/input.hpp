#pragma once
// Text inputs: one line (optionally masked, for passwords) or several.
// The state lives in an entity; `input(entity)` shows it. Offsets are byte
// offsets into the UTF-8 value unless they say UTF-16.
#include <gui/window.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {

struct InputEvent {
    enum class Kind { Change, PressEnter, Focus, Blur };
    Kind kind;
    bool secondary = false; // Enter pressed with the secondary modifier
};

struct TextRange {
    std::size_t start = 0, end = 0;
    bool empty() const { return start == end; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct InputLayoutCache;

// A stretch of the value shown as a chip (a recipient); it lasts while its
// text stays as it was inserted.
struct InputToken {
    TextRange range;
    std::string text; // the text the range must keep covering
    std::string id;    // what the chip stands for (a recipient's address)
    std::string label; // what a chip renderer draws; the text when empty
    friend bool operator==(const InputToken&, const InputToken&) = default;
};

// What a chip renderer is handed for one token: the line's height and the
// width the token's text takes, and whether the selection reaches into it.
struct ChipContext {
    const InputToken& token;
    float height = 0;
    float max_width = 0;
    bool highlighted = false;
};
using ChipRenderer = std::function<gui::AnyElement(const ChipContext&, gui::Window&, gui::App&)>;

struct InputOptions {
    bool multi_line = false;
    bool masked = false;
    bool bare = false; // no border or background
    std::string placeholder{};
    // A multi-line input grows with its text up to this many lines, then
    // scrolls to keep the caret in view; 0 grows without limit.
    std::size_t max_lines = 0;
};

class InputState {
public:
    using Options = InputOptions;
    explicit InputState(Options options);
    static gui::Entity<InputState> create(gui::App& app, Options options = {});

    const std::string& value() const { return value_; }
    // Replaces the whole value; the undo history starts again. No change event.
    void set_value(std::string value, gui::Context<InputState>& cx);
    void set_placeholder(std::string p) { options_.placeholder = std::move(p); }
    const std::string& placeholder() const { return options_.placeholder; }
    void set_masked(bool m) { options_.masked = m; }
    bool masked() const { return options_.masked; }
    bool multi_line() const { return options_.multi_line; }
    // An element shown before the text (an icon, a label).
    void set_prefix(std::function<gui::AnyElement(gui::Window&, gui::App&)> prefix) {
        prefix_ = std::move(prefix);
    }

    // The selection; the caret is at `end` unless reversed.
    TextRange selected_range() const { return selection_; }
    bool selection_reversed() const { return reversed_; }
    std::size_t caret() const { return reversed_ ? selection_.start : selection_.end; }
    void select(TextRange range, bool reversed, gui::Context<InputState>& cx);
    std::string selected_text() const {
        return value_.substr(selection_.start, selection_.end - selection_.start);
    }
    std::optional<TextRange> marked_range() const { return marked_; }

    // Replaces text given in UTF-16 offsets, as input methods and the
    // token-chip input do; emits a change.
    void replace_utf16(gui::Utf16Range range, std::string_view text, gui::Context<InputState>& cx);
    // Replaces a byte range and places the caret after the new text.
    void replace(TextRange range, std::string_view text, gui::Context<InputState>& cx);
    void replace_and_mark(std::optional<TextRange> range, std::string_view text,
                          std::optional<TextRange> selected_inside, gui::Context<InputState>& cx);
    void unmark() { marked_.reset(); }

    // Replaces a byte range with a token's text and keeps it as a chip.
    void insert_token(TextRange range, std::string text, gui::Context<InputState>& cx);
    // The same with the token's id and label (its range and text are set here).
    void insert_token(TextRange range, InputToken token, gui::Context<InputState>& cx);
    const std::vector<InputToken>& tokens() const { return tokens_; }
    // Replaces the whole value and puts the tokens back on it: a token whose
    // text no longer stands at its range is dropped. The caret goes to the
    // end and the undo history starts again. No change event.
    void set_content(std::string value, std::vector<InputToken> tokens, gui::Context<InputState>& cx);
    // Draws each token through `renderer` in place of its highlighted text.
    void set_chip_renderer(ChipRenderer renderer) { chip_renderer_ = std::move(renderer); }

    const gui::FocusHandle& focus_handle() const { return focus_; }
    void focus(gui::Window& window) const { focus_.focus(window); }
    // The same, and the caret shows at once even where the field had the
    // focus already (a field that gets it restarts its blink as it draws).
    void focus(gui::Window& window, gui::Context<InputState>& cx) {
        focus_.focus(window);
        moved(cx);
    }

    // Editing steps, as the key bindings run them.
    void backspace(gui::Context<InputState>& cx);
    void delete_forward(gui::Context<InputState>& cx);
    void move_horizontal(int direction, bool extend, bool by_word, gui::Context<InputState>& cx);
    void move_vertical(int direction, bool extend, gui::Context<InputState>& cx);
    void move_line_edge(bool to_end, bool extend, gui::Context<InputState>& cx);
    void select_all(gui::Context<InputState>& cx);
    void copy(gui::App& app) const;
    void cut(gui::Context<InputState>& cx);
    void paste(gui::Context<InputState>& cx);
    bool undo(gui::Context<InputState>& cx);
    bool redo(gui::Context<InputState>& cx);
    void indent(bool outdent, gui::Context<InputState>& cx);
    void enter(bool secondary, gui::Context<InputState>& cx);
    void newline(gui::Context<InputState>& cx);

    // The caret shows in the first half of every second after each step, and
    // for good once it has been left alone for a while.
    bool caret_visible(gui::App& app) const;

    gui::AnyElement render(gui::Window& window, gui::Context<InputState>& cx);

private:
    struct Snapshot {
        std::string value;
        TextRange selection;
        std::vector<InputToken> tokens;
    };
    // Moves the tokens after an edit of [start, end) that left `inserted`
    // bytes, and drops those whose text no longer matches.
    void edit_tokens(std::size_t start, std::size_t end, std::size_t inserted);
    void push_undo(bool typing);
    // Restores the top snapshot of `from`, keeping the current state on `to`.
    bool step_history(std::vector<Snapshot>& from, std::vector<Snapshot>& to,
                      gui::Context<InputState>& cx);
    void changed(gui::Context<InputState>& cx);
    void moved(gui::Context<InputState>& cx);
    void schedule_blink(gui::Context<InputState>& cx);
    std::size_t line_start(std::size_t at) const;
    std::size_t line_end(std::size_t at) const;

    Options options_;
    std::string value_;
    TextRange selection_;
    bool reversed_ = false;
    std::optional<TextRange> marked_;
    std::vector<InputToken> tokens_;
    std::vector<Snapshot> undo_, redo_;
    bool last_edit_typing_ = false;
    gui::FocusHandle focus_;
    bool was_focused_ = false;
    gui::Instant blink_epoch_{};
    gui::Task blink_;
    std::optional<float> goal_x_;
    std::function<gui::AnyElement(gui::Window&, gui::App&)> prefix_;
    ChipRenderer chip_renderer_;
    std::shared_ptr<InputLayoutCache> cache_;

    friend class InputText;
};

// The input as an element, with `id` for the harness and tests.
gui::AnyElement input(const gui::Entity<InputState>& state, gui::ElementId id);

} // namespace kit
