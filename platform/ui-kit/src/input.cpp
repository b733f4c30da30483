/*
 * Implements a text field: InputState holds the text as UTF-8 together with its selection, tokens
 * and undo history, and InputText draws it. Edits change the state and ask for a redraw; render
 * then copies the state into a Look, and InputText shapes it into rows and writes them to the
 * shared InputLayoutCache. Mouse hits, row-wise caret moves and input-method queries read that
 * cache, so they work on the rows as last laid out. Offsets come in three kinds: value bytes,
 * display bytes, which differ when the text is masked, and UTF-16 units at the platform's input
 * interface.
 */
#include "kit/input.hpp"

#include "kit/kit.hpp"
#include "kit/theme.hpp"

#include "core_base/text.hpp"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <typeindex>

namespace kit {

namespace {

// Half a blink period: the caret is shown for 500 ms, then hidden for 500 ms.
constexpr auto kBlink = std::chrono::milliseconds(500);
// A caret left alone stops blinking after a while and stays shown, as the
// desktop's own do: each blink draws the whole window again, and a window
// where nothing happens should then draw nothing. Each step blinks it again.
constexpr auto kBlinkFor = std::chrono::seconds(10);
constexpr const char* kMask = "\xE2\x80\xA2"; // a bullet, three bytes
// Must stay equal to the byte length of kMask, because to_display and to_value multiply and divide
// by it.
constexpr std::size_t kMaskLen = 3;
// indent counts this as 4 bytes when it shifts the selection, and outdent removes up to 4 spaces,
// so the three change together.
constexpr const char* kIndent = "    ";
// Wrap width of a single-line input. wrap compares against it and then skips wrap_points
// altogether.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Steps over one whole UTF-8 character: in "éa" offset 0 goes to 2, since é takes two bytes. At or
// past the end it returns the size, so callers need no check of their own.
std::size_t next_boundary(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && core_base::text::utf8_continuation(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// The mirror of next_boundary: in "aé" offset 3 goes back to 1. An offset past the end is first
// brought back to the last byte, and 0 stays 0.
std::size_t prev_boundary(std::string_view s, std::size_t i) {
    if (i == 0)
        return 0;
    i = std::min(i, s.size()) - 1;
    while (i > 0 && core_base::text::utf8_continuation(static_cast<unsigned char>(s[i])))
        --i;
    return i;
}

bool word_byte(char c) {
    // std::isalnum is undefined for negative values, which a plain char above 0x7F can have, hence
    // the cast.
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as letters, so a word is never split inside or beside a non-ASCII
    // character. Punctuation outside ASCII counts as part of a word too.
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

// Skips separators first and then the word: in "foo bar  " offset 9 passes the two spaces to 7 and
// stops at 4. It looks at the byte before i, so from the first letter of a word it goes on to the
// previous word.
std::size_t word_left(std::string_view s, std::size_t i) {
    while (i > 0 && !word_byte(s[i - 1]))
        i = prev_boundary(s, i);
    while (i > 0 && word_byte(s[i - 1]))
        i = prev_boundary(s, i);
    return i;
}

// Goes to the end of the next word, not to its start: in "foo bar" offset 3 skips the space and
// stops at 7.
std::size_t word_right(std::string_view s, std::size_t i) {
    while (i < s.size() && !word_byte(s[i]))
        i = next_boundary(s, i);
    while (i < s.size() && word_byte(s[i]))
        i = next_boundary(s, i);
    return i;
}

// Counts the characters that start in the first `end` bytes, by leaving out UTF-8 continuation
// bytes. For "héy" and end 3 the result is 2.
std::size_t count_chars(std::string_view s, std::size_t end) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < end && i < s.size(); ++i)
        if (!core_base::text::utf8_continuation(static_cast<unsigned char>(s[i])))
            ++n;
    return n;
}

// Byte offset of the n-th character.
std::size_t char_offset(std::string_view s, std::size_t n) {
    // Undoes count_chars for offsets on a character boundary. When the text has fewer than n
    // characters, the result is its size.
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        i = next_boundary(s, i);
        --n;
    }
    return i;
}

// Where a line of `line`'s text breaks to fit `width`: the byte offsets at
// which the second and later rows start. Lines break after spaces (spaces
// at a break hang past the edge); a word longer than a row breaks inside.
std::vector<std::size_t> wrap_points(const gui::ShapedLine& line, float width) {
    // A place where a row may start, with its x in the unwrapped line.
    struct Stop {
        std::size_t index;
        float x;
    };
    // Glyphs that share a text index give one stop, so indices rise strictly and no row starts
    // between two glyphs of the same cluster.
    std::vector<Stop> stops;
    for (auto& g : line.glyphs)
        if (stops.empty() || g.index > stops.back().index)
            stops.push_back({g.index, g.position.x});
    // The end of the text is the last stop. It keeps the list from being empty and makes
    // stops.back().x the full width of the line.
    stops.push_back({line.text.size(), line.width});
    auto space_before = [&](std::size_t k) {
        return stops[k].index > 0 && line.text[stops[k].index - 1] == ' ';
    };
    width = std::max(width, 1.f);
    std::vector<std::size_t> breaks;
    std::size_t pos = 0;
    // Each pass places one break, as long as the rest after pos is wider than a row. With 10-pixel
    // characters and width 50, "hello world" breaks at 6, and the remaining 50 pixels of "world"
    // fit.
    while (stops.back().x - stops[pos].x > width) {
        std::size_t k = pos + 1; // at least one character per row
        // Moves k to the last stop that still fits. It starts one past pos, so a character wider
        // than the row still gets a row and the loop moves on.
        while (k + 1 < stops.size() && stops[k + 1].x - stops[pos].x <= width)
            ++k;
        std::size_t at = k;
        // If the row ends right before spaces, they stay on it: for "hello world" k is 5, the
        // space is taken in, and the next row starts at 6.
        while (at + 1 < stops.size() && line.text[stops[at].index] == ' ')
            ++at;
        if (at == k) {
            // Otherwise the break goes back to the nearest stop after a space. In "ab cdef" at
            // width 50, k is 5 and j falls back to 3, giving "ab " and "cdef". If j reaches pos,
            // the word fills the whole row and is broken at k.
            std::size_t j = k;
            while (j > pos && !space_before(j))
                --j;
            if (j > pos)
                at = j;
        }
        if (at + 1 >= stops.size())
            break; // only hanging spaces were left
        breaks.push_back(stops[at].index);
        pos = at;
    }
    return breaks;
}

} // namespace

// What the painted text looked like, for mouse hits, caret movement by rows
// and input-method bounds. Rows are what is shown: a line of the value, or a
// part of one where it wraps.
struct InputLayoutCache {
    // The text's box in window coordinates, before scrolling is applied.
    gui::Bounds bounds;
    float line_height = 20;
    // How far the text is scrolled to keep the caret in view: along x in a
    // single-line input, along y in a multi-line one.
    gui::Point scroll;
    // One shaped line per row. This list, line_starts and wrapped are filled together in prepaint
    // and keep the same length.
    std::vector<std::shared_ptr<const gui::ShapedLine>> lines;
    std::vector<std::size_t> line_starts; // display bytes
    std::vector<bool> wrapped;            // the row goes on in the next one
    // The text the rows were shaped from. move_vertical and move_line_edge compare it with the
    // current value before they use the rows.
    std::string value;
    bool masked = false;
    // Set by a press and cleared by mouse-up or by a move without the left button. It lives here
    // because the mouse listeners are made anew with each frame, while the cache stays.
    bool dragging = false;
    // The input it belongs to, for the action handlers, which keep only the cache's address.
    gui::WeakEntity<InputState> owner;

