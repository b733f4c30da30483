#pragma once
// Tables of cases: a check that fails inside the loop over a table names the
// row it ran on, by its place in the table and, where the row has one, its
// `name`.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

namespace test_peer {

// "row 3" or "row 3 (name)" for `row`, an element of `table` (an array, a
// vector or a braced list).
template <class Table, class Row>
std::string row_label(const Table& table, const Row& row) {
    std::string label = "row " + std::to_string(&row - std::data(table));
    if constexpr (requires { std::string_view(row.name); }) {
        // A row's `name` may be a C string left null (some tables use it for
        // an expected result that is absent).
        if constexpr (std::is_pointer_v<std::decay_t<decltype(row.name)>>) {
            if (!row.name)
                return label;
        }
        label += " (" + std::string(std::string_view(row.name)) + ")";
    }
    return label;
}

} // namespace test_peer

// Names the row of `table` the checks in the rest of the enclosing block run on.
#define TEST_ROW(table, row) SCOPED_TRACE(::test_peer::row_label(table, row))
