// The message list's state as its operations leave it.
#include "durad_ui/messages.hpp"
#include "core_base/env.hpp"

#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/sockets.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "core_mail/imap.hpp"
#include "core_mail/outbox.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/categories.hpp"
#include "kit/kit.hpp"
#include "kit/theme.hpp"
#include "mail_fixture.hpp"

namespace {

using durad_ui::messages::MessageList;
using mail_fixture::box;

// Builds a row with a fixed received time, so rows made here fall on one day and under one heading
// unless a test sets another time. The $flagged key is added just for flagged rows; otherwise
// keywords stays without it.
core_mail::mail::Summary entry(std::string id, bool flagged = false) {
    core_mail::mail::Summary s;
    s.id = std::move(id);
    s.received_at = "2026-12-19T10:00:00Z";
    if (flagged)
        s.keywords["$flagged"] = true;
    return s;
}

// Reads the ids in row order, so a comparison checks which rows are left and their order at once.
std::vector<std::string> ids(const MessageList& l) {
    std::vector<std::string> out;
    for (const auto& r : l.rows)
        out.push_back(r.id);
    return out;
}

// Member order matters: list is created through m.app(), so m has to be declared, and thus built,
// before it.
struct ListFixture {
    ListFixture() { kit::init(m.app()); }
    mail_fixture::Mail m;
    gui::Entity<MessageList> list =
        m.app().new_entity<MessageList>([](gui::Context<MessageList>&) { return MessageList{}; });
    // Reads the entity anew on each call. What it returns is a reference into the live list, so a
    // value to compare with later has to be copied out first.
    const MessageList& l() { return list.read(m.app()); }
    // Runs f inside an entity update, which is where the Context that open, search, refresh and
    // the setters ask for comes from.
    template <class F> void with(F&& f) {
        list.update(m.app(), [&](MessageList& x, gui::Context<MessageList>& cx) { f(x, cx); });
    }
};

// The selection keeps its index, so the row that follows the removed one moves into it: without b,
// index 1 is c. Where that index would lie past the end it steps back, from 2 to 1 once c is gone,
// and an emptied list has no selection. An unknown id changes nothing. With nothing selected,
// removing a is expected to select index 0.
TEST(MessageList, RemovingMovesTheSelectionOn) {
    struct Case {
        std::vector<std::string> rows;
        std::optional<std::size_t> selected;
        std::string removed;
        std::vector<std::string> left;
        std::optional<std::size_t> now;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, 1, "b", {"a", "c"}, 1},
        {{"a", "b", "c"}, 2, "c", {"a", "b"}, 1},
        {{"a"}, 0, "a", {}, std::nullopt},
        {{"a", "b"}, 0, "x", {"a", "b"}, 0},
        {{"a", "b"}, std::nullopt, "a", {"b"}, 0},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        MessageList l;
        for (const auto& id : c.rows)
            l.rows.push_back(entry(id));
        // Rows and selection are written straight into the fields, so remove is tested without
        // set_rows having run.
        l.selected = c.selected;
        l.remove(c.removed);
        EXPECT_EQ(ids(l), c.left) << c.removed;
        EXPECT_EQ(l.selected, c.now) << c.removed;
    }
}

// set_rows carries the selection over by message id. When the selected id is no longer among the
// new rows the selection is cleared, so it can't point past a shorter list.
TEST(MessageList, NewRowsKeepTheSelectedMessageAndTheFlaggedFilter) {
    MessageList l;
    l.set_rows({entry("a"), entry("b"), entry("c")});
    ASSERT_EQ(l.sections.size(), 1u);
    // A section's end is exclusive: three rows of the same day give one section from 0 to 3.
    EXPECT_EQ(l.sections[0].end, 3u);
    l.selected = 1;
    l.set_rows({entry("x"), entry("b")});
    EXPECT_EQ(l.selected, 1u) << "b moved";
    l.set_rows({entry("x")});
    EXPECT_FALSE(l.selected) << "b went";
    // Setting the field alone filters nothing yet; the filter takes effect in the next set_rows,
    // which drops b and keeps a and c in their order.
    l.flagged_only = true;
    l.set_rows({entry("a", true), entry("b"), entry("c", true)});
    EXPECT_EQ(ids(l), (std::vector<std::string>{"a", "c"}));
}

