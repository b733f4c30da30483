#include "sevo_app/net/few.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "records_tables.hpp"
#include "sevo_app/net/decode.hpp"

using namespace sevo_app::net;

namespace {

// Names past the short-string room, so that a lost or doubled move shows.
Who person(int i) {
    return {i, "Osoba s dlouhým jménem číslo " + std::to_string(i)};
}

std::vector<Who> people(int n) {
    std::vector<Who> out;
    for (int i = 0; i < n; ++i)
        out.push_back(person(i));
    return out;
}

template <std::size_t N> std::vector<Who> as_vector(const Few<Who, N>& f) {
    return {f.begin(), f.end()};
}

} // namespace

// Every length on both sides of the room kept inside: filled one by one,
// copied, moved (the source left empty), changed in the middle.
TEST(NetFew, KeepsItsElementsAcrossTheInlineRoom) {
    for (int n : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(n);
        const std::vector<Who> want = people(n);
        Few<Who, 2> f;
        for (const Who& w : want)
            f.push_back(w);
        EXPECT_EQ(as_vector(f), want);
        EXPECT_GE(f.capacity(), f.size());

        Few<Who, 2> copy = f;
        EXPECT_EQ(copy, f);
        Few<Who, 2> moved = std::move(copy);
        EXPECT_EQ(as_vector(moved), want);
        EXPECT_TRUE(copy.empty());

        Few<Who, 2> assigned{person(100)};
        assigned = std::move(moved);
        EXPECT_EQ(as_vector(assigned), want);
        assigned = f;
        EXPECT_EQ(as_vector(assigned), want);

        // The same changes on a vector give the same list.
        std::vector<Who> same = want;
        if (n >= 3) {
            f.erase(f.begin() + 1);
            same.erase(same.begin() + 1);
        }
        f.insert(f.begin(), person(51));
        same.insert(same.begin(), person(51));
        EXPECT_EQ(as_vector(f), same);
        const auto even = [](const Who& w) { return w.id % 2 == 0; };
        EXPECT_EQ(erase_if(f, even), std::erase_if(same, even));
        EXPECT_EQ(as_vector(f), same);
        f.resize(1);
        same.resize(1);
        EXPECT_EQ(as_vector(f), same);
    }
}

// An element added from the list itself while the list is full: it is made
// before the old elements move to the larger room.
TEST(NetFew, AddsItsOwnElementWhileGrowing) {
    Few<Who, 2> f{person(1), person(2)};
    f.push_back(f[0]);
    f.push_back(f[1]);
    f.push_back(f.back());
    EXPECT_EQ(as_vector(f), (std::vector<Who>{person(1), person(2), person(1), person(2), person(2)}));
}

// The short lists of a message read alike from text and from a parsed tree,
// at lengths below, at and above what is kept inside; absent ones are empty.
TEST(NetFew, ShortListsOfAMessageReadAtAnyLength) {
    auto who = [](const Who& w) {
        return "[" + std::to_string(w.id) + ",\"" + w.name + "\"]";
    };
    auto list = [&](int n) {
        std::string out = "[";
        for (const Who& w : people(n))
            out += (out.size() > 1 ? "," : "") + who(w);
        return out + "]";
    };
    for (int n : {0, 1, 2, 4}) {
        SCOPED_TRACE(n);
        std::string reactions = "[";
        std::string files = "[";
        for (int i = 0; i < n; ++i) {
            const std::string sep = i ? "," : "";
            reactions += sep + R"({"emoji":"e)" + std::to_string(i) + R"(","count":)" +
                         std::to_string(i) + R"(,"mine":false,"who":)" + list(i + 1) + "}";
            files += sep + R"({"id":)" + std::to_string(i) + R"(,"name":"soubor s dlouhým jménem )" +
                     std::to_string(i) + R"(.pdf","bytes":)" + std::to_string(i) + "}";
        }
        const std::string head = R"({"id":5,"author":[1,"A"],"body":"b","at":1,"deleted":false)";
        const std::string text = R"({"space":1,"messages":[)" + head + R"(,"reactions":)" +
                                 reactions + "]" + R"(,"files":)" + files + "]" +
                                 R"(,"repliers":)" + list(n) + "}," + head + "}]}";
        auto from_text = decode_chat(text);
        ASSERT_TRUE(from_text) << from_text.error();
        auto tree = decode_value(text);
        ASSERT_TRUE(tree) << tree.error();
        auto from_tree = jsonkit::from_value<Chat>(*tree);
        ASSERT_TRUE(from_tree) << from_tree.error().text();
        EXPECT_EQ(*from_tree, *from_text);

        const Msg& m = from_text->messages.at(0);
        ASSERT_EQ(m.reactions.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(m.files.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(m.reactions[i].emoji, "e" + std::to_string(i));
            EXPECT_EQ(as_vector(m.reactions[i].who), people(i + 1));
            EXPECT_EQ(m.files[i].name, "soubor s dlouhým jménem " + std::to_string(i) + ".pdf");
        }
        EXPECT_EQ(as_vector(m.repliers), people(n));
        const Msg& bare = from_text->messages.at(1);
        EXPECT_TRUE(bare.reactions.empty() && bare.files.empty() && bare.repliers.empty());
    }
}
