// The compose window headless: recipient fields and their chips, the
// quoted original, the name check against cached mail, adding picked
// people, attached files and the send's refusals and queueing.
#include "test_peer/rows.hpp"
#include "core_base/env.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/sockets.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include <gui/img.hpp>
#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <richtext/editor.hpp>
#include <richtext_model/plain.hpp>
#include <scribola_engine/session.hpp>

#include "core_mail/signature.hpp"
#include "core_mail/smtp.hpp"
#include "core_search/sql.hpp"
#include "durad_ui/chips.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/recipients.hpp"
#include "views_fixture.hpp"
#include "core_mail/imap.hpp"
#include "test_ca.hpp"
#include "test_mail/smtpd.hpp"

namespace {

using core_mail::mail::Address;
using durad_ui::compose::Compose;
using durad_ui::compose::Field;
using durad_ui::compose::Kind;
using durad_ui::recipients::Piece;

// ---- recipient fields ----

TEST(Recipients, TypedPiecesAreCutAtSeparatorsAndTrimmed) {
    // A piece is its trimmed text with the half-open byte range it takes in the whole field.
    // `chips` holds ranges of the same kind that are already chips and must not come back as typed
    // text.
    struct Case {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> chips;
        std::vector<Piece> pieces;
    };
    // In the first row the blank stretch between `;` and `,` gives no piece, and the two spaces
    // before "bob" are trimmed, so it runs from 9 to 12. In the fourth row the chips cover "Jan"
    // at 13 to 16 and "Eva" at 0 to 3, which leaves the pieces at 5 and 18. Offsets count UTF-8
    // bytes: the non-breaking space takes two, so "jan" starts at 2.
    const Case cases[] = {
        {"rivo; ,  bob", {}, {{"rivo", 0, 4}, {"bob", 9, 12}}},
        {" ,;\t ; ", {}, {}},
        {"a@x.cz, b@y.cz;", {}, {{"a@x.cz", 0, 6}, {"b@y.cz", 8, 14}}},
        // Chips in any order; the text between and after them is typed.
        {"Eva; x@y.cz; Jan; z", {{13, 16}, {0, 3}}, {{"x@y.cz", 5, 11}, {"z", 18, 19}}},
        // Non-breaking and ideographic spaces trim too.
        {"\u00a0jan\u3000", {}, {{"jan", 2, 5}}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(durad_ui::recipients::typed(c.text, c.chips), c.pieces) << c.text;
    }
    // Cutting can start inside a longer text: the range 3 to 10 skips "ab;", yet the offsets found
    // still count from the start of the string, so "cd" is 4 to 6 and not 1 to 3. Pieces go into
    // the caller's vector.
    std::vector<Piece> from_middle;
    durad_ui::recipients::tokens("ab; cd; ef", 3, 10, from_middle);
    EXPECT_EQ(from_middle, (std::vector<Piece>{{"cd", 4, 6}, {"ef", 8, 10}}));
}

// The bases are built before the members, so `app()` is ready by the time the field is created in
// it.
struct Fields : ::testing::Test, views_fixture::ViewsFixture {
    gui::Entity<kit::InputState> field = kit::InputState::create(app());
    // The chip takes the place of the bytes from `start` to `end`, so the offsets must match what
    // the field holds at that moment. Type first, then chip.
    void chip(std::size_t start, std::size_t end, core_mail::people::Person p) {
        field.update(app(), [&](kit::InputState& s, gui::Context<kit::InputState>& cx) {
            s.insert_token({start, end}, durad_ui::recipients::token(p), cx);
        });
    }
    // Replaces the whole value, and the chips of the old text go with it, so one test can start
    // over with the same field.
    void type(std::string text) {
        field.update(app(), [&](kit::InputState& s, gui::Context<kit::InputState>& cx) { s.set_value(text, cx); });
    }
};

// The order of the result is chips first and typed pieces after them, not the order in the field:
// "Eva" stands last in the text and comes out as entry 0.
TEST_F(Fields, ChipsComeFirstAndNamesWithoutAtSignsAreKept) {
    type("Jana <jana@x.cz>, neco; Eva; ");
    chip(24, 27, {"Eva Malá", "eva@x.cz"});
    const auto got = durad_ui::recipients::addresses(field.read(app()));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Address{"eva@x.cz", "Eva Malá"}));
    EXPECT_EQ(got[1], (Address{"jana@x.cz", "Jana"}));
    // "neco" has no at sign, so it is no usable address, but it is still handed on as one without
    // a name. A caller can then name it to the user instead of losing it without a word.
    EXPECT_EQ(got[2], (Address{"neco", std::nullopt}));

    // A blank name labels the chip with the address, which gives no name.
    type("x");
    // The name is two spaces. A chip that showed it would look empty, so the address becomes the
    // label, and reading the chip back must not turn that label into a name.
    chip(0, 1, {"  ", "petr@example.test"});
    EXPECT_EQ(field.read(app()).value(), "petr@example.test");
    EXPECT_EQ(durad_ui::recipients::addresses(field.read(app())),
              (std::vector<Address>{{"petr@example.test", std::nullopt}}));
    // Typing into the chip's text drops the chip; its text stays typed.
    field.update(app(), [&](kit::InputState& s, gui::Context<kit::InputState>& cx) { s.replace({3, 4}, "X", cx); });
    // The chip covered bytes 0 to 17, so the edit at 3 to 4 fell inside it. Text that no longer
    // matches the person may not go on standing for that person's address.
    EXPECT_TRUE(field.read(app()).tokens().empty());
}

// A chip is drawn as its label alone, filled only while it is highlighted
// (the field's selection lies over it).
TEST(Chips, FilledOnlyWhileHighlighted) {
    // The fixture is a local here, as this is a plain `TEST` and needs a window but no shared
    // field.
    views_fixture::ViewsFixture v;
    const kit::InputToken token = durad_ui::recipients::token({"Eva Malá", "eva@x.cz"});
    // Draws one chip as the whole body of a window and counts the painted rectangles, so a
    // background fill shows up as a number and not as a colour to compare.
    const auto filled = [&](bool highlighted) {
        auto& w = v.open_body([&](gui::Window& win, gui::App& app) {
            return durad_ui::recipients::render(kit::ChipContext{token, 20, 200, highlighted}, win, app);
        });
        w.draw();
        std::size_t quads = 0;
        // Primitives of other kinds, such as the label's text, are passed over. A rectangle with
        // alpha 0 paints nothing, so it does not count as a fill either.
        for (const auto& p : w.window().scene().primitives)
            if (const auto* q = std::get_if<gui::Quad>(&p.kind))
                quads += q->background.color.a > 0;
        return quads;
    };
    EXPECT_EQ(filled(false), 0u);
    EXPECT_EQ(filled(true), 1u);
}

