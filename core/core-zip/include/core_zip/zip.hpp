#pragma once
// A small ZIP archive layer: a writer (DEFLATE at level 6 or stored entries,
// every entry dated 1980-01-01 00:00:00 and marked as a Unix file with mode
// 0100644, into memory or an open file descriptor) and a reader over bytes in
// memory that opens the central directory (ZIP64 records included) and reads
// stored or deflated entries under a caller's size cap.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core_base/result.hpp"

struct libdeflate_compressor;

namespace core_zip {

// `code` is set for operating-system failures; `message` is the display text.
struct Error {
    std::error_code code;
    std::string message;
    const std::string& text() const { return message; }
};

enum class Method : std::uint16_t { Stored = 0, Deflated = 8 };

// Whether a name may be written as an entry: not empty, no leading "/", no
// "\", NUL or other control character, no empty, "." or ".." segment, and
// well-formed UTF-8. Gives the reason it can't, or an empty text.
std::string name_problem(std::string_view name);

class Writer {
public:
    // Collects the archive in memory; `take` hands it over after `finish`.
    Writer() = default;
    // Writes to an open file descriptor; the caller keeps and closes it.
    explicit Writer(int fd) : fd_(fd) {}

    // Refuses a bad name (see `name_problem`), a repeated name and anything
    // that would need ZIP64 records: a part of 4 GiB or more, an offset past
    // 4 GiB, more than 65,535 entries.
    core_base::Result<void, Error> add(std::string_view name, std::string_view data,
                                       Method method = Method::Deflated);
    // An entry's body made ready apart from the writer (compressed, its
    // CRC-32 taken), so that several can be made at once on other threads
    // and then added in their order.
    struct Packed {
        std::string body;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        Method method = Method::Deflated;
    };
    static Packed pack(std::string_view data, Method method = Method::Deflated);
    core_base::Result<void, Error> add_packed(std::string_view name, Packed packed);
    // Writes the central directory.
    core_base::Result<void, Error> finish();
    // The archive written to memory.
    std::string take() { return std::move(memory_); }

private:
    struct Entry {
        std::string name;
        std::uint32_t crc;
        std::uint64_t compressed, size, offset;
        Method method;
        bool utf8;
    };
    bool write_all(const void* p, std::size_t n);
    core_base::Result<void, Error> admit(std::string_view name, std::uint64_t size) const;
    // The local header and the body of an admitted entry.
    core_base::Result<void, Error> add_body(std::string_view name, std::uint32_t crc, std::uint64_t size,
                                            Method method, std::string_view body);
    struct FreeCompressor {
        void operator()(libdeflate_compressor* c) const noexcept;
    };
    using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;
    static Packed pack(std::string_view data, Method method, Compressor& compressor);

    int fd_ = -1;
    std::string memory_;
    std::uint64_t offset_ = 0;
    std::vector<Entry> entries_;
    std::unordered_set<std::string> names_;
    // One compressor serves every entry of the archive: each is some
    // hundreds of KiB, too much to take and give back for every part.
    Compressor compressor_;
};

// One entry of a central directory.
struct Entry {
    std::string name; // UTF-8 (flag bit 11, bad sequences as U+FFFD) or code page 437
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0, size = 0, local_offset = 0;
};

// What reading an entry gave: `over` is set when more than the cap would
// come out (then `data` is empty and the checksum wasn't checked).
struct ReadOut {
    std::vector<std::uint8_t> data;
    bool over = false;
};

// One entry decompressed a chunk at a time, for a reader that keeps only a
// window of it: the archive's bytes must outlive it.
class EntryStream {
public:
    EntryStream(EntryStream&&) noexcept;
    EntryStream& operator=(EntryStream&&) noexcept;
    ~EntryStream();
    // Appends up to `max` further bytes of the entry to `out`: how many came,
    // 0 once the entry has ended. Past the end of the entry its CRC-32 is
    // checked; a fault ("corrupt deflate stream", "Invalid checksum") is
    // given once and then the stream stays ended.
    core_base::Result<std::size_t, Error> read(std::string& out, std::size_t max);
    // The bytes given so far.
    std::uint64_t produced() const;

private:
    friend class Reader;
    struct State;
    explicit EntryStream(State* s);
    State* s_ = nullptr;
};

// An archive over borrowed bytes, which must outlive it.
class Reader {
public:
    // Errors read "invalid Zip archive: {}" or "unsupported Zip archive: {}".
    static core_base::Result<Reader, Error> open(std::string_view bytes);

    const std::vector<Entry>& entries() const { return entries_; }

    // Checks that entry i can be read (local header, no encryption, stored or
    // deflated) and gives its compressed bytes.
    core_base::Result<std::string_view, Error> open_entry(std::size_t i) const;
    // Decompresses entry i into a buffer that first reserves min(declared
    // size, first_capacity, cap), never grows past cap bytes and at the end
    // holds exactly the bytes read; an entry with more than cap bytes stops
    // at the cap, whatever it declares. Checks the CRC-32 when it read the
    // whole entry.
    core_base::Result<ReadOut, Error> read(std::size_t i, std::uint64_t cap,
                                           std::size_t first_capacity) const;
    // Entry i to be decompressed a chunk at a time (see `open_entry`).
    core_base::Result<EntryStream, Error> stream(std::size_t i) const;

private:
    std::string_view bytes_;
    std::vector<Entry> entries_;
};

} // namespace core_zip
