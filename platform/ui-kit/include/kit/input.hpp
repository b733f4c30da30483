#pragma once
// Text inputs: one line (optionally masked, for passwords) or several.
// The state lives in an entity; `input(entity)` shows it. Offsets are byte
// offsets into the UTF-8 value unless they say UTF-16.
#include <ui/window.hpp>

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
    std::string text;
    friend bool operator==(const InputToken&, const InputToken&) = default;
};

struct InputOptions {
    bool multi_line = false;
    bool masked = false;
    bool bare = false; // no border or background
    std::string placeholder;
    // A multi-line input grows with its text up to this many lines, then
    // scrolls to keep the caret in view; 0 grows without limit.
    std::size_t max_lines = 0;
};

class InputState {
public:
    using Options = InputOptions;
    explicit InputState(Options options);
    static ui::Entity<InputState> create(ui::App& app, Options options = {});

    const std::string& value() const { return value_; }
    // Replaces the whole value; the undo history starts again. No change event.
    void set_value(std::string value, ui::Context<InputState>& cx);
    void set_placeholder(std::string p) { options_.placeholder = std::move(p); }
    const std::string& placeholder() const { return options_.placeholder; }
    void set_masked(bool m) { options_.masked = m; }
    bool masked() const { return options_.masked; }
    bool multi_line() const { return options_.multi_line; }
    // An element shown before the text (an icon, a label).
    void set_prefix(std::function<ui::AnyElement(ui::Window&, ui::App&)> prefix) {
        prefix_ = std::move(prefix);
    }

    // The selection; the caret is at `end` unless reversed.
    TextRange selected_range() const { return selection_; }
    bool selection_reversed() const { return reversed_; }
    std::size_t caret() const { return reversed_ ? selection_.start : selection_.end; }
    void select(TextRange range, bool reversed, ui::Context<InputState>& cx);
    std::string selected_text() const {
        return value_.substr(selection_.start, selection_.end - selection_.start);
    }
    std::optional<TextRange> marked_range() const { return marked_; }

    // Replaces text given in UTF-16 offsets, as input methods and the
    // token-chip input do; emits a change.
    void replace_utf16(ui::Utf16Range range, std::string_view text, ui::Context<InputState>& cx);
    // Replaces a byte range and places the caret after the new text.
    void replace(TextRange range, std::string_view text, ui::Context<InputState>& cx);
    void replace_and_mark(std::optional<TextRange> range, std::string_view text,
                          std::optional<TextRange> selected_inside, ui::Context<InputState>& cx);
    void unmark() { marked_.reset(); }

    // Replaces a byte range with a token's text and keeps it as a chip.
    void insert_token(TextRange range, std::string text, ui::Context<InputState>& cx);
    const std::vector<InputToken>& tokens() const { return tokens_; }

    const ui::FocusHandle& focus_handle() const { return focus_; }
    void focus(ui::Window& window) const { focus_.focus(window); }

    // Editing steps, as the key bindings run them.
    void backspace(ui::Context<InputState>& cx);
    void delete_forward(ui::Context<InputState>& cx);
    void move_horizontal(int direction, bool extend, bool by_word, ui::Context<InputState>& cx);
    void move_vertical(int direction, bool extend, ui::Context<InputState>& cx);
    void move_line_edge(bool to_end, bool extend, ui::Context<InputState>& cx);
    void select_all(ui::Context<InputState>& cx);
    void copy(ui::App& app) const;
    void cut(ui::Context<InputState>& cx);
    void paste(ui::Context<InputState>& cx);
    bool undo(ui::Context<InputState>& cx);
    bool redo(ui::Context<InputState>& cx);
    void indent(bool outdent, ui::Context<InputState>& cx);
    void enter(bool secondary, ui::Context<InputState>& cx);
    void newline(ui::Context<InputState>& cx);

    // The caret shows in the first half of every second after each step.
    bool caret_visible(ui::App& app) const;

    ui::AnyElement render(ui::Window& window, ui::Context<InputState>& cx);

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
                      ui::Context<InputState>& cx);
    void changed(ui::Context<InputState>& cx);
    void moved(ui::Context<InputState>& cx);
    void schedule_blink(ui::Context<InputState>& cx);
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
    ui::FocusHandle focus_;
    bool was_focused_ = false;
    ui::Instant blink_epoch_{};
    ui::Task blink_;
    std::optional<float> goal_x_;
    std::function<ui::AnyElement(ui::Window&, ui::App&)> prefix_;
    std::shared_ptr<InputLayoutCache> cache_;

    friend class InputText;
};

// The input as an element, with `id` for the harness and tests.
ui::AnyElement input(const ui::Entity<InputState>& state, ui::ElementId id);

} // namespace kit
