#pragma once
// Compound files (OLE structured storage): a reader over bytes in memory and
// a writer of version-3 files with 512-byte sectors.
//
// The reader trusts nothing in the file: every sector chain is followed at
// most as many steps as the file has sectors, so a chain that loops or runs
// off the end is an error, and no stream or directory can claim more bytes
// than the input holds. Paths name entries below the root storage, segments
// separated by "/" ("EncryptionInfo", "\x06DataSpaces/Version"); a leading
// "/" is allowed. Names are UTF-8; a name matches exactly or else with ASCII
// letters taken without case, as the format compares them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

namespace core_cfb {

struct Error {
    enum class Kind : std::uint8_t { Malformed, NotFound, TooLarge, BadName };
    Kind kind = Kind::Malformed;
    std::string message;
    const std::string& text() const { return message; }
};

template <class T> using Result = core_base::Result<T, Error>;

inline constexpr std::string_view SIGNATURE = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

enum class Kind : std::uint8_t { Storage, Stream };

struct Entry {
    std::string path; // from the root, no leading "/"
    Kind kind = Kind::Stream;
    std::uint64_t size = 0; // streams only
};

class File {
public:
    // Reads the header, the allocation tables and the directory. The bytes
    // are not copied: they must outlive the file and its reads.
    static Result<File> open(std::string_view bytes);

    // Every storage and stream below the root, parents before their children,
    // siblings in the directory's order.
    const std::vector<Entry>& entries() const { return entries_; }
    std::optional<Kind> kind(std::string_view path) const;
    // The stream's bytes; a stream longer than `limit` fails with TooLarge
    // before anything is copied.
    Result<std::string> read(std::string_view path, std::uint64_t limit = UINT64_MAX) const;
    // The same bytes without a copy: the runs of consecutive sectors the
    // stream lies in, views of the file's bytes, in order. A stream kept in
    // the mini stream gives no runs (read it instead); its chain is checked
    // as `read` checks it.
    Result<std::vector<std::string_view>> runs(std::string_view path, std::uint64_t limit = UINT64_MAX) const;

private:
    struct Node {
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    const Entry* find(std::string_view path, std::size_t* index) const;
    // The index of the stream at the path, or why it cannot be read whole
    // within the limit.
    Result<std::size_t> stream_at(std::string_view path, std::uint64_t limit) const;
    std::string_view sector(std::uint32_t id) const;
    Result<std::string> chain(std::uint32_t start, std::uint64_t size, bool mini) const;

    std::string_view bytes_;
    std::uint32_t sector_size_ = 512, sectors_ = 0, cutoff_ = 4096;
    std::vector<std::uint32_t> fat_, mini_fat_;
    std::string mini_stream_;
    std::vector<Entry> entries_;
    std::vector<Node> nodes_; // beside entries_
};

// Builds a version-3 file in memory. Storages a path needs are made on the
// way; a name is 1 to 31 UTF-16 units without "/", "\", ":" or "!".
class Writer {
public:
    Result<void> add_storage(std::string_view path);
    Result<void> add_stream(std::string_view path, std::string_view data);
    // The file's bytes. Streams below 4096 bytes go to the mini stream.
    Result<std::string> finish() const;

private:
    struct Item {
        std::string name;
        std::u16string name16;
        Kind kind = Kind::Storage;
        std::string data;
        std::vector<std::size_t> children;
    };
    Result<std::size_t> storage_for(std::string_view path, std::string_view* leaf);
    Result<std::size_t> child(std::size_t parent, std::string_view name, Kind kind, bool create);

    std::vector<Item> items_{Item{"Root Entry", u"Root Entry", Kind::Storage, {}, {}}};
};

} // namespace core_cfb
