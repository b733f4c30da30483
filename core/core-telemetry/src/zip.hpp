#pragma once
// A small ZIP writer: DEFLATE at level 6, file entries only, every entry
// dated 1980-01-01 00:00:00 and marked as a Unix file with mode 0100644.
// Entries are compressed in memory and then written whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_telemetry/diagnostics.hpp"

namespace core_telemetry::zip {

class Writer {
public:
    // Writes to an open file descriptor; the caller keeps and closes it.
    explicit Writer(int fd) : fd_(fd) {}

    core_base::Result<void, diagnostics::IoError> add(std::string_view name, std::string_view data);
    // Writes the central directory.
    core_base::Result<void, diagnostics::IoError> finish();

private:
    struct Entry {
        std::string name;
        std::uint32_t crc;
        std::uint64_t compressed, size, offset;
        bool utf8;
    };
    bool write_all(const void* p, std::size_t n);

    int fd_;
    std::uint64_t offset_ = 0;
    std::vector<Entry> entries_;
};

} // namespace core_telemetry::zip