    // With a mask each character shows as one 3-byte bullet: in "héy" byte 3 lies after two
    // characters and gives display offset 6.
    std::size_t to_display(std::size_t byte) const {
        return masked ? count_chars(value, byte) * kMaskLen : byte;
    }
    // The way back: 6 / 3 is two characters, which in "héy" end at byte 3. A display offset inside
    // a bullet rounds down to that bullet's start.
    std::size_t to_value(std::size_t display) const {
        return masked ? char_offset(value, display / kMaskLen) : display;
    }
    // The row showing display offset `d`; at a wrap the offset starts the next row.
    std::size_t row_of(std::size_t d) const {
        for (std::size_t row = 0; row < lines.size(); ++row) {
            std::size_t end = line_starts[row] + lines[row]->text.size();
            // An unwrapped row owns its end offset, where the line break is; a wrapped one does
            // not. "hello world" wrapped at 6 shows offset 6 at the start of the second row, while
            // in "ab\ncd" offset 2 stays on the first.
            if (d >= line_starts[row] && (d < end || (d == end && !wrapped[row])))
                return row;
        }
        // An offset beyond the rows counts as being in the last one. With no rows the answer is 0,
        // which must not be used as an index.
        return lines.empty() ? 0 : lines.size() - 1;
    }
    // The display offset nearest to x in a row; never past a wrapped row's
    // end, which belongs to the next row.
    std::size_t index_in_row(std::size_t row, float x) const {
        // The row must exist: unlike row_of, this does not check for an empty list.
        const auto& line = *lines[row];
        std::size_t i = line.closest_index_for_x(x);
        if (wrapped[row] && i >= line.text.size())
            i = prev_boundary(line.text, line.text.size());
        return line_starts[row] + i;
    }
    // d must not lie before the row's start, as the unsigned subtraction would wrap around. Pass
    // the row that row_of gives for d.
    float x_of(std::size_t row, std::size_t d) const {
        return lines[row]->x_for_index(d - line_starts[row]);
    }
    // The value offset nearest to a window point.
    std::size_t index_for_point(gui::Point p) const {
        if (lines.empty())
            return 0;
        float y = p.y - bounds.origin.y + scroll.y;
        // Points above the first row or below the last one count as being in that row, so a drag
        // out of the field still selects sensibly.
        int row = std::clamp(int(std::floor(y / line_height)), 0, int(lines.size()) - 1);
        return to_value(index_in_row(std::size_t(row), p.x - bounds.origin.x + scroll.x));
    }
    // Takes value offsets and gives a box in window coordinates. A range over several rows yields
    // just its part on the first row, and an empty range gets a box 1 pixel wide, so that an input
    // method has something to place its window by.
    std::optional<gui::Bounds> bounds_for(std::size_t start, std::size_t end) const {
        if (lines.empty())
            return std::nullopt;
        std::size_t ds = to_display(start), de = to_display(end);
        std::size_t row = row_of(ds);
        std::size_t le = line_starts[row] + lines[row]->text.size();
        float x1 = x_of(row, ds), x2 = x_of(row, std::min(std::max(de, ds), le));
        return gui::Bounds{{bounds.origin.x + x1 - scroll.x,
                           bounds.origin.y + float(row) * line_height - scroll.y},
                          {std::max(1.f, x2 - x1), line_height}};
    }
};

// ---- the state ----

InputState::InputState(Options options)
    : options_(std::move(options)), cache_(std::make_shared<InputLayoutCache>()) {}

gui::Entity<InputState> InputState::create(gui::App& app, Options options) {
    return app.new_entity<InputState>(
        [&](gui::Context<InputState>&) { return InputState(std::move(options)); });
}

// Call this before the value changes, because it stores the state as it is now. Typing "a", "b",
// "c" in a row stores just the state before "a", so one undo removes all three.
void InputState::push_undo(bool typing) {
    // Typed characters in a row undo together.
    if (!(typing && last_edit_typing_))
        undo_.push_back({value_, selection_, tokens_});
    // A new edit starts a new branch of the history, so the undone states can't be redone any
    // more.
    redo_.clear();
    last_edit_typing_ = typing;
}

// Final step of the edits that should be reported. The goal column is dropped because the caret
// now stands somewhere new.
void InputState::changed(gui::Context<InputState>& cx) {
    goal_x_.reset();
    moved(cx);
    cx.emit(InputEvent{InputEvent::Kind::Change});
}

void InputState::moved(gui::Context<InputState>& cx) {
    // Restarting the blink clock puts the caret in its shown phase, so it stays visible while the
    // user types or moves it.
    blink_epoch_ = cx.app.now();
    if (was_focused_)
        schedule_blink(cx);
    cx.notify();
}

// Unlike replace, this sends no Change event and clears the history, so undo can't bring back the
// former text. The caret goes to the end.
void InputState::set_value(std::string value, gui::Context<InputState>& cx) {
    value_ = std::move(value);
    selection_ = {value_.size(), value_.size()};
    reversed_ = false;
    marked_.reset();
    tokens_.clear();
    undo_.clear();
    redo_.clear();
    last_edit_typing_ = false;
    moved(cx);
}

void InputState::select(TextRange range, bool reversed, gui::Context<InputState>& cx) {
    // Out-of-range offsets are cut to the value, and an end before the start becomes an empty
    // range. Offsets are not moved to character boundaries, so callers pass boundaries.
    range.start = std::min(range.start, value_.size());
    range.end = std::clamp(range.end, range.start, value_.size());
    selection_ = range;
    // An empty selection has no direction; `reversed` means that the caret is at the start and the
    // anchor at the end.
    reversed_ = reversed && !range.empty();
    // Moving the caret ends a run of typing, so what is typed next becomes an undo step of its
    // own.
    last_edit_typing_ = false;
    moved(cx);
}

void InputState::replace(TextRange range, std::string_view text, gui::Context<InputState>& cx) {
    // A private copy, so `text` may point into value_ without being spoilt by the edit below.
    std::string insert(text);
    // A single-line value gets no line breaks through this path: pasting "a\nb" inserts "ab".
    if (!options_.multi_line)
        insert.erase(std::remove(insert.begin(), insert.end(), '\n'), insert.end());
    range.start = std::min(range.start, value_.size());
    range.end = std::clamp(range.end, range.start, value_.size());
    // A UTF-8 character has at most 4 bytes, so a short insert without a selection counts as
    // typing. Deletions, replaced selections and line breaks each get their own undo step.
    bool typing = range.empty() && insert.size() <= 4 && !insert.empty() && insert != "\n";
    push_undo(typing);
    value_.replace(range.start, range.end - range.start, insert);
    // Comes after the change to value_, because edit_tokens compares each token with the new text.
    edit_tokens(range.start, range.end, insert.size());
    std::size_t caret = range.start + insert.size();
    selection_ = {caret, caret};
    reversed_ = false;
    marked_.reset();
    changed(cx);
}

// start and end are offsets in the old text, while value_ already holds the new one. Tokens after
// the edit move along, tokens before it stay, and those it reached into are dropped.
void InputState::edit_tokens(std::size_t start, std::size_t end, std::size_t inserted) {
    std::vector<InputToken> kept;
    for (auto t : tokens_) {
        if (end <= t.range.start) {
            // Replacing bytes 2 to 5 with one byte moves a token at 10..14 to 8..12. Subtracting
            // first can't go below zero, since the token starts at or after `end`. An insert
            // exactly at the token's start lands here too and pushes it on.
            std::size_t removed = end - start;
            t.range.start = t.range.start - removed + inserted;
            t.range.end = t.range.end - removed + inserted;
        } else if (start < t.range.end) {
            continue; // the edit reached into the token
        }
        // The size is tested first, so compare gets a valid offset. A token is kept only while the
        // value still has its exact text at its place.
        if (t.range.end <= value_.size() &&
            value_.compare(t.range.start, t.range.end - t.range.start, t.text) == 0)
            kept.push_back(std::move(t));
    }
    tokens_ = std::move(kept);
}

void InputState::insert_token(TextRange range, std::string text, gui::Context<InputState>& cx) {
    InputToken token;
    token.text = std::move(text);
    insert_token(range, std::move(token), cx);
}

void InputState::insert_token(TextRange range, InputToken token, gui::Context<InputState>& cx) {
    // The same cut that replace makes on its own copy of the range, so that the token's start
    // below matches where the text really went.
    range.start = std::min(range.start, value_.size());
    // The text goes in before the token is listed; replace also moves or drops the tokens already
    // there.
    replace(range, token.text, cx);
    token.range = {range.start, range.start + token.text.size()};
    tokens_.push_back(std::move(token));
    // Tokens are kept in order of their start, and the new one may belong before others.
    std::sort(tokens_.begin(), tokens_.end(), [](const InputToken& a, const InputToken& b) {
        return a.range.start < b.range.start;
    });
    cx.notify();
}

void InputState::set_content(std::string value, std::vector<InputToken> tokens, gui::Context<InputState>& cx) {
    // Must come first: it clears the old tokens, and the checks below read the new value_.
    set_value(std::move(value), cx);
    std::erase_if(tokens, [&](const InputToken& t) {
        // Tokens that don't fit the value are dropped silently. The order of the tests matters:
        // the range is known to be valid before compare uses it.
        return t.range.start > t.range.end || t.range.end > value_.size() ||
               value_.compare(t.range.start, t.range.end - t.range.start, t.text) != 0;
    });
    std::stable_sort(tokens.begin(), tokens.end(), [](const InputToken& a, const InputToken& b) {
        return a.range.start < b.range.start;
    });
    tokens_ = std::move(tokens);
    cx.notify();
}

void InputState::replace_utf16(gui::Utf16Range range, std::string_view text,
                               gui::Context<InputState>& cx) {
    // Both ends are converted against the value before the edit. In "é😀x" the UTF-16 offset 3 is
    // byte 6: one unit for two bytes, then two units for four.
    replace({gui::utf16_to_utf8(value_, range.start), gui::utf16_to_utf8(value_, range.end)}, text,
            cx);
}

void InputState::replace_and_mark(std::optional<TextRange> range, std::string_view text,
                                  std::optional<TextRange> selected_inside,
                                  gui::Context<InputState>& cx) {
    // An explicit range comes first, then the text still being composed, which each update
    // replaces, and then the selection.
    TextRange r = range ? *range : marked_ ? *marked_ : selection_;
    r.start = std::min(r.start, value_.size());
    r.end = std::clamp(r.end, r.start, value_.size());
    // Only the first update of a composition stores an undo state; later ones replace the marked
    // text without adding a step for each key.
    if (!marked_)
        push_undo(false);
    value_.replace(r.start, r.end - r.start, text);
    edit_tokens(r.start, r.end, text.size());
    marked_ = TextRange{r.start, r.start + text.size()};
    if (selected_inside) {
        // selected_inside counts from the start of the new text. With r.start 5, a text of 3 bytes
        // and the range 1..3, the selection becomes 6..8.
        std::size_t s = std::min(r.start + selected_inside->start, marked_->end);
        std::size_t e = std::clamp(r.start + selected_inside->end, s, marked_->end);
        selection_ = {s, e};
    } else {
        selection_ = {marked_->end, marked_->end};
    }
    reversed_ = false;
    // An empty text cancels the composition; an empty marked range would otherwise still count as
    // one.
    if (text.empty())
        marked_.reset();
    last_edit_typing_ = false;
    changed(cx);
}

// Without a selection this deletes the whole character before the caret. At the start of the text
// nothing happens: no undo step and no Change event.
void InputState::backspace(gui::Context<InputState>& cx) {
    if (selection_.empty()) {
        if (selection_.start == 0)
            return;
        replace({prev_boundary(value_, selection_.start), selection_.start}, "", cx);
    } else {
        replace(selection_, "", cx);
    }
}

void InputState::delete_forward(gui::Context<InputState>& cx) {
    if (selection_.empty()) {
        if (selection_.end >= value_.size())
            return;
        // The selection is empty here, so start and end are the same and either one is the caret.
        replace({selection_.start, next_boundary(value_, selection_.start)}, "", cx);
    } else {
        replace(selection_, "", cx);
    }
}

namespace {
// The new selection when the caret moves to `to`, extending or collapsing.
TextRange moved_selection(TextRange sel, bool reversed, std::size_t to, bool extend,
                          bool& out_reversed) {
    if (!extend) {
        out_reversed = false;
        return {to, to};
    }
    // The anchor is the end of the selection that stays put. Extending 3..7 with the caret at 7 to
    // offset 1 keeps 3 fixed and gives 1..3, now reversed.
    std::size_t anchor = reversed ? sel.end : sel.start;
    out_reversed = to < anchor;
    return {std::min(anchor, to), std::max(anchor, to)};
}
} // namespace

void InputState::move_horizontal(int direction, bool extend, bool by_word,
                                 gui::Context<InputState>& cx) {
    std::size_t to;
    // A plain arrow with a selection only collapses it to the edge on that side, without a further
    // step.
    if (!extend && !by_word && !selection_.empty())
        to = direction < 0 ? selection_.start : selection_.end;
    else if (options_.masked && by_word)
        to = direction < 0 ? 0 : value_.size(); // words would give the password away
    else if (by_word)
        to = direction < 0 ? word_left(value_, caret()) : word_right(value_, caret());
    else
        to = direction < 0 ? prev_boundary(value_, caret()) : next_boundary(value_, caret());
    selection_ = moved_selection(selection_, reversed_, to, extend, reversed_);
    // A sideways move sets a new column, so the next Up or Down must measure its x afresh.
    goal_x_.reset();
    last_edit_typing_ = false;
    moved(cx);
}

std::size_t InputState::line_start(std::size_t at) const {
    // The search begins one byte before `at`, so a line break at the caret itself belongs to this
    // line. In "ab\ncd" offset 2 gives 0 and offset 4 gives 3.
    auto p = value_.rfind('\n', at == 0 ? std::string::npos : at - 1);
    if (at == 0)
        return 0;
    return p == std::string::npos ? 0 : p + 1;
}

// Gives the offset of the line break itself, or the text's size on the last line.
std::size_t InputState::line_end(std::size_t at) const {
    auto p = value_.find('\n', at);
    return p == std::string::npos ? value_.size() : p;
}

void InputState::move_vertical(int direction, bool extend, gui::Context<InputState>& cx) {
    // Rows are as last drawn: a wrapped line moves row by row. Until the
    // value is drawn, lines count and the caret keeps its column.
    const auto& c = *cache_;
    std::size_t at = caret();
    std::size_t to;
    // The rows can be used only if they were made from the present text; after an unpainted edit
    // their offsets could point to the wrong place.
    if (!c.lines.empty() && c.value == value_) {
        std::size_t d = c.to_display(at);
        std::size_t row = c.row_of(d);
        // Up on the first row goes to the start of the text, and Down on the last row to its end.
        if (direction < 0 && row == 0)
            to = 0;
        else if (direction > 0 && row + 1 >= c.lines.size())
            to = value_.size();
        else {
            // The x is taken at the first step and kept for the following ones, so the caret
            // passes through a short row and returns to its old column on a longer one.
            if (!goal_x_)
                goal_x_ = c.x_of(row, d);
            std::size_t target = direction < 0 ? row - 1 : row + 1;
            to = c.to_value(c.index_in_row(target, *goal_x_));
        }
    } else {
        std::size_t start = line_start(at);
        if (direction < 0 && start == 0)
            to = 0;
        else if (direction > 0 && line_end(at) == value_.size())
            to = value_.size();
        else {
            // The column is counted in characters, not bytes, so lines with different non-ASCII
            // text still match up.
            std::size_t column = count_chars(value_, at) - count_chars(value_, start);
            // start - 1 is the line break that ends the line above, so line_start finds that
            // line's beginning.
            std::size_t target = direction < 0 ? line_start(start - 1) : line_end(at) + 1;
            // A target line shorter than the column stops the caret at its end. In "abcd\nx\nefgh"
            // Down from 3 would reach 8 and is cut back to 6.
            to = std::min(target + char_offset(std::string_view(value_).substr(target), column),
                          line_end(target));
        }
    }
    auto goal = goal_x_;
    selection_ = moved_selection(selection_, reversed_, to, extend, reversed_);
    last_edit_typing_ = false;
    moved(cx);
    goal_x_ = goal;
}

void InputState::move_line_edge(bool to_end, bool extend, gui::Context<InputState>& cx) {
    // Edges of the row as last drawn, so a wrapped line stops at each row;
    // until the value is drawn, edges of the line.
    const auto& c = *cache_;
    std::size_t to;
    if (!c.lines.empty() && c.value == value_) {
        std::size_t row = c.row_of(c.to_display(caret()));
        std::size_t d = c.line_starts[row];
        if (to_end) {
            const std::string& text = c.lines[row]->text;
            // A wrapped row's last offset already starts the next row.
            d += c.wrapped[row] ? prev_boundary(text, text.size()) : text.size();
        }
        to = c.to_value(d);
    } else {
        to = to_end ? line_end(caret()) : line_start(caret());
    }
    selection_ = moved_selection(selection_, reversed_, to, extend, reversed_);
    goal_x_.reset();
    last_edit_typing_ = false;
    moved(cx);
}

void InputState::select_all(gui::Context<InputState>& cx) {
    select({0, value_.size()}, false, cx);
}

void InputState::copy(gui::App& app) const {
    // A masked value never leaves the input.
    if (options_.masked || selection_.empty())
        return;
    app.write_to_clipboard(gui::ClipboardItem{selected_text(), {}, {}, {}});
}

// The mask is tested here as well as in copy: otherwise copy would do nothing and the text would
// still be deleted.
void InputState::cut(gui::Context<InputState>& cx) {
    if (options_.masked || selection_.empty())
        return;
    copy(cx.app);
    replace(selection_, "", cx);
}

void InputState::paste(gui::Context<InputState>& cx) {
    auto item = cx.app.read_from_clipboard();
    // Without text on the clipboard the selection is left as it is, not deleted.
    if (!item || item->text.empty())
        return;
    // A short paste would look like typing to replace; ending the run first keeps it from joining
    // the characters typed before it.
    last_edit_typing_ = false;
    replace(marked_ ? *marked_ : selection_, item->text, cx);
}

bool InputState::undo(gui::Context<InputState>& cx) {
    return step_history(undo_, redo_, cx);
}

bool InputState::redo(gui::Context<InputState>& cx) {
    return step_history(redo_, undo_, cx);
}

// Undo and redo are the same step with the stacks swapped: the present state goes onto one and the
// newest state of the other takes its place. With nothing to take it returns false and changes
// nothing.
bool InputState::step_history(std::vector<Snapshot>& from, std::vector<Snapshot>& to,
                              gui::Context<InputState>& cx) {
    if (from.empty())
        return false;
    to.push_back({value_, selection_, tokens_});
    Snapshot s = std::move(from.back());
    from.pop_back();
    value_ = std::move(s.value);
    tokens_ = std::move(s.tokens);
    selection_ = s.selection;
    reversed_ = false;
    marked_.reset();
    // The next typed character must store a state of its own instead of joining a run from before
    // the undo.
    last_edit_typing_ = false;
    changed(cx);
    return true;
}

void InputState::indent(bool outdent, gui::Context<InputState>& cx) {
    // Every line the selection touches moves by one indent.
    std::size_t first = line_start(selection_.start);
    std::vector<std::size_t> starts;
    // Collects the start of each line up to the one holding the selection's end. A selection that
    // ends right at the start of a line takes that line in too.
    for (std::size_t s = first;;) {
        starts.push_back(s);
        std::size_t e = line_end(s);
        if (e >= selection_.end || e >= value_.size())
            break;
        s = e + 1;
    }
    // The work is done on copies, so push_undo below can still store the old value and selection.
    std::string next = value_;
    TextRange sel = selection_;
    bool any = false;
    // From the last line to the first, so that the starts of the lines still to come stay valid
    // while the text grows or shrinks.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        std::size_t s = *it, n = 0;
        if (outdent) {
            // Removes at most one indent of leading spaces; a line with two spaces loses just
            // those two, and tabs are left alone.
            while (n < 4 && s + n < next.size() && next[s + n] == ' ')
                ++n;
            if (n == 0)
                continue;
            next.erase(s, n);
            // With s 4 and n 2, an offset of 9 moves to 7, an offset of 5 inside the removed
            // spaces goes to 4, and one of 3 stays.
            auto shift = [&](std::size_t& p) { p = p > s + n ? p - n : std::min(p, s); };
            shift(sel.start);
            shift(sel.end);
        } else {
            next.insert(s, kIndent);
            n = 4;
            if (sel.start >= s && !(sel.start == s && !sel.empty() && s != first))
                sel.start += n;
            if (sel.end >= s)
                sel.end += n;
        }
        any = true;
    }
    // An outdent that finds no leading spaces leaves no undo step and sends no event.
    if (!any)
        return;
    push_undo(false);
    value_ = std::move(next);
    selection_ = sel;
    changed(cx);
}

