#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "scribola_doc/block_arena.hpp"
#include "support.hpp"

using namespace scribola_doc;

namespace {
std::vector<std::string> texts(const Blocks& b) {
    std::vector<std::string> out;
    for (auto& x : b)
        out.push_back(x->para()->text);
    return out;
}
BlockRef p(const std::string& t) {
    return para_block(support::text_para(t));
}
} // namespace

// The chunked list behaves like a vector of handles through random edits,
// across chunk boundaries, and a copy never sees the original's later writes.
TEST(BlockList, MatchesAVectorAndKeepsCopiesApart) {
    std::mt19937 rng(7);
    Blocks list;
    std::vector<std::string> model;
    for (int i = 0; i < 300; ++i) {
        list.push_back(p(std::to_string(i)));
        model.push_back(std::to_string(i));
    }
    for (int step = 0; step < 2000; ++step) {
        Blocks before = list;
        std::vector<std::string> before_model = model;
        std::size_t n = model.size();
        switch (rng() % 4) {
        case 0: {
            std::size_t at = rng() % (n + 1);
            list.insert(at, p("i" + std::to_string(step)));
            model.insert(model.begin() + at, "i" + std::to_string(step));
            break;
        }
        case 1:
            if (n > 1) {
                std::size_t at = rng() % n;
                EXPECT_EQ(list.take(at)->para()->text, model[at]);
                model.erase(model.begin() + at);
            }
            break;
        case 2:
            if (n > 1) {
                std::size_t a = rng() % n, b = a + rng() % 150;
                list.erase(a, b);
                model.erase(model.begin() + a, model.begin() + std::min(b, n));
            }
            break;
        default:
            if (n > 0) {
                std::size_t at = rng() % n;
                list[at].make_mut().para()->text += "!";
                model[at] += "!";
            }
        }
        ASSERT_EQ(list.size(), model.size());
        // Every handle outside the unshared ranges is one the copy holds.
        std::set<const Block*> held;
        for (auto& x : before)
            held.insert(x.get());
        std::vector<bool> listed(list.size());
        for (auto [a, b] : list.unshared_ranges(before))
            for (std::size_t i = a; i < b; ++i)
                listed[i] = true;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!listed[i]) {
                ASSERT_TRUE(held.count(std::as_const(list)[i].get())) << step << " " << i;
            }
        ASSERT_EQ(same_or_equal(list, before), model == before_model) << step;
        if (step % 50 == 0) {
            ASSERT_EQ(texts(list), model);
            ASSERT_EQ(texts(before), before_model);
            // Looked up one by one, through chunks edits left uneven.
            for (std::size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(std::as_const(list)[i]->para()->text, model[i]) << step << " " << i;
        }
    }
    ASSERT_EQ(texts(list), model);
    EXPECT_EQ(list.slice(1, 3).size(), std::min<std::size_t>(2, model.size() - 1));
}

// Equal lists by handle or by value; chunks both hold are skipped only where
// they sit at the same index.
TEST(BlockList, SameOrEqual) {
    Blocks a;
    for (int i = 0; i < 130; ++i)
        a.push_back(p(std::to_string(i)));
    EXPECT_TRUE(same_or_equal(a, Blocks(a)));

    Blocks copied = a;
    copied[70] = p("70"); // a new handle, an equal block
    EXPECT_TRUE(same_or_equal(a, copied));
    copied[71] = p("x");
    EXPECT_FALSE(same_or_equal(a, copied));

    // One in at the front, one out at the back: the later chunks are still
    // shared, one place further on.
    Blocks shifted = a;
    shifted.insert(0, p("0"));
    (void)shifted.take(shifted.size() - 1);
    ASSERT_EQ(shifted.size(), a.size());
    EXPECT_FALSE(same_or_equal(a, shifted));
    EXPECT_FALSE(same_or_equal(shifted, a));
}

