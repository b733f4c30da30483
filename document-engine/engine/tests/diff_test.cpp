// The edit script between two lists of texts.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/diff.hpp"

namespace {

using scribola_engine::cmd::tools::diff_ops;
using scribola_engine::cmd::tools::Op;

std::string script(const std::vector<Op>& ops) {
    std::string s;
    for (Op o : ops)
        s += o == Op::Equal ? 'K' : o == Op::Delete ? 'D' : 'I';
    return s;
}

TEST(Diff, ShortestScripts) {
    struct Case {
        std::vector<std::string> a, b;
        const char* want;
    };
    // Where several scripts are equally short, the deletion comes first: x,y to y,x gives DKI, not
    // IKD. Texts that differ in case only are different.
    const Case cases[] = {
        {{"a", "b", "c"}, {"a", "b", "c"}, "KKK"},
        {{}, {"x", "y"}, "II"},
        {{"x", "y"}, {}, "DD"},
        {{"x", "y"}, {"y", "x"}, "DKI"},
        {{"p", "q", "r"}, {"p", "z", "r"}, "KDIK"},
        {{"A"}, {"a"}, "DI"},
        {{"a", "b", "c", "d"}, {"a", "c", "x", "d"}, "KDKIK"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Renewed for each case because diff_ops draws on the variable passed to it.
        std::uint64_t budget = 1000;
        EXPECT_EQ(script(diff_ops(c.a, c.b, budget)), c.want);
    }
    std::uint64_t budget = 1000;
    diff_ops({"a", "b"}, {"a", "b"}, budget);
    EXPECT_EQ(budget, 1000u);
}

TEST(Diff, BudgetAndCapMakeTheMiddleCoarser) {
    std::uint64_t budget = 10;
    // Comparing four texts with three would cost 4 × 3 = 12, more than the 10 left, so all are
    // reported changed and nothing is deducted.
    EXPECT_EQ(script(diff_ops({"1", "2", "3", "4"}, {"5", "6", "7"}, budget)), "DDDDIII");
    EXPECT_EQ(budget, 10u);

    std::vector<std::string> a, b;
    for (int i = 0; i < 5000; ++i) {
        a.push_back("a" + std::to_string(i));
        b.push_back(i % 2 ? "b" + std::to_string(i) : a.back());
    }
    budget = scribola_engine::cmd::tools::COMPARE_BUDGET;
    auto ops = diff_ops(a, b, budget);
    // The lists have 5000 texts, but the charge is 4000 × 4000, the largest window compared.
    EXPECT_EQ(budget, scribola_engine::cmd::tools::COMPARE_BUDGET - 16'000'000u);
    // Whatever was skipped, the script must still use up both lists completely.
    std::size_t from_a = 0, from_b = 0;
    for (Op o : ops) {
        from_a += o != Op::Insert;
        from_b += o != Op::Delete;
    }
    EXPECT_EQ(from_a, a.size());
    EXPECT_EQ(from_b, b.size());
    // Past the window the rest is reported changed: the script ends in inserts.
    EXPECT_EQ(ops.back(), Op::Insert);
}

} // namespace
