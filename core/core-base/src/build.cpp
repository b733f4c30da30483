/*
 * Turns the build constants into the texts that name the program: a client header shaped
 * product/version (os) and a one-line description. Both draw on one static Build, made on the
 * first call of current(), and the header value is computed once and then handed out by reference.
 */
#include "core_base/build.hpp"

#include "build_info.hpp"

namespace core_base::build {

namespace {

bool token_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.' || c == '_';
}

// Parentheses and the backslash are left out because header_for puts this text between
// parentheses, where they would end or escape it.
bool comment_char(unsigned char c) { return c >= 0x20 && c <= 0x7E && c != '(' && c != ')' && c != '\\'; }

// Keeps the ASCII characters that `keep` allows, up to `limit` of them. Bytes
// of multi-byte UTF-8 characters are all >= 0x80 and so are never kept,
// which drops non-ASCII characters whole.
template <class Keep> std::string filter(const std::string& text, std::size_t limit, Keep keep) {
    std::string out;
    for (unsigned char c : text) {
        // The limit counts kept bytes, so dropped characters use none of it.
        if (out.size() >= limit) break;
        if (keep(c)) out.push_back(static_cast<char>(c));
    }
    return out;
}

bool is_char_boundary(const std::string& s, std::size_t i) {
    return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

} // namespace

std::string header_for(const Build& b, const std::string& os) {
    return filter(b.product, 64, token_char) + "/" + filter(b.version, 64, token_char) + " (" +
           filter(os, 100, comment_char) + ")";
}

std::string Build::client_header() const { return header_for(*this, os_name()); }

std::string Build::describe() const {
    std::string date = built;
    // "2026-10-30T17:38:19Z" gives "2026-10-30"; a shorter text, or one with a character
    // straddling byte 10, stays whole.
    if (built.size() >= 10 && is_char_boundary(built, 10)) date = built.substr(0, 10);
    std::string details;
    if (!commit.empty()) details = commit;
    // Commit "abc" and that date give "abc, 2026-10-30"; the comma appears only when both are
    // there.
    if (!date.empty()) details += (details.empty() ? "" : ", ") + date;
    if (details.empty()) return version;
    return version + " (" + details + ")";
}

const Build& current() {
    static const Build b{SEVO_BUILD_PRODUCT, SEVO_BUILD_VERSION, SEVO_BUILD_COMMIT, SEVO_BUILD_TIME};
    return b;
}

// The only system this client is built for.
const char* os_name() { return "linux"; }

const char* arch_name() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#else
    return "unknown";
#endif
}

const std::string& client_header_value() {
    static const std::string value = current().client_header();
    return value;
}

} // namespace core_base::build