// Plain Enter in a multi-line input breaks the line. In the other cases the text stays as it is,
// and whoever listens gets the event and decides what it means.
void InputState::enter(bool secondary, gui::Context<InputState>& cx) {
    if (options_.multi_line && !secondary) {
        newline(cx);
        return;
    }
    cx.emit(InputEvent{InputEvent::Kind::PressEnter, secondary});
}

void InputState::newline(gui::Context<InputState>& cx) {
    if (!options_.multi_line) {
        cx.emit(InputEvent{InputEvent::Kind::PressEnter, false});
        return;
    }
    last_edit_typing_ = false;
    replace(selection_, "\n", cx);
}

bool InputState::caret_visible(gui::App& app) const {
    auto since = app.now() - blink_epoch_;
    // Even half periods show the caret: at 1200 ms, 1200 / 500 is 2 and it is shown, at 700 ms it
    // is 1 and hidden. From ten seconds on it stays shown.
    return since >= kBlinkFor || (since / kBlink) % 2 == 0;
}

// The next change of the caret's look, at the end of the current half
// period, until it stops blinking.
void InputState::schedule_blink(gui::Context<InputState>& cx) {
    auto since = cx.app.now() - blink_epoch_;
    if (since >= kBlinkFor) {
        blink_.cancel();
        return;
    }
    // Waits just until the next switch: 1200 ms after the start, 1200 % 500 is 200, so the timer
    // runs 300 ms.
    blink_ = cx.timer(kBlink - since % kBlink, [](InputState& s, gui::Context<InputState>& c) {
        // A timer that still fires after focus has gone ends the chain here.
        if (!s.was_focused_)
            return;
        // The redraw is asked for before rescheduling. When the ten seconds are over,
        // schedule_blink stops, and this last redraw leaves the caret shown.
        c.notify();
        s.schedule_blink(c);
    });
}

