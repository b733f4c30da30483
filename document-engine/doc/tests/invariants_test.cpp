// Seeded random edit sequences: after every edit the document keeps its
// invariants, and every snapshot taken along the way stays as it was.
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scribola_doc;

namespace {

// Hands out pointers into the document, which hold as long as the document lives and is not
// edited.
void collect(const Blocks &list, std::vector<const Paragraph *> &out) {
    for (auto &b : list)
        for_each_para(*b, [&](const Paragraph &p) { out.push_back(&p); });
}

// Walks the body first and then the parts. Snapshots are compared index by index, so an unchanged
// document has to give the same order again.
std::vector<const Paragraph *> all_paras(const Document &d) {
    std::vector<const Paragraph *> out;
    collect(d.body, out);
    for (auto &[_, part] : d.parts)
        collect(part.blocks, out);
    return out;
}

// Every list a caret may need ends with a paragraph; markers pair in every list.
void check_lists(const Blocks &list, const std::string &where) {
    // A failed ASSERT leaves just this function and not the test, so the loop that calls it has to
    // ask for fatal failures itself.
    ASSERT_FALSE(list.empty()) << where;
    ASSERT_TRUE(list.back()->is_para()) << where;
    // Markers are paired within one list and the cells are checked by the recursion, so a control
    // that starts in the body and ends in a cell would count as unbalanced.
    auto pairs = control::pair_events(control::control_events(list));
    ASSERT_TRUE(pairs.unmatched.empty()) << where << ": unbalanced content-control markers";
    for (auto &b : list)
        if (const Table *t = b->table())
            for (auto &r : t->rows)
                for (auto &c : r.cells)
                    check_lists(c.blocks, where + "/cell");
}

// Runs have to cover the text byte for byte, without empty runs and without equal neighbours. For
// "abc" with a bold "a" that means lengths 1 and 2, which add up to 3. The text also holds one
// placeholder per object, and a rev of 0 is not allowed.
void check_paragraph(const Paragraph &p) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
        ASSERT_GT(p.runs[i].len, 0u);
        if (i) {
            ASSERT_FALSE(p.runs[i].props == p.runs[i - 1].props);
        }
        sum += p.runs[i].len;
    }
    ASSERT_EQ(sum, p.text.size());
    ASSERT_EQ(p.object_offsets().size(), p.objects.size());
    ASSERT_NE(p.rev, 0u);
}

// Holds the same state twice: snap is a copy of the document, values are copies of its paragraphs.
// If an edit of the original wrote into content shared with snap, snap would change and values
// would not.
struct Frozen {
    Document snap;
    std::vector<Paragraph> values;
};

Frozen freeze(const Document &d) {
    Frozen f{d, {}};
    // Walks f.snap and not d, so that the values describe the very copy that is compared later.
    for (auto *p : all_paras(f.snap))
        f.values.push_back(*p);
    return f;
}

// All choices come from one seeded generator, so the seed and step named in a failure lead to the
// same sequence of edits again.
class Editor {
public:
    explicit Editor(std::uint32_t seed) : rng_(seed) {}

    Pos random_pos(const Document &d) {
        auto paths = d.para_paths(StoryRef::body());
        const Path &p = paths[pick(paths.size())];
        // The offset up to 39 may lie past the text or inside a character; clamp() turns it into a
        // valid position.
        return d.clamp({StoryRef::body(), p, pick(40)});
    }

    std::string random_text() {
        // The pieces take one to four bytes per character, so wrong byte arithmetic would show.
        // U+FFFC is among them although no object comes with it: if it stayed in the text, the
        // count of placeholders would no longer match the objects.
        static const char *pieces[] = {
            "a", "bc", " ", "\xC3\xA9", "\xE2\x82\xAC", "xyz", "\xEF\xBF\xBC", "\xF0\x9F\x98\x80"};
        std::string s;
        for (std::size_t i = pick(4); i > 0; --i)
            s += pieces[pick(std::size(pieces))];
        return s;
    }

