/*
 * Pins down how a filter text is read and what the resulting filter lets through: strict parsing
 * first, then the level chosen for a target, then directives for spans. Levels come back as
 * numbers that grow with severity, trace being 0 and debug 1, so the lowest number is the most
 * verbose.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "core_telemetry/filter.hpp"

using core_telemetry::filter::Filter;
using core_telemetry::log::Level;

// Empty directives, spaces around a directive and capitals in a level are accepted. One bad
// directive fails the whole text, even beside a valid one, as in info,core_mail=loud.
TEST(Filter, ParsesStrictly) {
    for (const char* good :
         {"", "info", "INFO,,core_mail=debug", "core_mail", "a::b=off", "core_x[sync]=trace",
          "[sync{account=^a.*}]=debug", "[{trace_id}]", " warn , x=error "})
        EXPECT_TRUE(Filter::parse(good)) << good;
    for (const char* bad :
         {"info=verbose", "info,core_mail=loud", "core mail=info", "x=", "[]=info", "[s{}]=info",
          "[s{a=(}]=info", "x[s=info", "=info", "x=info=debug"})
        EXPECT_FALSE(Filter::parse(bad)) << bad;
    auto err = Filter::parse("info,core_mail=loud");
    ASSERT_FALSE(err);
    EXPECT_NE(err.error().text().find("core_mail=loud"), std::string::npos);
}

// The longer matching prefix decides even when it is stricter: with core=trace,core_mail=error a
// warning from core_mail is dropped. A prefix need not end at ::, so core covers core_base. A
// target that nothing matches is off.
TEST(Filter, MostSpecificTargetDecides) {
    struct Case {
        const char* filter;
        Level level;
        const char* target;
        bool on;
    } cases[] = {
        {"info", Level::Info, "core_telemetry::client", true},
        {"info", Level::Error, "x", true},
        {"info", Level::Debug, "x", false},
        {"", Level::Error, "x", false},
        {"core_mail=debug", Level::Debug, "core_mail::imap", true},
        {"core_mail=debug", Level::Info, "core_telemetry::client", false},
        {"warn,core_mail=trace", Level::Trace, "core_mail", true},
        {"warn,core_mail=trace", Level::Info, "core_kit", false},
        {"core=trace,core_mail=error", Level::Warn, "core_mail", false},
        {"core=trace,core_mail=error", Level::Warn, "core_base", true},
        {"info,core_telemetry::client=off", Level::Error, "core_telemetry::client", false},
        {"core_mail", Level::Trace, "core_mail", true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(Filter::parse(c.filter)->enabled(c.level, c.target), c.on)
            << c.filter << " / " << c.target;
    }
    EXPECT_EQ(Filter::parse("warn,core_mail=debug")->most_verbose(), 1);
    EXPECT_EQ(Filter::parse("")->most_verbose(), core_telemetry::filter::OFF);
}

// A span that fails on its field pattern or target gets no level at all, not the plain error
// level. The [fetch] directive asks for neither, so it matches even with a null field list.
TEST(Filter, SpanDirectivesMatchNameTargetAndFields) {
    auto f = Filter::parse("error,core_mail[sync{account=^a.*}]=debug,[fetch]=trace").value();
    std::vector<std::pair<std::string, std::string>> alice{{"account", "alice"}};
    std::vector<std::pair<std::string, std::string>> bob{{"account", "bob"}};
    EXPECT_EQ(f.span_level({"sync", "core_mail::imap", &alice}), 1);
    EXPECT_EQ(f.span_level({"sync", "core_mail::imap", &bob}), std::nullopt);
    EXPECT_EQ(f.span_level({"sync", "core_kit", &alice}), std::nullopt);
    EXPECT_EQ(f.span_level({"fetch", "anything", nullptr}), 0);
}