// Follows one list through open, search, scope and close, with generation showing which calls
// start a new request. Both accounts have a folder with the id "in", so the list has to tell
// folders apart by account and id together.
TEST(MessageList, OpeningSearchingAndScope) {
    ListFixture f;
    auto a = f.m.quiet("a");
    auto b = f.m.quiet("b");
    f.with([&](MessageList& l, auto& cx) {
        l.open(a, box("in", "inbox"), cx);
        l.set_rows({entry("m1"), entry("m2")});
        l.selected = 1;
        l.total = 2;
    });
    // A copy, since l() returns a reference and the next open raises the counter.
    const auto generation = f.l().generation;
    f.with([&](MessageList& l, auto& cx) { l.open(a, box("in", "inbox"), cx); });
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"m1", "m2"})) << "the same folder keeps its rows";
    EXPECT_EQ(f.l().selected, 1u);
    // Opening the folder that is already open still counts as a new request, though its rows and
    // selection stay.
    EXPECT_EQ(f.l().generation, generation + 1);
    f.with([&](MessageList& l, auto& cx) { l.open(b, box("in", "inbox"), cx); });
    EXPECT_TRUE(f.l().rows.empty()) << "another account's folder of the same id";
    EXPECT_FALSE(f.l().total);

    // The search text is trimmed before it is stored and compared, so "  faktura " and "faktura"
    // are one query and the second call starts no request.
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("  faktura "), cx); });
    EXPECT_EQ(f.l().query, "faktura");
    const auto searched = f.l().generation;
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("faktura"), cx); });
    EXPECT_EQ(f.l().generation, searched) << "the same text changes nothing";
    f.with([&](MessageList& l, auto& cx) { l.set_everywhere(true, cx); });
    EXPECT_TRUE(f.l().everywhere);
    EXPECT_EQ(f.l().generation, searched + 1) << "a new scope for the running search";
    // Text of nothing but spaces trims to nothing and ends the search: query becomes unset, not an
    // empty string.
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("   "), cx); });
    EXPECT_FALSE(f.l().query);

    f.with([&](MessageList& l, auto& cx) {
        // Only m1 gets an owner here, so the checks after close tell a kept owner from an id that
        // has none.
        l.owners = {{"m1", "b"}};
        l.close(cx);
    });
    EXPECT_FALSE(f.l().folder);
    EXPECT_FALSE(f.l().account);
    EXPECT_EQ(f.l().owner("m1"), "b") << "the hits' owners stay";
    EXPECT_FALSE(f.l().owner("m2"));
}

} // namespace

namespace {

// The smallest root view a window needs to draw the list. It holds the same entity handle as the
// fixture, so changes made through ListFixture::with show in the window.
struct ListRoot {
    gui::Entity<MessageList> list;
    gui::AnyElement render(gui::Window&, gui::Context<ListRoot>&) { return gui::view(list); }
};

// So far the list draws its note and nothing else; the note is plain text.
TEST(MessageList, DrawsItsNote) {
    ListFixture f;
    auto w = f.m.test.open_window<ListRoot>({400, 300}, [&](gui::Window&, gui::Context<ListRoot>&) {
        return ListRoot{f.list};
    });
    // Without a note the element isn't drawn at all, so find comes back empty; the last check
    // expects the same after the note is taken away.
    EXPECT_FALSE(w.find("message-list-note"));
    f.with([](MessageList& l, auto& cx) { l.set_note(std::string("Server neodpovídá <b>"), cx); });
    // Lets the pending work finish after the update, so the text is read from a window that has
    // seen the new note.
    f.m.test.run_until_parked();
    EXPECT_EQ(w.text("message-list-note"), "Server neodpovídá <b>");
    f.with([](MessageList& l, auto& cx) { l.set_note(std::nullopt, cx); });
    f.m.test.run_until_parked();
    EXPECT_FALSE(w.find("message-list-note"));
}

// A server that ends every connection with BYE as it opens: the folder's
// first refresh fails (asked twice), and the empty list says why rather
// than that the folder is empty.
TEST(MessageList, AFailedFirstRefreshSaysWhatHappened) {
    ListFixture f;
    std::uint16_t port = 0;
    // The listener comes before the account settings because they need the port it was given.
    const int listener = test_peer::loopback_listener(port, 4);
    ASSERT_GE(listener, 0);
    // Counted on the server thread and read on the test's, hence atomic.
    std::atomic<int> served{0};
    // The loop ends when accept fails, which the test brings about at its end by shutting the
    // listener down. Until the join, the checks are EXPECT and not ASSERT: a fatal one would
    // return with the thread still joinable, and destroying it would terminate the process.
    std::thread server([&] {
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            const std::string bye = "* BYE going down\r\n";
            (void)!::write(fd, bye.data(), bye.size());
            ::close(fd);
            ++served;
        }
    });
    core_mail::account::ImapSettings s;
    s.imap = {"127.0.0.1", port, core_mail::account::Security::Plain, "jana"};
    auto a = f.m.quiet("a");
    // Gives the quiet account an IMAP backend on the loopback port before the folder is opened, so
    // that open has a server to ask.
    a.update(f.m.app(), [&](durad_ui::account::Account& acc, auto&) {
        acc.backend = core_mail::mail::Backend(core_mail::imap::Imap(s, "heslo"));
    });
    auto w = f.m.test.open_window<ListRoot>({400, 300}, [&](gui::Window&, gui::Context<ListRoot>&) {
        return ListRoot{f.list};
    });
    f.with([&](MessageList& l, auto& cx) { l.open(a, box("INBOX", "inbox"), cx); });
    // The failure comes back over a real socket, so the test waits for the note itself, up to the
    // shared deadline.
    EXPECT_TRUE(f.m.test.run_until([&] { return w.find("message-list-note").has_value(); }, test_peer::time_left()));
    // The note has two parts: what could not be done, then the reason, here a connection that
    // broke off.
    EXPECT_EQ(w.text("message-list-note"), "Zprávy se nepodařilo načíst. Server neodpovídá: spojení se přerušilo");
    EXPECT_EQ(served, 2);
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    // Has to come after the shutdown: while accept still blocks, join would never return.
    server.join();
}

} // namespace

