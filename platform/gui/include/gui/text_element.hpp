#pragma once
#include "gui/any_element.hpp"
#include "gui/style.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gui {

// What answered one of a paragraph's layout questions: its one-line layout, a layout wrapped
// at the width asked, or neither (its min-content width).
enum class ParagraphAnswer : uint8_t { None, OneLine, Wrapped };

// Text in the cascading text style; wraps unless the style says otherwise.
class Text : public Element {
public:
    explicit Text(std::string text);
    Text(const Text &);
    Text &operator=(const Text &);
    Text(Text &&) noexcept;
    Text &operator=(Text &&) noexcept;
    ~Text() override;
    // Styled runs (byte ranges), laid over the cascading style.
    struct Highlight {
        std::size_t start = 0, end = 0;
        TextStyleRefinement style;
    };
    Text &&with_highlights(std::vector<Highlight> h) {
        highlights_ = std::move(h);
        return std::move(*this);
    }
    Text &&with_runs(std::vector<TextRun> runs) {
        runs_ = std::move(runs);
        return std::move(*this);
    }

    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;
    const std::string &content() const { return text_; }

private:
    void build_runs(const TextStyle &base, float rem);
    // The layout's questions (see Window::MeasureCallback), answered for the Text at `self`.
    static Size measure(void *self, std::optional<float> known_w, std::optional<float> known_h,
                        float available_w, float available_h);
    // Its first line's baseline at a known width (see Window::BaselineCallback).
    static std::optional<float> baseline(void *self, float known_w, std::optional<float> known_h);
    std::span<const TextRun> runs() const; // what this frame's measurements use
    std::string text_;
    std::vector<Highlight> highlights_;
    std::vector<TextRun> runs_;
    std::shared_ptr<const TextLayout> layout_;
    // This frame's runs: the cascading style's, or those of the highlights.
    std::optional<TextRun> plain_run_;
    std::vector<TextRun> measured_runs_;
    TextLayoutParams params_;
    bool wraps_ = true;
    TextSystem *system_ = nullptr; // this frame's, while it measures
    struct Memo {
        float width = 0; // known or available
        bool known = false;
        // What answered: the one line, or `wrapped`.
        ParagraphAnswer by = ParagraphAnswer::None;
        Size size;
        std::shared_ptr<const TextLayout> wrapped;
    };
    // The last few answers at a width to wrap at, oldest replaced first.
    std::array<Memo, 4> memo_;
    std::shared_ptr<const TextLayout> one_line_; // this frame's, for its intrinsic widths
    uint8_t memo_count_ = 0, memo_next_ = 0;
    Hsla color_;
};

inline Text text(std::string t) {
    return Text(std::move(t));
}
inline Text styled_text(std::string t, std::vector<TextRun> runs) {
    return Text(std::move(t)).with_runs(std::move(runs));
}

} // namespace gui
