/*
 * Finds a Hunspell .aff/.dic pair for a list of language tags, reads both files, turns them into
 * UTF-8 and builds an AffixDict from them. The search walks a fixed order of folders and stops at
 * the first that holds a complete pair; loading then goes through a size limit, the encoding named
 * in the affix file and a validity check or a code page table. Failures travel as error strings.
 * The latest one for each language can be kept in a shared list guarded by a lock, which is
 * emptied when the dictionary folder is changed.
 */
#include "scribola_proof/hunspell.hpp"

#include <unicode/ucnv.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <shared_mutex>

#include "folder_setting.hpp"
#include "uni.hpp"
#include "core_base/system_error.hpp"

namespace scribola_proof::hunspell {

namespace fs = std::filesystem;

namespace {

FolderSetting& dictionary_dir() {
    static FolderSetting d;
    return d;
}

// Readers take the lock shared and writers take it exclusively; the list holds at most one entry
// per language.
struct Errors {
    std::shared_mutex lock;
    std::vector<LoadError> list;
};
Errors& errors() {
    static Errors e;
    return e;
}

// The upper half of a single-byte code page, taken from ICU's converter once.
using HighTable = std::array<char32_t, 128>;
HighTable high_table(const char* converter_name) {
    HighTable t;
    // Bytes that can't be converted keep U+FFFD. If the converter can't be opened, the whole table
    // stays that way and no error is reported.
    t.fill(0xFFFD);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(converter_name, &status);
    if (U_FAILURE(status))
        return t;
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        UChar out[4];
        status = U_ZERO_ERROR;
        // Each byte is converted on its own, so nothing may carry over from the one before.
        ucnv_reset(cnv);
        int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &status);
        // 0x1A is the substitute control character, so a byte that yields it is treated as having
        // no mapping.
        if (U_SUCCESS(status) && n == 1 && out[0] != 0x1A)
            t[b - 0x80] = out[0];
    }
    ucnv_close(cnv);
    return t;
}

const HighTable& latin2() {
    static const HighTable t = [] {
        HighTable h = high_table("ISO-8859-2");
        // These 32 bytes map to themselves whatever the converter gave, so 0x85 becomes U+0085.
        for (int b = 0x80; b < 0xA0; ++b)
            h[b - 0x80] = static_cast<char32_t>(b); // C1 controls
        return h;
    }();
    return t;
}
const HighTable& koi8r() {
    static const HighTable t = high_table("KOI8-R");
    return t;
}
const HighTable& cp1251() {
    static const HighTable t = [] {
        HighTable h = high_table("windows-1251");
        h[0x98 - 0x80] = 0xFFFD; // undefined in this code page
        return h;
    }();
    return t;
}

// A null table means Latin-1, where the byte is the code point: 0xE9 becomes U+00E9, two bytes in
// UTF-8. ASCII bytes are copied under every table.
std::string decode_single_byte(std::string_view bytes, const HighTable* table) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            uni::append(out, table ? (*table)[b - 0x80] : static_cast<char32_t>(b));
        }
    }
    return out;
}