namespace {

using core_base::time::TimePoint;
namespace messages = durad_ui::messages;

// The local zone of the tests and a clock the test sets.
TimePoint fixed_now;
// A plain function over a global, so moving the time takes one assignment to fixed_now and the
// clock need not be installed again.
TimePoint fixed_clock() { return fixed_now; }

// Makes times read as Prague local time and holds "now" still while it lives. The destructor hands
// back nullptr, so later tests do not run on fixed_now. Two of these should not overlap, because
// the first to go takes the clock from the other.
struct PragueClock {
    explicit PragueClock(std::string_view at) {
        // TZ has to be in the environment before tzset, which reads it from there.
        core_base::env::set("TZ", "Europe/Prague");
        ::tzset();
        set(at);
        messages::set_clock(&fixed_clock);
    }
    // The text must be a valid RFC 3339 time, as the parsed result is dereferenced unchecked.
    void set(std::string_view at) { fixed_now = *core_base::time::parse_rfc3339(at); }
    ~PragueClock() { messages::set_clock(nullptr); }
};

// The text gets longer with distance: the time alone for the same local day, weekday and date for
// the days just past, the date alone beyond those, and the year once it differs and no weekday is
// shown. A time that can't be parsed gives an empty text.
TEST(MessageTimes, TimeTextsInTheLocalZone) {
    struct Case {
        const char* now;
        const char* received;
        const char* shown;
    };
    // Seen from 16 December, the 10th is six days back and keeps its weekday, while the 9th is
    // seven back and loses it. 20:40 is still ahead at noon but belongs to today, so it shows as a
    // time; tomorrow, the 17th, gets its date without a weekday.
    const Case cases[] = {
        // Tuesday 16 December 2025.
        {"2025-12-16T12:00:00+01:00", "2025-12-16T00:00:00+01:00", "0:00"},
        {"2025-12-16T12:00:00+01:00", "2025-12-16T07:05:00+01:00", "7:05"},
        {"2025-12-16T12:00:00+01:00", "2025-12-16T20:40:00+01:00", "20:40"},
        {"2025-12-16T12:00:00+01:00", "2025-12-15T23:59:00+01:00", "po 15. 12."},
        {"2025-12-16T12:00:00+01:00", "2025-12-10T09:00:00+01:00", "st 10. 12."},
        {"2025-12-16T12:00:00+01:00", "2025-12-09T09:00:00+01:00", "9. 12."},
        {"2025-12-16T12:00:00+01:00", "2025-12-17T09:00:00+01:00", "17. 12."},
        {"2025-12-16T12:00:00+01:00", "2026-01-05T09:00:00+01:00", "5. 1. 2026"},
        {"2025-12-16T12:00:00+01:00", "16. 12. 2025", ""},
        // Across the year: two days back keeps no year, a week back has one.
        {"2026-01-02T12:00:00+01:00", "2025-12-31T10:00:00+01:00", "st 31. 12."},
        {"2026-01-02T12:00:00+01:00", "2025-12-20T10:00:00+01:00", "20. 12. 2025"},
        // The offset only names the instant; summer time is the instant's own.
        {"2025-03-05T12:00:00+01:00", "2025-03-01T22:30:00-01:00", "ne 2. 3."},
        {"2025-03-05T12:00:00+01:00", "2025-03-02T00:30:00Z", "ne 2. 3."},
        {"2025-06-11T12:00:00Z", "2025-06-10T22:30:00Z", "0:30"},
    };
    PragueClock clock(cases[0].now);
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        clock.set(c.now);
        EXPECT_EQ(messages::when(c.received), c.shown) << c.received << " at " << c.now;
    }
    clock.set("2025-03-02T12:00:00+01:00");
    // 23:30 at -01:00 and 00:30Z are one instant, 1:30 in Prague in winter. The texts must agree
    // although the two strings carry different dates.
    EXPECT_EQ(messages::when("2025-03-01T23:30:00-01:00"), messages::when("2025-03-02T00:30:00Z"));
    EXPECT_EQ(messages::when("2025-03-01T23:30:00-01:00"), "1:30");
}

// Writes each section as name and half-open range: "Dnes 0-2" covers rows 0 and 1.
std::vector<std::string> headings(const MessageList& l) {
    std::vector<std::string> out;
    for (const auto& s : l.sections)
        out.push_back(s.name + " " + std::to_string(s.start) + "-" + std::to_string(s.end));
    return out;
}

// Takes the received time as it comes, unparsed, so a test can also put in text that is no time.
core_mail::mail::Summary at(std::string id, std::string received) {
    core_mail::mail::Summary s = entry(std::move(id));
    s.received_at = std::move(received);
    return s;
}

