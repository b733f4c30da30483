// Text elements: runs from the cascading style or highlights, measured for
// layout with a few remembered answers.
#include "ui/text_element.hpp"
#include "ui/window.hpp"

#include "text_layout.hpp"

#include <algorithm>
#include <limits>

namespace ui {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();

// The layout engine keeps a pointer to the style it is given, so this one has to live as long as
// the program; a temporary would dangle before layout runs.
const Style &leaf_style() {
    static const Style s;
    return s;
}
} // namespace

// ---- Text ----

Text::Text(std::string text) : text_(std::move(text)) {}
Text::Text(const Text &) = default;
Text &Text::operator=(const Text &) = default;
Text::Text(Text &&) noexcept = default;
Text &Text::operator=(Text &&) noexcept = default;
Text::~Text() = default;

void Text::build_runs(const TextStyle &base, float rem) {
    measured_runs_.clear();
    if (!runs_.empty() || highlights_.empty()) {
        // One run in the cascading style needs no list of its own.
        if (runs_.empty())
            plain_run_.emplace(base.run(text_.size()));
        return;
    }
    // Cuts the text into consecutive runs whose lengths add up to its size. Highlights have to
    // come in ascending order: for 10 bytes with highlights 2 to 5 and 4 to 8, the runs are 2
    // plain, 3 and 3 highlighted, 2 plain, since clamping to pos gives the overlap to the earlier
    // one.
    std::size_t pos = 0;
    for (auto &h : highlights_) {
        std::size_t start = std::clamp(h.start, pos, text_.size());
        std::size_t end = std::clamp(h.end, start, text_.size());
        if (start > pos)
            measured_runs_.push_back(base.run(start - pos));
        if (end > start) {
            TextStyle s = base;
            s.refine(h.style, rem);
            measured_runs_.push_back(s.run(end - start));
        }
        pos = end;
    }
    if (pos < text_.size())
        measured_runs_.push_back(base.run(text_.size() - pos));
}

std::span<const TextRun> Text::runs() const {
    if (!runs_.empty())
        return runs_;
    // Relies on build_runs() having filled plain_run_ for the current text.
    if (highlights_.empty())
        return {&*plain_run_, 1};
    return measured_runs_;
}

LayoutId Text::request_layout(Window &window, App &app) {
    const TextStyle &ts = window.text_style();
    float rem = window.rem_size();
    color_ = ts.color;
    build_runs(ts, rem);
    params_ = TextLayoutParams{};
    params_.font_size = ts.size;
    params_.line_height = ts.line_height_px(rem);
    params_.truncate = ts.truncate;
    params_.line_clamp = ts.line_clamp;
    params_.align = ts.align;
    // Truncated text needs a width even when it does not wrap, to know where to cut.
    wraps_ = !ts.no_wrap || ts.truncate;
    // Remembered answers are keyed by width alone, so they are void once runs or parameters may
    // have changed.
    memo_count_ = memo_next_ = 0;
    TextSystem *system = &app.text_system();
    // The callback holds this, so the element must stay at the same address until layout has been
    // computed.
    return window.request_measured_layout(
        leaf_style(),
        [this, system](std::optional<float> known_w, std::optional<float>, float aw, float) {
            TextLayoutParams p = params_;
            if (wraps_) {
                if (known_w)
                    p.wrap_width = *known_w;
                else if (aw < kInf)
                    p.wrap_width = aw;
                if (p.wrap_width && *p.wrap_width <= 0 && !known_w) {
                    // The smallest this text can be: let it shrink away.
                    return Size{0, params_.line_height};
                }
            }
            // The layout asks several times with the same width: remember the answers.
            for (int i = 0; i < memo_count_; ++i)
                if (memo_[i].width == p.wrap_width) {
                    // A hit also resets layout_, because paint() draws whatever the latest
                    // question left there.
                    layout_ = memo_[i].layout;
                    return layout_->size;
                }
            layout_ = layout_text(*system, text_, runs(), p);
            memo_[memo_next_] = {p.wrap_width, layout_};
            // Once the table is full, the oldest answer is overwritten.
            memo_next_ = uint8_t((memo_next_ + 1) % memo_.size());
            memo_count_ = uint8_t(std::min<std::size_t>(memo_count_ + 1, memo_.size()));
            return layout_->size;
        });
}

void Text::paint(Bounds bounds, Window &window, App &) {
    // Without a full measurement there is no layout_, and nothing is painted.
    if (!layout_ || !bounds.intersects(window.content_mask()))
        return;
    window.paint_text(layout_, bounds.origin, color_);
    window.inspect_text(text_);
}

} // namespace ui