// The label goes in as it stands, while the value is taken as plain text and not as HTML. That is
// why an `&lt;` already in it has its ampersand escaped again: it must show in the quote as the
// four characters it was.
TEST(Quote, HeaderLinesEscapeValuesOnly) {
    EXPECT_EQ(durad_ui::compose::header_line("Od<", "A & <b> &lt;"),
              "<p><b>Od<:</b> A &amp; &lt;b&gt; &amp;lt;</p>");
}

// The message that the quote and window tests answer or forward. Its values are picked to hit
// special cases, so changing one here shifts the expected texts of several tests.
core_mail::mail::Message original() {
    core_mail::mail::Message m;
    m.summary.id = "m1";
    // Two stacked prefixes: a reply must come out as "RE: Plan" and a forward as "FW: Plan", not
    // with a third prefix in front.
    m.summary.subject = "Re: Fwd: Plan";
    // Given in UTC. Prague is one hour ahead in early March, so the quote shows 9:05.
    m.summary.received_at = "2025-03-07T08:05:00Z";
    m.summary.from = std::vector<Address>{{"petr@example.test", "Petr <Novák> & syn"}};
    m.summary.to = std::vector<Address>{{"jana@example.test", "Jana"}, {"eva@example.test", std::nullopt}};
    // The first address is the one from `to` in other letter case. Reply-all has to see that it is
    // the user's own, and this checks that the comparison ignores case.
    m.summary.cc = std::vector<Address>{{"JANA@example.test", std::nullopt}, {"ota@example.test", std::nullopt}};
    // The message's own id and the one it refers to. A reply builds its threading headers from
    // both.
    m.message_id = std::vector<std::string>{"id-1@example.test"};
    m.references = std::vector<std::string>{"id-0@example.test"};
    // Both bodies are set, and the HTML one holds a picture on a remote server, so a test can tell
    // which body was quoted and whether the picture's address survived.
    m.html = "<p>Ahoj <img src=\"https://pics.example.test/x.png\"> všem</p>";
    m.text = "jen text";
    return m;
}

// Makes local times the same on any machine. The variable has to be set before `tzset`, which
// reads it. There is no destructor, so the zone stays set after the object is gone.
struct Prague {
    Prague() {
        core_base::env::set("TZ", "Europe/Prague");
        ::tzset();
    }
};

TEST(Quote, BlockHoldsTheHeaderAndTheCleanedBody) {
    // Has to come before the quote is built, since the sent line is written in local time.
    Prague tz;
    const std::string q = durad_ui::compose::quote_block(original());
    // `rfind` with position 0 can match at the very start and nowhere else, so this is a test for
    // a prefix. The sender shows with name and address, the recipients with the address alone even
    // where a name is known ("Jana"), and the copies get no line.
    EXPECT_EQ(q.rfind("<p>________________________________</p>"
                      "<p><b>Od:</b> Petr &lt;Novák&gt; &amp; syn &lt;petr@example.test&gt;</p>"
                      "<p><b>Odesláno:</b> 7. 3. 2025 9:05</p>"
                      "<p><b>Komu:</b> jana@example.test, eva@example.test</p>"
                      "<p><b>Předmět:</b> Re: Fwd: Plan</p>",
                      0),
              0u)
        << q;
    // The HTML body wins over the plain one, its text is kept, and the address of the remote
    // picture is gone, so opening the quote cannot load it.
    EXPECT_NE(q.find("Ahoj"), std::string::npos);
    EXPECT_EQ(q.find("pics.example.test"), std::string::npos);
    EXPECT_EQ(q.find("jen text"), std::string::npos);

    // The same message with the optional parts taken away, to show that the header keeps its lines
    // when their values are missing.
    auto bare = original();
    bare.html.reset();
    bare.text.reset();
    // Not a timestamp. The sent line must stay with an empty value rather than vanish or show the
    // raw string.
    bare.summary.received_at = "včera";
    bare.summary.subject.reset();
    const std::string b = durad_ui::compose::quote_block(bare);
    EXPECT_NE(b.find("<p><b>Odesláno:</b> </p>"), std::string::npos);
    // With neither body present nothing follows the header, so the subject line is the end of the
    // block.
    EXPECT_TRUE(b.ends_with("<p><b>Předmět:</b> </p>")) << b;
}

// ---- the window ----

struct ComposeFixture : ::testing::Test, views_fixture::ViewsFixture {
    Prague tz;
    AccountHandle account = quiet("acc");
    // The window opened last, which `find`, `text` and `draw` in the tests refer to. As a member
    // it is destroyed before the fixture base that owns the app.
    std::optional<gui::TestWindow> shown_compose;

    // The fatal `ASSERT_` macros return from the function and cannot be used in a constructor, so
    // a failed write is reported with `EXPECT_TRUE`.
    ComposeFixture() {
        // The account's row, which the session writes before anything of it.
        auto written = core_search::sql::with(cache.pool(), [&](core_search::sql::Connection& c) {
            // A failed prepare must be handed out as the lambda's own result type, hence the
            // rewrapped error. Otherwise the check below would have nothing to report.
            auto s = c.prepare(core_mail::cache::statements::kUpsertAccount);
            if (!s)
                return core_search::sql::Result<void>(core_base::err(s.error()));
            return (*s)->bind(1, "acc").bind(2, "acc").bind(3, "https://x").bind(4, "jana").run();
        });
        EXPECT_TRUE(written.ok());
    }