// Headings come from local calendar days and weeks that begin on Monday, not from spans of hours.
// Sections are runs of neighbouring rows with the same heading, in the order the rows came.
TEST(MessageTimes, DateSections) {
    struct Case {
        const char* now;
        std::vector<const char*> received;
        std::vector<std::string> sections;
    };
    // In the first case the row "not a time" joins the section before it. Monday the 15th at 0:10
    // is still this week, while Sunday the 14th at 23:50 is last week. Week headings go before
    // month ones: 24 November is "Před třemi týdny" although it lies in last month, and the 23rd,
    // a day earlier, is the first to get "Minulý měsíc".
    const std::vector<Case> cases = {
        // Thursday 18 December 2025: this week's days by name.
        {"2025-12-18T12:00:00+01:00",
         {"2025-12-18T08:00:00+01:00", "not a time", "2025-12-17T23:00:00+01:00", "2025-12-16T10:00:00+01:00",
          "2025-12-15T00:10:00+01:00", "2025-12-14T23:50:00+01:00", "2025-12-08T10:00:00+01:00",
          "2025-12-01T10:00:00+01:00", "2025-11-24T10:00:00+01:00", "2025-11-23T10:00:00+01:00",
          "2024-11-23T10:00:00+01:00"},
         {"Dnes 0-2", "Včera 2-3", "Úterý 3-4", "Pondělí 4-5", "Minulý týden 5-7", "Před dvěma týdny 7-8",
          "Před třemi týdny 8-9", "Minulý měsíc 9-10", "Starší 10-11"}},
        // Wednesday 31 December: earlier this month, and last month.
        {"2025-12-31T12:00:00+01:00",
         {"2025-12-29T10:00:00+01:00", "2025-12-07T10:00:00+01:00", "2025-11-30T10:00:00+01:00"},
         {"Pondělí 0-1", "Dříve v tomto měsíci 1-2", "Minulý měsíc 2-3"}},
        // On a Monday no day has its name: the day before is yesterday, the rest last week.
        {"2025-12-15T09:00:00+01:00",
         {"2025-12-14T10:00:00+01:00", "2025-12-12T10:00:00+01:00", "2025-12-08T10:00:00+01:00"},
         {"Včera 0-1", "Minulý týden 1-3"}},
        // Hits in the order of their rank: a heading can come twice.
        {"2025-12-18T12:00:00+01:00",
         {"2025-12-18T08:00:00+01:00", "2023-01-01T10:00:00Z", "2025-12-18T07:00:00+01:00"},
         {"Dnes 0-1", "Starší 1-2", "Dnes 2-3"}},
    };
    PragueClock clock(cases[0].now);
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        clock.set(c.now);
        MessageList l;
        std::vector<core_mail::mail::Summary> rows;
        // The row's position serves as its id, so ids are unique within a case.
        for (const char* r : c.received)
            rows.push_back(at(std::to_string(rows.size()), r));
        l.set_rows(std::move(rows));
        EXPECT_EQ(headings(l), c.sections) << c.now;
    }
}

core_mail::mail::Address address(std::string email, std::optional<std::string> name = std::nullopt) {
    core_mail::mail::Address a;
    a.email = std::move(email);
    a.name = std::move(name);
    return a;
}