// A list made whole from a vector holds the same handles as one grown by
// appending, in whole chunks; lists of one chunk share their chunk index,
// and one that grows, shrinks or gains an insertion leaves the others' alone.
TEST(BlockList, MadeWholeAndSharingTheirIndex) {
    for (std::size_t n : {0u, 1u, 2u, 64u, 65u, 130u}) {
        std::vector<BlockRef> refs;
        Blocks grown;
        for (std::size_t i = 0; i < n; ++i) {
            refs.push_back(p(std::to_string(i)));
            grown.push_back(refs.back());
        }
        const Blocks whole(refs);
        ASSERT_EQ(whole.size(), n);
        EXPECT_EQ(texts(whole), texts(grown)) << n;
        EXPECT_EQ(whole.chunk_count(), (n + Blocks::CHUNK - 1) / Blocks::CHUNK) << n;
        std::size_t next = 0;
        for (std::size_t c = 0; c < whole.chunk_count(); ++c) {
            EXPECT_EQ(whole.chunk_range(c).first, next) << n << " " << c;
            next = whole.chunk_range(c).second;
        }
        EXPECT_EQ(next, n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(whole[i].same(refs[i])) << n << " " << i;
    }
    Blocks a{p("a")}, b(std::vector<BlockRef>{p("b")}), c;
    c.push_back(p("c"));
    EXPECT_TRUE(a.shares_starts(b));
    EXPECT_TRUE(b.shares_starts(c));
    for (int i = 0; i < 70; ++i)
        a.push_back(p("a" + std::to_string(i)));
    b.insert(0, p("b0"));
    c.erase(0, 1);
    c.push_back(p("c1"));
    EXPECT_EQ(a.chunk_count(), 2u);
    EXPECT_EQ(a.chunk_range(1), (std::pair<std::size_t, std::size_t>{64, 71}));
    EXPECT_EQ(texts(b), (std::vector<std::string>{"b0", "b"}));
    EXPECT_EQ(texts(c), (std::vector<std::string>{"c1"}));
    Blocks d{p("d")};
    EXPECT_EQ(d.chunk_range(0), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(a[70]->para()->text, "a69");
}

// A list of one block keeps its handle in itself and goes to chunks and back
// as it grows and shrinks. Through random edits of short lists it behaves
// like a vector of handles, copies and moves keep their own handles, the
// chunk walk meets every handle once, and a write forgets that its chunk was
// found clean in this list only.
TEST(BlockList, ShortListsGrowAndShrinkLikeAVector) {
    std::mt19937 rng(11);
    Blocks list;
    std::vector<std::string> model;
    for (int step = 0; step < 3000; ++step) {
        const std::string fresh = "s" + std::to_string(step);
        if (list.chunk_count() > 0)
            list.mark_chunk_clean(0);
        Blocks before = list;
        const std::vector<std::string> before_model = model;
        const std::size_t n = model.size();
        bool wrote = false;
        switch (rng() % 7) {
        case 0:
            if (n < 3) {
                list.push_back(p(fresh));
                model.push_back(fresh);
            }
            break;
        case 1:
            if (n < 3) {
                const std::size_t at = rng() % (n + 1);
                list.insert(at, p(fresh));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), fresh);
            }
            break;
        case 2:
            if (n > 0) {
                const std::size_t at = rng() % n;
                EXPECT_EQ(list.take(at)->para()->text, model[at]) << step;
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 3: {
            const std::size_t a = rng() % (n + 1), b = a + rng() % 3;
            list.erase(a, b);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(a),
                        model.begin() + static_cast<std::ptrdiff_t>(std::min(b, n)));
            break;
        }
        case 4:
            if (n > 0) {
                const std::size_t at = rng() % n;
                list[at].make_mut().para()->text += "!";
                model[at] += "!";
                wrote = true;
            }
            break;
        case 5: {
            std::vector<BlockRef> refs;
            model.clear();
            for (std::size_t i = rng() % 3; i > 0; --i) {
                refs.push_back(p(fresh + "." + std::to_string(i)));
                model.push_back(fresh + "." + std::to_string(i));
            }
            list = Blocks(std::move(refs));
            break;
        }
        default: {
            Blocks moved = std::move(list);
            EXPECT_TRUE(list.empty()) << step;
            EXPECT_EQ(list.begin(), list.end()) << step;
            list = moved;
            moved.clear();
            list = std::move(list);
        }
        }
        ASSERT_EQ(list.size(), model.size()) << step;
        ASSERT_EQ(texts(list), model) << step;
        ASSERT_EQ(texts(before), before_model) << step;
        std::size_t next = 0;
        for (std::size_t c = 0; c < list.chunk_count(); ++c) {
            ASSERT_EQ(list.chunk_range(c).first, next) << step;
            const auto handles = list.chunk(c);
            for (std::size_t k = 0; k < handles.size(); ++k)
                ASSERT_TRUE(handles[k].same(std::as_const(list)[next + k])) << step;
            next += handles.size();
            ASSERT_EQ(list.chunk_range(c).second, next) << step;
        }
        ASSERT_EQ(next, list.size()) << step;
        if (wrote) {
            EXPECT_FALSE(list.chunk_known_clean(0)) << step;
            EXPECT_TRUE(before.chunk_known_clean(0)) << step;
        }
        std::set<const Block*> held;
        for (const BlockRef& x : before)
            held.insert(x.get());
        std::vector<bool> listed(list.size());
        for (auto [a, b] : list.unshared_ranges(before))
            for (std::size_t i = a; i < b; ++i)
                listed[i] = true;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!listed[i]) {
                ASSERT_TRUE(held.count(std::as_const(list)[i].get())) << step << " " << i;
            }
        }
        ASSERT_EQ(same_or_equal(list, before), model == before_model) << step;
        ASSERT_EQ(same_or_equal(before, list), model == before_model) << step;
        ASSERT_EQ(list == before, model == before_model) << step;
    }
}

