// Hit testing: the frame's hitboxes, hover, cursors and hover groups.
#include "gui/window.hpp"

#include "frame.hpp"

namespace gui {

HitboxId Window::insert_hitbox(Bounds b, bool occlude) {
    // Clipping to the content mask keeps parts that are scrolled or cut out of view from being
    // hit.
    Bounds masked = b.intersect(content_mask());
    // Ids count from 1 and indexes from 0, which leaves id 0 free for no hitbox. The first hitbox
    // has index 0 and id 1; the parent is stored as an index, -1 for none.
    int parent = hitbox_parents_.empty() ? -1 : int(hitbox_parents_.back()) - 1;
    next_->hitboxes.push_back({masked, current_key(), parent, occlude});
    return HitboxId(next_->hitboxes.size());
}

void Window::push_hitbox_parent(HitboxId id) {
    hitbox_parents_.push_back(id);
}
void Window::pop_hitbox_parent() {
    hitbox_parents_.pop_back();
}

void Window::update_hover() {
    // While drawing, the hitboxes collected so far in the next frame are tested; otherwise those
    // of the rendered frame.
    Frame &f = drawing_ ? *next_ : *rendered_;
    f.hovered.clear();
    f.hovered_keys.clear();
    // A hidden hitbox hides everything nested in it, so the whole parent chain is checked.
    const auto hidden = [&](int i) {
        for (; i >= 0; i = f.hitboxes[i].parent)
            if (f.hitboxes[i].hidden)
                return true;
        return false;
    };
    // Later hitboxes lie on top, so the search runs backwards and ends at the first hit. That
    // hitbox and its ancestors become hovered, innermost first; the ancestors need not contain the
    // pointer themselves.
    for (int i = int(f.hitboxes.size()) - 1; i >= 0; --i) {
        if (!f.hitboxes[i].bounds.contains(mouse_) || hidden(i))
            continue;
        for (int j = i; j >= 0; j = f.hitboxes[j].parent) {
            f.hovered.push_back(j);
            f.hovered_keys.insert(f.hitboxes[j].key);
        }
        break;
    }
}

namespace {

bool hovered_in(const Frame &f, HitboxId id) {
    return id != 0 && std::find(f.hovered.begin(), f.hovered.end(), int(id) - 1) != f.hovered.end();
}

} // namespace

bool Window::is_hovered(HitboxId id) const { return hovered_in(drawing_ ? *next_ : *rendered_, id); }

bool Window::is_hovered_key(uint64_t key) const {
    const Frame &f = drawing_ ? *next_ : *rendered_;
    return f.hovered_keys.count(key) != 0;
}

void Window::set_cursor_style(CursorStyle style, HitboxId hitbox) {
    next_->cursors.emplace_back(hitbox, style);
}

void Window::apply_cursor() {
    CursorStyle c = CursorStyle::Arrow;
    const Frame &f = *rendered_;
    // The innermost hovered element with a cursor wins.
    int best = -1;
    for (auto &[hb, style] : f.cursors) {
        auto pos = std::find(f.hovered.begin(), f.hovered.end(), int(hb) - 1);
        if (pos == f.hovered.end())
            continue;
        // The list runs innermost first, so the distance to its end is largest for the innermost.
        // With hovered 5, 2, 0 the ranks are 3, 2, 1. On a tie the cursor set first stays.
        int rank = int(f.hovered.end() - pos);
        if (rank > best) {
            best = rank;
            c = style;
        }
    }
    if (last_cursor_ != c && platform_window_)
        platform_window_->set_cursor(c);
    last_cursor_ = c;
}

void Window::register_group(const std::string &name, HitboxId hitbox) {
    next_->groups[name] = hitbox;
}

void Window::enter_group(const std::string &name, HitboxId hitbox) {
    // A stack per name, so an inner group hides an outer one of the same name until leave_group
    // pops it.
    next_->painting_groups[name].push_back(hitbox);
}

void Window::leave_group(const std::string &name) {
    auto it = next_->painting_groups.find(name);
    if (it != next_->painting_groups.end() && !it->second.empty())
        it->second.pop_back();
}

bool Window::group_hovered(const std::string &name) const {
    const Frame &f = drawing_ ? *next_ : *rendered_;
    // A group being painted takes precedence over one registered by name, so nested groups that
    // share a name each answer for themselves.
    if (auto p = f.painting_groups.find(name); p != f.painting_groups.end() && !p->second.empty())
        return is_hovered(p->second.back());
    auto it = f.groups.find(name);
    return it != f.groups.end() && is_hovered(it->second);
}

} // namespace gui
