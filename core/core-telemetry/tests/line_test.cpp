/*
 * Sends events and spans through a real pipeline and compares the JSON lines that reach the
 * journal, character by character and thus with the order of their members. The harness must exist
 * before the first event, because it puts the pipeline in force on the test's thread; its lines()
 * flushes the journal and replaces the varying time by "T". The tests go from plain messages
 * through field values and redaction to values taken over from spans and events the filter drops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <re2/re2.h>

#include "core_telemetry/log.hpp"
#include "support.hpp"

using core_telemetry::log::Bytes;
using core_telemetry::log::DebugText;
using core_telemetry::log::ErrorText;
using core_telemetry::log::Parent;

namespace {
// Stops after a comma so that each test adds the members that follow. It fits info events only,
// which is why the warn line below is written out whole.
const std::string HEAD = R"({"time":"T","level":"info","product":"sevo","instance":"host",)";
}

TEST(JournalLine, MessageOnlyEventAndTimeFormat) {
    support::Harness h;
    SEVO_INFO("core_x", "hello");
    SEVO_WARN("core_x::y", "careful");
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], HEAD + R"("message":"hello","target":"core_x"})");
    EXPECT_EQ(lines[1], R"({"time":"T","level":"warn","product":"sevo","instance":"host",)"
                        R"("message":"careful","target":"core_x::y"})");
    // The time format is checked on the file itself because lines() has already replaced the time.
    // Without multi-line mode ^ matches at the start of the text, so this looks at the first line.
    auto raw = support::read_file(core_telemetry::journal::days(h.tmp.path(), "sevo")[0].path);
    EXPECT_TRUE(re2::RE2::PartialMatch(
        raw, R"re(^\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","level")re"))
        << raw;
}

// Masking goes by the member's name, even for the number 42, but tokens is not taken for a secret.
// Fields named like the line's own members stay inside "fields", so they cannot replace the real
// time or level.
TEST(JournalLine, FieldsAreRedactedAndKeptOutOfTheTopLevel) {
    support::Harness h;
    SEVO_INFO("core_x", "login token=abc&user=me",
              {{"password", 42},
               {"access_token", "xyz"},
               {"tokens", 3},
               {"note", "Authorization: Bearer abc"},
               {"time", "t"},
               {"level", 1},
               {"product", "p"},
               {"instance", "i"},
               {"target", "tg"},
               {"fields", "f"}});
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              HEAD + R"("message":"login token=[redacted]&user=me","target":"core_x","fields":{)"
                     R"("password":"[redacted]","access_token":"[redacted]","tokens":3,)"
                     R"("note":"Authorization: Bearer [redacted]","time":"t","level":1,)"
                     R"("product":"p","instance":"i","target":"tg","fields":"f"}})");
}

TEST(JournalLine, ValueKinds) {
    support::Harness h;
    const unsigned char bytes[] = {0x0A, 0xFF};
    // This is -2^100, and ubig below is 2^64, one more than the largest 64-bit value. Integers
    // beyond 64 bits are written as strings, while 18446744073709551615 still goes out as a
    // number.
    __int128 big = static_cast<__int128>(-1) << 100;
    SEVO_INFO("k", "m",
              {{"nan", std::nan("")},
               {"inf", HUGE_VAL},
               {"quarter", 0.25},
               {"one", 1.0},
               {"neg", -5},
               {"u", 18446744073709551615ull},
               {"big", big},
               {"ubig", static_cast<unsigned __int128>(1) << 64},
               {"yes", true},
               {"bytes", Bytes{bytes, 2}},
               {"empty", Bytes{bytes, 0}},
               {"error", ErrorText{"cannot connect"}},
               {"debug", DebugText{"Thing { a: 1 }"}}});
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], HEAD + R"("message":"m","target":"k","fields":{"nan":null,"inf":null,)"
                               R"("quarter":0.25,"one":1.0,"neg":-5,"u":18446744073709551615,)"
                               R"("big":"-1267650600228229401496703205376",)"
                               R"("ubig":"18446744073709551616","yes":true,"bytes":"[0a ff]",)"
                               R"("empty":"[]","error":"cannot connect",)"
                               R"("debug":"Thing { a: 1 }"}})");
}

// The spans' trace_id, tenant and request_id move to the top level, while user is left out
// altogether. Where two spans give the same name the inner one wins, and the event's own value
// wins over both. The line has trace_id before tenant although the inner span gives them the other
// way round.
TEST(JournalLine, SpanValuesAreLiftedInnerFirstInPlace) {
    support::Harness h;
    auto outer = SEVO_SPAN("core_x", "outer", {{"trace_id", "t1"}, {"user", "u"}});
    auto in_outer = outer.enter();
    auto inner = SEVO_SPAN("core_x", "inner", {{"tenant", "ten"}, {"trace_id", "t2"}});
    {
        auto in_inner = inner.enter();
        SEVO_INFO("core_x", "a");
        SEVO_INFO("core_x", "b", {{"trace_id", "own"}, {"x", 1}});
        // Values recorded later reach only the events that follow, so request_id appears in "c"
        // but not in "a" or "b".
        inner.record("request_id", "r1");
        inner.record("user", "dropped");
        SEVO_INFO("core_x", "c");
        // Both spans are entered here, but the given parent decides: root takes nothing from them,
        // and the explicit parent outer gives t1 instead of t2.
        core_telemetry::log::emit({core_telemetry::log::Level::Info, "core_x", "", 0}, "root", {},
                                  Parent::root());
        core_telemetry::log::emit({core_telemetry::log::Level::Info, "core_x", "", 0}, "explicit",
                                  {}, Parent::of(outer));
    }
    // The inner span still exists but is no longer entered, so trace_id falls back to t1.
    SEVO_INFO("core_x", "d");
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              HEAD + R"("trace_id":"t2","tenant":"ten","message":"a","target":"core_x"})");
    EXPECT_EQ(lines[1], HEAD + R"("trace_id":"own","tenant":"ten","message":"b","target":"core_x",)"
                               R"("fields":{"x":1}})");
    EXPECT_EQ(lines[2], HEAD + R"("trace_id":"t2","tenant":"ten","request_id":"r1",)"
                               R"("message":"c","target":"core_x"})");
    EXPECT_EQ(lines[3], HEAD + R"("message":"root","target":"core_x"})");
    EXPECT_EQ(lines[4], HEAD + R"("trace_id":"t1","message":"explicit","target":"core_x"})");
    EXPECT_EQ(lines[5], HEAD + R"("trace_id":"t1","message":"d","target":"core_x"})");
}

namespace {

// However deep the spans nest, the outermost one's values reach the line.
void nest_spans(int depth) {
    if (depth == 0) {
        SEVO_INFO("core_x", "deep");
        return;
    }
    // These spans carry just user, which is not lifted, so none of them hides the outermost
    // trace_id. Each stays entered until the deeper call returns, so all 100 are open when the
    // event is sent.
    auto span = SEVO_SPAN("core_x", "level", {{"user", "u"}});
    auto entered = span.enter();
    nest_spans(depth - 1);
}

} // namespace

TEST(JournalLine, TheOutermostOfManySpansIsLifted) {
    support::Harness h;
    auto outer = SEVO_SPAN("core_x", "outer", {{"trace_id", "t0"}});
    auto in_outer = outer.enter();
    nest_spans(100);
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], HEAD + R"("trace_id":"t0","message":"deep","target":"core_x"})");
}

// A span below the filter's level can still be entered, but it has no effect: its tenant must not
// show up in the event that is kept.
TEST(JournalLine, FilteredEventsAndSpansLeaveNothing) {
    support::Harness h("info");
    SEVO_DEBUG("core_x", "dropped");
    auto span = SEVO_SPAN_AT(core_telemetry::log::Level::Debug, "core_x", "s", {{"tenant", "t"}});
    EXPECT_FALSE(span.enabled());
    auto entered = span.enter();
    SEVO_INFO("core_x", "kept");
    auto lines = h.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], HEAD + R"("message":"kept","target":"core_x"})");
}
