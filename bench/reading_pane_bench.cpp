// Opening a 200 KB HTML newsletter with 30 inline pictures from the mail
// cache in the reading pane, from the open to the pane's first frame with
// the message drawn (and, apart, to the frame with its first picture drawn),
// against w3m dumping the same HTML as text, timed as one whole process.
// The account is offline, so the cache alone answers, as it does for a
// message read before.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

#include "child_process.hpp"
#include "core_base/text.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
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
// fetched message.
struct Cached {
    ScratchDir scratch{"sevo-reading-bench"};
    core_mail::cache::Cache cache;
    Cached() : cache(open()) {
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

void ours(benchmark::State& state, bool all_pictures) {
    Cached cached;
    gui::TestApp test;
    durad_ui::window::init(test.app());
    kit::init(test.app());
    test.app().set_asset_source([](std::string_view) -> std::optional<std::string> {
        return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
    });
    auto account = test.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
        auto a = durad_ui::account::Account::create("a", "a", std::make_shared<Refused>(), cached.cache, cx);
        a.pump.cancel();
        return a;
    });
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

} // namespace

BENCHMARK(ours_open_to_first_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ours_open_to_first_picture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(w3m_dump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
