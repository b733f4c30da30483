// A list read from a value tree reserves room from the array's length, which
// comes from the input: the reservation is bounded, the list is not.
#include "jsonkit/record.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// The largest single allocation made while `watching` is set.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

struct Entry {
    std::int64_t id = 0;
    std::string name;
};

struct Watch {
    Watch() {
        largest = 0;
        watching = true;
    }
    ~Watch() { watching = false; }
};

jsonkit::Value array_of(std::size_t n, const jsonkit::Value& element) {
    jsonkit::Array a;
    a.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        a.push_back(element);
    return jsonkit::Value(std::move(a));
}

} // namespace

// Every plain form is replaced together (the others in replaced_new.hpp).
void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#include "test_peer/replaced_new.hpp"

template <> struct jsonkit::Record<Entry> {
    static constexpr std::string_view name = "Entry";
    static constexpr auto fields = std::make_tuple(jsonkit::required("id", &Entry::id),
                                                   jsonkit::defaulted("name", &Entry::name));
};

TEST(ListReserve, AtMostOneMebibyteAheadOfTheElements) {
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    // Far more elements than 1 MiB holds, the first already wrong: nothing
    // near their full size is reserved before it fails.
    const std::size_t many = 8 * kMiB / sizeof(Entry);
    jsonkit::Value nulls = array_of(many, jsonkit::Value());
    {
        Watch w;
        auto read = jsonkit::from_value<std::vector<Entry>>(nulls);
        ASSERT_FALSE(read);
    }
    EXPECT_LE(largest.load(), kMiB) << "bytes reserved for " << many << " elements";

    // A list longer than the reservation still reads whole.
    jsonkit::Object one;
    one.push("id", jsonkit::Value(7));
    const std::size_t longer = 2 * kMiB / sizeof(Entry) + 3;
    auto read = jsonkit::from_value<std::vector<Entry>>(array_of(longer, jsonkit::Value(one)));
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read->size(), longer);
    EXPECT_EQ(read->back().id, 7);
}
