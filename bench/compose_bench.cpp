// The compose window of a reply that quotes a 200 KB HTML message, in a
// headless window: one typed character in the body, from the input
// handler through the window's layout to its paint (the goal: within one
// 60 Hz frame, 16.7 ms). Two quotes: a report laid out as one long table,
// and a letter of plain paragraphs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/assets.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/window.hpp"
#include "gui/headless.hpp"
#include "kit/kit.hpp"
#include "richtext/editor.hpp"
#include "fresh_mail_cache.hpp"

namespace {

// A long report as people mail them: numbered items, each with a table row
// of figures, a quoted remark and a link, until its HTML is 200 KB long.
std::string quoted_html() {
    std::string out = "<div><p>Posílám souhrn za čtvrtletí:</p><table border='1'>";
    for (int item = 0; out.size() < 200 * 1024; ++item) {
        const std::string n = std::to_string(item);
        out += "<tr><td>Položka " + n + "</td><td>" + std::to_string(item * 37 % 1000) + " Kč</td><td><i>" +
               (item % 2 ? "schváleno" : "čeká") + "</i></td></tr>";
        if (item % 10 == 9)
            out += "</table><blockquote>Poznámka k bloku " + n +
                   ": prosím o kontrolu částek a <b>doplnění</b> chybějících údajů do pátku.</blockquote>"
                   "<p>Podrobnosti: <a href='https://intranet.example.org/souhrn/" + n +
                   "'>souhrn</a></p><table border='1'>";
    }
    return out + "</table><p>Děkuji, Petr</p></div>";
}

// An account that never gets its sign-in: the window works offline.
class NoSignIn final : public core_mail::account::Credentials {
public:
    core_base::Result<core_mail::account::Grant, core_mail::account::Denied> grant() const override {
        return core_base::err(core_mail::account::Denied{core_mail::account::Denied::Kind::NoPassword, 0, {}});
    }
};

// Paragraphs only: a long letter of plain text, 200 KB of HTML.
std::string paragraphs_html() {
    std::string out;
    for (int p = 0; out.size() < 200 * 1024; ++p)
        out += "<p>Odstavec " + std::to_string(p) + " dlouhého dopisu, ve kterém se píše o <b>všem</b> možném.</p>";
    return out;
}

void typed(benchmark::State& state, const std::string& html) {
    FreshMailCache cached("sevo-compose-bench");
    gui::TestApp test;
    durad_ui::window::init(test.app());
    kit::init(test.app());
    // The mail icons the window draws, as the app hands them out.
    test.app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
        auto icon = durad_ui::assets::Mail::load(path);
        return icon ? std::optional<std::string>(*icon) : std::nullopt;
    });
    auto account = test.app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
        auto a = durad_ui::account::Account::create("a", "a", std::make_shared<NoSignIn>(), *cached.cache, cx);
        a.pump.cancel();
        return a;
    });
    core_mail::mail::Message original;
    original.summary.id = "m1";
    original.summary.subject = "Zpravodaj";
    original.summary.from = std::vector<core_mail::mail::Address>{{"news@example.org", "Zpravodaj"}};
    original.summary.received_at = "2026-12-18T08:00:00Z";
    original.html = html;
    durad_ui::compose::open(account, durad_ui::compose::Kind::Reply, original, std::nullopt, test.app());
    test.run_until_parked();
    const auto ids = test.app().windows();
    if (ids.empty())
        throw std::runtime_error("no compose window");
    gui::TestWindow w(test, ids.back());
    auto compose = *std::static_pointer_cast<gui::Entity<durad_ui::compose::Compose>>(w.window().root_holder());
    compose.read(test.app()).body.update(test.app(), [](richtext::RichText& rt, richtext::RichText::Cx&) {
        rt.spell_check = false;
    });
    w.window().set_active(true);
    w.draw();
    double worst = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = w.window().frame_count();
        const auto started = std::chrono::steady_clock::now();
        w.type_text("a"); // the input handler, then the frames it asked for
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        frames += w.window().frame_count() - before;
    }
    state.counters["worst_ms"] = worst;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}
void BM_TypedCharacterInAReplyFrame(benchmark::State& state) { typed(state, quoted_html()); }
BENCHMARK(BM_TypedCharacterInAReplyFrame)->Unit(benchmark::kMillisecond);
void BM_TypedCharacterInAReplyOfParagraphs(benchmark::State& state) { typed(state, paragraphs_html()); }
BENCHMARK(BM_TypedCharacterInAReplyOfParagraphs)->Unit(benchmark::kMillisecond);

} // namespace