    // Opens the window as the mail window would and returns its entity.
    gui::Entity<Compose> open(Kind kind, std::optional<core_mail::mail::Message> m = std::nullopt,
                              std::optional<std::string> to = std::nullopt) {
        // The ids from before the call are kept, so that the new window can be told apart as the
        // one not among them.
        const auto before = app().windows();
        durad_ui::compose::open(account, kind, std::move(m), std::move(to), app());
        test.run_until_parked();
        for (gui::WindowId id : app().windows())
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                // `emplace` drops the handle to an earlier window. A test that still needs that
                // window's id must copy it before it opens another.
                shown_compose.emplace(test, id);
                shown_compose->window().set_inspecting(true);
                shown_compose->window().set_active(true);
            }
        // The function returns an entity, so a fatal assertion cannot be used here. Throwing ends
        // the test instead of going on with a window that is not there.
        if (!shown_compose)
            throw std::runtime_error("no compose window opened");
        shown_compose->draw();
        // The cast from the untyped root holder is not checked at run time. It holds because the
        // root of a compose window is an `Entity<Compose>`, and it must change along with that
        // type.
        return *std::static_pointer_cast<gui::Entity<Compose>>(shown_compose->window().root_holder());
    }
    // Reads the model afresh on each call, so a test can ask again after a step without keeping an
    // old reference.
    const Compose& c(const gui::Entity<Compose>& e) { return e.read(app()); }
    std::string text_of(const gui::Entity<kit::InputState>& f) { return f.read(app()).value(); }
    // No note and an empty note look the same here. Tests that must tell them apart ask
    // `c(e).note.has_value()`.
    std::string note(const gui::Entity<Compose>& e) { return c(e).note ? *c(e).note : std::string(); }
    // Runs a change on the model as a user action would, lets the work it started settle, and
    // draws again so that `find` and `text` see the new state.
    void with(const gui::Entity<Compose>& e, std::function<void(Compose&, Compose::Cx&)> f) {
        e.update(app(), [&](Compose& m, Compose::Cx& cx) { f(m, cx); });
        test.run_until_parked();
        // The change may have closed the window, as a send can. Then there is nothing left to
        // draw, and the handle must not be used for it.
        if (shown_compose && app().window(shown_compose->id()))
            shown_compose->draw();
    }
    // Unlike `with`, this neither settles the app nor redraws, so a test sets several fields and
    // then acts once.
    void set(const gui::Entity<kit::InputState>& f, std::string text) {
        f.update(app(), [&](kit::InputState& s, gui::Context<kit::InputState>& cx) { s.set_value(text, cx); });
    }
    // The document as plain text, so layout such as the empty line above the quote can be checked
    // as newlines.
    std::string body_text(const gui::Entity<Compose>& e) {
        return richtext_model::plain::write(c(e).body.read(app()).model.session().document);
    }
    // Replaces the whole list, so the account has exactly this one address of its own. Reply-all
    // leaves that address out.
    void identity(std::string email) {
        account.update(app(), [&](durad_ui::account::Account& a, gui::Context<durad_ui::account::Account>&) {
            a.identities = {{"i1", "Jana", std::move(email)}};
        });
    }
    // Stores one message from each sender in the cache, which is where the name check finds
    // people. The first gets the id "s0" and the date 2025-03-01. The day is a zero and one digit,
    // so the dates hold for up to nine senders.
    void seen_in_mail(std::vector<Address> from) {
        std::vector<core_mail::mail::Summary> list;
        for (std::size_t i = 0; i < from.size(); ++i) {
            core_mail::mail::Summary s;
            s.id = "s" + std::to_string(i);
            s.thread_id = s.id;
            s.mailbox_ids["in"] = true;
            s.received_at = "2025-03-0" + std::to_string(i + 1) + "T08:00:00Z";
            s.from = std::vector<Address>{from[i]};
            list.push_back(std::move(s));
        }
        // The mailbox goes in first, since the messages name it by its id "in".
        EXPECT_TRUE(cache.apply_mailboxes("acc", {views_fixture::box("in", "inbox")}, "m1").ok());
        EXPECT_TRUE(cache.apply_emails("acc", list, {}, std::nullopt).ok());
    }
};

TEST_F(ComposeFixture, AReplyIsAddressedQuotedAndTitled) {
    identity("jana@example.test");
    auto e = open(Kind::ReplyAll, original());
    EXPECT_EQ(shown_compose->window().title(), "Odpověď - Zpráva (HTML)");
    EXPECT_EQ(text_of(c(e).to), "petr@example.test, eva@example.test");
    EXPECT_EQ(text_of(c(e).cc), "ota@example.test");
    EXPECT_EQ(text_of(c(e).subject), "RE: Plan");
    // The caret on an empty first line above the quote, the body focused.
    EXPECT_TRUE(body_text(e).starts_with("\n________________________________\nOd:")) << body_text(e);
    EXPECT_TRUE(shown_compose->window().is_focused(c(e).body.read(app()).focus));
    EXPECT_TRUE(shown_compose->find("send").has_value());
    // The Bcc row and the attachments row appear when there is something to show in them, so a
    // fresh reply has neither.
    EXPECT_FALSE(shown_compose->find("bcc-field").has_value());
    EXPECT_FALSE(shown_compose->find("attachments-row").has_value());
}

TEST_F(ComposeFixture, TitlesAndFocusByMode) {
    // A new message is given an original as well, to show that the kind decides: nothing is quoted
    // or kept of it, while the address passed in fills the To field.
    auto n = open(Kind::New, original(), std::string("x@y.cz"));
    EXPECT_EQ(shown_compose->window().title(), "Nepojmenovaná - Zpráva (HTML)");
    EXPECT_FALSE(c(n).original.has_value());
    EXPECT_EQ(text_of(c(n).to), "x@y.cz");
    EXPECT_EQ(body_text(n), "");
    // With nothing to answer, the user starts with the recipients. In a reply the caret is in the
    // body instead.
    EXPECT_TRUE(shown_compose->window().is_focused(c(n).to.read(app()).focus_handle()));
    // Lets go of the first window before the second is opened, so the title read next is that of
    // the forward.
    shown_compose.reset();
    auto f = open(Kind::Forward, original());
    EXPECT_EQ(shown_compose->window().title(), "Přeposlání - Zpráva (HTML)");
    // A forward goes to someone new, so the original's people are not filled in.
    EXPECT_EQ(text_of(c(f).to), "");
    EXPECT_EQ(text_of(c(f).subject), "FW: Plan");
}

