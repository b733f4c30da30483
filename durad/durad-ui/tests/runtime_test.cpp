// Mail operations on the runtime and their outcomes back on the UI thread.
#include "durad_ui/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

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

    // Returns the name of the thread the operation runs on, which shows below that it is the
    // runtime's "durad-net".
    auto named = rt.spawn([]() -> core_base::Result<std::string, std::string> {
        return core_base::thread::current_name();
    });
    auto engine = rt.spawn([]() -> core_base::Result<int, core_mail::Error> {
        return core_base::err(core_mail::Error::no_such_message());
    });
    // An exception is not lost with the worker: it arrives as an error outcome with a general
    // text, not with "boom".
    auto thrown = rt.spawn([]() -> core_base::Result<void, std::string> { throw std::runtime_error("boom"); });

    std::vector<std::string> seen;
    // The returned tasks are held to the end of the test, because dropping one silences its
    // callback.
    auto a = run<std::string>(app, named, [&](Outcome<std::string> o, gui::App&) { seen.push_back(*o); });
    auto b = run<int>(app, engine, [&](Outcome<int> o, gui::App&) { seen.push_back(o.error()); });
    auto c = run<void>(app, thrown, [&](Outcome<void> o, gui::App&) { seen.push_back(o.error()); });
    // A dropped UI task hears nothing, though its operation ran.
    bool heard = false;
    {
        auto other = rt.spawn([]() -> core_base::Result<int, std::string> { return 1; });
        // d goes at the closing brace, before the UI loop has run, so its callback cannot have
        // been called by then.
        auto d = run<int>(app, other, [&](Outcome<int>, gui::App&) { heard = true; });
    }
    ASSERT_TRUE(test.run_until([&] { return seen.size() == 3; }));
    // The operations may finish in any order. Sorted by bytes, capitals come before lower case: O,
    // Z, d.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Operace se nepovedla.", "Zpráva na serveru už není.", "durad-net"}));
    // Gives a late callback of the dropped task its chance to run before heard is checked.
    test.run_until_parked();
    EXPECT_FALSE(heard);
}

// Two operations stuck on a server's answer do not hold a third (a send)
// behind them: it runs while they still wait.
TEST(Runtime, AnOperationDoesNotWaitBehindOperationsThatAreStuck) {
    gui::TestApp test;
    gui::App& app = test.app();
    init(app);
    Runtime& rt = Runtime::global(app);
    auto release = std::make_shared<std::promise<void>>();
    // Shared, so that both stuck operations can wait on the one promise.
    std::shared_future<void> released = release->get_future().share();
    auto stuck = [released]() -> core_base::Result<int, std::string> {
        released.wait();
        return 1;
    };
    auto first = rt.spawn(stuck);
    auto second = rt.spawn(stuck);
    auto third = rt.spawn([]() -> core_base::Result<int, std::string> { return 3; });
    std::promise<Outcome<int>> got;
    auto done = got.get_future();
    // Takes the outcome straight from the operation's slot, since no UI loop is run here.
    third.slot()->on_finish([&got](Outcome<int> o) { got.set_value(std::move(o)); });
    // The result is only noted here and asserted after the release; a failed assertion leaves the
    // test at once and would leave the two operations waiting.
    const bool ran = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release->set_value();
    ASSERT_TRUE(ran);
    EXPECT_EQ(*done.get(), 3);
    // Both finish normally once released, so they were waiting and not lost.
    EXPECT_EQ(*first.wait(), 1);
    EXPECT_EQ(*second.wait(), 1);
}

} // namespace