// Covers the three texts of a row and what stands in when a field is missing or blank.
TEST(MessageRows, WhoSubjectAndPreview) {
    core_mail::mail::Summary sent = entry("s");
    sent.from = std::vector{address("ja@example.org", "Já")};
    // The second recipient's name is only spaces, so the email address has to be shown in its
    // place.
    sent.to = std::vector{address("eva@example.org", "Eva Malá"), address("petr@example.org", "  ")};
    core_mail::mail::Summary draft = entry("d");
    // Has a copy recipient but no To and no From. Cc doesn't count as a recipient, so "(bez
    // příjemce)" is expected in drafts.
    draft.cc = std::vector{address("cc@example.org")};
    struct Case {
        const core_mail::mail::Summary* summary;
        std::optional<std::string> role;
        const char* shown;
    };
    // The roles sent, outbox and drafts show the recipients, joined with "; "; the others here,
    // and no role, show the sender. Roles are matched exactly: "Sent" with a capital is not the
    // sent role. Each case points at a summary above, which must outlive the table.
    const Case cases[] = {
        {&sent, std::string("sent"), "Eva Malá; petr@example.org"},
        {&sent, std::string("outbox"), "Eva Malá; petr@example.org"},
        {&sent, std::string("inbox"), "Já"},
        {&sent, std::nullopt, "Já"},
        {&sent, std::string("Sent"), "Já"},
        {&draft, std::string("drafts"), "(bez příjemce)"},
        {&draft, std::string("archive"), "(bez odesílatele)"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(messages::who(*c.summary, c.role), c.shown) << c.role.value_or("none");
    }

    core_mail::mail::Summary s = entry("x");
    EXPECT_EQ(messages::subject_line(s), "(bez předmětu)");
    s.subject = " \t ";
    EXPECT_EQ(messages::subject_line(s), "(bez předmětu)");
    // Spaces only decide whether the placeholder is used. A subject with any text is returned as
    // it is, leading spaces included.
    s.subject = "  Faktura";
    EXPECT_EQ(messages::subject_line(s), "  Faktura");

    // Unlike the subject, the preview is tidied: each run of white space becomes one space and
    // both ends are trimmed. Line breaks, the no-break space (U+00A0) and the em space (U+2003)
    // count as white space too.
    EXPECT_EQ(messages::preview_line("  Dobrý\n\n    den\u00a0\u2003všem  \r\n"), "Dobrý den všem");
    EXPECT_EQ(messages::preview_line(" \n "), "");
}

TEST(MessageRows, CategoryColours) {
    mail_fixture::Mail m;
    kit::init(m.app());
    gui::App& app = m.app();
    const auto& c = kit::colors(app);
    EXPECT_EQ(durad_ui::categories::colour(0, app), kit::col(c.red));
    EXPECT_EQ(durad_ui::categories::colour(2, app), kit::col(c.yellow));
    EXPECT_EQ(durad_ui::categories::colour(5, app), kit::col(c.magenta));
    // Index 9 has to give a colour as well, the same magenta as index 5.
    EXPECT_EQ(durad_ui::categories::colour(9, app), kit::col(c.magenta));
    // Orange is red at half strength over yellow: between the two in every channel.
    const auto red = gui::to_rgba(kit::col(c.red)), yellow = gui::to_rgba(kit::col(c.yellow));
    const auto orange = gui::to_rgba(durad_ui::categories::colour(1, app));
    // The mean is checked per channel with a tolerance of 0.01, which leaves room for rounding in
    // the colour conversions.
    EXPECT_NEAR(orange.r, (red.r + yellow.r) / 2, 0.01);
    EXPECT_NEAR(orange.g, (red.g + yellow.g) / 2, 0.01);
    EXPECT_NEAR(orange.b, (red.b + yellow.b) / 2, 0.01);
    EXPECT_NE(durad_ui::categories::colour(1, app), durad_ui::categories::colour(2, app));
}

} // namespace

