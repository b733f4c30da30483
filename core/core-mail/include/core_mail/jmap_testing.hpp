#pragma once
// Test-only seam: a JMAP client made from a session record as it stands,
// without the checks of the session read, so that a test shows what each
// request's own check of its address does. Nothing in the program calls it.
#include <chrono>
#include <string_view>

#include "core_mail/jmap_client.hpp"

namespace core_mail::jmap::testing {

struct Unchecked {
    // The client of the session with the credentials, given for the origin
    // of `home` (an address).
    static Client client(Session session, Auth auth, std::string_view home);
};

// The longest gap without a byte that a request other than the upload
// waits through (60 s unless set), so that a test holds an answer for less.
void set_stall(std::chrono::milliseconds stall);

} // namespace core_mail::jmap::testing