    // One random edit; returns a name for failure messages.
    std::string step(Document &d) {
        // Results are discarded because an edit may be refused; what counts is that the document
        // is still valid afterwards. Deleting has two of the ten cases and so comes up twice as
        // often.
        switch (pick(10)) {
        case 0: {
            CharProps c;
            if (pick(2))
                c.bold = true;
            (void)d.insert_text(random_pos(d), random_text(), c);
            return "insert_text";
        }
        case 1:
            (void)d.split_paragraph(random_pos(d));
            return "split_paragraph";
        case 2:
        case 3:
            (void)d.delete_range(random_pos(d), random_pos(d));
            return "delete_range";
        case 4:
            (void)d.format_range(random_pos(d), random_pos(d),
                                 [](CharProps &c) { c.italic = !c.italic.value_or(false); });
            return "format_range";
        case 5:
            (void)d.format_paragraphs(random_pos(d), random_pos(d),
                                      [](ParaProps &p) { p.style = "Heading1"; });
            return "format_paragraphs";
        case 6: {
            // A control around part of one paragraph: end first, then start.
            Pos a = random_pos(d), b = a;
            b.off = d.para_at(a)->text.size();
            // The draw spans the distance from a to the end of the text, plus one, so the control
            // may be empty or reach the paragraph end.
            b = d.clamp({a.story, a.path, a.off + pick(b.off - a.off + 1)});
            // Inserting the end marker first leaves offset a valid, whereas a start marker put in
            // first would shift b. If the end is refused, the start is not tried, so no lone
            // marker remains.
            if (d.insert_object(b, support::control_end(), {}) &&
                !d.insert_object(a, support::control_start(), {}))
                ADD_FAILURE() << "start marker refused";
            return "insert control";
        }
        case 7: {
            Pos a = random_pos(d);
            std::uint32_t index = a.path.last();
            (void)d.insert_block(StoryRef::body(), a.path.with_last(index),
                                 Block(support::table({{"t", "u"}, {"v", "w"}})));
            return "insert_block table";
        }
        case 8: {
            for (std::uint32_t i = 0; i < d.body.size(); ++i)
                if (d.body[i]->is_table()) {
                    (void)d.remove_block(StoryRef::body(), Path{i});
                    // Stops after the first table, since removing it shifts the blocks that
                    // follow.
                    break;
                }
            return "remove_block table";
        }
        default:
            d.restyle("Heading1", pick(2) ? std::optional<std::string>("Quote") : std::nullopt);
            return "restyle";
        }
    }

private:
    // Gives 0 for an empty range, which avoids a division by zero.
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
    std::mt19937 rng_;
};

} // namespace

TEST(Invariants, RandomEditSequences) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Editor ed(seed);
        Document d = Document::from_text("alpha beta\n\xC3\xA9t\xC3\xA9\ngamma");
        std::vector<Frozen> snapshots;
        for (int i = 0; i < 80; ++i) {
            // Taken before every edit, because the stamps to compare with are those of the state
            // just before it.
            Frozen before = freeze(d);
            std::map<std::uint64_t, const Paragraph *> by_stamp;
            for (auto &p : before.values)
                by_stamp[p.rev] = &p;
            std::string op = ed.step(d);
            SCOPED_TRACE("step " + std::to_string(i) + ": " + op);

            check_lists(d.body, "body");
            for (auto *p : all_paras(d)) {
                check_paragraph(*p);
                // A paragraph that kept its stamp kept its content.
                auto it = by_stamp.find(p->rev);
                // A stamp that is not found belongs to a new or changed paragraph, about which
                // nothing more can be said here.
                if (it != by_stamp.end()) {
                    ASSERT_EQ(*p, *it->second) << "stale stamp after " << op;
                }
            }
            // Keeps the states before steps 0, 10 and so on up to 70. The move comes last because
            // by_stamp points into before.values.
            if (i % 10 == 0)
                snapshots.push_back(std::move(before));
            if (::testing::Test::HasFatalFailure())
                return;
        }
        for (auto &f : snapshots) {
            auto now = all_paras(f.snap);
            ASSERT_EQ(now.size(), f.values.size());
            for (std::size_t k = 0; k < now.size(); ++k) {
                ASSERT_EQ(*now[k], f.values[k]) << "a snapshot saw a later edit";
                // Equality of paragraphs does not look at the stamps, so they need a check of
                // their own.
                ASSERT_EQ(now[k]->rev, f.values[k].rev);
            }
        }
    }
}