// Where the first invalid UTF-8 sequence lies, or nothing when the bytes are valid.
std::optional<std::string> utf8_problem(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        // Runs of ASCII, eight bytes at a time.
        if (i + 8 <= s.size()) {
            uint64_t v;
            std::memcpy(&v, s.data() + i, 8);
            // No high bit in the eight bytes means all are ASCII, so they can be skipped without
            // decoding.
            if ((v & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        size_t start = i;
        char32_t c = uni::next(s, i);
        if (c == 0xFFFD) {
            // A real U+FFFD is three bytes EF BF BD; anything else was invalid.
            if (i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")
                continue;
            // The index is a byte offset into the file's contents, the length that of the bytes
            // the decoder passed over.
            return "invalid sequence of " + std::to_string(i - start) + " bytes at index " +
                   std::to_string(start);
        }
    }
    return std::nullopt;
}

std::string source_name(const fs::path& word_path) {
    return "Hunspell dictionary " + word_path.string();
}

// Changes ASCII letters only, independent of the locale; other bytes pass through as they are.
std::string upper_ascii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return s;
}

// The encoding named by the affix file's SET line, searched for in its first
// 8 KiB read as UTF-8, so that stray bytes in the name reach an error text as
// replacement characters.
std::string encoding_name(std::string_view affix_bytes) {
    const std::string text = core_base::text::utf8_lossy(affix_bytes.substr(0, 8192));
    std::string_view prefix = text;
    size_t start = 0;
    // The loop ends through the break at the last line, so an empty file is looked at once as a
    // single empty line and falls through to the default.
    while (start <= prefix.size()) {
        size_t end = prefix.find('\n', start);
        if (end == std::string_view::npos)
            end = prefix.size();
        std::string_view line = prefix.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A byte order mark would otherwise hide a SET on the first line.
        while (line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        // The first match wins. "SET ISO8859-2" followed by CR LF gives "ISO8859-2".
        if (line.size() > 3 && line.substr(0, 4) == "SET ")
            return uni::trim_white(line.substr(4));
        if (end == prefix.size())
            break;
        start = end + 1;
    }
    // With no SET line in that stretch, both files are taken as UTF-8 and must pass the check in
    // decode.
    return "UTF-8";
}

} // namespace

// Errors recorded so far belong to the earlier choice of folder, so they are dropped with it.
void set_dictionary_dir(std::optional<fs::path> folder) {
    dictionary_dir().set(std::move(folder));
    std::unique_lock lock(errors().lock);
    errors().list.clear();
}

// The order is the precedence, as find stops at the first folder with a pair: the set folder, the
// environment variable, the user's data folder, then the system ones. Nothing here tests whether a
// folder exists.
std::vector<fs::path> search_dirs(const std::vector<std::string>& extension_names) {
    std::vector<fs::path> dirs;
    if (auto set = dictionary_dir().get())
        dirs.push_back(*set);
    if (auto d = env("SCRIBOLA_DICTIONARIES"))
        dirs.emplace_back(*d);
    // The Linux places of the spelling folders stand in for the macOS ones:
    // the user's own under the data folder, the system's and the package
    // manager's, and the office suite's dictionary extensions.
    if (auto xdg = env("XDG_DATA_HOME")) {
        dirs.push_back(fs::path(*xdg) / "hunspell");
    } else if (auto home = env("HOME")) {
        dirs.push_back(fs::path(*home) / ".local/share/hunspell");
    }
    // The system's and the package manager's spelling folders.
    dirs.emplace_back("/usr/local/share/hunspell");
    dirs.emplace_back("/usr/share/hunspell");
    dirs.emplace_back("/usr/share/myspell/dicts");
    // The office suite's dictionary extensions.
    for (const std::string& name : extension_names) {
        dirs.push_back(fs::path("/usr/lib/libreoffice/share/extensions") / name);
    }
    return dirs;
}

std::optional<Pair> find_in(const fs::path& folder, const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
        fs::path aff = folder / (tag + ".aff");
        fs::path dic = folder / (tag + ".dic");
        std::error_code ec1, ec2;
        // Both halves must be there, or the next tag is tried. The error_code overloads make a
        // missing or unreadable folder count as no match instead of throwing.
        if (fs::is_regular_file(aff, ec1) && fs::is_regular_file(dic, ec2))
            return Pair{aff, dic};
    }
    return std::nullopt;
}

// The extension folder names come from the first tag alone: "de_AT" gives "dict-de" and
// "dict-de-AT". Folders are the outer loop, so a later tag in an earlier folder wins over the
// first tag in a later one.
std::optional<Pair> find(const std::vector<std::string>& tags) {
    std::vector<std::string> names;
    if (!tags.empty()) {
        const std::string& first = tags[0];
        std::string language = first.substr(0, first.find_first_of("_-"));
        std::string full = first;
        for (char& c : full) {
            if (c == '_')
                c = '-';
        }
        names.push_back("dict-" + language);
        // A tag without a region, such as "hr", gives the same name twice; it is added once.
        if ("dict-" + full != names[0])
            names.push_back("dict-" + full);
    } else {
        return std::nullopt;
    }
    for (const fs::path& dir : search_dirs(names)) {
        if (auto found = find_in(dir, tags))
            return found;
    }
    return std::nullopt;
}

core_base::Result<std::string, std::string> read_limited(const fs::path& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return core_base::err(path.string() + ": " + core_base::system_error_text(ec));
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes) {
        return core_base::err(path.string() + ": too large (" + std::to_string(size) + " bytes)");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return core_base::err(path.string() + ": " +
                              core_base::system_error_text(errno));
    std::string bytes(static_cast<size_t>(size), '\0');
    errno = 0;
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.bad()) {
        // The stream need not set errno, so a plain input/output error stands in when it is still
        // zero.
        const int e = errno != 0 ? errno : EIO;
        return core_base::err(path.string() + ": " +
                              core_base::system_error_text(e));
    }
    // Fewer bytes may arrive than the size promised; the rest of the buffer is cut off.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

core_base::Result<std::pair<std::string, std::string>, std::string>
decode(std::string_view affix_bytes, std::string_view word_bytes) {
    // The affix file's SET line decides for both files. UTF-8 texts are checked and copied;
    // single-byte texts can't fail, as bytes without a mapping become U+FFFD.
    std::string name = upper_ascii(encoding_name(affix_bytes));
    if (name == "UTF-8" || name == "UTF8") {
        if (auto p = utf8_problem(affix_bytes))
            return core_base::err(".aff: not UTF-8: " + *p);
        if (auto p = utf8_problem(word_bytes))
            return core_base::err(".dic: not UTF-8: " + *p);
        return std::pair{std::string(affix_bytes), std::string(word_bytes)};
    }
    const HighTable* table = nullptr;
    if (name == "ISO8859-1" || name == "ISO-8859-1") {
        table = nullptr;
    } else if (name == "ISO8859-2" || name == "ISO-8859-2") {
        table = &latin2();
    } else if (name == "KOI8-R" || name == "KOI8R") {
        table = &koi8r();
    } else if (name == "CP1251" || name == "WINDOWS-1251" || name == "MICROSOFT-CP1251") {
        table = &cp1251();
    } else {
        return core_base::err("unsupported encoding " + name);
    }
    return std::pair{decode_single_byte(affix_bytes, table), decode_single_byte(word_bytes, table)};
}

core_base::Result<AffixDict, std::string> load(const fs::path& affix_path,
                                               const fs::path& word_path) {
    SEVO_TRY(std::string affix_bytes, read_limited(affix_path));
    SEVO_TRY(std::string word_bytes, read_limited(word_path));
    SEVO_TRY(auto texts, decode(affix_bytes, word_bytes));
    affix_bytes.clear();
    word_bytes.clear();
    return AffixDict::from_hunspell(texts.first, texts.second, {source_name(word_path)});
}

void clear_load_error(std::string_view language) {
    record_load_error(language, std::nullopt);
}

void record_load_error(std::string_view language, std::optional<LoadError> error) {
    std::unique_lock lock(errors().lock);
    auto& list = errors().list;
    // The old entry goes first, which keeps one per language; without a new error this amounts to
    // clearing it.
    std::erase_if(list, [&](const LoadError& e) { return e.language == language; });
    if (error)
        list.push_back(std::move(*error));
}

// Hands the result on unchanged, so it can be wrapped around a load. Success removes the
// language's earlier error, failure replaces it.
core_base::Result<AffixDict, std::string>
note_load_result(std::string_view language, const fs::path& word_path,
                 core_base::Result<AffixDict, std::string> result) {
    if (result) {
        record_load_error(language, std::nullopt);
    } else {
        record_load_error(language,
                          LoadError{std::string(language), word_path.string(), result.error()});
    }
    return result;
}

std::vector<LoadError> load_errors() {
    std::shared_lock lock(errors().lock);
    // A copy made under the lock, so the caller can read it while others record errors.
    return errors().list;
}

} // namespace scribola_proof::hunspell
