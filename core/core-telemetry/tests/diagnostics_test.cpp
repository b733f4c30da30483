/*
 * Builds real folders of day files and settings, runs collect on them and reads the finished
 * archive back with outside tools. Redaction is tried on a bare JSON value first and then inside
 * the archive, where each entry's text must match exactly. The later tests cover small day counts,
 * the failures collect reports and the order in which it reads day files. Day file names are made
 * from the current UTC date, because collect picks days by their distance from today.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <thread>

#include "core_base/time.hpp"
#include "core_telemetry/diagnostics.hpp"
#include "core_telemetry/journal.hpp"
#include "support.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace diagnostics = core_telemetry::diagnostics;
using namespace std::chrono;

namespace {

// Fixed values let the text of build.json be written out in full. Bundles hold a pointer to this
// object, so it has to outlive them.
const core_base::build::Build BUILD{"sevo", "0.1.81", "598939093", "2026-10-30T17:38:19Z"};

// The offset counts whole UTC days from now: 0 is today, and -6 is the oldest day that a bundle of
// 7 days takes in.
std::string day_name(int offset) {
    auto d = core_telemetry::journal::Date{floor<days>(system_clock::now()) + days(offset)};
    return core_telemetry::journal::file_name("sevo", d);
}

// What an independent reader sees in the archive: per entry its content,
// date, Unix mode, system and method.
jsonkit::Value read_with_python(const std::filesystem::path& archive,
                             const std::filesystem::path& dir) {
    auto script = dir / "read.py", out = dir / "read.json";
    // The script leaves its result in a JSON file because std::system hands back only an exit
    // status.
    support::write_file(script, R"(import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
entries = []
for i in z.infolist():
    entries.append({"name": i.filename, "text": z.read(i).decode("utf-8"),
                    "date": list(i.date_time), "mode": oct(i.external_attr >> 16),
                    "system": i.create_system, "method": i.compress_type,
                    "flags": i.flag_bits})
json.dump({"entries": entries, "comment": z.comment.decode()}, open(sys.argv[2], "w"))
)");
    std::string cmd =
        "python3 '" + script.string() + "' '" + archive.string() + "' '" + out.string() + "'";
    // A failed run gives an empty value, so the caller has to check is_object() before it looks up
    // members.
    if (std::system(cmd.c_str()) != 0)
        return jsonkit::Value();
    return jsonkit::parse(support::read_file(out)).value();
}

// The shell's lookup ends with status 0 when the tool exists. The name goes into the command
// unquoted, so it has to be a plain word.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

// A secret member is masked whole: the number 1, the object under Token and the null cookie each
// become the string "[redacted]". Other strings lose just the secret part, so password=pw;x keeps
// its ;x, and the number 5 passes unchanged.
TEST(Diagnostics, RedactMasksSecretMembersAtAnyDepthAndScrubsStrings) {
    auto in = jsonkit::parse(R"({"a":{"b":[{"api_key":1,"x":"Bearer abc"}],"Token":{"deep":true}},)"
                          R"("n":5,"list":["password=pw;x","plain"],"cookie":null})")
                  .value();
    EXPECT_EQ(
        jsonkit::to_string(diagnostics::redact(in)),
        R"({"a":{"b":[{"api_key":"[redacted]","x":"Bearer [redacted]"}],"Token":"[redacted]"},)"
        R"("n":5,"list":["password=[redacted];x","plain"],"cookie":"[redacted]"})");
}

TEST(Diagnostics, ArchiveHoldsBuildDaysAndSettings) {
    if (!have("python3") || !have("unzip"))
        GTEST_SKIP() << "python3 and unzip check the archive";
    support::TempDir tmp;
    auto logs = tmp.path() / "logs";
    std::filesystem::create_directories(logs);
    // With a limit of 7, days 0 to -6 go in and -7 stays out, while a file dated ahead of today is
    // taken too. This text has a CRLF and no final newline; its entry must have LF endings and a
    // newline at the end.
    support::write_file(logs / day_name(0), "a token=abc\r\nb");
    support::write_file(logs / day_name(-6), "six days ago\n");
    support::write_file(logs / day_name(-7), "too old\n");
    support::write_file(logs / day_name(2), "tomorrow's\n");
    // One byte that is not UTF-8 empties a day's entry, though the day is still listed. In a
    // settings text such a byte becomes U+FFFD instead.
    support::write_file(logs / day_name(-1), "bad \xff utf-8\n");
    // Day files of megabytes are read in pieces: lines that cross a piece's
    // end, one line longer than a piece, and a bad byte megabytes in.
    std::string big, big_scrubbed;
    // Input and expected text grow side by side, so a change to one needs the same change to the
    // other. The loop ends once big reaches 3 MiB (3u << 20 = 3145728 bytes).
    for (int i = 0; big.size() < (3u << 20); ++i) {
        const std::string n = std::to_string(i);
        big += "line " + n + " token=" + n + "\r\n";
        big_scrubbed += "line " + n + " token=[redacted]\n";
        // Puts one line of more than 1.5 MiB among the short ones (3u << 19 = 1572864 letters),
        // with its secret at the very end, so scrubbing has to work across the pieces of a line.
        if (i == 5000) {
            big += std::string(3u << 19, 'x') + " key=long\n";
            big_scrubbed += std::string(3u << 19, 'x') + " key=[redacted]\n";
        }
    }
    // The missing newline after "last" must be added. The next file has the same bulk but ends in
    // a bad byte, so the megabytes before that byte must not stay in the archive.
    support::write_file(logs / day_name(-2), big + "last");
    support::write_file(logs / day_name(-3), big + "\xff\n");
    support::write_file(logs / "durad-2026-01-01.log", "other app\n");
    auto s = tmp.path() / "settings";
    std::filesystem::create_directories(s);
    // Nothing in the name ž calls for masking, so the sk_ string has to be recognised by its own
    // form.
    support::write_file(s / "obj.json", R"( {"token": {"x": 1}, "n": 5, "ž": "sk_)" +
                                            std::string(40, 'q') + "\"}\n");
    support::write_file(s / "arr.json", R"(["Bearer xyz", "fine"])");
    // The x after the object makes this invalid JSON, so it is expected as plain text with its
    // spacing kept.
    support::write_file(s / "trailing.json", R"({"a": 1} x)");
    // 127 nested arrays are still read as JSON and printed anew; at 128 the text is carried over
    // as it stands, with a newline added.
    support::write_file(s / "deep127.json", std::string(127, '[') + std::string(127, ']'));
    support::write_file(s / "deep128.json", std::string(128, '[') + std::string(128, ']'));
    support::write_file(s / "empty.txt", "");
    support::write_file(s / "devices.txt", "mic=1\r\npassword=x;y\n\xff\n");
    // JSON is recognised by content, not by name, as okno.txt shows. The source missing.json was
    // never written and gets no entry, which is not an error. Slashes and backslashes in a name
    // become underscores.
    diagnostics::Bundle bundle{"sevo",
                               logs,
                               &BUILD,
                               {{"okno.txt", s / "obj.json"},
                                {"arr", s / "arr.json"},
                                {"trailing", s / "trailing.json"},
                                {"missing", s / "missing.json"},
                                {"d127", s / "deep127.json"},
                                {"d128", s / "deep128.json"},
                                {"empty", s / "empty.txt"},
                                {"zařízení", s / "empty.txt"},
                                {"a/b\\c", s / "devices.txt"}},
                               tmp.path() / "out" / "diagnostics",
                               7};
    auto path = diagnostics::collect(bundle);
    ASSERT_TRUE(path) << path.error().text();
    std::string name = path->filename().string();
    ASSERT_EQ(name.size(), std::string("sevo-diagnostics-20261102-091507.zip").size()) << name;
    EXPECT_EQ(name.substr(0, 17), "sevo-diagnostics-");
    struct stat st {};
    ::stat(path->c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::stat(bundle.out_dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(std::system(("unzip -tqq '" + path->string() + "'").c_str()), 0);
    auto seen = read_with_python(*path, tmp.path());
    ASSERT_TRUE(seen.is_object());
    EXPECT_EQ(seen.get("comment")->get_string(), "");
    // "collected_at" is the moment in the archive's name.
    auto stamp = name.substr(17, 15);
    // From 20261102-091507 the pieces at 0, 4, 6, 9, 11 and 13 give 2026-11-02T09:15:07Z; position
    // 8 is the dash and is passed over.
    std::string collected = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" +
                            stamp.substr(6, 2) + "T" + stamp.substr(9, 2) + ":" +
                            stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + "Z";
    // Order counts: build.json, then the day files oldest first, then the settings in the order of
    // the bundle's list.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"build.json", "{\n  \"product\": \"sevo\",\n  \"version\": \"0.1.81\",\n  \"commit\": "
                       "\"598939093\",\n  \"built\": \"2026-10-30T17:38:19Z\",\n  \"os\": \"" +
                           std::string(core_base::build::os_name()) + "\",\n  \"arch\": \"" +
                           core_base::build::arch_name() + "\",\n  \"collected_at\": \"" +
                           collected + "\"\n}"},
        {"logs/" + day_name(-6), "six days ago\n"},
        {"logs/" + day_name(-3), ""},
        {"logs/" + day_name(-2), big_scrubbed + "last\n"},
        {"logs/" + day_name(-1), ""},
        {"logs/" + day_name(0), "a token=[redacted]\nb\n"},
        {"logs/" + day_name(2), "tomorrow's\n"},
        {"settings/okno.txt",
         "{\n  \"token\": \"[redacted]\",\n  \"n\": 5,\n  \"ž\": \"[redacted]\"\n}"},
        {"settings/arr", "[\n  \"Bearer [redacted]\",\n  \"fine\"\n]"},
        {"settings/trailing", "{\"a\": 1} x\n"},
        {"settings/d127",
         jsonkit::to_string_pretty(jsonkit::parse(support::read_file(s / "deep127.json")).value())},
        {"settings/d128", std::string(128, '[') + std::string(128, ']') + "\n"},
        {"settings/empty", ""},
        {"settings/zařízení", ""},
        {"settings/a_b_c", "mic=1\npassword=[redacted];y\n\xEF\xBF\xBD\n"},
    };
    const auto& entries = seen.get("entries")->get_array();
    // This has to stop the test, since the loop below indexes expected by the archive's count and
    // would run past its end if there were more entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        EXPECT_EQ(e.get("name")->get_string(), expected[i].first);
        EXPECT_EQ(e.get("text")->get_string(), expected[i].second) << expected[i].first;
        // The date is fixed at the earliest one Zip can hold, so it tells nothing about the
        // sources. The other values stand for a regular file with mode 0644, a Unix system and
        // deflate, which is expected even for empty texts.
        EXPECT_EQ(jsonkit::to_string(*e.get("date")), "[1980,1,1,0,0,0]");
        EXPECT_EQ(e.get("mode")->get_string(), "0o100644");
        EXPECT_EQ(e.get("system")->get_number().u64(), 3u);
        EXPECT_EQ(e.get("method")->get_number().u64(), 8u);
        // Bit 11 of the flags (0x800) marks a name as UTF-8. It must be set for settings/zařízení
        // and clear for names in plain ASCII.
        bool utf8_flag = (e.get("flags")->get_number().u64() & 0x800) != 0;
        bool non_ascii = std::any_of(expected[i].first.begin(), expected[i].first.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        EXPECT_EQ(utf8_flag, non_ascii) << expected[i].first;
    }
}

TEST(Diagnostics, DaysAndFailures) {
    support::TempDir tmp;
    auto logs = tmp.path() / "logs";
    std::filesystem::create_directories(logs);
    support::write_file(logs / day_name(0), "today\n");
    support::write_file(logs / day_name(-1), "yesterday\n");
    support::write_file(tmp.path() / "x", "1");
    // A day count of 0 behaves like 1: today goes in and yesterday stays out. Each round has its
    // own out folder, so two archives made within the same second cannot share a path.
    for (std::uint64_t d : {0u, 1u}) {
        diagnostics::Bundle b{"sevo", logs, &BUILD, {}, tmp.path() / ("out" + std::to_string(d)), d};
        auto path = diagnostics::collect(b);
        ASSERT_TRUE(path);
        // Searching the raw bytes is enough, because Zip stores entry names uncompressed.
        auto listing = support::read_file(*path);
        EXPECT_NE(listing.find("logs/" + day_name(0)), std::string::npos);
        EXPECT_EQ(listing.find("logs/" + day_name(-1)), std::string::npos);
    }
    // The taken name is given whole, however long.
    const std::string tail(68, 'b');
    // With the slash replaced, both names become settings/a_ and the 68 letters, so the second is
    // a duplicate. The logs folder does not exist either, but that is not the error reported.
    diagnostics::Bundle dup{"sevo",
                            tmp.path() / "none",
                            &BUILD,
                            {{"a/" + tail, tmp.path() / "x"}, {"a_" + tail, tmp.path() / "x"}},
                            tmp.path() / "dup",
                            7};
    auto failed = diagnostics::collect(dup);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "invalid Zip archive: Duplicate filename: settings/a_" + tail);
    EXPECT_FALSE(failed.error().code);

    // The out folder would lie under x, a regular file, so it cannot be made. This failure carries
    // the system's code, while the duplicate name above has none.
    diagnostics::Bundle blocked{"sevo", logs, &BUILD, {}, tmp.path() / "x" / "out", 7};
    auto no_dir = diagnostics::collect(blocked);
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error().code, std::errc::not_a_directory);
}

namespace {

// The close matters as much as the bytes: it gives the reader its end of file, without which
// collect would go on waiting.
void write_to(const std::filesystem::path& fifo, std::string_view text) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); // waits for the reader
    if (fd < 0)
        return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

// The day files are read one after the other on the calling thread: while
// the first is being read no other thread of the process has come, and the
// second is opened only once the first has ended. (Day files that are pipes
// make both visible: each open waits for the other side.)
TEST(Diagnostics, DayFilesAreReadInOrderOnTheCallingThread) {
    support::TempDir tmp;
    auto logs = tmp.path() / "logs";
    std::filesystem::create_directories(logs);
    const auto older = logs / day_name(-1), newer = logs / day_name(0);
    // Both pipes must exist before the feeder starts; otherwise its open would fail at once
    // instead of waiting for collect.
    ASSERT_EQ(::mkfifo(older.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(newer.c_str(), 0600), 0);

    std::map<std::string, std::string> threads_while_reading;
    bool newer_opened_early = false;
    std::thread feeder([&] {
        const int fd = ::open(older.c_str(), O_WRONLY | O_CLOEXEC); // collect has it open now
        threads_while_reading = test_peer::threads_now();
        // Nobody reads the newer one yet: opening it without waiting fails.
        const int early = ::open(newer.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        newer_opened_early = early >= 0;
        if (early >= 0)
            ::close(early);
        (void)!::write(fd, "first\n", 6);
        ::close(fd);
        // After an early open, the close has already given the reader its end, and another open
        // could wait for ever for a reader that is gone.
        if (!newer_opened_early)
            write_to(newer, "second\n");
    });
    // The feeder cannot take its own list before this one, because it waits for a reader of the
    // older pipe until collect runs.
    const auto threads_before = test_peer::threads_now(); // this one and the feeder among them
    diagnostics::Bundle b{"sevo", logs, &BUILD, {}, tmp.path() / "out", 7};
    auto path = diagnostics::collect(b);
    // The feeder writes the map and the flag without a lock, so they may be read only after the
    // join.
    feeder.join();
    ASSERT_TRUE(path);
    std::string started;
    for (const auto& [id, name] : threads_while_reading)
        if (!threads_before.contains(id))
            started += name + '\n';
    EXPECT_EQ(started, "") << "collect started threads";
    EXPECT_FALSE(newer_opened_early) << "the second day file was open while the first was read";
}
