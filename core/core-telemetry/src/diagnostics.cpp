#include "core_telemetry/diagnostics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "core_base/files.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/line.hpp"
#include "core_zip/zip.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "core_base/system_error.hpp"

namespace core_telemetry::diagnostics {

namespace {

using Clock = std::chrono::system_clock;

// The archive writer's failures carry the same two fields.
core_base::Result<void, IoError> archived(core_base::Result<void, core_zip::Error> r) {
    if (r)
        return core_base::ok;
    return core_base::err(IoError{r.error().code, r.error().message});
}

IoError os_error(int err) {
    std::error_code ec(err, std::generic_category());
    return {ec, core_base::system_error_text(ec)};
}

class File {
public:
    explicit File(int fd) : fd(fd) {}
    ~File() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// Each line scrubbed and ended by one line feed; "\r\n" counts as a line
// end, and a last line without a line feed gains one.
void scrub_lines_into(std::string& out, std::string_view text) {
    journal::each_line(text, [&](std::string_view row) {
        line::scrub_into(out, row);
        out += '\n';
    });
}

std::string scrubbed_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    scrub_lines_into(out, text);
    return out;
}

// A day file's lines scrubbed into `out`, which is emptied first and keeps
// its room from the file before: a day file is tens of megabytes, and a
// fresh buffer for each is paid again in page faults. The file is read in
// pieces that end at a line end, so no second copy of it is held, and a line
// feed never splits a UTF-8 sequence. A file that cannot be read or is not
// UTF-8 leaves `out` empty.
void scrub_day_file(const std::filesystem::path& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    File file(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        out.reserve(static_cast<std::size_t>(st.st_size) + 4096);
    std::string piece(1 << 20, '\0');
    std::size_t have = 0; // bytes in `piece`, the last of them an unended line
    for (;;) {
        if (have == piece.size())
            piece.resize(piece.size() * 2); // one line longer than the piece
        const ssize_t n = ::read(fd, piece.data() + have, piece.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.clear();
            return;
        }
        const bool at_end = n == 0;
        have += static_cast<std::size_t>(n);
        const std::string_view filled(piece.data(), have);
        const std::size_t last_feed = filled.rfind('\n');
        const std::size_t ended = at_end ? have : last_feed == std::string_view::npos ? 0 : last_feed + 1;
        const std::string_view lines = filled.substr(0, ended);
        if (!core_base::text::utf8_valid(lines)) {
            out.clear();
            return;
        }
        scrub_lines_into(out, lines);
        if (at_end)
            return;
        std::memmove(piece.data(), piece.data() + ended, have - ended);
        have -= ended;
    }
}

std::string build_json(const core_base::build::Build& b, Clock::time_point now) {
    jsonkit::Object o{{"product", b.product},
                   {"version", b.version},
                   {"commit", b.commit},
                   {"built", b.built},
                   {"os", core_base::build::os_name()},
                   {"arch", core_base::build::arch_name()},
                   {"collected_at", core_base::time::rfc3339_seconds(now)}};
    return jsonkit::to_string_pretty(o);
}

std::string entry_name(std::string name) {
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return "settings/" + name;
}

// A settings file: pretty redacted JSON when it is one JSON value (nested at
// most 127 deep), else its text lines scrubbed.
std::string settings_entry(std::string_view bytes) {
    jsonkit::ParseOptions options;
    options.max_depth = 128; // the reader fails on reaching this level: 127 levels pass
    auto value = jsonkit::parse_bytes(bytes, options);
    if (value)
        return jsonkit::to_string_pretty(redact(std::move(value).value()));
    return scrubbed_lines(core_base::text::utf8_lossy(bytes));
}

} // namespace

namespace {

// Every string scrubbed at any depth; with `by_name`, the values of
// secret-named members masked as well.
jsonkit::Value walk(jsonkit::Value value, bool by_name) {
    if (auto* s = value.as_string()) {
        *s = line::scrub(std::move(*s));
    } else if (auto* a = value.as_array()) {
        for (auto& element : *a)
            element = walk(std::move(element), by_name);
    } else if (auto* o = value.as_object()) {
        for (auto& [key, member] : *o)
            member = by_name && line::secret(key) ? jsonkit::Value(line::MASK)
                                                  : walk(std::move(member), by_name);
    }
    return value;
}

} // namespace

jsonkit::Value redact(jsonkit::Value value) {
    return walk(std::move(value), true);
}

jsonkit::Value scrub_strings(jsonkit::Value value) {
    return walk(std::move(value), false);
}

core_base::Result<std::filesystem::path, IoError> collect(const Bundle& bundle) {
    const auto now = Clock::now();
    if (auto ec = core_base::files::private_folder(bundle.out_dir))
        return core_base::err(IoError{ec, core_base::system_error_text(ec)});
    auto path = bundle.out_dir / (bundle.app + "-diagnostics-" +
                                  core_base::time::format_utc(now, "%Y%m%d-%H%M%S") + ".zip");
    // Owner-only: the archive holds the journal's identifiers and texts.
    File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.fd < 0)
        return core_base::err(os_error(errno));
    core_zip::Writer zip(file.fd);

    SEVO_CHECK(archived(zip.add("build.json", build_json(*bundle.build, now))));

    using namespace std::chrono;
    const sys_days today = floor<days>(now);
    const std::uint64_t back =
        std::min<std::uint64_t>(std::max<std::uint64_t>(bundle.days, 1) - 1, 3'000'000);
    const journal::Date earliest{today - days(static_cast<long>(back))};
    // One day file at a time on the calling thread, in the journal's order;
    // the scrubbed text of each goes into the same buffer, which keeps its
    // room from the file before.
    std::string text;
    for (const auto& day : journal::days(bundle.journal_dir, bundle.app)) {
        if (day.date < earliest)
            continue;
        std::string name = day.path.filename().string();
        if (name.empty() || !core_base::text::utf8_valid(name))
            continue;
        scrub_day_file(day.path, text);
        SEVO_CHECK(archived(zip.add("logs/" + name, text)));
    }

    for (const auto& [name, file_path] : bundle.settings) {
        auto bytes = core_base::files::read_whole(file_path);
        if (!bytes)
            continue;
        SEVO_CHECK(archived(zip.add(entry_name(name), settings_entry(*bytes))));
    }
    SEVO_CHECK(archived(zip.finish()));
    if (::close(file.fd) != 0) {
        file.fd = -1;
        return core_base::err(os_error(errno));
    }
    file.fd = -1;
    return path;
}

} // namespace core_telemetry::diagnostics
