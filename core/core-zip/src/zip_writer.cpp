#include "core_zip/zip.hpp"

#include <unistd.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>

#include "core_base/text.hpp"
#include "core_base/system_error.hpp"

namespace core_zip {

namespace {

constexpr std::uint16_t DOS_TIME = 0;
constexpr std::uint16_t DOS_DATE = 0x0021; // 1980-01-01
constexpr std::uint16_t VERSION = 20;
constexpr std::uint16_t MADE_BY_UNIX = (3 << 8) | VERSION;
constexpr std::uint32_t UNIX_FILE_0644 = 0100644u << 16;
constexpr std::uint16_t FLAG_UTF8 = 1 << 11;
// Sizes and offsets at or past this need ZIP64 records, which we never write.
constexpr std::uint64_t LIMIT = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t MAX_ENTRIES = 0xFFFF;

Error general(std::string text) {
    return {{}, std::move(text)};
}

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Raw DEFLATE (no zlib wrapper) at level 6, and the CRC-32 of the input.
// The whole input is at hand, so a whole-buffer compressor does it in one
// call, two to three times faster than a streaming one at the same level.
libdeflate_compressor* new_compressor() {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    if (!c)
        throw std::bad_alloc();
    return c;
}

struct Deflated {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    std::uint32_t crc = 0;
    std::string_view bytes() const { return {buffer.get(), size}; }
};

Deflated deflate(libdeflate_compressor* c, std::string_view data) {
    Deflated out;
    out.crc = libdeflate_crc32(0, data.data(), data.size());
    // The bound is about the input's size and the output a fraction of it:
    // the buffer is left unfilled, so only the pages the output reaches are
    // touched.
    const std::size_t bound = libdeflate_deflate_compress_bound(c, data.size());
    out.buffer = std::make_unique_for_overwrite<char[]>(bound);
    // The bound always holds the output; nothing else makes it fail.
    out.size = libdeflate_deflate_compress(c, data.data(), data.size(), out.buffer.get(), bound);
    return out;
}

std::uint32_t crc_of(std::string_view data) {
    return libdeflate_crc32(0, data.data(), data.size());
}

} // namespace

// Names that would unpack outside the target folder (absolute, "..", a
// backslash read as a separator) or not at all (empty segments, controls,
// bytes that are not text) are refused: an archive is unpacked by others.
std::string name_problem(std::string_view name) {
    if (name.empty())
        return "empty entry name";
    if (name.front() == '/')
        return "entry name begins with \"/\": " + core_base::text::shown_in_error(name);
    if (!core_base::text::utf8_valid(name))
        return "entry name is not UTF-8: " + core_base::text::shown_in_error(name);
    for (unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7F)
            return "bad character in entry name: " + core_base::text::shown_in_error(name);
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        std::string_view seg = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..")
            return "bad segment in entry name: " + core_base::text::shown_in_error(name);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return {};
}

bool Writer::write_all(const void* p, std::size_t n) {
    auto* c = static_cast<const char*>(p);
    if (fd_ < 0) {
        memory_.append(c, n);
        offset_ += n;
        return true;
    }
    while (n > 0) {
        ssize_t w = ::write(fd_, c, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        c += w;
        n -= static_cast<std::size_t>(w);
        offset_ += static_cast<std::uint64_t>(w);
    }
    return true;
}

void Writer::FreeCompressor::operator()(libdeflate_compressor* c) const noexcept {
    libdeflate_free_compressor(c);
}

Writer::Packed Writer::pack(std::string_view data, Method method) {
    Compressor own;
    return pack(data, method, own);
}

Writer::Packed Writer::pack(std::string_view data, Method method, Compressor& compressor) {
    Packed p;
    p.size = data.size();
    p.method = method;
    // Too large an entry is refused when it is added; nothing is compressed for it.
    if (data.size() >= LIMIT)
        return p;
    if (method == Method::Deflated) {
        if (!compressor)
            compressor.reset(new_compressor());
        const Deflated d = deflate(compressor.get(), data);
        p.body = std::string(d.bytes());
        p.crc = d.crc;
    } else {
        p.body = std::string(data);
        p.crc = crc_of(data);
    }
    return p;
}

// What refuses an entry before anything is written: its name, a name
// already taken, and what would need ZIP64 records.
core_base::Result<void, Error> Writer::admit(std::string_view name, std::uint64_t size) const {
    if (std::string problem = name_problem(name); !problem.empty())
        return core_base::err(general("invalid Zip archive: " + problem));
    if (names_.count(std::string(name)))
        return core_base::err(general("invalid Zip archive: Duplicate filename: " + std::string(name)));
    if (size >= LIMIT || offset_ >= LIMIT || entries_.size() >= MAX_ENTRIES)
        return core_base::err(general("Large file option has not been set"));
    return core_base::ok;
}

core_base::Result<void, Error> Writer::add(std::string_view name, std::string_view data,
                                           Method method) {
    if (auto admitted = admit(name, data.size()); !admitted)
        return admitted;
    // The body goes into the archive from where it lies, with no copy made
    // on the way: a stored entry's from the caller, a deflated one's from
    // the compressor's buffer.
    if (method != Method::Deflated)
        return add_body(name, crc_of(data), data.size(), method, data);
    if (!compressor_)
        compressor_.reset(new_compressor());
    const Deflated d = deflate(compressor_.get(), data);
    return add_body(name, d.crc, data.size(), method, d.bytes());
}

core_base::Result<void, Error> Writer::add_packed(std::string_view name, Packed packed) {
    if (auto admitted = admit(name, packed.size); !admitted)
        return admitted;
    return add_body(name, packed.crc, packed.size, packed.method, packed.body);
}

core_base::Result<void, Error> Writer::add_body(std::string_view name, std::uint32_t crc, std::uint64_t size,
                                                Method method, std::string_view body) {
    Entry e{std::string(name), crc, 0, size, offset_, method, !ascii(name)};
    e.compressed = body.size();
    std::string header;
    put32(header, 0x04034b50);
    put16(header, VERSION);
    put16(header, e.utf8 ? FLAG_UTF8 : 0);
    put16(header, static_cast<std::uint16_t>(method));
    put16(header, DOS_TIME);
    put16(header, DOS_DATE);
    put32(header, e.crc);
    put32(header, static_cast<std::uint32_t>(e.compressed));
    put32(header, static_cast<std::uint32_t>(e.size));
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, 0);
    header += name;
    if (e.compressed >= LIMIT || offset_ + header.size() + e.compressed >= LIMIT)
        return core_base::err(general("Large file option has not been set"));
    if (!write_all(header.data(), header.size()))
        return core_base::err(general("i/o error"));
    if (!write_all(body.data(), body.size())) {
        std::error_code ec(errno, std::generic_category());
        return core_base::err(Error{ec, core_base::system_error_text(ec)});
    }
    names_.insert(e.name);
    entries_.push_back(std::move(e));
    return core_base::ok;
}

core_base::Result<void, Error> Writer::finish() {
    std::string dir;
    for (const auto& e : entries_) {
        put32(dir, 0x02014b50);
        put16(dir, MADE_BY_UNIX);
        put16(dir, VERSION);
        put16(dir, e.utf8 ? FLAG_UTF8 : 0);
        put16(dir, static_cast<std::uint16_t>(e.method));
        put16(dir, DOS_TIME);
        put16(dir, DOS_DATE);
        put32(dir, e.crc);
        put32(dir, static_cast<std::uint32_t>(e.compressed));
        put32(dir, static_cast<std::uint32_t>(e.size));
        put16(dir, static_cast<std::uint16_t>(e.name.size()));
        put16(dir, 0); // extra
        put16(dir, 0); // comment
        put16(dir, 0); // disk
        put16(dir, 0); // internal attributes
        put32(dir, UNIX_FILE_0644);
        put32(dir, static_cast<std::uint32_t>(e.offset));
        dir += e.name;
    }
    if (offset_ >= LIMIT || dir.size() >= LIMIT || offset_ + dir.size() >= LIMIT ||
        entries_.size() > MAX_ENTRIES)
        return core_base::err(general("Large file option has not been set"));
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<std::uint16_t>(entries_.size()));
    put16(end, static_cast<std::uint16_t>(entries_.size()));
    put32(end, static_cast<std::uint32_t>(dir.size()));
    put32(end, static_cast<std::uint32_t>(offset_));
    put16(end, 0);
    dir += end;
    if (!write_all(dir.data(), dir.size()))
        return core_base::err(general("i/o error"));
    return core_base::ok;
}

} // namespace core_zip
