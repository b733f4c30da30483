// Rules: their stored form, what a reader skips, and which actions apply.
#include "core_mail/rules.hpp"

#include "cache/cache_rows.hpp"
#include "core_mail/cache.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core_mail::rules;
using core_mail::mail::Address;
using core_mail::mail::Summary;

// An absent sender list can be passed as well as a filled one, which the last part of the matching
// test relies on.
Summary message(std::string subject, std::optional<std::vector<Address>> from) {
    Summary s;
    s.id = "m1";
    s.subject = std::move(subject);
    s.from = std::move(from);
    return s;
}

// The id and name are fixed, so two rules built from equal parts compare equal. The reading test
// uses this to recognise the empty rule it stored.
Rule rule(std::vector<Condition> conditions, std::vector<Action> actions, bool enabled = true) {
    return Rule{"r", "pravidlo", enabled, std::move(conditions), std::move(actions)};
}

TEST(Rules, StoredFormAndWhatReadersSkip) {
    // The quotes inside the second condition check escaping in both directions. An action with a
    // value is stored as an object with one key, an action without one as a plain string.
    Rule r{"1", "Faktury", true, {SubjectContains{"faktura"}, FromContains{"\"x\""}}, {MoveTo{"MB3"}, MarkRead{}, Flag{}}};
    std::string text = stored_form(r);
    EXPECT_EQ(text, R"({"id":"1","name":"Faktury","enabled":true,"conditions":[{"SubjectContains":"faktura"},)"
                    R"({"FromContains":"\"x\""}],"actions":[{"MoveTo":"MB3"},"MarkRead","Flag"]})");
    EXPECT_EQ(read_rule(text).value(), r);
    // The reader takes more than the writer produces: the fields as an array in their stored
    // order, and an action without a value as an object holding null. Both must give the same rule
    // as the usual form.
    EXPECT_EQ(read_rule(R"(["1","Faktury",true,[{"SubjectContains":"faktura"},{"FromContains":"\"x\""}],)"
                        R"([{"MoveTo":"MB3"},{"MarkRead":null},"Flag"]])")
                  .value(),
              r);
    // Each text breaks one thing: missing fields, a value left out, an unknown condition, two
    // actions in one object, a name in the wrong case, or a key given twice. The first entry is
    // used again below as an unreadable row, so it must stay unreadable.
    const char* bad[] = {
        R"({"id":"1"})",
        R"({"id":"1","name":"n","enabled":true,"conditions":["FromContains"],"actions":[]})",
        R"({"id":"1","name":"n","enabled":true,"conditions":[{"ToContains":"a"}],"actions":[]})",
        R"({"id":"1","name":"n","enabled":true,"conditions":[],"actions":["MoveTo"]})",
        R"({"id":"1","name":"n","enabled":true,"conditions":[],"actions":[{"Flag":null,"MarkRead":null}]})",
        R"({"id":"1","name":"n","enabled":true,"conditions":[],"actions":["flag"]})",
        R"({"id":"1","id":"2","name":"n","enabled":true,"conditions":[],"actions":[]})",
        // A condition or an action given twice in one object.
        R"({"id":"1","name":"n","enabled":true,"conditions":[{"FromContains":"a","FromContains":"b"}],"actions":[]})",
        R"({"id":"1","name":"n","enabled":true,"conditions":[],"actions":[{"MoveTo":"x","MoveTo":"y"}]})",
    };
    for (const char* b : bad)
        EXPECT_FALSE(read_rule(b).ok()) << b;

    // The rows of the account's rules as the rules pass reads them, one by
    // one: those whose body does not read are passed over.
    test_peer::TempDir dir;
    auto cache = core_mail::cache::open(dir.path());
    ASSERT_TRUE(cache.ok()) << cache.error().text();
    namespace st = core_mail::cache::statements;
    ASSERT_TRUE(core_mail::cache::run(*cache, st::kUpsertAccount, {"a1", "Účet", "imap://x", "jana"}).ok());
    // Unreadable rows stand both first and between the good ones. Of the four, only the second and
    // the last may come out, in that order.
    const std::string rows[] = {bad[0], text, "not json", stored_form(rule({}, {}))};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        ASSERT_TRUE(core_mail::cache::run(*cache, st::kInsertRule,
                                          {"a1", "r" + std::to_string(i), std::to_string(i), rows[i]})
                        .ok());
    std::vector<Rule> read;
    auto done = core_mail::cache::read_rows(*cache, st::kSelectRules, {"a1"},
                                            [&](core_mail::cache::sql::Statement& s) -> core_mail::cache::sql::Result<void> {
                                                for (;;) {
                                                    // Three outcomes have to be told apart: an error
                                                    // ends the reading with that error, an empty value
                                                    // means the rows have run out, and otherwise there
                                                    // is a rule. The skipping happens inside the call,
                                                    // so this loop never sees an unreadable row.
                                                    auto next = next_rule(s);
                                                    if (!next)
                                                        return core_base::err(std::move(next.error()));
                                                    if (!*next)
                                                        return core_base::ok;
                                                    // The first dereference opens the result and the
                                                    // second the optional inside it. Both were checked
                                                    // just above.
                                                    read.push_back(std::move(**next));
                                                }
                                            });
    ASSERT_TRUE(done.ok()) << done.error().text();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], r);
    EXPECT_EQ(read[1], rule({}, {}));
}

TEST(Rules, DecideFoldsBothSidesAndKeepsTheOrder) {
    // Capitals and diacritics in the message let the cases differ from it in both: "RIJEN" has to
    // find "říjen", and "dvorak" has to find "Dvořák".
    Summary m = message("Vaše FAKTURA za říjen", std::vector<Address>{{"petr@example.org", "Petr Dvořák"}});
    struct Case {
        const char* what;
        std::vector<Rule> rules;
        std::size_t actions;
    };
    const Case cases[] = {
        {"subject in capitals, spaces around", {rule({SubjectContains{"  faktura "}}, {Flag{}})}, 1},
        {"no diacritics in the condition", {rule({SubjectContains{"RIJEN"}}, {Flag{}})}, 1},
        {"display name", {rule({FromContains{"dvorak"}}, {Flag{}})}, 1},
        {"across name and address", {rule({FromContains{"dvořák petr@"}}, {Flag{}})}, 1},
        {"disabled", {rule({SubjectContains{"faktura"}}, {Flag{}}, false)}, 0},
        {"no conditions", {rule({}, {Flag{}})}, 0},
        {"blank condition", {rule({SubjectContains{"   "}}, {Flag{}})}, 0},
        {"one condition fails", {rule({SubjectContains{"faktura"}, FromContains{"eva"}}, {Flag{}})}, 0},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(decide(c.rules, m).size(), c.actions) << c.what;
    }

    // A message without a sender fails the sender condition instead of matching it.
    EXPECT_TRUE(decide({rule({FromContains{"petr"}}, {Flag{}})}, message("x", std::nullopt)).empty());
    // Both rules match, and the first does not stop the second. The actions come out rule by rule
    // and, within a rule, as written: MoveTo, then MarkRead, then Flag.
    std::vector<Rule> two{rule({SubjectContains{"faktura"}}, {MoveTo{"a"}}),
                          rule({FromContains{"petr"}}, {MarkRead{}, Flag{}})};
    auto got = decide(two, m);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(*got[0], Action(MoveTo{"a"}));
    EXPECT_EQ(*got[1], Action(MarkRead{}));
    EXPECT_EQ(*got[2], Action(Flag{}));
}

} // namespace