TEST_F(ComposeFixture, ASignatureArrivingAfterTypingLeavesTheBody) {
    // Saved before the window opens, because the window asks the cache for the signature when it
    // starts.
    ASSERT_TRUE(core_mail::signature::save(cache, "acc", "<p>Jana Nováková</p>").ok());
    auto e = open(Kind::Reply, original());
    // The signature arrives after the window is up, so the test waits until the model has it. The
    // field is set by the answer itself, whether or not the text was then put into the body.
    ASSERT_TRUE(test.run_until([&] { return c(e).signature.has_value(); }));
    // The signature stands under the caret's empty line, above the quote.
    EXPECT_TRUE(body_text(e).starts_with("\n")) << body_text(e);
    EXPECT_NE(body_text(e).find("Jana Nováková\n____"), std::string::npos) << body_text(e);
    EXPECT_EQ(c(e).signature, "<p>Jana Nováková</p>");

    ASSERT_TRUE(core_mail::signature::save(cache, "acc", "<p>Jiný podpis</p>").ok());
    shown_compose.reset();
    // Typed before the answer: the body is kept.
    const auto before = app().windows();
    // `open` of the fixture would settle the app first and could let the signature in before the
    // typing. Here the window is opened directly, and its body is edited before anything else
    // runs.
    durad_ui::compose::open(account, Kind::New, std::nullopt, std::nullopt, app());
    gui::WindowId id = 0;
    for (gui::WindowId w : app().windows())
        if (std::find(before.begin(), before.end(), w) == before.end())
            id = w;
    auto typed = *std::static_pointer_cast<gui::Entity<Compose>>(app().window(id)->root_holder());
    typed.read(app()).body.update(app(), [](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        rt.insert_text("Už píšu", cx);
    });
    ASSERT_TRUE(test.run_until([&] { return c(typed).signature.has_value(); }));
    // Putting the signature in now would disturb what the user is writing. The model still
    // remembers it, as the next check shows, but the body holds the typed words alone.
    EXPECT_EQ(body_text(typed), "Už píšu");
    EXPECT_EQ(c(typed).signature, "<p>Jiný podpis</p>");
}

TEST_F(ComposeFixture, SendRefusesWithoutValidRecipients) {
    auto e = open(Kind::New);
    // The three refusals are reached one after another by mending the cause of the one before: no
    // recipient, then a bad address, then a line break.
    with(e, [](Compose& m, Compose::Cx& cx) { m.send(cx); });
    EXPECT_EQ(note(e), "Zadejte alespoň jednoho příjemce.");
    EXPECT_EQ(shown_compose->text("compose-note"), "Zadejte alespoň jednoho příjemce.");

    set(c(e).to, "petr@example.test");
    set(c(e).cc, "Eva <eva@localhost>");
    with(e, [](Compose& m, Compose::Cx& cx) { m.send(cx); });
    // One good recipient does not make up for a bad one in another field. The note names the
    // address cut out of "Eva <…>", so the user can find it.
    EXPECT_EQ(note(e), "Adresa eva@localhost není platná.");

    set(c(e).cc, "");
    set(c(e).subject, "Ahoj\r\nBcc: cizi@example.test");
    with(e, [](Compose& m, Compose::Cx& cx) { m.send(cx); });
    // Mail headers end at a line break, so the rest of this subject would be read as a Bcc header
    // with a recipient the user never entered.
    EXPECT_EQ(note(e), "Předmět ani jména příjemců nesmějí obsahovat konec řádku.");
    // A refusal comes before the send begins: the window is not left in its sending state, and
    // nothing is stored that could go out later.
    EXPECT_FALSE(c(e).sending);
    auto queued = cache.outbox("acc");
    ASSERT_TRUE(queued.ok());
    EXPECT_TRUE(queued->empty());
}

// An SMTP server that takes the connection: the send button is disabled
// while the message is on its way. Dropped at once, the connection's
// failure shows in the window's own words (the engine's go to the journal)
// and the message stays there; held in silence, the send gives up within its
// limit and the message waits in the outbox, the server never having had
// it, and its window closes.
TEST_F(ComposeFixture, ASendUnderWayShowsAtOnceAndItsFailureAfter) {
    // The limit holds for the whole process. One second keeps the silent row short, and the last
    // line of the test sets it to sixty again.
    core_mail::smtp::testing::set_time_limit(std::chrono::seconds(1));
    struct Case {
        const char* name;
        bool drop; // else silent
    } cases[] = {{"a server that says nothing", false}, {"a connection dropped", true}};
    for (const Case& row : cases) {
        TEST_ROW(cases, row);
        std::uint16_t port = 0;
        // The system completes connections to a listening socket by itself, so the send can
        // connect before the test gets round to accepting. The port is chosen by the call and
        // returned through `port`.
        const int listener = test_peer::loopback_listener(port, 4);
        ASSERT_GE(listener, 0);
        core_mail::account::ImapSettings s;
        s.address = "jana@example.org";
        s.imap = {"127.0.0.1", 1, core_mail::account::Security::Plain, "jana"};
        s.smtp = {"127.0.0.1", port, core_mail::account::Security::Plain, "jana"};
        // The backend is swapped in place for each row, since each has a listener and a port of
        // its own.
        account.update(app(), [&](durad_ui::account::Account& a, gui::Context<durad_ui::account::Account>&) {
            a.backend = core_mail::mail::Backend(core_mail::imap::Imap(s, "heslo"));
        });
        identity("jana@example.org");
        auto e = open(Kind::New);
        // Kept because the silent row ends with the window closed, and its absence is looked up by
        // id.
        const gui::WindowId id = shown_compose->id();
        set(c(e).to, "petr@example.test");
        with(e, [](Compose& m, Compose::Cx& cx) { m.send(cx); });
        // Nothing has been accepted or answered yet, so the send cannot be over in either row.
        EXPECT_TRUE(c(e).sending);
        shown_compose->draw();
        const auto button = shown_compose->find("send");
        ASSERT_TRUE(button);
        EXPECT_LT(button->style.opacity, 1);
        EXPECT_FALSE(shown_compose->find("compose-note"));
        EXPECT_EQ(shown_compose->text("compose-sending"), "Odesílání zprávy…") << "a send that waits does not say so";
        pollfd waiting{listener, POLLIN, 0};
        // `accept` alone would block for good if the send never connected. Waiting for the socket
        // to be readable, within the time the test has left, turns that into a failure with a
        // message.
        ASSERT_EQ(::poll(&waiting, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               test_peer::time_left()).count())),
                  1)
            << "the send never connected";
        const int taken = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(taken, 0);
        if (row.drop) {
            ::close(taken);
            // The end is read from the model, then the window is drawn again, because the elements
            // found below belong to the last frame.
            ASSERT_TRUE(test.run_until([&] { return !c(e).sending; }, test_peer::time_left()));
            shown_compose->draw();
            EXPECT_FALSE(shown_compose->find("compose-sending"));
            EXPECT_EQ(note(e), "Zprávu se nepodařilo odeslat: Server neodpovídá: spojení se přerušilo");
            EXPECT_EQ(shown_compose->text("compose-note"), note(e));
            with(e, [](Compose& m, Compose::Cx&) { m.discarded = true; });
        } else {
            // The accepted connection stays open through this wait. Closing it sooner would turn
            // the silent server into the one that drops the connection. It is closed before the
            // assertion, which may leave the test.
            const bool closed = test.run_until([&] { return app().window(id) == nullptr; }, test_peer::time_left());
            ::close(taken);
            ASSERT_TRUE(closed) << "the window still says: " << note(e);
            auto queued = cache.outbox("acc");
            ASSERT_TRUE(queued.ok());
            ASSERT_EQ(queued->size(), 1u) << "the message of a send that may pass later was not kept";
            EXPECT_EQ(queued->front().draft.to, (std::vector<Address>{{"petr@example.test", std::nullopt}}));
        }
        ::close(listener);
    }
    core_mail::smtp::testing::set_time_limit(std::chrono::seconds(60));
}