namespace {

using mail_fixture::box;

// A complete summary for the cache: at() supplies the time, the folder id becomes a mailbox key,
// and $seen marks read mail.
core_mail::mail::Summary cached(std::string id, std::string folder, std::string received, std::string subject,
                                bool seen = false) {
    core_mail::mail::Summary s = at(std::move(id), std::move(received));
    // Taken from s.id because the parameter has already been moved from. Each message is thus a
    // thread of its own.
    s.thread_id = s.id;
    s.mailbox_ids[std::move(folder)] = true;
    s.subject = std::move(subject);
    s.from = std::vector{address("petr@example.org", "Petr Novák")};
    if (seen)
        s.keywords["$seen"] = true;
    return s;
}

// Two accounts with mail in the cache and "now" fixed at noon on 18 December 2025. Their folders
// share the ids "in" and "sent" on purpose, so a mix-up of accounts shows in the rows.
struct CachedList : ListFixture {
    PragueClock clock{"2025-12-18T12:00:00+01:00"};
    gui::Entity<durad_ui::account::Account> a = m.quiet("a");
    gui::Entity<durad_ui::account::Account> b = m.quiet("b");
    CachedList() {
        for (const char* account : {"a", "b"}) {
            EXPECT_TRUE(mail_fixture::account_row(m.cache, account));
            EXPECT_TRUE(m.cache.apply_mailboxes(account, {box("in", "inbox"), box("sent", "sent")}, "m1").ok());
        }
        // The subjects set the later counts. "faktura" matches a1 and a3 in this inbox, and b1
        // once every account is searched, which makes two hits and then three. a1 and b1 are
        // unread; a4 lies in the sent folder.
        EXPECT_TRUE(m.cache
                        .apply_emails("a",
                                      {cached("a1", "in", "2025-12-18T09:00:00+01:00", "Faktura za prosinec"),
                                       cached("a2", "in", "2025-12-17T09:00:00+01:00", "Porada", true),
                                       cached("a3", "in", "2024-05-01T09:00:00+01:00", "Stará faktura", true),
                                       cached("a4", "sent", "2025-12-18T10:00:00+01:00", "Odpověď")},
                                      {}, std::nullopt)
                        .ok());
        EXPECT_TRUE(m.cache
                        .apply_emails("b", {cached("b1", "in", "2025-12-18T08:00:00+01:00", "Faktura od jiného")}, {},
                                      std::nullopt)
                        .ok());
    }
    // Waits until the list's background answers have been applied.
    template <class P> void settle(P done) {
        // done is asked only once loading is over, and l() is read again on every turn. Running
        // out of time fails the check but lets the test go on.
        EXPECT_TRUE(m.test.run_until([&] { return !l().loading && done(l()); }, test_peer::time_left()));
        m.test.run_until_parked();
    }
    void settle() {
        settle([](const MessageList&) { return true; });
    }
};

// Takes one list through its three sources: folder, search and outbox. The steps build on each
// other, since scope, filter and query carry over from one to the next.
TEST(MessageList, FolderSearchAndOutboxRoads) {
    CachedList f;
    // Without a connection the folder road shows what the cache holds.
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("in", "inbox"), cx); });
    EXPECT_TRUE(f.l().loading) << "an empty list loads";
    f.settle();
    // Newest first, and a4 is absent because it belongs to the sent folder.
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(headings(f.l()), (std::vector<std::string>{"Dnes 0-1", "Včera 1-2", "Starší 2-3"}));
    EXPECT_FALSE(f.l().total) << "no server, no total";

    // The search road: this folder, then every account; hits keep their owners.
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("faktura"), cx); });
    f.settle();
    EXPECT_EQ(f.l().rows.size(), 2u);
    // A search counts its own hits, so it has a total even without a server.
    EXPECT_EQ(f.l().total, 2u);
    EXPECT_EQ(f.l().owner("a1"), "a");
    f.with([&](MessageList& l, auto& cx) { l.set_everywhere(true, cx); });
    f.settle();
    EXPECT_EQ(f.l().rows.size(), 3u);
    EXPECT_EQ(f.l().owner("b1"), "b");
    // With unread only, read hits go.
    f.with([&](MessageList& l, auto& cx) { l.set_unread_only(true, cx); });
    f.settle();
    auto unread = ids(f.l());
    // Hits come by rank, so the ids are sorted before comparing rather than tying the test to a
    // ranking.
    std::sort(unread.begin(), unread.end());
    EXPECT_EQ(unread, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(f.l().total, 2u);

    // Two quick searches: only the second one's hits stand.
    f.with([&](MessageList& l, auto& cx) {
        // All three calls run in one update, before an answer can be applied. "porada" would bring
        // a2 and "stará" brings a3, so a2 among the rows would mean an overtaken answer got
        // through.
        l.set_unread_only(false, cx);
        l.search(std::string("porada"), cx);
        l.search(std::string("stará"), cx);
    });
    f.settle();
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"a3"}));
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("nic takového"), cx); });
    f.settle();
    EXPECT_TRUE(f.l().rows.empty());
    // A search that finds nothing has a total of 0, which differs from the unset total of a folder
    // without a server.
    EXPECT_EQ(f.l().total, 0u);

    // The outbox road comes first, search or not: queue order and count.
    core_mail::mail::Draft first, second;
    first.subject = "První";
    first.to = {address("eva@example.org")};
    second.subject = "Druhá";
    auto one = core_mail::outbox::Pending::make(first, {}, {});
    auto two = core_mail::outbox::Pending::make(second, {}, {});
    // Queue times are set by hand, one second apart, so the order doesn't hang on how fast the
    // test runs. The outbox lists the earlier one first, the reverse of a folder.
    one.queued_at = "2025-12-18T10:00:00.000Z";
    two.queued_at = "2025-12-18T10:00:01.000Z";
    ASSERT_TRUE(core_mail::outbox::queue(f.m.cache, "a", one).ok());
    ASSERT_TRUE(core_mail::outbox::queue(f.m.cache, "a", two).ok());
    // The outbox is opened like a folder, through the box the account supplies. The search for
    // "nic takového" has not been taken back by then.
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, f.a.read(cx.app).outbox(), cx); });
    f.settle([](const MessageList& l) { return l.total.has_value(); });
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{one.id, two.id}));
    EXPECT_EQ(f.l().total, 2u);
}

TEST(MessageList, AnswersOfAnEarlierRequestAreDropped) {
    CachedList f;
    f.with([&](MessageList& l, auto& cx) {
        l.open(f.a, box("in", "inbox"), cx);
        // The folder changes before the first answer is in.
        l.open(f.b, box("in", "inbox"), cx);
    });
    f.settle();
    // Both folders have the id "in", so a late answer for account a would show here as a1 to a3.
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"b1"}));
    // The same request twice: both answers apply, the list stays filled.
    f.with([&](MessageList& l, auto& cx) {
        l.refresh(cx);
        l.refresh(cx);
    });
    f.settle();
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"b1"}));
    // Unread only without a connection: nothing is asked, nothing changes.
    const auto before = f.l().generation;
    f.with([&](MessageList& l, auto& cx) {
        // The field is written directly, since set_unread_only could start a request of its own;
        // what follows is then the doing of refresh alone.
        l.unread_only = true;
        l.refresh(cx);
    });
    // Checked without settling: refresh must not even have begun to load.
    EXPECT_FALSE(f.l().loading);
    EXPECT_EQ(f.l().generation, before);
    EXPECT_EQ(ids(f.l()), (std::vector<std::string>{"b1"}));
}

