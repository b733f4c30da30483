// Large values are allocated once while a document opens: a picture's
// Base64 text is decoded into the buffer the document keeps, and a long
// text inside buffered tagged objects is moved on, not held aside and
// copied.
#include "scribola_engine/json/document.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "core_base/text.hpp"
#include "jsonkit/pull.hpp"

namespace {

// While `watching` is set, how many allocations of at least `large` bytes
// were made.
std::atomic<bool> watching{false};
std::atomic<std::size_t> large{0};
std::atomic<std::size_t> large_count{0};

struct Watch {
    explicit Watch(std::size_t at_least) {
        large = at_least;
        large_count = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
};

} // namespace

// Every plain form is replaced together (the others in replaced_new.hpp).
void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed) && size >= large.load(std::memory_order_relaxed))
        ++large_count;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#include "test_peer/replaced_new.hpp"

TEST(DocumentMedia, Base64DecodedOnceIntoTheDocumentsBuffer) {
    constexpr std::size_t kBytes = 2 << 20;
    std::string bytes(kBytes, '\0');
    for (std::size_t i = 0; i < kBytes; ++i)
        bytes[i] = static_cast<char>(i * 7);
    const std::string text =
        R"({"media": {"big.png": ")" + core_base::text::base64(bytes) + R"("}})";
    jsonkit::Reader r(text);
    std::size_t count = 0;
    {
        const Watch watch(kBytes);
        auto d = scribola_engine::json::read_document(r);
        count = large_count;
        ASSERT_TRUE(d) << d.error().text();
        const auto& kept = *d->media.at("big.png");
        ASSERT_EQ(kept.size(), kBytes);
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bytes.begin(),
                               [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    }
    EXPECT_EQ(count, 1u);
}

// A paragraph in a table in a table in a table, every tag after the other
// keys so that each is buffered: the paragraph's long text is held once, in
// the buffered node, and moved from level to level into the paragraph,
// never copied.
TEST(BufferedBlocks, NestedTaggedObjectsGiveTheirMembersUp) {
    constexpr std::size_t kText = 1 << 20;
    const std::string long_text(kText, 'a');
    std::string block = R"({"text": ")" + long_text + R"(", "runs": [{"len": )" +
                        std::to_string(kText) + R"(}], "kind": "para"})";
    for (int level = 0; level < 3; ++level)
        block = R"({"props": {}, "grid": [100], "rows": [{"props": {}, "cells": [{"props": {}, )"
                R"("blocks": [)" +
                block + R"(]}]}], "kind": "table"})";
    const std::string text = R"({"body": [)" + block + "]}";
    jsonkit::Reader r(text);
    std::size_t count = 0;
    {
        const Watch watch(kText);
        auto d = scribola_engine::json::read_document(r);
        count = large_count;
        ASSERT_TRUE(d) << d.error().text();
        const auto* t1 = d->body[0]->table();
        ASSERT_TRUE(t1);
        const auto* t2 = t1->rows.at(0).cells.at(0).blocks[0]->table();
        ASSERT_TRUE(t2);
        const auto* t3 = t2->rows.at(0).cells.at(0).blocks[0]->table();
        ASSERT_TRUE(t3);
        const auto* p = t3->rows.at(0).cells.at(0).blocks[0]->para();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->text.size(), kText);
    }
    EXPECT_EQ(count, 1u);
}