TEST_F(ComposeFixture, WithoutAConnectionAReplyIsQueuedThreadedAndTheWindowCloses) {
    // The fixture's account gets no backend here, so the message cannot be handed to a server and
    // goes straight to the outbox.
    auto e = open(Kind::Reply, original());
    set(c(e).bcc, "skryty@example.test");
    set(c(e).to, "");
    // The caret of a fresh reply stands on the empty line above the quote, so the words land
    // there, which the check on the draft's text relies on.
    c(e).body.update(app(), [](richtext::RichText& rt, richtext::RichText::Cx& cx) { rt.insert_text("Díky", cx); });
    const gui::WindowId id = shown_compose->id();
    // Both calls are made in one update, so no result of the first can come in between. One entry
    // in the outbox below proves that the second was ignored.
    with(e, [](Compose& m, Compose::Cx& cx) {
        m.send(cx);
        // A second send while the first is under way does nothing.
        m.send(cx);
    });
    ASSERT_TRUE(test.run_until([&] { return app().window(id) == nullptr; }));
    auto queued = cache.outbox("acc");
    ASSERT_TRUE(queued.ok());
    ASSERT_EQ(queued->size(), 1u);
    const core_mail::mail::Draft& d = queued->front().draft;
    // The reply had filled in the sender, and clearing the field is respected. A hidden recipient
    // alone is enough to send.
    EXPECT_TRUE(d.to.empty());
    EXPECT_EQ(d.bcc, (std::vector<Address>{{"skryty@example.test", std::nullopt}}));
    EXPECT_EQ(d.subject, "RE: Plan");
    EXPECT_EQ(d.in_reply_to, (std::vector<std::string>{"id-1@example.test"}));
    // The chain is the original's references followed by its own id, so id-0 comes before id-1.
    // Mail programs use this order to rebuild the thread.
    EXPECT_EQ(d.references, (std::vector<std::string>{"id-0@example.test", "id-1@example.test"}));
    // This is the id the message has in the cache, not the Message-ID used in the headers above.
    EXPECT_EQ(d.replying_to, "m1");
    EXPECT_TRUE(d.text.starts_with("Díky\n")) << d.text;
    ASSERT_TRUE(d.html.has_value());
    EXPECT_NE(d.html->find("Od:"), std::string::npos);
}

TEST_F(ComposeFixture, AForwardCarriesNoThreading) {
    // The original does have an id and references, so the empty fields below come from the kind of
    // message and not from missing data.
    auto e = open(Kind::Forward, original());
    set(c(e).to, "ota@example.test");
    const gui::WindowId id = shown_compose->id();
    with(e, [](Compose& m, Compose::Cx& cx) { m.send(cx); });
    ASSERT_TRUE(test.run_until([&] { return app().window(id) == nullptr; }));
    auto queued = cache.outbox("acc");
    ASSERT_TRUE(queued.ok());
    ASSERT_EQ(queued->size(), 1u);
    EXPECT_TRUE(queued->front().draft.in_reply_to.empty());
    EXPECT_TRUE(queued->front().draft.references.empty());
    EXPECT_FALSE(queued->front().draft.replying_to.has_value());
}

TEST_F(ComposeFixture, NameCheckMakesChipsAndNotesWhatItCouldNot) {
    // "petr" fits one of these people, while "pav" is the start of both Pavla and Pavel, so it
    // must stay text and be reported.
    seen_in_mail({{"petr@example.test", "Petr Novák"},
                  {"pavla@example.test", "Pavla Malá"},
                  {"pavel@example.test", "Pavel Veselý"}});
    auto e = open(Kind::New);
    set(c(e).to, "neznamy; petr, pav; nikdo; hana@example.test");
    // The check answers later. A known old note gives the wait below something to see change.
    with(e, [](Compose& m, Compose::Cx& cx) { m.set_note("stará", cx); });
    with(e, [](Compose& m, Compose::Cx& cx) { m.check_names(cx); });
    ASSERT_TRUE(test.run_until([&] { return note(e) != "stará"; }));
    // Every uniquely resolved piece of the field became a chip.
    EXPECT_EQ(text_of(c(e).to), "neznamy; Petr Novák, pav; nikdo; hana@example.test");
    // The full address of "hana" was never seen in mail, yet it becomes a chip, just without a
    // name. The pieces that stayed text follow the chips, even "neznamy", which stands first in
    // the field.
    EXPECT_EQ(durad_ui::recipients::addresses(c(e).to.read(app())),
              (std::vector<Address>{{"petr@example.test", "Petr Novák"},
                                    {"hana@example.test", std::nullopt},
                                    {"neznamy", std::nullopt},
                                    {"pav", std::nullopt},
                                    {"nikdo", std::nullopt}}));
    // The last typed piece's message first.
    EXPECT_EQ(note(e), "„nikdo“ se nenašlo. „pav“ odpovídá více kontaktům. „neznamy“ se nenašlo.");

    // Only chips left: the check does nothing and the note stays.
    set(c(e).to, "");
    with(e, [](Compose& m, Compose::Cx& cx) { m.check_names(cx); });
    EXPECT_EQ(note(e), "„nikdo“ se nenašlo. „pav“ odpovídá více kontaktům. „neznamy“ se nenašlo.");

    // Resolved pieces clear the note; a field changed meanwhile is left alone.
    set(c(e).to, "petr");
    set(c(e).cc, "pavla");
    // Cc is edited in the same update that starts the check, so before its answer can be applied.
    // The ranges in the answer belong to the old text, and using them on "pavla, x" could
    // overwrite what was typed since. To is unchanged and still gets its chip.
    with(e, [&](Compose& m, Compose::Cx& cx) {
        m.check_names(cx);
        m.cc.update(cx.app, [](kit::InputState& s, gui::Context<kit::InputState>& icx) { s.set_value("pavla, x", icx); });
    });
    // Waits for the note to go, which happens when the answer is applied. Up to then it still
    // shows the messages of the first check.
    ASSERT_TRUE(test.run_until([&] { return !c(e).note.has_value(); }));
    EXPECT_EQ(text_of(c(e).to), "Petr Novák");
    EXPECT_EQ(text_of(c(e).cc), "pavla, x");
    EXPECT_TRUE(c(e).cc.read(app()).tokens().empty());
    EXPECT_FALSE(c(e).note.has_value());
}