// ---- painting ----

namespace {

// Answers the platform's input method. It translates between UTF-16 ranges and the state's byte
// offsets and holds the state weakly, so it doesn't keep a closed input alive.
class InputHandlerImpl : public gui::InputHandler {
public:
    InputHandlerImpl(gui::WeakEntity<InputState> state, std::shared_ptr<InputLayoutCache> cache)
        : state_(std::move(state)), cache_(std::move(cache)) {}

    // Runs f on the state. The result tests false when the state couldn't be reached, and the
    // methods below then answer with nullopt.
    template <class F> auto with(gui::App& app, F&& f) {
        return state_.update(app,
                             [&](InputState& s, gui::Context<InputState>& cx) { return f(s, cx); });
    }

    std::optional<std::string> text_for_range(gui::Utf16Range r, gui::Window&,
                                              gui::App& app) override {
        auto res = with(app, [&](InputState& s, gui::Context<InputState>&) {
            std::size_t a = gui::utf16_to_utf8(s.value(), r.start),
                        b = gui::utf16_to_utf8(s.value(), r.end);
            // For a masked input the input method gets an empty string instead of the hidden text.
            return s.masked() ? std::string() : s.value().substr(a, b - a);
        });
        if (!res)
            return std::nullopt;
        return *res;
    }
    std::optional<gui::SelectedRange> selected_text_range(gui::Window&, gui::App& app) override {
        auto res = with(app, [&](InputState& s, gui::Context<InputState>&) {
            auto sel = s.selected_range();
            return gui::SelectedRange{
                {gui::utf8_to_utf16(s.value(), sel.start), gui::utf8_to_utf16(s.value(), sel.end)},
                s.selection_reversed()};
        });
        if (!res)
            return std::nullopt;
        return *res;
    }
    std::optional<gui::Utf16Range> marked_text_range(gui::Window&, gui::App& app) override {
        auto res = with(
            app, [&](InputState& s, gui::Context<InputState>&) -> std::optional<gui::Utf16Range> {
                auto m = s.marked_range();
                if (!m)
                    return std::nullopt;
                return gui::Utf16Range{gui::utf8_to_utf16(s.value(), m->start),
                                      gui::utf8_to_utf16(s.value(), m->end)};
            });
        if (!res)
            return std::nullopt;
        return *res;
    }
    void unmark_text(gui::Window&, gui::App& app) override {
        (void)with(app, [](InputState& s, gui::Context<InputState>& cx) {
            s.unmark();
            cx.notify();
        });
    }
    void replace_text_in_range(std::optional<gui::Utf16Range> r, std::string_view text, gui::Window&,
                               gui::App& app) override {
        (void)with(app, [&](InputState& s, gui::Context<InputState>& cx) {
            // Without a range the text replaces what is being composed, if anything, or else the
            // selection. replace then clears the mark, which ends the composition.
            if (r)
                s.replace_utf16(*r, text, cx);
            else
                s.replace(s.marked_range() ? *s.marked_range() : s.selected_range(), text, cx);
        });
    }
    void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> r, std::string_view text,
                                        std::optional<gui::Utf16Range> selected, gui::Window&,
                                        gui::App& app) override {
        (void)with(app, [&](InputState& s, gui::Context<InputState>& cx) {
            std::optional<TextRange> range;
            if (r)
                range = TextRange{gui::utf16_to_utf8(s.value(), r->start),
                                  gui::utf16_to_utf8(s.value(), r->end)};
            std::optional<TextRange> inside;
            // This range counts within the new text and not within the value, so it is converted
            // against `text`.
            if (selected)
                inside = TextRange{gui::utf16_to_utf8(text, selected->start),
                                   gui::utf16_to_utf8(text, selected->end)};
            s.replace_and_mark(range, text, inside, cx);
        });
    }
    std::optional<gui::Bounds> bounds_for_range(gui::Utf16Range r, gui::Window&,
                                               gui::App& app) override {
        auto res = with(app, [&](InputState& s, gui::Context<InputState>&) {
            return cache_->bounds_for(gui::utf16_to_utf8(s.value(), r.start),
                                      gui::utf16_to_utf8(s.value(), r.end));
        });
        if (!res)
            return std::nullopt;
        return *res;
    }
    std::optional<std::size_t> character_index_for_point(gui::Point p, gui::Window&,
                                                         gui::App& app) override {
        auto res = with(app, [&](InputState& s, gui::Context<InputState>&) {
            return gui::utf8_to_utf16(s.value(), cache_->index_for_point(p));
        });
        if (!res)
            return std::nullopt;
        return *res;
    }

private:
    gui::WeakEntity<InputState> state_;
    std::shared_ptr<InputLayoutCache> cache_;
};

