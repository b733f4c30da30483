// Mail operations on the runtime and their outcomes back on the UI thread.
#include "durad_ui/runtime.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core_base/thread.hpp"
#include "core_mail/error.hpp"
#include "gui/headless.hpp"

namespace {

using namespace durad_ui::runtime;

TEST(Runtime, OutcomesOfValuesErrorsAndFailuresReachTheUiThread) {
    gui::TestApp test;
    gui::App& app = test.app();
    init(app);
    init(app); // a second start keeps the first runtime
    Runtime& rt = Runtime::global(app);

    auto named = rt.spawn([]() -> core_base::Result<std::string, std::string> {
        return core_base::thread::current_name();
    });
    auto engine = rt.spawn([]() -> core_base::Result<int, core_mail::Error> {
        return core_base::err(core_mail::Error::no_such_message());
    });
    auto thrown = rt.spawn([]() -> core_base::Result<void, std::string> { throw std::runtime_error("boom"); });

    std::vector<std::string> seen;
    auto a = run<std::string>(app, named, [&](Outcome<std::string> o, gui::App&) { seen.push_back(*o); });
    auto b = run<int>(app, engine, [&](Outcome<int> o, gui::App&) { seen.push_back(o.error()); });
    auto c = run<void>(app, thrown, [&](Outcome<void> o, gui::App&) { seen.push_back(o.error()); });
    // A dropped UI task hears nothing, though its operation ran.
    bool heard = false;
    {
        auto other = rt.spawn([]() -> core_base::Result<int, std::string> { return 1; });
        auto d = run<int>(app, other, [&](Outcome<int>, gui::App&) { heard = true; });
    }
    ASSERT_TRUE(test.run_until([&] { return seen.size() == 3; }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Operace se nepovedla.", "Zpráva na serveru už není.", "durad-net"}));
    test.run_until_parked();
    EXPECT_FALSE(heard);
}

} // namespace