TEST_F(ComposeFixture, AddingARecipientAppendsAChipThatUndoKeeps) {
    auto e = open(Kind::New);
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"", "Eva Malá; "},
        {"   ", "Eva Malá; "},
        {"a@b.cz,   ", "a@b.cz,Eva Malá; "},
        {"a@b.cz", "a@b.cz; Eva Malá; "},
    };
    for (const Case& k : cases) {
        TEST_ROW(cases, k);
        set(c(e).cc, k.before);
        with(e, [](Compose& m, Compose::Cx& cx) { m.add_recipient(Field::Cc, "Eva Malá", "eva@x.cz", cx); });
        EXPECT_EQ(text_of(c(e).cc), k.after) << k.before;
    }
    with(e, [](Compose& m, Compose::Cx& cx) { m.add_recipient(Field::Cc, " ", "ota@x.cz", cx); });
    // The field ended in "; " after the last row: the space is cut, the semicolon stays, and the
    // next chip follows it directly. The blank name is replaced by the address.
    EXPECT_EQ(text_of(c(e).cc), "a@b.cz; Eva Malá;ota@x.cz; ");
    // There is nothing to undo, so neither chip can be taken back or broken up into plain text
    // this way.
    c(e).cc.update(app(), [](kit::InputState& s, gui::Context<kit::InputState>& cx) { EXPECT_FALSE(s.undo(cx)); });
    EXPECT_EQ(durad_ui::recipients::addresses(c(e).cc.read(app())),
              (std::vector<Address>{{"eva@x.cz", "Eva Malá"}, {"ota@x.cz", std::nullopt}, {"a@b.cz", std::nullopt}}));

    EXPECT_FALSE(shown_compose->find("bcc-field").has_value());
    with(e, [](Compose& m, Compose::Cx& cx) { m.add_recipient(Field::Bcc, "Eva", "eva@x.cz", cx); });
    // The same person added twice stays twice: adding does not look for duplicates. The first call
    // already brought up the hidden Bcc row.
    with(e, [](Compose& m, Compose::Cx& cx) { m.add_recipient(Field::Bcc, "Eva", "eva@x.cz", cx); });
    EXPECT_TRUE(shown_compose->find("bcc-field").has_value());
    EXPECT_EQ(c(e).bcc.read(app()).tokens().size(), 2u);
}