// A press in the input places the caret, extends the selection with Shift,
// and selects a word or everything on double and triple clicks.
void press(const gui::WeakEntity<InputState>& state, const std::shared_ptr<InputLayoutCache>& cache,
           const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
    std::size_t at = cache->index_for_point(e.position);
    (void)state.update(a, [&](InputState& s, gui::Context<InputState>& cx) {
        s.focus(w);
        if (e.click_count >= 3) {
            s.select_all(cx);
        } else if (e.click_count == 2 && !s.masked()) {
            std::string_view v = s.value();
            // word_left looks at the byte before its offset, so from a word's first letter it
            // would run into the previous word. In "foo bar" a click at 4 steps to 5 first, which
            // gives 4..7.
            s.select({word_left(v, at < v.size() && word_byte(v[at]) ? next_boundary(v, at) : at),
                      word_right(v, at)},
                     false, cx);
        } else if (e.modifiers.shift) {
            auto sel = s.selected_range();
            // Shift keeps the fixed end of the present selection, also after the selection has
            // turned round.
            std::size_t anchor = s.selection_reversed() ? sel.end : sel.start;
            s.select({std::min(anchor, at), std::max(anchor, at)}, at < anchor, cx);
        } else {
            s.select({at, at}, false, cx);
        }
    });
    // From now on, mouse moves with the left button held extend the selection.
    cache->dragging = true;
}

} // namespace

