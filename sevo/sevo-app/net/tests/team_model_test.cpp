// The loopback team server's model against the app's own requests and
// readers: every route the space views use answers what the net layer
// decodes, each write changes what the next read shows and sends the
// realtime event the live reader takes, and a path that is not exactly a
// route's is refused. A drift of the server's shapes from the readers fails
// here, not in a view test.
#include <variant>
#include "test_peer/rows.hpp"

#include "sevo_app/net/realtime.hpp"
#include "sevo_app/net/transport.hpp"
#include "sevo_app/net/worker.hpp"
#include "support.hpp"
#include "test_team/team_server.hpp"

namespace team_model_test {

namespace net = sevo_app::net;
using net::Outcome;
using net::Reply;
using net::Request;

// The demo data has to be switched on before the server is built, because the fixture asks the
// server for the ids of that data right after.
test_team::Options demo_options() {
    test_team::Options o;
    o.demo = true;
    return o;
}

// GoogleTest builds a new fixture for each test, so every test starts from an untouched demo
// server and may rely on its counts. The members depend on their order: the server must exist
// before the demo ids and the ticket are taken from it.
class TeamModel : public ::testing::Test {
protected:
    test_team::TeamServer server{demo_options()};
    test_team::Demo d = server.demo();
    net::Api api{server.issue_ticket()};

    // Sends a request the way the app does and returns the raw outcome. Tests call it directly
    // when they expect a Failure; reply and quiet build on it for the other two kinds.
    Outcome run(Request r) {
        return net::run_request(api, server.base_url(), "jana", std::move(r));
    }
    // The reply of kind T, failing the test when another came.
    template <class T> T reply(Request r) {
        // Works with EXPECT because GoogleTest's ASSERT macros need a function returning void. On
        // a wrong outcome the failure is recorded and an empty T is returned, so the caller still
        // gets a value. The reply is moved out, as `out` ends with this call.
        auto out = run(std::move(r));
        EXPECT_EQ(out.kind, Outcome::Kind::Reply) << out.failure;
        const T* got = out.reply ? out.reply->as<T>() : nullptr;
        EXPECT_TRUE(got) << "another reply kind: " << (out.reply ? out.reply->index() : -1);
        return got ? std::move(*out.reply->as<T>()) : T{};
    }
    // For writes that the client answers with no reply at all. A write that does return something
    // has to go through reply, or the kind check here fails.
    void quiet(Request r) {
        auto out = run(std::move(r));
        EXPECT_EQ(out.kind, Outcome::Kind::Nothing) << out.failure;
    }
    // The last realtime event of kind E, read as the realtime worker reads
    // it (a chat's "chat-last" may follow its message).
    template <class E> E last_event() {
        auto events = server.live_events();
        EXPECT_FALSE(events.empty());
        // Walks from the newest event back and returns the first of kind E. With a message
        // followed by "chat-last", asking for the message skips the later event. Each event passed
        // on the way must still decode, so a broken one fails the test even when it is not the one
        // asked for.
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            auto live = net::decode_live(*it);
            EXPECT_TRUE(live) << *it;
            const auto* event = live ? live->as<Reply::Live>() : nullptr;
            if (const E* e = event ? std::get_if<E>(&event->event) : nullptr)
                return *e;
        }
        ADD_FAILURE() << "no such event among " << events.size();
        return E{};
    }
    // Each call loads the chat again through the client, so a test sees what the server holds now.
    // Messages come oldest first, which makes back() the newest. The load also tells the others
    // that the chat was seen, which adds an event that last_event has to step over.
    std::vector<net::Msg> chat() {
        return reply<Reply::Chat>(Request::LoadChat{d.chat, {}}).chat->messages;
    }
    net::Conversation thread(std::int64_t id) {
        return *reply<Reply::Thread>(Request::LoadThread{id}).conversation;
    }
    std::vector<net::FeedItem> feed() {
        return reply<Reply::Feed>(Request::LoadFeed{d.general, {}}).feed->items;
    }
    // The result points into `items`, so the list must outlive its use. Passing feed() directly
    // works only within one expression, since the temporary list ends with it.
    const net::FeedItem* item_of(const std::vector<net::FeedItem>& items, std::int64_t thread) {
        for (const auto& i : items)
            if (i.thread == thread)
                return &i;
        ADD_FAILURE() << "no feed item of thread " << thread;
        return nullptr;
    }
};