TEST(MessageList, RowsHeadersAndEmptyState) {
    CachedList f;
    auto w = f.m.test.open_window<ListRoot>({420, 600}, [&](gui::Window&, gui::Context<ListRoot>&) {
        return ListRoot{f.list};
    });
    f.m.test.run_until_parked();
    EXPECT_EQ(w.text("message-list-empty"), "") << "no folder: an empty box";

    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("in", "inbox"), cx); });
    f.settle();
    // The number in a header's name is the section's index, not a row: a1, a2 and a3 each fall
    // under a heading of their own, so "Starší" is 2.
    EXPECT_EQ(w.text("message-list-rows-header-0"), "Dnes");
    EXPECT_EQ(w.text("message-list-rows-header-2"), "Starší");
    // The time is drawn inside the sender's line, so that element's text has both run together.
    EXPECT_EQ(w.text("who-a1"), "Petr Novák" + std::string("9:00"));
    EXPECT_EQ(w.text("time-a1"), "9:00");
    EXPECT_EQ(w.text("time-a2"), "st 17. 12.");
    EXPECT_EQ(w.text("subject-a1"), "Faktura za prosinec");
    EXPECT_FALSE(w.find("flag-a1"));

    // Marks: flagged, done and two categories, drawn with the row.
    f.with([&](MessageList& l, auto& cx) {
        // Works on a copy, because set_rows replaces l.rows and builds the sections anew.
        auto rows = l.rows;
        rows[0].keywords["$flagged"] = true;
        rows[0].keywords["$completed"] = true;
        rows[0].keywords["$category_blue"] = true;
        rows[0].keywords["$category_red"] = true;
        rows[0].has_attachment = true;
        l.set_rows(std::move(rows));
        // set_rows gets no context and so can't ask for a redraw; the caller has to.
        cx.notify();
    });
    f.m.test.run_until_parked();
    ASSERT_TRUE(w.find("flag-a1"));
    ASSERT_TRUE(w.find("done-a1"));
    ASSERT_TRUE(w.find("clip-a1"));
    EXPECT_LT(w.bounds("flag-a1").left(), w.bounds("done-a1").left());
    EXPECT_LT(w.bounds("done-a1").left(), w.bounds("time-a1").left());
    // Two category marks of 8 with a gap of 2 make 18. $flagged and $completed have marks of their
    // own and add nothing to this width.
    EXPECT_FLOAT_EQ(w.bounds("categories-a1").size.width, 8 + 2 + 8);

    // A click selects the row and tells the window.
    int selects = 0;
    auto watch = f.m.app().subscribe<durad_ui::messages::ListEvent>(
        f.list, [&](const durad_ui::messages::ListEvent& e, gui::App&) {
            // Adds one for any event other than Cancel, so an unexpected kind would show in the
            // count as well.
            selects += e.kind != durad_ui::messages::ListEvent::Kind::Cancel;
        });
    EXPECT_TRUE(w.click("msg-a2"));
    EXPECT_EQ(f.l().selected, 1u);
    EXPECT_EQ(selects, 1);
    // With Ctrl or Shift held it only selects: the window is not told to
    // open the row (which would mark it read), nor does a double click.
    const struct {
        const char* name;
        gui::Modifiers held;
        int clicks;
    } modified[] = {{"ctrl", {.control = true}, 1}, {"shift", {.shift = true}, 1}, {"ctrl, twice", {.control = true}, 2}};
    for (const auto& c : modified) {
        TEST_ROW(modified, c);
        // Puts the selection back on row 1 before each case; otherwise the second and third would
        // find row 0 selected already and prove nothing.
        f.with([](MessageList& l, auto& cx) {
            l.selected = 1;
            cx.notify();
        });
        f.m.test.run_until_parked();
        w.click(w.bounds("msg-a1").center(), gui::MouseButton::Left, c.held, c.clicks);
        f.m.test.run_until_parked();
        EXPECT_EQ(f.l().selected, 0u);
        // Still the one event of the plain click above.
        EXPECT_EQ(selects, 1);
    }
    // A list given no menu opens none on a right click (it still selects).
    EXPECT_TRUE(w.click("msg-a2", gui::MouseButton::Right));
    f.m.test.run_until_parked();
    // The clicks before left row 0 selected, so index 1 shows that the right click moved it.
    EXPECT_EQ(f.l().selected, 1u);
    EXPECT_FALSE(w.find("context-menu-message-list-rows"));

    // The empty states.
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("nic takového"), cx); });
    f.settle();
    EXPECT_EQ(w.text("message-list-empty"), "Nic nenalezeno");
    EXPECT_EQ(w.text("message-list-scope"), "Prohledána byla jen pošta uložená v počítači.")
        << "without a connection only the cache was searched";
    f.with([&](MessageList& l, auto& cx) { l.set_note(std::string("Server neodpovídá <b>"), cx); });
    f.m.test.run_until_parked();
    EXPECT_EQ(w.text("message-list-note"), "Server neodpovídá <b>");
    f.with([&](MessageList& l, auto& cx) {
        l.set_note(std::nullopt, cx);
        // Ending the search brings the folder's own rows back, which a1 stands for.
        l.search(std::nullopt, cx);
    });
    f.settle();
    EXPECT_TRUE(w.find("msg-a1"));
    // A folder id the cache has no messages for. An empty folder says "Žádné zprávy", an empty
    // search "Nic nenalezeno".
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("nothing", std::nullopt), cx); });
    f.settle();
    EXPECT_EQ(w.text("message-list-empty"), "Žádné zprávy");
    EXPECT_FALSE(w.find("message-list-rows-header-0")) << "no heading is left over";
}

