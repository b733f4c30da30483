#include <gtest/gtest.h>

#include "highlight/highlight.hpp"

namespace {
TEST(Highlight, Smoke) {
    auto set = highlight::SyntaxSetBuilder::builtin();
    auto s = std::move(set).build();
    ASSERT_NE(s.find_by_token("cpp"), nullptr);
}
} // namespace