TEST_F(TeamModel, EveryReadOfTheSpaceViewsDecodesThroughTheClient) {
    auto me = reply<Reply::Me>(Request::LoadMe{});
    ASSERT_TRUE(me.me);
    ASSERT_EQ(me.me->domains.size(), 1u);
    const auto& domain = me.me->domains[0];
    EXPECT_EQ(domain.name, "Ukázková firma");
    ASSERT_EQ(domain.teams.size(), 1u);
    // Name and kind are joined into one string so that a single comparison covers both, along with
    // the order of the spaces.
    std::vector<std::string> spaces;
    for (const auto& s : domain.spaces)
        spaces.push_back(s.name + "/" + s.kind);
    EXPECT_EQ(spaces, (std::vector<std::string>{"Obecné/channel", "Návrhy/channel", "Oběd/direct",
                                                 "podpora/channel", "Výlet/direct"}));
    EXPECT_TRUE(domain.spaces[0].general);
    EXPECT_EQ(domain.spaces[0].team, d.team);

    auto people = reply<Reply::People>(Request::LoadPeople{d.domain}).people;
    // People are found by id, so their order in the reply does not matter. The check against end()
    // must come before the iterator is used.
    auto eva = std::find_if(people.begin(), people.end(), [&](auto& p) { return p.id == d.eva; });
    ASSERT_NE(eva, people.end());
    EXPECT_EQ(eva->status, "away");
    EXPECT_EQ(eva->label, "Nepřítomno");
    EXPECT_EQ(eva->note, "Na obědě");

    auto items = feed();
    ASSERT_EQ(items.size(), 5u);
    // The feed runs oldest first, while the thread rows further down run newest first: the same
    // welcome post is items[0] here and rows.back() there.
    EXPECT_EQ(items[0].title, "Vítejte");
    EXPECT_TRUE(items[0].head.pinned_by());
    const auto* tailed = item_of(items, d.tailed);
    ASSERT_TRUE(tailed);
    // The head is not counted as a reply. Three replies and the head make the four messages that
    // loading the whole thread returns below.
    EXPECT_EQ(tailed->replies, 3);
    ASSERT_EQ(tailed->tail.size(), 3u);
    EXPECT_EQ(tailed->tail[2].body, "Přidám to do _dokumentace_.");
    EXPECT_EQ(tailed->repliers.size(), 3u);
    EXPECT_NE(tailed->head.body.find("```cpp\n"), std::string::npos);
    EXPECT_EQ(items[2].head.files.at(0).name, "plan-projektu.pdf");
    ASSERT_TRUE(items[3].head.screen());
    EXPECT_EQ(items[3].head.id, d.card);
    ASSERT_TRUE(items[4].head.poll());
    EXPECT_EQ(items[4].head.poll()->options.size(), 3u);
    // Another person wrote this poll, so the app must not offer to close it. The poll test checks
    // that the server refuses the attempt as well.
    EXPECT_FALSE(items[4].head.poll()->may_close);

    // Asks for what lies before the tailed thread, without that thread itself. Only the welcome
    // post is older, so one item comes back and `more` is false.
    auto older = reply<Reply::Feed>(Request::LoadFeed{d.general, d.tailed});
    EXPECT_TRUE(older.older);
    ASSERT_EQ(older.feed->items.size(), 1u);
    EXPECT_EQ(older.feed->items[0].title, "Vítejte");
    EXPECT_FALSE(older.feed->more);

    auto rows = reply<Reply::SpaceThreads>(Request::LoadSpaceThreads{d.general}).rows;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().title, "Vítejte");
    EXPECT_EQ(rows[0].space_name, "Obecné");

    auto page = reply<Reply::Chat>(Request::LoadChat{d.chat, {}}).chat;
    EXPECT_EQ(page->thread, server.chat_thread(d.chat));
    ASSERT_EQ(page->messages.size(), 3u);
    EXPECT_EQ(page->messages[2].body, "Platí!");

    auto conversation = thread(d.tailed);
    EXPECT_EQ(conversation.space, d.general);
    EXPECT_EQ(conversation.domain_name, "Ukázková firma");
    ASSERT_EQ(conversation.messages.size(), 4u);
    auto last = conversation.messages.back().id;
    EXPECT_EQ(
        reply<Reply::ThreadReloaded>(Request::ReloadThread{d.tailed}).conversation->messages.size(),
        4u);
    // Older messages exclude the one they are counted from: four messages, asked from the last,
    // give three. Loading around the same message includes it and gives all four.
    EXPECT_EQ(reply<Reply::OlderMessages>(Request::LoadOlderMessages{d.tailed, last})
                  .conversation->messages.size(),
              3u);
    EXPECT_EQ(reply<Reply::Thread>(Request::LoadThreadAround{d.tailed, last})
                  .conversation->messages.size(),
              4u);

    EXPECT_EQ(reply<Reply::SpaceMembers>(Request::LoadSpaceMembers{d.general}).members.size(), 4u);
    auto pins = reply<Reply::Pinned>(Request::LoadPinned{d.general}).pins;
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].message, d.pinned);
    auto files = reply<Reply::SpaceFiles>(Request::LoadSpaceFiles{d.general}).files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mime, "application/pdf");
    auto tabs = reply<Reply::Tabs>(Request::LoadTabs{d.general}).tabs;
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].url, "https://example.com/dokumentace");
    EXPECT_EQ(tabs[1].kind, "note");
    EXPECT_EQ(reply<Reply::GameKinds>(Request::LoadGameKinds{}).kinds.size(), 2u);
}