// The text of an input with its selection, marked text and caret.
class InputText : public gui::Element {
public:
    // A copy of what one frame shows, filled in by render. selection, caret, marked and tokens are
    // display bytes, as the shaped rows are.
    struct Look {
        std::string display, placeholder;
        TextRange selection; // display bytes
        std::size_t caret = 0;
        std::optional<TextRange> marked;
        std::vector<TextRange> tokens;
        // With a chip renderer: the tokens as the input keeps them (value
        // bytes), drawn by it over their text.
        std::vector<InputToken> chip_tokens;
        // When empty, tokens get a plain coloured background in shape instead.
        ChipRenderer chips;
        gui::Hsla chip;
        bool focused = false, caret_on = false, masked = false, multi_line = false;
        // Limits the height in rows for a multi-line input; 0 means no limit.
        std::size_t max_lines = 0;
        std::string value;
        gui::Font font;
        float size = 14, line_height = 20;
        gui::Hsla text, muted, selection_colour, caret_colour;
    };
    InputText(Look look, gui::WeakEntity<InputState> state, std::shared_ptr<InputLayoutCache> cache,
              gui::FocusHandle focus)
        : look_(std::move(look)), state_(std::move(state)), cache_(std::move(cache)),
          focus_(std::move(focus)) {}

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override {
        style_.width = gui::relative(1);
        style_.min_width = gui::px(1);
        if (!look_.multi_line) {
            style_.height = gui::px(look_.line_height);
            return window.request_layout(style_, {});
        }
        // Several lines wrap at the input's width: the height follows the rows.
        return window.request_measured_layout(style_, [this, &app](std::optional<float> known_width,
                                                                   std::optional<float>,
                                                                   float available_width, float) {
            float width = known_width.value_or(available_width);
            std::size_t rows = wrap(app, width).size();
            // The rows beyond the limit are reached by scrolling: 12 rows with a limit of 5 and a
            // line height of 20 give a height of 100.
            if (look_.max_lines > 0)
                rows = std::min(rows, look_.max_lines);
            return gui::Size{width, float(rows) * look_.line_height};
        });
    }

    // Rebuilds the cache for the final bounds. The rows come first, then the scroll offset that
    // depends on them, then the chips, whose boxes depend on both.
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        auto& c = *cache_;
        c.bounds = bounds;
        c.line_height = look_.line_height;
        c.value = look_.value;
        c.masked = look_.masked;
        c.lines.clear();
        c.line_starts.clear();
        c.wrapped.clear();
        for (const Row& row : wrap(app, look_.multi_line ? bounds.size.width : kUnbounded)) {
            c.lines.push_back(shape(app, row.start, row.end));
            c.line_starts.push_back(row.start);
            c.wrapped.push_back(row.wrapped);
        }
        scroll_to_caret(bounds.size);
        chips_.clear();
        if (look_.chips && !c.lines.empty())
            for (const InputToken& t : look_.chip_tokens) {
                // bounds_for takes value bytes, which is why chip_tokens keep them. The box
                // already takes the scroll offset into account.
                auto at = c.bounds_for(t.range.start, t.range.end);
                if (!at)
                    continue;
                const TextRange& sel = look_.selection;
                // The chip counts as selected when the two ranges overlap; a selection that merely
                // touches its edge doesn't count. The token is converted to display bytes to match
                // the selection.
                ChipContext chip{t, at->size.height, at->size.width,
                                 !sel.empty() && sel.start < c.to_display(t.range.end) &&
                                     c.to_display(t.range.start) < sel.end};
                gui::AnyElement e = look_.chips(chip, window, app);
                e.draw_at(at->origin, at->size, window, app);
                chips_.push_back(std::move(e));
            }
        if (look_.display.empty() && !look_.placeholder.empty())
            placeholder_ = app.text_system().shape_line(
                look_.placeholder, look_.size,
                {gui::TextRun{look_.placeholder.size(), look_.font, look_.muted}});
        hitbox_ = window.insert_hitbox(bounds);
        window.set_cursor_style(gui::CursorStyle::IBeam, hitbox_);
        window.handle_input(focus_, std::make_shared<InputHandlerImpl>(state_, cache_));

