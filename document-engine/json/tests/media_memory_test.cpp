// A picture's Base64 text is decoded into the buffer the document keeps:
// the decoded bytes are allocated once, not held aside and copied.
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
