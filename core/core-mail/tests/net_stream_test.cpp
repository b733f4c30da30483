// The byte stream under IMAP and SMTP: waking what waits on it never fails,
// whatever has become of its socket by then.
#include <gtest/gtest.h>

#include "net.hpp"
#include "test_peer/rows.hpp"

namespace {

using core_mail::net::Runtime;
using core_mail::net::Stream;

// The end of the program may close a stream just before a listener's wake
// cancels the read it waited on: the cancel finds the socket closed.
TEST(NetStream, CancellingAClosedStreamDoesNothing) {
    struct Case {
        const char* name;
        bool opened;
    } cases[] = {{"a socket opened and closed", true}, {"a socket never opened", false}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        asio::ip::tcp::socket socket(Runtime::get().io);
        std::error_code ec;
        if (c.opened) {
            socket.open(asio::ip::tcp::v4(), ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        Stream stream(std::move(socket));
        stream.close();
        EXPECT_NO_THROW(stream.cancel());
        EXPECT_NO_THROW(stream.cancel());
    }
}

} // namespace
