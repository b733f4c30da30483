#pragma once
// Version-7 UUIDs: 48 bits of Unix milliseconds, then random bits, so ids
// made later sort after earlier ones. Written as 32 lower-case hex digits
// without hyphens (Message-IDs and upload ids take them as they are).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace core_base::uuid {

// The 16 bytes of a new UUID for the given time (milliseconds since 1970).
std::array<std::uint8_t, 16> v7_bytes(std::uint64_t unix_ms);
// A new UUID for the current time, as text.
std::string v7();

// The kernel's source of random bytes as v7_bytes asks it (getrandom's form:
// bytes written, or -1 with errno set). Tests put a failing one in its place;
// nullptr puts the kernel's back.
using RandomSource = long (*)(void* to, std::size_t length, unsigned flags);
void set_random_source(RandomSource source);

} // namespace core_base::uuid
