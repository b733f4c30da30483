// Requests and replies hold one kind each on the heap: copies are deep and
// independent, moves hand the value over, and a kind is found only as itself.
#include <gtest/gtest.h>

#include "sevo_app/net/request.hpp"

namespace request_test {

namespace net = sevo_app::net;
using net::Reply;
using net::Request;

TEST(Request, CopiesAreDeepAndMovesHandTheValueOver) {
    Request a{Request::SendMessage{7, "ahoj", 5, "urgent", std::nullopt, {1, 2}, 9}};
    Request b = a;
    b.as<Request::SendMessage>()->body = "jiné";
    EXPECT_EQ(a.as<Request::SendMessage>()->body, "ahoj");
    EXPECT_EQ(b.as<Request::SendMessage>()->mentions, (std::vector<std::int64_t>{1, 2}));

    Request c = std::move(b);
    EXPECT_EQ(c.as<Request::SendMessage>()->body, "jiné");
    EXPECT_EQ(b.as<Request::SendMessage>(), nullptr);

    c = Request{Request::LoadMe{}};
    EXPECT_TRUE(c.as<Request::LoadMe>());
    EXPECT_EQ(c.as<Request::SendMessage>(), nullptr);
    EXPECT_EQ(c.index(), Request::index_of<Request::LoadMe>);
    EXPECT_EQ(a.index(), Request::index_of<Request::SendMessage>);
}

TEST(Reply, CopyAssignmentReplacesTheKindAndKeepsTheSource) {
    Reply a{Reply::Notice{"první"}};
    Reply b{Reply::SearchRows{"dotaz", {net::Row{}, net::Row{}}}};
    a = b;
    ASSERT_TRUE(a.as<Reply::SearchRows>());
    EXPECT_EQ(a.as<Reply::Notice>(), nullptr);
    EXPECT_EQ(a.as<Reply::SearchRows>()->rows.size(), 2u);
    EXPECT_NE(a.as<Reply::SearchRows>(), b.as<Reply::SearchRows>());

    const Reply& same = a;
    a = same; // assigning a reply to itself keeps the value
    EXPECT_EQ(a.as<Reply::SearchRows>()->query, "dotaz");

    std::optional<Reply> held{Reply::Failed{"chyba"}};
    Reply moved = std::move(*held);
    held.reset();
    EXPECT_EQ(moved.as<Reply::Failed>()->text, "chyba");
}

} // namespace request_test