        // The listeners capture these copies and not this element, so they don't depend on how
        // long it lives.
        auto state = state_;
        auto cache = cache_;
        window.on_mouse_event<gui::MouseMoveEvent>([state, cache](const gui::MouseMoveEvent& e,
                                                                 gui::DispatchPhase p, gui::Window&,
                                                                 gui::App& a) {
            if (p != gui::DispatchPhase::Bubble || !cache->dragging)
                return;
            // The button may have been released where no mouse-up reached us, so a move without it
            // ends the drag.
            if (e.pressed_button != gui::MouseButton::Left) {
                cache->dragging = false;
                return;
            }
            std::size_t at = cache->index_for_point(e.position);
            (void)state.update(a, [&](InputState& s, gui::Context<InputState>& cx) {
                auto sel = s.selected_range();
                // The drag turns around the end fixed by the press: moving before it makes the
                // selection reversed.
                std::size_t anchor = s.selection_reversed() ? sel.end : sel.start;
                s.select({std::min(anchor, at), std::max(anchor, at)}, at < anchor, cx);
            });
        });
        window.on_mouse_event<gui::MouseUpEvent>(
            [cache](const gui::MouseUpEvent&, gui::DispatchPhase p, gui::Window&, gui::App&) {
                if (p == gui::DispatchPhase::Bubble)
                    cache->dragging = false;
            });
    }

    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        const auto& c = *cache_;
        float lh = look_.line_height;
        // The text keeps to the field's box; the caret has room at its right end.
        window.push_content_mask(bounds);
        std::optional<gui::Bounds> caret;
        gui::Point origin{bounds.origin.x - c.scroll.x, bounds.origin.y - c.scroll.y};
        if (placeholder_ && look_.display.empty())
            window.paint_line(placeholder_, bounds.origin, lh);
        std::size_t caret_row = c.row_of(look_.caret);
        for (std::size_t row = 0; row < c.lines.size(); ++row) {
            const auto& line = *c.lines[row];
            std::size_t ls = c.line_starts[row], le = ls + line.text.size();
            float y = origin.y + float(row) * lh;
            // Rows wholly above or below the visible box are not drawn.
            if (y + lh < bounds.top() || y > bounds.bottom())
                continue;
            const auto& sel = look_.selection;
            if (!sel.empty() && sel.start <= le && sel.end >= ls) {
                float x1 = line.x_for_index(std::max(sel.start, ls) - ls);
                float x2 = line.x_for_index(std::min(sel.end, le) - ls);
                // The extra 4 pixels also make an empty line visible within a selection. At a wrap
                // there is no line break to show.
                if (sel.end > le && !c.wrapped[row])
                    x2 += 4; // the line break is selected too
                if (x2 > x1)
                    window.paint_quad(
                        gui::fill({{origin.x + x1, y}, {x2 - x1, lh}}, look_.selection_colour));
            }
            window.paint_line(c.lines[row], {origin.x, y}, lh);
            // The caret is only noted here and painted after the text and the chips, so that
            // neither covers it.
            if (look_.focused && look_.caret_on && row == caret_row)
                caret = gui::Bounds{{origin.x + line.x_for_index(look_.caret - ls), y + 2},
                                    {1.5f, lh - 4}};
        }
        // Drawn after the rows, so that a chip covers the selection colour and the text beneath
        // it.
        for (auto& chip : chips_)
            chip.paint(window, app);
        window.pop_content_mask();
        if (caret) {
            // Two pixels wider than the text's own mask, so a caret at the right edge isn't cut
            // off.
            window.push_content_mask({bounds.origin, {bounds.size.width + 2, bounds.size.height}});
            window.paint_quad(gui::fill(*caret, look_.caret_colour));
            window.pop_content_mask();
        }
    }

private:
    struct Row {
        std::size_t start, end; // display bytes
        bool wrapped;
    };
    // The rows of the display text: its lines, each broken to fit `width`.
    std::vector<Row> wrap(gui::App& app, float width) {
        // There is at least one row, even for an empty text, and a text ending in a line break
        // gets an empty last row. scroll_to_caret relies on this when it indexes the rows.
        std::vector<Row> rows;
        for (std::size_t start = 0;;) {
            std::size_t end = look_.display.find('\n', start);
            if (end == std::string::npos)
                end = look_.display.size();
            std::size_t from = start;
            if (width < kUnbounded)
                for (std::size_t at : wrap_points(*shape(app, start, end), width)) {
                    // Breaks count from the start of this line, so `start` is added to get an
                    // offset in the whole display text.
                    rows.push_back({from, start + at, true});
                    from = start + at;
                }
            rows.push_back({from, end, false});
            if (end == look_.display.size())
                return rows;
            start = end + 1;
        }
    }
    // Scrolls just far enough that the caret's row (several lines) or the
    // caret itself (one line) is inside the visible size.
    void scroll_to_caret(gui::Size visible) {
        auto& c = *cache_;
        std::size_t row = c.row_of(look_.caret);
        if (look_.multi_line) {
            float top = float(row) * c.line_height, bottom = top + c.line_height;
            float content = float(c.lines.size()) * c.line_height;
            if (top < c.scroll.y)
                c.scroll.y = top;
            else if (bottom > c.scroll.y + visible.height)
                c.scroll.y = bottom - visible.height;
            // With 20-pixel rows and 100 visible, a caret on row 7 has its bottom at 160 and
            // scrolls the text to 60. This limit pulls the text back when it has become shorter,
            // so no empty space is left below it.
            c.scroll.y = std::clamp(c.scroll.y, 0.f, std::max(0.f, content - visible.height));
            c.scroll.x = 0;
        } else {
            // Space for the caret after the last character; it counts towards the content's width,
            // so the text can be scrolled far enough to show it.
            constexpr float kCaretRoom = 2;
            float x = c.x_of(row, look_.caret);
            float content = c.lines[row]->width + kCaretRoom;
            if (x < c.scroll.x)
                c.scroll.x = x;
            else if (x + kCaretRoom > c.scroll.x + visible.width)
                c.scroll.x = x + kCaretRoom - visible.width;
            c.scroll.x = std::clamp(c.scroll.x, 0.f, std::max(0.f, content - visible.width));
            c.scroll.y = 0;
        }
    }

    std::shared_ptr<const gui::ShapedLine> shape(gui::App& app, std::size_t start, std::size_t end) {
        std::string_view text = std::string_view(look_.display).substr(start, end - start);
        // Runs break where marked text or a token starts or ends.
        std::vector<std::size_t> cuts = {start, end};
        auto cut = [&](TextRange r) {
            for (std::size_t p : {r.start, r.end})
                if (p > start && p < end)
                    cuts.push_back(p);
        };
        if (look_.marked)
            cut(*look_.marked);
        for (auto& t : look_.tokens)
            cut(t);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::vector<gui::TextRun> runs;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            std::size_t a = cuts[k], b = cuts[k + 1];
            gui::TextRun r{b - a, look_.font, look_.text};
            if (look_.marked && a >= look_.marked->start && b <= look_.marked->end)
                r.underline = gui::UnderlineStyle{look_.text, 1, false};
            for (auto& t : look_.tokens)
                if (a >= t.start && b <= t.end) {
                    // A renderer draws the chip over text kept for the caret's sake.
                    if (look_.chips)
                        r.color.a = 0;
                    else
                        r.background = look_.chip;
                }
            runs.push_back(r);
        }
        // An empty line has one cut and no pieces; a run of length 0 still passes the font on to
        // the shaper.
        if (runs.empty())
            runs.push_back(gui::TextRun{0, look_.font, look_.text});
        return app.text_system().shape_line(text, look_.size, runs);
    }

    Look look_;
    gui::WeakEntity<InputState> state_;
    std::shared_ptr<InputLayoutCache> cache_;
    gui::FocusHandle focus_;
    gui::Style style_;
    gui::HitboxId hitbox_ = 0;
    std::shared_ptr<const gui::ShapedLine> placeholder_;
    // Laid out in prepaint and painted in paint, within the same frame.
    std::vector<gui::AnyElement> chips_;
};