TEST_F(TeamModel, MessagesSentChangeTheNextReadAndGoOutLive) {
    // The steps build on each other: the demo chat holds three messages, so the "Ahoj" sent next
    // lands at index 3, where the edit near the end looks for it. Adding a chat message before it
    // would shift that index.
    const auto me = server.options().account.id;
    EXPECT_EQ(
        reply<Reply::MessageSent>(Request::SendChatMessage{d.chat, "Ahoj", {}, "urgent", {}, {}, 7})
            .local,
        7);
    EXPECT_EQ(chat().back().priority, "urgent");
    // The chat was loaded just before, so the newest event need not be the message; last_event
    // looks past the others. The event names the thread of the chat, not the id of its space.
    auto sent = last_event<net::live::Message>();
    EXPECT_EQ(sent.thread, server.chat_thread(d.chat));
    EXPECT_EQ(sent.author.id, me);

    // Line breaks, markup and a code block must come back unchanged by all three ways a body
    // travels: the thread, the live event and the tail shown in the feed.
    const std::string body = "Ahoj *světe*\n```\nint x = 1;\n```";
    EXPECT_EQ(
        reply<Reply::MessageSent>(Request::SendMessage{d.tailed, body, {}, "", {}, {}, 8}).local,
        8);
    EXPECT_EQ(thread(d.tailed).messages.back().body, body);
    EXPECT_EQ(last_event<net::live::Message>().body, body);
    EXPECT_EQ(item_of(feed(), d.tailed)->tail.back().body, body);

    // The reply is not used further, but the call still checks that the kind is ThreadStarted.
    reply<Reply::ThreadStarted>(
        Request::StartThread{d.general, "Nový příspěvek", "Titulek", false, {}});
    EXPECT_EQ(feed().back().title, "Titulek");
    // The reply carries the id of the new thread, which is the only handle the test has for
    // reading it back and matching the event.
    auto created = reply<Reply::ThreadCreated>(Request::CreateThread{d.second, "Další", "text"});
    EXPECT_EQ(thread(created.thread).messages.at(0).body, "text");
    EXPECT_EQ(last_event<net::live::Message>().thread, created.thread);

    // Others speak and type without the app asking.
    server.post_as(d.eva, d.chat, "Ahoj od Evy");
    // The author must be the person named in the call and not the signed-in account, both in the
    // chat and in the event.
    EXPECT_EQ(chat().back().author.id, d.eva);
    EXPECT_EQ(last_event<net::live::Message>().author.name, "Eva Dvořáková");
    server.post_as(d.petr, d.tailed, "Odpověď");
    EXPECT_EQ(thread(d.tailed).messages.back().body, "Odpověď");
    server.type_as(d.petr, d.chat);
    auto typing = last_event<net::live::Typing>();
    EXPECT_EQ(typing.thread, server.chat_thread(d.chat));
    EXPECT_EQ(typing.who.name, "Petr Svoboda");

    quiet(Request::SaveDraft{d.tailed, "rozepsané"});
    EXPECT_EQ(thread(d.tailed).draft, "rozepsané");

    // Both ids are taken before the edit. Index 3 is the account's own message and the last one is
    // Eva's, so the first edit must pass and the one at the end must be refused.
    auto evas = chat().back().id;
    auto own = chat()[3].id; // "Ahoj"
    quiet(Request::EditMessage{own, "Ahoj všichni", {}});
    EXPECT_EQ(last_event<net::live::MessageEdited>().body, "Ahoj všichni");
    EXPECT_EQ(chat()[3].body, "Ahoj všichni");
    EXPECT_TRUE(chat()[3].edited_at);
    // Only its author edits a message.
    EXPECT_EQ(run(Request::EditMessage{evas, "cizí", {}}).kind, Outcome::Kind::Failure);
}

