// The user's own words: added words (kept in a file) and ignored words (kept
// for the running process only).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "core_base/files.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"
#include "word_tests.hpp"

namespace scribola_proof {

std::atomic<uint64_t> PROOF_GENERATION{0};

namespace {

constexpr size_t kMaxFileBytes = 1'000'000;
constexpr size_t kMaxFileWords = 100'000;

struct WordSet {
    std::shared_mutex lock;
    std::unordered_set<std::string> words;
};

WordSet& added() {
    static WordSet set;
    return set;
}
WordSet& ignored() {
    static WordSet set;
    return set;
}

// Set once any word enters either set (never cleared): until then every
// lookup can answer "no" without building its key or taking a lock.
std::atomic<bool> any_user_words{false};

void note_user_word() {
    any_user_words.store(true, std::memory_order_release);
}

std::string user_word_key(std::string_view word) {
    return uni::nfc(uni::to_lower(word));
}

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The valid user words of a file, in file order; unreadable files read as empty.
std::vector<std::string> read_word_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string bytes(kMaxFileBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Invalid UTF-8 would decode to U+FFFD, which custom_word refuses.
        if (uni::valid(line)) {
            if (auto w = custom_word(line))
                lines.push_back(std::move(*w));
        }
        start = end + 1;
    }
    return lines;
}

// Merges file words into the added words; returns whether anything changed.
bool merge_words(const std::vector<std::string>& lines,
                 const std::unordered_set<std::string>& removed) {
    WordSet& set = added();
    std::unique_lock lock(set.lock);
    bool changed = false;
    for (const std::string& w : lines) {
        if (set.words.size() >= kMaxFileWords)
            break;
        if (removed.count(w))
            continue;
        changed |= set.words.insert(w).second;
    }
    if (!set.words.empty())
        note_user_word();
    for (const std::string& w : removed)
        changed |= set.words.erase(w) > 0;
    if (changed)
        PROOF_GENERATION.fetch_add(1);
    return changed;
}

} // namespace

void add_word(std::string_view word) {
    std::string key = user_word_key(word);
    bool inserted;
    {
        std::unique_lock lock(added().lock);
        inserted = added().words.insert(std::move(key)).second;
        note_user_word();
    }
    if (inserted)
        PROOF_GENERATION.fetch_add(1);
}

void ignore_word(std::string_view word) {
    std::string key = user_word_key(word);
    bool inserted;
    {
        std::unique_lock lock(ignored().lock);
        inserted = ignored().words.insert(std::move(key)).second;
        note_user_word();
    }
    if (inserted)
        PROOF_GENERATION.fetch_add(1);
}

bool remove_word(std::string_view word) {
    std::string key = user_word_key(word);
    bool removed;
    {
        std::unique_lock lock(added().lock);
        removed = added().words.erase(key) > 0;
    }
    if (removed)
        PROOF_GENERATION.fetch_add(1);
    return removed;
}

std::optional<std::string> custom_word(std::string_view word) {
    std::string_view w = uni::trim_white_view(word);
    if (w.empty())
        return std::nullopt;
    if (uni::length(w) > kMaxUserWordChars)
        return std::nullopt;
    for (size_t i = 0; i < w.size();) {
        char32_t c = uni::next(w, i);
        if (uni::is_white_space(c) || is_control(c) || c == 0xFFFD)
            return std::nullopt;
    }
    return user_word_key(w);
}

std::vector<std::string> user_dictionary() {
    std::vector<std::string> out;
    {
        std::shared_lock lock(added().lock);
        out.assign(added().words.begin(), added().words.end());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool has_user_words() {
    return any_user_words.load(std::memory_order_acquire);
}

bool is_user_word(std::string_view word) {
    if (!has_user_words())
        return false;
    std::string key = uni::nfc(word);
    {
        std::shared_lock lock(added().lock);
        if (added().words.count(key))
            return true;
    }
    std::shared_lock lock(ignored().lock);
    return ignored().words.count(key) > 0;
}

// A path naming only a folder stands for the default file in it.
static std::filesystem::path dictionary_file(const std::filesystem::path& path) {
    return path.filename().empty() ? path.parent_path() / "custom-dictionary.txt" : path;
}

void load_user_dictionary(const std::filesystem::path& path) {
    (void)merge_words(read_word_file(dictionary_file(path)), {});
}

core_base::Result<void, std::error_code>
save_user_dictionary(const std::filesystem::path& path, const std::vector<std::string>& removed) {
    std::unordered_set<std::string> removed_keys;
    for (const std::string& w : removed)
        removed_keys.insert(user_word_key(w));

    // A path naming only a folder stands for the default file in it; the old
    // words are read from that same file, so that words another process
    // saved there since are kept.
    const std::filesystem::path target = dictionary_file(path);
    const std::filesystem::path parent = target.parent_path();
    merge_words(read_word_file(target), removed_keys);

    std::string contents;
    for (const std::string& w : user_dictionary()) {
        contents += w;
        contents += '\n';
    }

    // The folder is made 0700 and the file 0600, written under an
    // unpredictable temporary name: the user's words stay private, and no
    // one can plant a link at a name known in advance to have the save
    // write through it.
    if (auto ec = core_base::files::private_folder(parent))
        return core_base::err(ec);
    if (auto ec = core_base::files::replace(target, contents))
        return core_base::err(ec);
    return core_base::ok;
}

} // namespace scribola_proof
