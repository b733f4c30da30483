// Opening a 200 KB HTML newsletter with 30 inline pictures from the mail
// cache in the reading pane, from the open to the pane's first frame with
// the message drawn (and, apart, to the frame with its first picture drawn),
// against w3m dumping the same HTML as text, timed as one whole process.
// The account is offline, so the cache alone answers, as it does for a
// message read before.
//
// Beside it, what a 50 MB plain-text message of one line costs to show, in
// a fresh process each: its raw bytes made into the message (through the
// MIME parser), kept in the cache as a fetched message is, and opened in
// the pane until its first frame shows the start of its text; the rise of
// the peak over the process with the raw bytes in it, what stays resident
// while the message is shown (above the process before the raw bytes, and
// above the process once the message was stored, before it was opened), and
// the time to that frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

#include <cstdio>

#include "child_process.hpp"
#include "core_base/text.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/message.hpp"
#include "peak_memory.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/reading.hpp"
#include "durad_ui/window.hpp"
#include "gui/headless.hpp"
#include "gui/img.hpp"
#include "kit/kit.hpp"
#include "scratch_dir.hpp"

namespace {

constexpr int kPictures = 30;
constexpr std::size_t kBytes = 200 * 1024;

std::string picture(int n) {
    gui::ImageData image;
    image.width = 96;
    image.height = 64;
    image.pixels.resize(std::size_t(image.width) * image.height * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t((i * 7 + std::size_t(n) * 31) % 251);
    return "data:image/png;base64," + core_base::text::base64(gui::encode_png(image));
}

// Sections of a newsletter, each with a picture, a heading, paragraphs, a
// list and links, until the text is 200 KB long.
const std::string& newsletter() {
    static const std::string html = [] {
        std::string out = "<html><head><style>p{color:red}</style></head><body><h1>Zpravodaj</h1>";
        for (int section = 0; out.size() < kBytes; ++section) {
            if (section < kPictures) out += "<p><img alt='obrázek' src='" + picture(section) + "'></p>";
            out += "<h2>Článek " + std::to_string(section) + "</h2>";
            for (int p = 0; p < 4; ++p)
                out += "<p>Dobrý den, v tomto čísle přinášíme <b>novinky</b> z oddělení, přehled akcí na příští "
                       "měsíc a <a href='https://example.org/clanek/" +
                       std::to_string(section) + "'>odkaz na celý článek</a>. Těšíme se na vaše ohlasy.</p>";
            out += "<ul><li>první bod</li><li>druhý bod</li></ul>";
        }
        return out + "</body></html>";
    }();
    return html;
}

class Refused final : public core_mail::account::Credentials {
public:
    core_base::Result<core_mail::account::Grant, core_mail::account::Denied> grant() const override {
        return core_base::err(core_mail::account::Denied{});
    }
};

struct Root {
    gui::Entity<durad_ui::reading::ReadingPane> pane;
    gui::AnyElement render(gui::Window&, gui::Context<Root>&) { return gui::view(pane); }
};

// The cache with the newsletter stored as the account's session stores a
// fetched message (with none when `empty`, only the account's row).
struct Cached {
    ScratchDir scratch{"sevo-reading-bench"};
    core_mail::cache::Cache cache;
    explicit Cached(bool empty = false) : cache(open()) {
        if (empty) {
            const auto script = scratch.dir / "account.sql";
            std::ofstream(script) << ".timeout 5000\nINSERT INTO accounts (id, label, url, username) VALUES ('a', 'a', 'x', 'a');\n";
            if (!bench_child::run({"sqlite3", (scratch.dir / "durad.db").string()}, {}, false, {}, script).ok)
                throw std::runtime_error("sqlite3 did not store the account");
            return;
        }
        core_mail::mail::Message m;
        m.summary.id = "m1";
        m.summary.subject = "Zpravodaj";
        m.summary.from = std::vector<core_mail::mail::Address>{{"news@example.org", "Zpravodaj"}};
        m.summary.keywords = {{"$seen", true}};
        m.summary.received_at = "2026-12-18T08:00:00Z";
        m.html = newsletter();
        const auto body = scratch.dir / "body.json";
        std::ofstream(body) << core_mail::mail::stored_form(m);
        const auto script = scratch.dir / "insert.sql";
        std::ofstream(script) << ".timeout 5000\nINSERT INTO accounts (id, label, url, username) VALUES ('a', 'a', 'x', 'a');\n"
                                 "INSERT INTO messages (account, id, body) VALUES ('a', 'm1', readfile('"
                              << body.string() << "'));\n";
        if (!bench_child::run({"sqlite3", (scratch.dir / "durad.db").string()}, {}, false, {}, script).ok)
            throw std::runtime_error("sqlite3 did not store the message");
        auto stored = cache.message("a", "m1");
        if (!stored || !*stored) throw std::runtime_error("the newsletter is not in the cache");
    }
    core_mail::cache::Cache open() {
        auto c = core_mail::cache::open(scratch.dir);
        if (!c) throw std::runtime_error(c.error().text());
        return std::move(*c);
    }
};

// The app with the kit and an offline account on the cache.
struct PaneApp {
    gui::TestApp test;
    gui::Entity<durad_ui::account::Account> account;
    explicit PaneApp(const core_mail::cache::Cache& cache) : account(make(cache)) {}
    gui::Entity<durad_ui::account::Account> make(const core_mail::cache::Cache& cache) {
        durad_ui::window::init(test.app());
        kit::init(test.app());
        test.app().set_asset_source([](std::string_view) -> std::optional<std::string> {
            return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
        });
        return test.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
            auto a = durad_ui::account::Account::create("a", "a", std::make_shared<Refused>(), cache, cx);
            a.pump.cancel();
            return a;
        });
    }
};

