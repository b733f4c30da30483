#pragma once
// The mail engine's own threads and listeners that outlive the call that
// started them: each holds a token while it runs, so that the end of the
// program can wait for them instead of running them into torn-down state.
#include <chrono>

namespace core_mail::live {

class Token {
public:
    Token();
    ~Token();
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
};

// Waits up to `within` until no token is held; false when some still are.
bool settle(std::chrono::milliseconds within);

} // namespace core_mail::live