// Another folder, a search or a filter starts at the top, where the newest
// messages are, however far down the list was scrolled before.
TEST(MessageList, OtherRowsStartAtTheTop) {
    CachedList f;
    // Lower than the inbox's three rows and the sent folder's one.
    auto w = f.m.test.open_window<ListRoot>({420, 60}, [&](gui::Window&, gui::Context<ListRoot>&) {
        return ListRoot{f.list};
    });
    // Scrolls by far more than the content's height, so the list stops at its end whatever the row
    // height is.
    auto to_the_end = [&] {
        w.scroll({200, 30}, {0, -5000});
        f.m.test.run_until_parked();
    };
    // Draws first so that the positions are current. Finding the first heading is not enough, as
    // it could be partly scrolled; its top has to meet the list's top. first may be null when the
    // leading row isn't known.
    auto at_top = [&](const char* first) {
        w.draw();
        return w.find("message-list-rows-header-0") &&
               w.bounds("message-list-rows-header-0").top() == w.bounds("message-list-rows").top() &&
               (!first || w.find(first));
    };
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("in", "inbox"), cx); });
    f.settle();
    to_the_end();
    // Guards the test itself: had the wheel moved nothing, the checks for the top would pass
    // without a reset.
    ASSERT_FALSE(w.find("message-list-rows-header-0")) << "the wheel moved the inbox";
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("sent", "sent"), cx); });
    f.settle();
    EXPECT_TRUE(at_top("msg-a4")) << "the sent folder opened where the inbox was scrolled to";

    to_the_end();
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("in", "inbox"), cx); });
    f.settle();
    EXPECT_TRUE(at_top("msg-a1"));
    to_the_end();
    f.with([&](MessageList& l, auto& cx) { l.search(std::string("faktura"), cx); });
    f.settle();
    // No first row is named, since the hits' order follows their rank.
    EXPECT_TRUE(at_top(nullptr)) << "the hits opened scrolled";
}

} // namespace

namespace {

// A folder the cache holds 150 messages of, one a day back from the 18th
// of December: the wheel reads the pages after the first as the end comes
// into view, until the oldest is shown; a filter or a search does not page.
TEST(MessageList, TheWheelReadsTheFolderToItsOldestMessage) {
    CachedList f;
    std::vector<core_mail::mail::Summary> many;
    const auto newest = *core_base::time::parse_rfc3339("2025-12-18T09:00:00+01:00");
    // old0 is from 9:00 on 18 December and old149 is 149 days older. The sent folder also holds a4
    // from 10:00 that day, which makes 151 rows with a4 in front.
    for (int i = 0; i < 150; ++i)
        many.push_back(cached("old" + std::to_string(i), "sent",
                              core_base::time::rfc3339_seconds(newest - std::chrono::hours(24 * i)),
                              "Zpráva " + std::to_string(i)));
    ASSERT_TRUE(f.m.cache.apply_emails("a", many, {}, std::nullopt).ok());
    auto w = f.m.test.open_window<ListRoot>({420, 400}, [&](gui::Window&, gui::Context<ListRoot>&) {
        return ListRoot{f.list};
    });
    f.with([&](MessageList& l, auto& cx) { l.open(f.a, box("sent", "sent"), cx); });
    f.settle();
    ASSERT_EQ(f.l().rows.size(), 60u) << "the first page";
    // The limit of 40 turns ends the loop if paging stalls; the check after it then reports how
    // many rows were reached.
    for (int i = 0; i < 40 && !w.find("msg-old149"); ++i) {
        w.scroll({200, 200}, {0, -3000});
        // A further page is tracked by paging, apart from loading, so both have to be over before
        // the next turn.
        f.settle([](const MessageList& l) { return !l.paging; });
        // The rows just read have to be laid out before the loop's condition looks for old149.
        w.draw();
    }
    EXPECT_TRUE(w.find("msg-old149")) << "the oldest message was not reached: " << f.l().rows.size() << " rows";
    EXPECT_EQ(f.l().rows.size(), 151u);
    EXPECT_TRUE(f.l().at_end);
    EXPECT_EQ(f.l().rows.front().id, "a4");

    // The newest first again after a refresh: the pages read stay.
    f.with([&](MessageList& l, auto& cx) { l.refresh(cx); });
    f.settle();
    // A refresh must not cut the list back to the first page of 60.
    EXPECT_EQ(f.l().rows.size(), 151u);

    // Flagged only keeps to the first page, as the folder road always did.
    f.with([&](MessageList& l, auto& cx) { l.set_flagged_only(true, cx); });
    f.settle();
    // None of these messages is flagged, so no rows fill the window, and even then the list must
    // not ask for another page.
    EXPECT_FALSE(f.l().wants_more());
}

} // namespace