gui::AnyElement InputState::render(gui::Window& window, gui::Context<InputState>& cx) {
    gui::App& app = cx.app;
    const auto& c = colors(app);
    const Base& b = base(app);
    bool focused = window.is_focused(focus_);
    // A change of focus is noticed while drawing, by comparing with the last frame, so each change
    // sends one event. moved and the blink timer rely on was_focused_ as well.
    if (focused != was_focused_) {
        was_focused_ = focused;
        cx.emit(InputEvent{focused ? InputEvent::Kind::Focus : InputEvent::Kind::Blur});
        if (focused) {
            blink_epoch_ = app.now();
            schedule_blink(cx);
        } else {
            blink_.cancel();
            // Leaving the field ends a composition; the text composed so far stays in the value.
            marked_.reset();
        }
    }

    InputText::Look look;
    look.value = value_;
    look.masked = options_.masked;
    look.multi_line = options_.multi_line;
    look.max_lines = options_.max_lines;
    // Must be set before the conversions below, since to_display counts characters in the cache's
    // own value and mask.
    cache_->value = value_;
    cache_->masked = options_.masked;
    if (options_.masked) {
        std::size_t n = count_chars(value_, value_.size());
        for (std::size_t i = 0; i < n; ++i)
            look.display += kMask;
    } else {
        look.display = value_;
    }
    look.selection = {cache_->to_display(selection_.start), cache_->to_display(selection_.end)};
    look.caret = cache_->to_display(caret());
    if (marked_)
        look.marked =
            TextRange{cache_->to_display(marked_->start), cache_->to_display(marked_->end)};
    for (auto& t : tokens_)
        look.tokens.push_back({cache_->to_display(t.range.start), cache_->to_display(t.range.end)});
    look.chip = derived(app).chip;
    // The renderer gets the tokens with their text, so a masked input doesn't call it.
    if (chip_renderer_ && !options_.masked) {
        look.chips = chip_renderer_;
        look.chip_tokens = tokens_;
    }
    look.placeholder = options_.placeholder;
    look.focused = focused;
    look.caret_on = caret_visible(app);
    look.font.family = b.font_family;
    look.size = b.font_size;
    look.line_height = b.line_height;
    look.text = col(c.foreground);
    look.muted = col(c.muted_foreground);
    look.selection_colour = col(c.selection);
    look.caret_colour = col(c.caret);

    auto self = cx.weak_entity();
    using Cx = gui::Context<InputState>;
    auto d = gui::div()
                 .flex_row()
                 .items_start()
                 .gap(scaled(6))
                 .w_full()
                 .px_(options_.bare ? 0.f : scaled(8))
                 .py(options_.bare ? 0.f : scaled(5))
                 .rounded(b.radius * 0.75f)
                 .overflow_hidden()
                 .text_size(b.font_size)
                 .text_color(col(c.foreground))
                 .track_focus(focus_)
                 .key_context("Input");
    if (!options_.bare) {
        d.bg(col(c.background)).border(1).border_color(focused ? col(c.ring) : col(c.input_border));
    }
    // Two dozen handlers every frame: each one is a plain function and the cache's address,
    // small and plain enough to be kept inside its std::function with nothing allocated. The
    // mouse-down listener below, in the same element, holds the cache for as long as any
    // frame keeps these handlers; the cache knows the input.
    cache_->owner = self;
    using Step = void (*)(InputState&, Cx&);
    InputLayoutCache* const held = cache_.get();
    auto& actions = d.interactivity().more().actions;
    // Room for the 23 handlers below and the 4 for rows, so the list grows at most once.
    actions.reserve(actions.size() + 27);
    // Handlers act in the bubble phase only, so one action isn't carried out twice on its way
    // through the elements.
    auto on = [&d, held](std::type_index action, Step step) {
        d.on_any_action(action, [held, step](const gui::Action&, gui::DispatchPhase phase,
                                             gui::Window&, gui::App& a) {
            if (phase == gui::DispatchPhase::Bubble)
                (void)held->owner.update(a, [&](InputState& s, Cx& cx) { step(s, cx); });
        });
    };
    on(typeid(Backspace), [](InputState& s, Cx& cx) { s.backspace(cx); });
    on(typeid(Delete), [](InputState& s, Cx& cx) { s.delete_forward(cx); });
    on(typeid(Left), [](InputState& s, Cx& cx) { s.move_horizontal(-1, false, false, cx); });
    on(typeid(Right), [](InputState& s, Cx& cx) { s.move_horizontal(1, false, false, cx); });
    on(typeid(SelectLeft), [](InputState& s, Cx& cx) { s.move_horizontal(-1, true, false, cx); });
    on(typeid(SelectRight), [](InputState& s, Cx& cx) { s.move_horizontal(1, true, false, cx); });
    on(typeid(WordLeft), [](InputState& s, Cx& cx) { s.move_horizontal(-1, false, true, cx); });
    on(typeid(WordRight), [](InputState& s, Cx& cx) { s.move_horizontal(1, false, true, cx); });
    on(typeid(Home), [](InputState& s, Cx& cx) { s.move_line_edge(false, false, cx); });
    on(typeid(End), [](InputState& s, Cx& cx) { s.move_line_edge(true, false, cx); });
    on(typeid(SelectHome), [](InputState& s, Cx& cx) { s.move_line_edge(false, true, cx); });
    on(typeid(SelectEnd), [](InputState& s, Cx& cx) { s.move_line_edge(true, true, cx); });
    on(typeid(SelectAll), [](InputState& s, Cx& cx) { s.select_all(cx); });
    on(typeid(Copy), [](InputState& s, Cx& cx) { s.copy(cx.app); });
    on(typeid(Cut), [](InputState& s, Cx& cx) { s.cut(cx); });
    on(typeid(Paste), [](InputState& s, Cx& cx) { s.paste(cx); });
    on(typeid(Undo), [](InputState& s, Cx& cx) { s.undo(cx); });
    on(typeid(Redo), [](InputState& s, Cx& cx) { s.redo(cx); });
    on(typeid(Enter), [](InputState& s, Cx& cx) { s.enter(false, cx); });
    on(typeid(SecondaryEnter), [](InputState& s, Cx& cx) { s.enter(true, cx); });
    on(typeid(Newline), [](InputState& s, Cx& cx) { s.newline(cx); });
    on(typeid(Indent), [](InputState& s, Cx& cx) { s.indent(false, cx); });
    on(typeid(Outdent), [](InputState& s, Cx& cx) { s.indent(true, cx); });
    // A single-line input registers nothing for these, so the input itself takes no part in Up and
    // Down.
    if (options_.multi_line) {
        on(typeid(Up), [](InputState& s, Cx& cx) { s.move_vertical(-1, false, cx); });
        on(typeid(Down), [](InputState& s, Cx& cx) { s.move_vertical(1, false, cx); });
        on(typeid(SelectUp), [](InputState& s, Cx& cx) { s.move_vertical(-1, true, cx); });
        on(typeid(SelectDown), [](InputState& s, Cx& cx) { s.move_vertical(1, true, cx); });
    }
    auto cache = cache_; // keeps the cache alive for the action handlers above
    d.on_mouse_down(gui::MouseButton::Left,
                    [self, cache](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                        press(self, cache, e, w, a);
                    });
    // The prefix is added before the text, which puts it on the left of the row.
    if (prefix_)
        d.child(prefix_(window, app));
    // The minimum width of 0 lets the text shrink to the space that is left, where it scrolls
    // instead of widening the field. `look` is moved away here and must not be used afterwards.
    d.child(gui::div().flex_1().min_w(gui::px(0)).child(
        InputText(std::move(look), self, cache_, focus_)));
    return d;
}

// Places an existing input in a layout. The state stays in the entity, so text and caret outlast
// the elements, which are built anew for each frame.
gui::AnyElement input(const gui::Entity<InputState>& state, gui::ElementId id) {
    return gui::div().id(std::move(id)).w_full().child(gui::view(state));
}

} // namespace kit
