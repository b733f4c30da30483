// Whole-story services: a story's text, word counts, normalising every run
// and changing the inline objects that pass a test.
#include "scribola_doc/text_stats.hpp"

#include <limits>

#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/resolve.hpp"

namespace scribola_doc {

namespace {

std::size_t add_sat(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                           : a + b;
}

void visit_stories(Document& d, const std::function<void(Blocks&)>& f) {
    f(d.body);
    for (auto& [id, part] : d.parts)
        f(part.blocks);
}

bool block_has_object(const Block& b, const std::function<bool(const InlineObject&)>& test) {
    bool found = false;
    for_each_para(b, [&](const Paragraph& p) {
        if (found)
            return;
        for (const auto& o : p.objects)
            if (test(o)) {
                found = true;
                return;
            }
    });
    return found;
}

} // namespace

std::size_t count_words(std::string_view text) {
    std::size_t n = 0;
    bool counted = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        i += d.length;
        if (core_base::text::is_white_space(d.c) || d.c == 0xFFFC) {
            counted = false;
        } else if (!counted && bidi::is_alnum(d.c)) {
            counted = true;
            ++n;
        }
    }
    return n;
}

std::size_t blocks_word_count(const Blocks& blocks, const Numbering& numbering,
                              const StyleSheet& styles, numbering::Counters& counters,
                              std::size_t depth) {
    if (depth > MAX_WALK_DEPTH)
        return 0;
    std::size_t n = 0;
    for (const BlockRef& b : blocks) {
        if (const Table* t = b->table()) {
            for (const Row& r : t->rows)
                for (const Cell& c : r.cells)
                    n = add_sat(n, blocks_word_count(c.blocks, numbering, styles, counters, depth + 1));
            continue;
        }
        const Paragraph& p = *b->para();
        std::optional<props::NumRef> num = p.props.numbering;
        if (!num)
            num = styles.resolve_para_in(p.props).numbering;
        if (num && num->num != 0)
            if (auto label = counters.next_label(numbering, num->num, num->level))
                if (label->second.format != NumFormat::Bullet && label->second.format != NumFormat::None)
                    n = add_sat(n, count_words(label->first));
        n = add_sat(n, count_words(p.plain_text()));
    }
    return n;
}

std::string Document::plain_text(StoryRef s) const {
    const Blocks* list = story(s);
    if (!list)
        return {};
    std::string out;
    blocks_text(*list, out, 0, TextMode::All);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::size_t Document::story_word_count(StoryRef s) const {
    const Blocks* list = story(s);
    if (!list)
        return 0;
    numbering::Counters counters;
    return blocks_word_count(*list, *numbering, *styles, counters, 0);
}

void Document::normalize_runs() {
    visit_stories(*this, [](Blocks& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            for_each_para_mut(list[i].make_mut(), [](Paragraph& p) { p.normalize(); });
    });
}

void Document::objects_mut(const std::function<bool(const InlineObject&)>& test,
                           const std::function<void(InlineObject&)>& change) {
    visit_stories(*this, [&](Blocks& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!block_has_object(*static_cast<const Blocks&>(list)[i], test))
                continue;
            for_each_para_mut(list[i].make_mut(), [&](Paragraph& p) {
                bool changed = false;
                for (auto& o : p.objects)
                    if (test(o)) {
                        change(o);
                        changed = true;
                    }
                if (changed)
                    p.touch();
            });
        }
    });
}

} // namespace scribola_doc
