/*
 * Unpacks the built-in English word list and tells whether a word is in it or in a supplement of
 * extra words. The compressed bytes go through inflate_raw; Dictionary::from_bytes then rebuilds
 * the hyphenated entries, and parse_hyphenated splits each into plain text and a bit mask of break
 * points. The plain words lie end to end in one string with offsets marking their bounds, and find
 * searches them by halves. The list, the supplement and its set are function-local statics, made
 * on first use and kept from then on.
 */
#include "scribola_proof/dict.hpp"

#include <zlib.h>

#include <mutex>
#include <unordered_set>

#include "embedded.hpp"
#include "scribola_proof/log.hpp"
#include "uni.hpp"

namespace scribola_proof::dict {

namespace {

core_base::Result<std::string, std::string> inflate_raw(std::string_view in) {
    z_stream z{};
    // Negative window bits tell zlib to expect a raw DEFLATE stream, with no zlib header or
    // checksum around it.
    if (inflateInit2(&z, -15) != Z_OK)
        return core_base::err(std::string("cannot start"));
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[65536];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            std::string msg =
                z.msg ? z.msg : (rc == Z_BUF_ERROR ? "unexpected end of data" : "corrupt data");
            inflateEnd(&z);
            return core_base::err(msg);
        }
        out.append(buf, sizeof buf - z.avail_out);
        // Input used up while buf still has room means the stream stopped before its end marker.
        // When buf is full, more output may be waiting inside zlib, so the loop goes round again.
        if (rc != Z_STREAM_END && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            return core_base::err(std::string("unexpected end of data"));
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

} // namespace

// Bit k of the mask means a break after the first k characters, counted as code points and not
// bytes. "hy-phen" gives "hyphen" and mask 4 (bit 2). A hyphen before the first character sets no
// bit, nor does one after more than 63 characters.
std::pair<std::string, uint64_t> parse_hyphenated(std::string_view stored) {
    std::string plain;
    uint64_t mask = 0;
    size_t k = 0;
    for (size_t i = 0; i < stored.size();) {
        size_t start = i;
        char32_t c = uni::next(stored, i);
        if (c == '-') {
            if (k >= 1 && k <= 63)
                mask |= uint64_t{1} << k;
            continue;
        }
        plain.append(stored.substr(start, i - start));
        ++k;
    }
    // A hyphen after the last character marks no break.
    if (k < 64)
        mask &= (uint64_t{1} << k) - 1;
    return {plain, mask};
}

core_base::Result<Dictionary, std::string> Dictionary::from_bytes(std::string_view compressed) {
    auto inflated = inflate_raw(compressed);
    if (!inflated)
        return core_base::err("hyphenation dictionary: inflate failed: " + inflated.error());
    std::string_view data = *inflated;
    if (data.size() < 8 || data.substr(0, 8) != std::string_view("LMHYPH1\n", 8)) {
        return core_base::err(std::string("hyphenation dictionary: bad header"));
    }
    Dictionary d;
    d.offsets.push_back(0);
    std::string previous;
    size_t pos = 8;
    // A record is one byte saying how many bytes to keep of the previous stored word, then the
    // rest of the word, then a newline. After "hy-phen", the byte 3 and "brid" give "hy-brid";
    // hyphens count among the kept bytes.
    while (pos < data.size()) {
        size_t shared = static_cast<unsigned char>(data[pos]);
        // The search starts behind the count byte, since a count of 10 has the same value as a
        // newline.
        size_t nl = data.find('\n', pos + 1);
        if (pos + 1 >= data.size() || nl == std::string_view::npos) {
            return core_base::err(std::string("hyphenation dictionary: truncated"));
        }
        if (shared > previous.size())
            return core_base::err(std::string("hyphenation dictionary: bad prefix"));
        previous.resize(shared);
        previous.append(data.substr(pos + 1, nl - pos - 1));
        if (!uni::valid(previous))
            return core_base::err(std::string("hyphenation dictionary: bad utf-8"));
        auto [plain, mask] = parse_hyphenated(previous);
        d.text += plain;
        d.offsets.push_back(static_cast<uint32_t>(d.text.size()));
        d.masks.push_back(mask);
        pos = nl + 1;
    }
    return d;
}

// Relies on the plain words being in ascending byte order. The range is half open: lo to hi - 1 is
// still to be searched.
std::optional<size_t> Dictionary::find(std::string_view w) const {
    size_t lo = 0, hi = size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = word(mid).compare(w);
        if (c == 0)
            return mid;
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return std::nullopt;
}

const Dictionary& english() {
    static const Dictionary d = [] {
        auto r = Dictionary::from_bytes(embedded::en_list());
        if (!r) {
            // A list that cannot be read is logged once and replaced by one without words, so
            // callers still get a usable reference.
            log::write(log::Level::Error, "scribola_proof::hyphen", r.error());
            Dictionary empty;
            empty.offsets.push_back(0);
            return empty;
        }
        return std::move(r).value();
    }();
    return d;
}

const std::vector<std::string>& supplement_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        std::string_view text = embedded::en_supplement();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = uni::trim_white_view(text.substr(start, end - start));
            if (!line.empty() && line[0] != '#')
                out.emplace_back(line);
            start = end + 1;
        }
        return out;
    }();
    return words;
}

bool in_supplement(std::string_view word) {
    // The set holds views into the strings of supplement_words(), which stay put because that
    // vector is static and const.
    static const std::unordered_set<std::string_view> set(supplement_words().begin(),
                                                          supplement_words().end());
    return set.count(word) > 0;
}

bool english_listed(std::string_view word) {
    return english().find(word).has_value() || in_supplement(word);
}

} // namespace scribola_proof::dict