TEST(Chips, SizeTexts) {
    // Units step by 1024. Kilobytes are cut to whole numbers, so 1048575 bytes is 1023 kB although
    // one byte more makes a megabyte. Megabytes have one decimal after a comma: 2621440 / 1048576
    // = 2,5.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},    {1024, "1 kB"},       {1048575, "1023 kB"},
        {1048576, "1,0 MB"}, {2621440, "2,5 MB"}, {1572864, "1,5 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(durad_ui::chips::size(bytes), text) << bytes;
}

TEST_F(ComposeFixture, AttachedFilesShowWithSizesAndFailuresInTheNote) {
    const std::filesystem::path file = dir.path() / "zprava.pdf";
    std::ofstream(file) << std::string(1536, 'x');
    auto e = open(Kind::New);
    const std::string folder = dir.path().string();
    // Stands in for the system's file dialog and checks what was asked of it: several files, no
    // folders.
    test.platform().answer_paths = [&](const gui::PathPromptOptions& o) {
        EXPECT_TRUE(o.files && o.multiple && !o.directories);
        EXPECT_EQ(o.prompt, "Připojit");
        // A folder between two files: the failure must not stop the one after it. The same file
        // twice makes two attachments.
        return std::optional<std::vector<std::filesystem::path>>({file, dir.path(), file});
    };
    with(e, [](Compose& m, Compose::Cx& cx) { m.attach_files(cx); });
    ASSERT_TRUE(test.run_until([&] { return c(e).note.has_value(); }));
    shown_compose->draw();
    ASSERT_EQ(c(e).attachments.size(), 2u);
    EXPECT_EQ(c(e).attachments[0].name, "zprava.pdf");
    EXPECT_EQ(note(e), "Soubor nelze připojit: " + folder + " není soubor.");
    EXPECT_TRUE(shown_compose->find("attachments-row").has_value());
    // 1536 bytes: the chips round kilobytes down.
    EXPECT_NE(shown_compose->text("attached-1").find("1 kB"), std::string::npos) << shown_compose->text("attached-1");
    // Later entries move down by one, so what was number 1 is now number 0, and the element
    // "attached-1" must be gone.
    with(e, [](Compose& m, Compose::Cx& cx) { m.remove_attachment(0, cx); });
    EXPECT_EQ(c(e).attachments.size(), 1u);
    EXPECT_FALSE(shown_compose->find("attached-1").has_value());
    // The file is looked at on the mail runtime: it joins the list once
    // that is done, not while the UI thread waits.
    e.update(app(), [&](Compose& m, Compose::Cx& cx) { m.attach_paths({file.string()}, cx); });
    // Read with no chance for the app to run in between, so the list still has its old length.
    // `with` would settle the app first and blur this.
    EXPECT_EQ(c(e).attachments.size(), 1u);
    ASSERT_TRUE(test.run_until([&] { return c(e).attachments.size() == 2; }, test_peer::time_left()));
    // The attach that went well leaves the note of the other file's failure.
    shown_compose->draw();
    EXPECT_EQ(note(e), "Soubor nelze připojit: " + folder + " není soubor.");
    EXPECT_TRUE(shown_compose->find("compose-note").has_value());
}

// A forward offers the original's files (its inline pictures stay with its
// body); the user can take one off before sending.
TEST_F(ComposeFixture, AForwardCarriesTheOriginalsFiles) {
    core_mail::mail::Message m = original();
    // The first file has a content id, "logo@x", by which the HTML body can show it, so it is no
    // file to offer. The last has no name and is listed under a general word instead.
    m.attachments = {{"1:7:INBOX#0", "image/png", "logo.png", "logo@x", 120},
                     {"1:7:INBOX#1", "application/pdf", "program.pdf", std::nullopt, 1740},
                     {"1:7:INBOX#2", "text/plain", std::nullopt, std::nullopt, 12}};
    auto e = open(Kind::Forward, m);
    ASSERT_EQ(c(e).forwarded.size(), 2u);
    // The blob id points to the file within the original message, and index 0 is now the second
    // attachment, as the inline one was left out.
    EXPECT_EQ(c(e).forwarded[0].blob_id, "1:7:INBOX#1");
    EXPECT_TRUE(shown_compose->find("attachments-row").has_value());
    EXPECT_NE(shown_compose->text("forwarded-0").find("program.pdf"), std::string::npos);
    EXPECT_NE(shown_compose->text("forwarded-1").find("příloha"), std::string::npos);
    // The files that came with the forward are part of its starting state. Taking one off is a
    // change by the user, and closing would then ask.
    EXPECT_FALSE(c(e).has_unsent_changes(app())) << "nothing changed yet";
    with(e, [](Compose& x, Compose::Cx& cx) { x.remove_forwarded(1, cx); });
    ASSERT_EQ(c(e).forwarded.size(), 1u);
    EXPECT_FALSE(shown_compose->find("forwarded-1").has_value());
    EXPECT_TRUE(c(e).has_unsent_changes(app())) << "a file taken off";

    auto r = open(Kind::Reply, m);
    EXPECT_TRUE(c(r).forwarded.empty()) << "a reply sends no files on";
}

// Closing a window whose message was changed and not sent asks first; an
// untouched one closes at once.
TEST_F(ComposeFixture, ClosingAnUnsentMessageAsksFirst) {
    // The recipients, subject and quote that a reply starts with are not the user's work, so they
    // do not count as changes.
    auto untouched = open(Kind::Reply, original());
    const gui::WindowId first = shown_compose->id();
    app().request_close(first);
    test.run_until_parked();
    EXPECT_FALSE(app().window(first)) << "nothing written: no question";
    shown_compose.reset();

    auto e = open(Kind::New);
    const gui::WindowId id = shown_compose->id();
    // In a new message the To field has the focus, so the keys go there without a click.
    shown_compose->type_text("petr@example.test");
    test.run_until_parked();
    EXPECT_TRUE(c(e).has_unsent_changes(app()));
    app().request_close(id);
    test.run_until_parked();
    // The request to close only put up the dialog. The window has to live on until the user
    // decides.
    ASSERT_TRUE(app().window(id)) << "closed without asking";
    shown_compose->draw();
    ASSERT_EQ(kit::dialog_count(shown_compose->window(), app()), 1u);
    EXPECT_NE(shown_compose->text("dialog-0").find("Zpráva nebyla odeslána. Zahodit ji?"), std::string::npos);
    EXPECT_EQ(shown_compose->text("dialog-0-ok"), "Zahodit");
    EXPECT_TRUE(shown_compose->click("dialog-0-cancel"));
    test.run_until_parked();
    ASSERT_TRUE(app().window(id));
    EXPECT_EQ(text_of(c(e).to), "petr@example.test") << "kept as written";

    // Cancelling settles this one attempt. The next request asks again, and the new dialog is once
    // more number 0.
    app().request_close(id);
    test.run_until_parked();
    shown_compose->draw();
    EXPECT_TRUE(shown_compose->click("dialog-0-ok"));
    test.run_until_parked();
    EXPECT_FALSE(app().window(id)) << "discarding closes it";
    shown_compose.reset();
}

TEST_F(ComposeFixture, APictureFileGoesIntoTheBodyUnlessItIsTooLarge) {
    gui::ImageData image;
    image.width = image.height = 4;
    // 4 × 4 pixels of four bytes each are 64 bytes.
    image.pixels.assign(64, 0x80);
    const std::filesystem::path small = dir.path() / "obrazek.png", large = dir.path() / "velky.png";
    std::ofstream(small, std::ios::binary) << gui::encode_png(image);
    // Sparse: 33 MiB on paper, nothing on the disk.
    std::ofstream(large, std::ios::binary) << gui::encode_png(image);
    // One MiB over the limit of 32. The file still begins as a proper PNG, so its size is the
    // reason it is left out.
    std::filesystem::resize_file(large, 33u << 20);
    auto e = open(Kind::New); // the To row has the focus
    ASSERT_TRUE(shown_compose->window().is_focused(c(e).to.read(app()).focus_handle()));
    // Counts the pictures held by the document itself, not what is drawn.
    auto pictures = [&] { return c(e).body.read(app()).model.session().document.media.size(); };
    // A dismissed dialog, or one that answers with no file, inserts nothing.
    for (std::optional<std::vector<std::filesystem::path>> answer :
         {std::optional<std::vector<std::filesystem::path>>(), std::optional(std::vector<std::filesystem::path>())}) {
        test.platform().answer_paths = [answer](const gui::PathPromptOptions&) { return answer; };
        durad_ui::compose::prompt_files(e.downgrade(), app());
        test.run_until_parked();
        EXPECT_EQ(pictures(), 0u);
        EXPECT_FALSE(c(e).note.has_value());
    }
    // The large file has to go first: the count must still be 0 after it, and a picture already
    // inserted would spoil that. Its note stays on while the small one is tried, so the second
    // turn waits for the picture and not for the note.
    for (const auto& [file, wanted] : {std::pair{large, std::size_t(0)}, std::pair{small, std::size_t(1)}}) {
        test.platform().answer_paths = [file = file](const gui::PathPromptOptions& o) {
            EXPECT_FALSE(o.multiple);
            return std::optional<std::vector<std::filesystem::path>>({file});
        };
        durad_ui::compose::prompt_files(e.downgrade(), app());
        if (wanted == 0) {
            // Left out for its size, and said so.
            ASSERT_TRUE(test.run_until([&] { return c(e).note.has_value(); }, std::chrono::seconds(60)))
                << "nothing said of the picture left out";
            EXPECT_EQ(*c(e).note, "Obrázek je větší než 32 MiB, proto se nevložil.");
        } else {
            ASSERT_TRUE(test.run_until([&] { return pictures() == 1; }, std::chrono::seconds(60)));
            shown_compose->draw();
            // The body was changed from outside, so the user goes on typing where they were.
            EXPECT_TRUE(shown_compose->window().is_focused(c(e).to.read(app()).focus_handle()))
                << "inserting the picture moved the focus from the To row";
        }
        EXPECT_EQ(pictures(), wanted) << file;
    }
}

// A send whose SMTP connection breaks once the server has the message,
// before it answers it, is no failure to send again from the window: the
// server may have taken it. It waits in the outbox as such, and its row says
// that it may have been delivered and goes again only at the user's word.
TEST(ComposeDelivery, AConnectionLostAfterTheMessageKeepsItAsMaybeDelivered) {
    test_mail::Smtpd smtpd(mail_test_ca());
    // A helper server that did not start is reported with its own reason, before the send can fail
    // in a less clear way.
    ASSERT_TRUE(smtpd.running()) << smtpd.why();
    mail_fixture::Mail m;
    core_mail::account::ImapSettings s;
    s.address = "jana@example.org";
    s.name = "Jana";
    s.imap = {"127.0.0.1", 1, core_mail::account::Security::Plain, "jana"};
    s.smtp = {"127.0.0.1", smtpd.plain_port(), core_mail::account::Security::Plain, "jana"};
    core_mail::mail::Backend backend = core_mail::imap::Imap(s, "heslo");
    core_mail::mail::Draft draft;
    // The recipient picks the test server's behaviour: for this one it drops the connection after
    // it has the message.
    draft.to = {{"drop@example.org", std::nullopt}};
    draft.subject = "Zpráva";
    draft.text = "text";
    auto pending = core_mail::outbox::Pending::make(std::move(draft), {}, {});
    // Copied before `pending` is moved into the call, as it is needed to find the message in the
    // outbox afterwards.
    const std::string id = pending.id;
    // Calls the delivery without a window, and `wait` blocks the test until it is done.
    auto outcome = durad_ui::compose::deliver(durad_ui::runtime::Runtime::global(m.app()),
                                              {backend,
                                               core_mail::mail::Identity{"jana@example.org", "Jana", "jana@example.org"},
                                               std::move(pending),
                                               {},
                                               m.cache,
                                               "jana@example.org"})
                       .wait();
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    // The result is the same as for a message that simply waits. What sets this one apart is the
    // entry in the refusals below.
    EXPECT_EQ(*outcome, durad_ui::compose::Delivered::Queued);
    auto queued = m.cache.outbox("jana@example.org");
    ASSERT_TRUE(queued.ok());
    ASSERT_EQ(queued->size(), 1u);
    EXPECT_EQ(queued->front().id, id);
    auto held = m.cache.refusals("jana@example.org");
    ASSERT_TRUE(held.ok());
    // The message is in both places under the same id: the outbox keeps its content, and the
    // refusal keeps it from being sent again unasked, which could deliver it twice.
    ASSERT_EQ(held->count(id), 1u) << "the message is not held back";
    EXPECT_EQ(durad_ui::account::refusal_text(held->at(id)),
              "Server nepotvrdil přijetí zprávy, takže už mohla být doručena. Znovu se odešle, jen když ji otevřete "
              "a zvolíte Odeslat znovu.");
}

// A server that cannot take the message for now (a 4yz reply, a port that
// refuses the connection) leaves it in the outbox, to go later; one that
// refuses it for good says why, with its reason, and queues nothing.
TEST(ComposeDelivery, WhatTheServerCannotTakeNowWaitsInTheOutbox) {
    test_mail::Smtpd smtpd(mail_test_ca());
    ASSERT_TRUE(smtpd.running()) << smtpd.why();
    std::uint16_t closed = 0;
    {
        // Listens to get a free port and closes it again, so that a connection to this number is
        // refused.
        const int fd = test_peer::loopback_listener(closed, 1);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct Case {
        const char* name;
        std::uint16_t port;
        const char* to;
        std::optional<durad_ui::compose::Delivered> delivered; // else fails with `why`
        const char* why;
    } cases[] = {
        {"a transient reply", smtpd.plain_port(), "busy@example.org", durad_ui::compose::Delivered::Queued, ""},
        {"a refused port", closed, "petr@example.org", durad_ui::compose::Delivered::Queued, ""},
        {"a permanent reply", smtpd.plain_port(), "reject@example.org", std::nullopt,
         "Server odpověděl 550: mailbox unavailable"},
        {"taken", smtpd.plain_port(), "petr@example.org", durad_ui::compose::Delivered::Sent, ""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A fresh cache for each row, so the outbox counts below are not raised by the rows
        // before.
        mail_fixture::Mail m;
        ASSERT_TRUE(mail_fixture::account_row(m.cache, "jana@example.org"));
        core_mail::account::ImapSettings s;
        s.address = "jana@example.org";
        s.name = "Jana";
        // The IMAP side is refused in each row, even in the one the server takes. `Sent` therefore
        // depends on the SMTP answer and not on reaching the mailbox.
        s.imap = {"127.0.0.1", closed, core_mail::account::Security::Plain, "jana"};
        s.smtp = {"127.0.0.1", c.port, core_mail::account::Security::Plain, "jana"};
        core_mail::mail::Draft draft;
        draft.to = {{c.to, std::nullopt}};
        draft.subject = "Zpráva";
        draft.text = "text";
        auto outcome = durad_ui::compose::deliver(
                           durad_ui::runtime::Runtime::global(m.app()),
                           {core_mail::mail::Backend(core_mail::imap::Imap(s, "heslo")),
                            core_mail::mail::Identity{"jana@example.org", "Jana", "jana@example.org"},
                            core_mail::outbox::Pending::make(std::move(draft), {}, {}), {}, m.cache,
                            "jana@example.org"})
                           .wait();
        auto queued = m.cache.outbox("jana@example.org");
        ASSERT_TRUE(queued.ok());
        if (c.delivered) {
            ASSERT_TRUE(outcome.ok()) << outcome.error();
            EXPECT_EQ(*outcome, *c.delivered);
            // A message the server took must leave no entry behind, or it could go out a second
            // time.
            EXPECT_EQ(queued->size(), *c.delivered == durad_ui::compose::Delivered::Queued ? 1u : 0u);
        } else {
            ASSERT_FALSE(outcome.ok());
            // A permanent refusal gives the server's code and words to the caller. Nothing is
            // queued, since sending the same message again would meet the same answer.
            EXPECT_EQ(outcome.error(), c.why);
            EXPECT_TRUE(queued->empty());
        }
    }
}

} // namespace