TEST_F(TeamModel, PollsReactionsCardsTabsMembersChatsCallsAndGames) {
    // Votes are zero-based positions: {1} picks the second option, so options[1] counts one vote.
    // The poll is in the newest post of the feed, hence feed().back().
    quiet(Request::VotePoll{d.poll, {1}});
    auto poll = *feed().back().head.poll();
    EXPECT_EQ(poll.chosen, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(poll.options[1].count, 1u);
    EXPECT_EQ(poll.voters, 1u);
    auto changed = last_event<net::live::PollChanged>();
    EXPECT_EQ(changed.space, d.general);
    EXPECT_EQ(changed.thread, feed().back().thread);
    // One option only, positions of the poll only, and only its author closes it.
    for (auto bad : {std::vector<std::uint64_t>{0, 1}, std::vector<std::uint64_t>{3}})
        EXPECT_EQ(run(Request::VotePoll{d.poll, bad}).kind, Outcome::Kind::Failure);
    // The refused votes above are two options at once and position 3, the first past the three
    // options 0 to 2. Closing fails because the poll belongs to someone else.
    EXPECT_EQ(run(Request::ClosePoll{d.poll}).kind, Outcome::Kind::Failure);
    // This poll is the counterpart: it accepts both options in one vote and may be closed, since
    // the signed-in account is its author. Once closed it refuses any vote, even an empty one.
    auto own = server.add_poll(d.chat, server.options().account.id, "Kdy?", {"teď", "zítra"}, true);
    quiet(Request::VotePoll{own, {0, 1}});
    quiet(Request::ClosePoll{own});
    EXPECT_TRUE(chat().back().poll()->closed);
    EXPECT_EQ(run(Request::VotePoll{own, {}}).kind, Outcome::Kind::Failure);

    quiet(Request::React{d.card, "👍"});
    auto reacted = last_event<net::live::Reacted>();
    EXPECT_TRUE(reacted.on);
    EXPECT_EQ(reacted.message, d.card);
    EXPECT_TRUE(feed()[3].head.reactions.at(0).mine);
    // The same reaction sent again takes it back. The event then says `on` is false, and the list
    // of reactions is empty rather than holding an entry with a count of zero.
    quiet(Request::React{d.card, "👍"});
    EXPECT_FALSE(last_event<net::live::Reacted>().on);
    EXPECT_TRUE(feed()[3].head.reactions.empty());

    // A card's action is answered by nothing, or by the failure of any
    // request.
    quiet(Request::ActOnCard{d.card, "schvalit", {}, {{"poznamka", "ok"}, {"druh", "placena"}}});
    auto acted = server.requests_to("/api/messages/" + std::to_string(d.card) + "/act");
    ASSERT_EQ(acted.size(), 1u);
    // The body is compared as exact text: the fields come out ordered by key, so druh precedes
    // poznamka although it was given second, and empty args are written as {} and not left out.
    EXPECT_EQ(acted[0].body,
              R"({"name":"schvalit","args":{},"fields":{"druh":"placena","poznamka":"ok"}})");
    // The pinned message offers no such action. The failure must also bring a text, so that there
    // is something to show.
    const auto refused = run(Request::ActOnCard{d.pinned, "x", {}, {}});
    EXPECT_EQ(refused.kind, Outcome::Kind::Failure);
    EXPECT_FALSE(refused.failure.empty());

    // Adding answers with the whole new list, the two demo tabs and this one.
    EXPECT_EQ(reply<Reply::Tabs>(Request::AddTab{d.general, "web", "Wiki", "https://example.com/w"})
                  .tabs.size(),
              3u);
    EXPECT_EQ(last_event<net::live::TabsChanged>().space, d.general);
    // Only the body is given. The note is still at index 1, because the added tab went behind it;
    // removing the web tab below moves it to index 0.
    quiet(Request::UpdateTab{d.note_tab, std::nullopt, std::nullopt, "nové poznámky"});
    EXPECT_EQ(reply<Reply::Tabs>(Request::LoadTabs{d.general}).tabs[1].body, "nové poznámky");
    auto left = reply<Reply::Tabs>(Request::RemoveTab{d.web_tab, d.general}).tabs;
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, d.note_tab);

    // True as the last value takes the person out of the space, from four members to three, and
    // false puts them back.
    reply<Reply::Changed>(Request::SetSpaceMember{d.general, d.petr, true});
    EXPECT_EQ(reply<Reply::SpaceMembers>(Request::LoadSpaceMembers{d.general}).members.size(), 3u);
    reply<Reply::Changed>(Request::SetSpaceMember{d.general, d.petr, false});
    EXPECT_EQ(reply<Reply::SpaceMembers>(Request::LoadSpaceMembers{d.general}).members.size(), 4u);

    // Opening a group chat with the same people finds the chat that exists instead of making a
    // second one. The direct chat below behaves alike: the first call creates it and the second
    // returns the same id.
    EXPECT_EQ(reply<Reply::DirectOpened>(Request::OpenGroupChat{{d.eva, d.petr}, d.domain}).space,
              d.chat);
    auto direct = reply<Reply::DirectOpened>(Request::OpenDirect{d.petr, d.domain}).space;
    // Nothing was read since the direct chat was opened, so the very last event must be the change
    // of spaces. A load placed in between could add an event after it and break this.
    EXPECT_TRUE(std::holds_alternative<net::live::SpacesChanged>(
        net::decode_live(server.live_events().back())->as<Reply::Live>()->event));
    EXPECT_EQ(reply<Reply::DirectOpened>(Request::OpenDirect{d.petr, d.domain}).space, direct);
    auto spaces = reply<Reply::Me>(Request::LoadMe{}).me->domains[0].spaces;
    ASSERT_EQ(spaces.back().id, direct);
    EXPECT_EQ(spaces.back().kind, "direct");
    EXPECT_EQ(spaces.back().with->id, d.petr);

    auto call = reply<Reply::CallStarted>(Request::StartCall{d.chat, "audio"});
    EXPECT_EQ(call.kind, "audio");
    EXPECT_EQ(call.thread, server.chat_thread(d.chat));
    // The address of the call has to begin with the address of this loopback server; what follows
    // is left open.
    EXPECT_EQ(call.url.rfind(server.base_url(), 0), 0u);

    auto game = reply<Reply::Game>(Request::StartGame{"piskvorky", d.chat}).game;
    EXPECT_EQ(game.title, "Piškvorky");
    EXPECT_EQ(game.guest.id, d.petr);
    // Starting a game also posts it to the chat, so the newest message carries the same game id.
    EXPECT_EQ(chat().back().game()->id, game.id);
    EXPECT_EQ(run(Request::StartGame{"dama", d.chat}).kind, Outcome::Kind::Failure);
}