// Blocks made in one arena live and die each on their own: dropped in any
// order, after the arena is gone and on another thread, the others keep
// their contents, a shared one is copied before it is written, and every
// slab goes back once its last block has gone.
TEST(BlockArena, BlocksLiveAndDieEachOnTheirOwn) {
    const std::size_t slabs_before = BlockArena::slabs_held();
    std::vector<BlockRef> made;
    std::vector<std::string> want;
    {
        BlockArena arena;
        // Enough blocks for several slabs, tables among them.
        for (int i = 0; i < 400; ++i) {
            const std::string text =
                std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i);
            if (i % 5 == 4) {
                std::shared_ptr<Block> b = arena.new_table();
                b->table()->grid = {1.0f, static_cast<float>(i)};
                made.emplace_back(std::move(b));
                want.push_back("table " + std::to_string(i));
            } else {
                std::shared_ptr<Block> b = arena.new_paragraph();
                b->para()->text = text;
                made.emplace_back(std::move(b));
                want.push_back(text);
            }
        }
        made.emplace_back(arena.adopt(support::text_para("adopted")));
        want.push_back("adopted");
        EXPECT_GT(BlockArena::slabs_held(), slabs_before + 2);
    }
    auto seen = [](const BlockRef& b) {
        if (const Paragraph* para = b->para())
            return para->text;
        return "table " + std::to_string(static_cast<int>(b->table()->grid.at(1)));
    };

    // Half of them go, in a shuffled order; the rest are untouched.
    std::vector<std::size_t> order(made.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<bool> gone(made.size(), false);
    for (std::size_t k = 0; k < order.size() / 2; ++k) {
        made[order[k]] = BlockRef(std::shared_ptr<Block>());
        gone[order[k]] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (gone[i])
            continue;
        ++kept;
        ASSERT_TRUE(made[i].unique());
        EXPECT_EQ(seen(made[i]), want[i]) << i;
    }
    EXPECT_EQ(kept, made.size() - order.size() / 2);

    // A shared block is copied before it is written, and the copy is freed
    // like any other block.
    const std::size_t k = order.back();
    ASSERT_FALSE(gone[k]);
    {
        BlockRef other = made[k];
        EXPECT_FALSE(other.unique());
        Block& mine = other.make_mut();
        if (Paragraph* para = mine.para())
            para->text = "changed";
        else
            mine.table()->grid.at(1) = -1.0f;
        EXPECT_EQ(seen(made[k]), want[k]);
        EXPECT_NE(seen(other), want[k]);
    }

    // The rest go on another thread, and with them every slab.
    std::thread([all = std::move(made)]() mutable { all.clear(); }).join();
    EXPECT_EQ(BlockArena::slabs_held(), slabs_before);
}
