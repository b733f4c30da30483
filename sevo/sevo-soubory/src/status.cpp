#include "soubory/status.hpp"

#include "core_base/files.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/value.hpp"
#include "soubory/place.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

namespace soubory::status {

namespace {

// A reader step of a record: false makes the whole record invalid.
using jsonkit::Value;

// The members of an object, refusing a key that stands twice.
bool unique_keys(const jsonkit::Object& o) {
    std::set<std::string_view> seen;
    for (const auto& [key, value] : o)
        if (!seen.insert(key).second)
            return false;
    return true;
}

// A variant name, or the same name as the only key of an object whose value is null.
std::optional<std::string_view> variant_name(const Value& v) {
    if (auto s = v.as_string())
        return std::string_view(*s);
    if (auto o = v.as_object(); o && o->size() == 1 && o->at(0).second.is_null())
        return std::string_view(o->at(0).first);
    return std::nullopt;
}

template <class E, std::size_t N>
bool read_enum(const Value& v, const std::string_view (&names)[N], E& out) {
    auto name = variant_name(v);
    if (!name)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (*name == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

constexpr std::string_view kStates[] = {"Current", "Syncing", "Paused", "Error", "SignedOut"};
constexpr std::string_view kFixes[] = {"SignIn", "Retry", "EnableExtension"};

bool read_text(const Value& v, std::string& out) {
    auto s = v.as_string();
    if (!s)
        return false;
    out = *s;
    return true;
}

bool read_optional_text(const Value& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    std::string s;
    if (!read_text(v, s))
        return false;
    out = std::move(s);
    return true;
}

// A whole number that fits a signed 64-bit integer, or null.
bool read_optional_time(const Value& v, std::optional<std::int64_t>& out) {
    if (v.is_null()) {
        out.reset();
        return true;
    }
    auto n = v.as_number();
    if (!n || !n->is_integer() || !n->is_i64())
        return false;
    out = n->i64();
    return true;
}

bool read_problem(const Value& v, Problem& out) {
    if (auto a = v.as_array()) {
        return a->size() == 2 && read_text((*a)[0], out.words) &&
               read_enum((*a)[1], kFixes, out.fix);
    }
    auto o = v.as_object();
    if (!o || !unique_keys(*o))
        return false;
    auto words = o->find("words");
    auto fix = o->find("fix");
    return words && fix && read_text(*words, out.words) && read_enum(*fix, kFixes, out.fix);
}

bool read_library(const Value& v, LibraryStatus& out) {
    std::string path;
    if (auto a = v.as_array()) {
        if (a->size() != 5 || !read_text((*a)[0], out.key) || !read_text((*a)[1], out.name) ||
            !read_text((*a)[2], path) || !read_optional_time((*a)[3], out.last) ||
            !read_optional_text((*a)[4], out.error))
            return false;
        out.path = path;
        return true;
    }
    auto o = v.as_object();
    if (!o || !unique_keys(*o))
        return false;
    auto key = o->find("key");
    auto name = o->find("name");
    auto where = o->find("path");
    if (!key || !name || !where || !read_text(*key, out.key) || !read_text(*name, out.name) ||
        !read_text(*where, path))
        return false;
    if (auto last = o->find("last"); last && !read_optional_time(*last, out.last))
        return false;
    if (auto error = o->find("error"); error && !read_optional_text(*error, out.error))
        return false;
    out.path = path;
    return true;
}

bool read_libraries(const Value& v, std::vector<LibraryStatus>& out) {
    auto a = v.as_array();
    if (!a)
        return false;
    for (const auto& item : *a) {
        LibraryStatus library;
        if (!read_library(item, library))
            return false;
        out.push_back(std::move(library));
    }
    return true;
}

bool read_optional_problem(const Value& v, std::optional<Problem>& out) {
    if (v.is_null())
        return true;
    Problem p;
    if (!read_problem(v, p))
        return false;
    out = std::move(p);
    return true;
}

bool read_status(const Value& v, Status& out) {
    if (auto a = v.as_array()) {
        // Missing trailing values keep their defaults.
        if (a->size() > 4)
            return false;
        const auto n = a->size();
        return (n < 1 || read_enum((*a)[0], kStates, out.state)) &&
               (n < 2 || read_optional_text((*a)[1], out.who)) &&
               (n < 3 || read_optional_problem((*a)[2], out.problem)) &&
               (n < 4 || read_libraries((*a)[3], out.libraries));
    }
    auto o = v.as_object();
    if (!o || !unique_keys(*o))
        return false;
    if (auto state = o->find("state"); state && !read_enum(*state, kStates, out.state))
        return false;
    if (auto who = o->find("who"); who && !read_optional_text(*who, out.who))
        return false;
    if (auto problem = o->find("problem"); problem && !read_optional_problem(*problem, out.problem))
        return false;
    if (auto libraries = o->find("libraries");
        libraries && !read_libraries(*libraries, out.libraries))
        return false;
    return true;
}

} // namespace

std::optional<Status> Status::parse(std::string_view text) {
    jsonkit::Reader r(text);
    Value v;
    // Repeated keys are kept so that the record readers can refuse them.
    if (!jsonkit::read_value(r, v, /*keep_duplicates=*/true) || !jsonkit::end_of_text(r))
        return std::nullopt;
    Status s;
    if (!read_status(v, s))
        return std::nullopt;
    return s;
}

std::optional<Status> Status::read_from(const std::filesystem::path& path) {
    auto text = core_base::files::read_whole(path);
    if (!text)
        return std::nullopt;
    return parse(*text);
}

std::optional<Status> Status::read() {
    return read_from(place::dir() / "soubory-stav.json");
}

bool Instance::running_at(const std::filesystem::path& path) {
    int fd = core_base::files::open_private(path, O_WRONLY);
    if (fd < 0)
        return false;
    // A shared lock: two probes at once never take each other for an agent,
    // which holds the lock exclusively.
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool Instance::running() {
    return running_at(place::dir() / "soubory-agent.lock");
}

} // namespace soubory::status