void ours(benchmark::State& state, bool all_pictures) {
    Cached cached;
    PaneApp made(cached.cache);
    gui::TestApp& test = made.test;
    auto& account = made.account;
    for (auto _ : state) {
        auto pane = test.app().new_entity<durad_ui::reading::ReadingPane>(
            [](gui::Context<durad_ui::reading::ReadingPane>&) { return durad_ui::reading::ReadingPane{}; });
        auto w = test.open_window<Root>({900, 800}, [&](gui::Window&, gui::Context<Root>&) { return Root{pane}; });
        const auto started = bench_child::Clock::now();
        pane.update(test.app(), [&](durad_ui::reading::ReadingPane& p, durad_ui::reading::ReadingPane::Cx& cx) {
            p.open(account, "m1", cx);
        });
        bool drawn = test.run_until([&] { return pane.read(test.app()).message.has_value(); }, std::chrono::seconds(20));
        w.draw();
        drawn = drawn && w.find("body-m1");
        if (all_pictures)
            drawn = drawn && test.run_until([&] {
                w.draw();
                return w.text("body-m1-block-1").empty(); // the first picture's alternative text gave way
            }, std::chrono::seconds(20));
        const auto took = bench_child::Clock::now() - started;
        if (!drawn) {
            state.SkipWithError("the newsletter was not drawn");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        test.app().close_window(w.id());
        test.run_until_parked();
    }
}

void ours_open_to_first_frame(benchmark::State& state) { ours(state, false); }
void ours_open_to_first_picture(benchmark::State& state) { ours(state, true); }

void w3m_dump(benchmark::State& state) {
    ScratchDir scratch("sevo-reading-w3m");
    const auto file = scratch.dir / "zpravodaj.html";
    std::ofstream(file) << newsletter();
    for (auto _ : state) {
        auto ran = bench_child::run({"w3m", "-dump", "-T", "text/html", "-cols", "100", file.string()});
        if (!ran.ok) {
            state.SkipWithError("w3m did not run");
            break;
        }
        state.SetIterationTime(ran.seconds);
    }
}

// ---- a 50 MB message of one line ----

constexpr std::size_t kOneLineBytes = 50u << 20;
constexpr std::string_view kOneLineStart = "Dobrý den, posílám výpis ";

// A plain-text message whose body is one line of 50 MB: words and spaces,
// no line break.
std::string one_line_message() {
    std::string raw = "From: Eva <eva@example.org>\r\nTo: a@example.org\r\nSubject: Výpis\r\n"
                      "Date: Fri, 18 Dec 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    raw.reserve(raw.size() + kOneLineBytes + 2);
    raw += kOneLineStart;
    static constexpr std::string_view kWords[] = {"záznam ", "číslo ", "12345 ", "položka ", "účet ", "stav "};
    for (std::size_t i = 0; raw.size() < kOneLineBytes; ++i)
        raw += kWords[i % 6];
    return raw + "\r\n";
}

// The fresh process: the raw message is there first; then it is made into
// the message, stored and shown. Prints the peak's rise above the process
// with the raw bytes, what stays resident while the message is shown above
// the process before them and above the process before the open, and the
// milliseconds to the first frame that shows its start (KiB, KiB, KiB, ms);
// fails when that frame never comes.
int one_line_child() {
    Cached cached(true);
    PaneApp made(cached.cache);
    auto pane = made.test.app().new_entity<durad_ui::reading::ReadingPane>(
        [](gui::Context<durad_ui::reading::ReadingPane>&) { return durad_ui::reading::ReadingPane{}; });
    auto w = made.test.open_window<Root>({900, 800}, [&](gui::Window&, gui::Context<Root>&) { return Root{pane}; });
    w.draw();
    made.test.run_until_parked();
    const long before = status_kib("VmRSS");
    std::optional<std::string> raw = one_line_message();
    reset_peak();
    const long with_raw = status_kib("VmRSS");
    const auto started = bench_child::Clock::now();
    {
        auto m = core_mail::imap::message_of("m1", {"\\Seen"}, "2026-12-18T08:00:00Z", raw->size(), *raw, "INBOX");
        if (!m || !cached.cache.apply_fetched("a", *m).ok())
            return 1;
    }
    raw.reset();
    const long stored = status_kib("VmRSS");
    // Frames are drawn as the app draws them, without the record of every
    // element's text that a test window keeps (which would copy the body
    // into it at every frame); one such frame, after the measures, checks
    // what was drawn.
    w.window().set_inspecting(false);
    pane.update(made.test.app(), [&](durad_ui::reading::ReadingPane& p, durad_ui::reading::ReadingPane::Cx& cx) {
        p.open(made.account, "m1", cx);
    });
    const bool loaded = made.test.run_until([&] { return pane.read(made.test.app()).message.has_value(); },
                                            std::chrono::seconds(120));
    if (!loaded)
        return 1;
    w.draw();
    const double took = std::chrono::duration<double, std::milli>(bench_child::Clock::now() - started).count();
    made.test.run_until_parked();
    w.draw();
    const long peak = status_kib("VmHWM") - with_raw, kept = status_kib("VmRSS") - before,
               opened = status_kib("VmRSS") - stored;
    w.window().set_inspecting(true);
    w.draw();
    if (!w.find("body-m1") || w.text("body-m1").find(kOneLineStart) == std::string::npos)
        return 1;
    std::printf("%ld %ld %ld %.0f\n", peak, kept, opened, took);
    return 0;
}

void one_line_50mb(benchmark::State& state) {
    for (auto _ : state) {
        const bench_child::Ran r =
            bench_child::run({std::filesystem::read_symlink("/proc/self/exe").string(), "--one-line"}, {}, true);
        long peak = 0, kept = 0, opened = 0;
        double took = 0;
        if (!r.ok || std::sscanf(r.out.c_str(), "%ld %ld %ld %lf", &peak, &kept, &opened, &took) != 4) {
            state.SkipWithError("the message's start was not shown");
            break;
        }
        state.SetIterationTime(took / 1000.0);
        state.counters["peak_rise_MB"] = double(peak) * 1024.0 / 1e6;
        state.counters["kept_while_shown_MB"] = double(kept) * 1024.0 / 1e6;
        state.counters["kept_by_the_open_MB"] = double(opened) * 1024.0 / 1e6;
    }
}

} // namespace

BENCHMARK(one_line_50mb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ours_open_to_first_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ours_open_to_first_picture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(w3m_dump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--one-line")
        return one_line_child();
    return run_benchmarks(argc, argv);
}