TEST_F(TeamModel, OnlyExactRoutesWithIdsAnswer) {
    const auto base = server.base_url();
    const auto general = std::to_string(d.general);
    // An id in the path must be plain digits without sign or leading zero and fit its type,
    // otherwise the path is no route and gives 404, as does a well-formed id that does not exist.
    // A bad query value or body on a real route gives 400, and a method the route does not take
    // gives 405.
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        long status;
    } cases[] = {
        {"GET", "/api/spaces/" + general + "/chat", "", 200},
        {"GET", "/api/spaces/abc/chat", "", 404},
        {"GET", "/api/spaces/-1/chat", "", 404},
        {"GET", "/api/spaces/0" + general + "/chat", "", 404},
        {"GET", "/api/spaces/99999999999999999999/chat", "", 404},
        {"GET", "/api/spaces/" + general + "/chat/", "", 404},
        {"GET", "/api/spaces//chat", "", 404},
        {"GET", "/api/spaces/424242/chat", "", 404},
        {"GET", "/api/spaces/" + general + "/feed?before=x", "", 400},
        {"GET", "/api/threads/" + std::to_string(d.tailed) + "?before=1e3", "", 400},
        {"GET", "/api/people?domain=", "", 400},
        {"GET", "/api/nothing", "", 404},
        {"PUT", "/api/spaces/" + general + "/chat", "{}", 405},
        {"POST", "/api/spaces/" + general + "/chat", "ne JSON", 400},
        {"POST", "/api/spaces/" + general + "/chat", R"({"body":5})", 400},
        {"POST", "/api/spaces/" + std::to_string(d.chat) + "/threads", R"({"title":"","body":5})",
         400},
        {"POST", "/api/messages/" + std::to_string(d.card) + "/react", R"({"emoji":""})", 400},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The GET request supplies the address and the ticket; method and body are then replaced,
        // so the POST and PUT rows are signed in too and none is refused for lack of a ticket.
        auto req = net::authorized_get(api, base + c.path);
        req.method = c.method;
        req.body = c.body;
        auto got = net::send(api, std::move(req), 1 << 20);
        // Any answer from the server counts as success here, 404 included. Only a request without
        // an answer stops the test.
        ASSERT_TRUE(got) << c.path;
        EXPECT_EQ(got->status, c.status) << c.method << " " << c.path;
    }
    // A client without a ticket asks for the same chat that gave 200 in the first row, so the 401
    // can come only from the missing ticket.
    net::Api stranger{std::nullopt};
    auto refused = net::send(
        stranger, net::authorized_get(stranger, base + "/api/spaces/" + general + "/chat"),
        1 << 20);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
    // A failed write changes nothing and sends nothing (the chat read on
    // the way tells the others only that it was seen).
    EXPECT_EQ(chat().size(), 3u);
    // The raw event text is searched, so this relies on the server writing the tag without spaces.
    // Any other kind of event would mean that one of the refused writes got through.
    for (const auto& e : server.live_events())
        EXPECT_NE(e.find(R"("t":"seen")"), std::string::npos) << e;
}

} // namespace team_model_test
