// The calendar, booking and meeting kinds against the loopback server.
#include <cerrno>
#include <fstream>
#include "test_peer/deadline.hpp"
#include "test_peer/rows.hpp"
#include <thread>

#include "support.hpp"
#include "core_base/system_error.hpp"
#include "sevo_app/net/address.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/server.hpp"
#include "jsonkit/read.hpp"

namespace calendar_test {

namespace net = sevo_app::net;
using net::Outcome;
using net::Reply;
using net::Request;
using test_peer::Response;

// One agenda in both spellings: the first meeting is an array of seven values with the later
// fields left off, the second names its fields and has an attendee written by position. The
// adjacent raw literals join into one string with nothing between them.
constexpr const char* kAgenda =
    R"({"state":"ok","meetings":[[1,"Porada","Eva","","",100,200],)"
    R"({"id":2,"title":"Oběd","with":"Jan","start":300,"end":400,"place_kind":"address",)"
    R"("place":"Náměstí 1","staff":null,"attendees":[["a@b.cz","A","accepted"]]}]})";

// Fixture for the calendar tests and the drive tests further down. A new object per test gives
// each its own server, with no handlers and an empty log.
class Calendar : public ::testing::Test {
protected:
    test_peer::Server server;
    net::Api api{std::string("t")};
    // Runs the request to its end before returning, so a test may read the server's log right
    // after. The name is chosen to need encoding: in queries it has to appear as
    // who=jan%20nov%C3%A1k.
    Outcome run(Request r) {
        return net::run_request(api, server.base_url(), "jan novák", std::move(r));
    }
    // Copies the newest logged request; at least one must have arrived since the log was last
    // cleared. For a kind that reloads, this is the reload and not the change.
    test_peer::Request last() { return server.requests().back(); }
};

// Loading the agenda and setting the calendar key end in the same reply type, because a key that
// was accepted is followed by a load of the agenda. A refused key stops after its own request.
TEST_F(Calendar, TheAgendaLoadsAndReloadsAfterTheKey) {
    server.on("GET", "/api/agenda",
              [](const test_peer::Request&) { return Response::json(200, kAgenda); });
    bool refuse = false;
    server.on("POST", "/api/calendar/key", [&](const test_peer::Request&) {
        return refuse ? Response::text(400, "Klíč neplatí") : Response::json(200, "{}");
    });
    auto agenda = run(Request::LoadAgenda{});
    ASSERT_EQ(agenda.kind, Outcome::Kind::Reply) << agenda.failure;
    // Refers to the agenda held by the reply, so the outcome must outlive it. The missing fields
    // of the first meeting are then checked as an empty text and an empty list.
    const auto& a = *agenda.reply->as<Reply::Agenda>()->agenda;
    ASSERT_EQ(a.meetings.size(), 2u);
    EXPECT_EQ(a.meetings[0].place_kind, "");
    EXPECT_TRUE(a.meetings[0].attendees.empty());
    EXPECT_EQ(a.meetings[1].attendees.at(0).partstat, "accepted");
    EXPECT_EQ(last().target, "/api/agenda?who=jan%20nov%C3%A1k");

    server.clear_requests();
    auto keyed = run(Request::SetCalendarKey{"tajný klíč"});
    ASSERT_EQ(keyed.kind, Outcome::Kind::Reply) << keyed.failure;
    EXPECT_TRUE(keyed.reply->as<Reply::Agenda>());
    // Two requests: the key itself, then the agenda. After the refusal below the count is 1.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].body, R"({"key":"tajný klíč"})");

    refuse = true;
    server.clear_requests();
    EXPECT_EQ(run(Request::SetCalendarKey{"x"}).failure, "server požadavek odmítl");
    EXPECT_EQ(server.requests().size(), 1u);
}

// Separates an answer that is JSON but holds no usable weather, which ends in Nothing, from one
// that is not JSON at all, which is a failure.
TEST_F(Calendar, WeatherIsLeftOutWhenItDoesNotRead) {
    std::string answer;
    server.on("GET", "/api/weather",
              [&](const test_peer::Request&) { return Response::json(200, answer); });
    answer = R"({"sky":{"temp":-2.5,"days":[["2026-12-16","sníh",1,-4]]}})";
    auto sky = run(Request::LoadWeather{});
    ASSERT_EQ(sky.kind, Outcome::Kind::Reply) << sky.failure;
    // Comparing with == is exact here, because -2.5 can be represented in binary without rounding.
    EXPECT_EQ(sky.reply->as<Reply::Weather>()->sky.temp, -2.5);
    EXPECT_EQ(sky.reply->as<Reply::Weather>()->sky.days.at(0).what, "sníh");
    // No sky, a null sky, a sky without a temperature, and an array that does not fit the record.
    // An empty list of days does not help the third one, since temp is missing.
    for (const char* none : {"{}", R"({"sky":null})", R"({"sky":{"days":[]}})",
                             R"({"sky":[1,[],3]})"}) {
        answer = none;
        EXPECT_EQ(run(Request::LoadWeather{}).kind, Outcome::Kind::Nothing) << none;
    }
    answer = "<";
    EXPECT_EQ(run(Request::LoadWeather{}).kind, Outcome::Kind::Failure);
}

// Kinds, staff and slots are lists that turn empty when they cannot be read, while the outcome
// stays a reply. The handlers hold references to the two strings, so an assignment is enough to
// change the next answer.
TEST_F(Calendar, BookingKindsAndSlotsBecomeEmptyListsWhenUnreadable) {
    std::string kinds, slots;
    server.on("GET", "/api/calendar/kinds",
              [&](const test_peer::Request&) { return Response::json(200, kinds); });
    server.on("GET", "/api/calendar/slots",
              [&](const test_peer::Request&) { return Response::json(200, slots); });
    kinds = R"({"kinds":[["intro","Úvod",30]]})";
    auto k = run(Request::LoadBookingKinds{});
    ASSERT_EQ(k.kind, Outcome::Kind::Reply) << k.failure;
    EXPECT_EQ(k.reply->as<Reply::BookingKinds>()->kinds.at(0).minutes, 30u);
    EXPECT_TRUE(k.reply->as<Reply::BookingKinds>()->staff.empty());
    // The two lists are read independently. Kinds is an object here and becomes empty, yet the
    // staff list beside it still yields Eva.
    kinds = R"({"kinds":{"x":1},"staff":[{"id":3,"name":"Eva"}]})";
    k = run(Request::LoadBookingKinds{});
    EXPECT_TRUE(k.reply->as<Reply::BookingKinds>()->kinds.empty());
    EXPECT_EQ(k.reply->as<Reply::BookingKinds>()->staff.at(0).name, "Eva");

    slots = R"({"slots":["09:00","10:00"]})";
    auto s = run(Request::LoadBookingSlots{"úvodní schůzka", "2026-12-16T09:00", "2026-12-17"});
    ASSERT_EQ(s.kind, Outcome::Kind::Reply) << s.failure;
    EXPECT_EQ(s.reply->as<Reply::BookingSlots>()->slots,
              (std::vector<std::string>{"09:00", "10:00"}));
    // Query values are percent-encoded byte by byte in UTF-8, so ú becomes %C3%BA, a space %20 and
    // a colon %3A. The parameters are compared in order, with who in front.
    EXPECT_EQ(last().query, "who=jan%20nov%C3%A1k&slug=%C3%BAvodn%C3%AD%20sch%C5%AFzka"
                            "&from=2026-12-16T09%3A00&to=2026-12-17");
    // One wrong element spoils the list: ["a",1] gives no slots at all and not just "a". A text in
    // place of the list and a missing key end the same way.
    for (const char* bad : {R"({"slots":["a",1]})", R"({"slots":"a"})", "{}"}) {
        slots = bad;
        auto empty = run(Request::LoadBookingSlots{"a", "b", "c"});
        ASSERT_EQ(empty.kind, Outcome::Kind::Reply) << bad;
        EXPECT_TRUE(empty.reply->as<Reply::BookingSlots>()->slots.empty()) << bad;
    }
}

// An error status for the booking kinds ends in Nothing, with no failure text to show. That
// differs from a 200 with unreadable lists, which still gives a reply.
TEST_F(Calendar, BookingKindsAreSilentWhenTheServerIsNot) {
    server.on("GET", "/api/calendar/kinds",
              [](const test_peer::Request&) { return Response::text(502, "brána"); });
    EXPECT_EQ(run(Request::LoadBookingKinds{}).kind, Outcome::Kind::Nothing);
}

// Each row ends in one of two reply types, and expect says which. The method is a column of its
// own because UpdateMeeting uses PUT where the others POST.
TEST_F(Calendar, BookingChangesAndMeetingsSendTheirBodies) {
    server.otherwise([](const test_peer::Request&) { return Response::json(200, "{}"); });
    enum Expect { Booking, Meeting };
    // Unset optional values are sent as null and not left out: the two HandOverBooking rows set
    // complementary fields, and each body still has all three. CreateMeeting and UpdateMeeting
    // send the caller's object as it is.
    struct Case {
        Request request;
        const char* method;
        const char* target;
        const char* body;
        Expect expect;
    } cases[] = {
        {Request::BookSlot{"intro", "09:00", "Eva", "e@x.cz", ""}, "POST", "/api/calendar/book",
         R"({"slug":"intro","start":"09:00","name":"Eva","email":"e@x.cz","note":""})", Booking},
        {Request::MoveBooking{4, "10:00"}, "POST", "/api/calendar/4/move", R"({"start":"10:00"})",
         Booking},
        {Request::CancelBooking{4}, "POST", "/api/calendar/4/cancel", "{}", Booking},
        {Request::HandOverBooking{4, 5, std::nullopt, std::nullopt}, "POST",
         "/api/calendar/4/hand-over", R"({"staff_id":5,"start":null,"minutes":null})", Booking},
        {Request::HandOverBooking{4, std::nullopt, "11:00", 45u}, "POST",
         "/api/calendar/4/hand-over", R"({"staff_id":null,"start":"11:00","minutes":45})", Booking},
        {Request::InviteToBooking{4, "a@b.cz", "A", true}, "POST", "/api/calendar/4/invite",
         R"({"email":"a@b.cz","name":"A","remove":true})", Booking},
        {Request::CreateMeeting{jsonkit::Object{{"title", "T"}, {"start", 1}}}, "POST",
         "/api/meetings", R"({"title":"T","start":1})", Meeting},
        {Request::UpdateMeeting{6, jsonkit::Object{{"title", "U"}}}, "PUT", "/api/meetings/6",
         R"({"title":"U"})", Meeting},
        {Request::AnswerMeeting{6, "tentative", std::nullopt}, "POST", "/api/meetings/6/answer",
         R"({"answer":"tentative","occurrence":null})", Meeting},
        {Request::CancelMeeting{6, 1700000000}, "POST", "/api/meetings/6/cancel",
         R"({"occurrence":1700000000})", Meeting},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        auto out = run(std::move(c.request));
        // Has to be an ASSERT, because the reply is dereferenced in the checks that follow.
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.target << out.failure;
        if (c.expect == Booking)
            EXPECT_TRUE(out.reply->as<Reply::BookingChanged>()) << c.target;
        else
            EXPECT_TRUE(out.reply->as<Reply::MeetingSaved>()) << c.target;
        EXPECT_EQ(last().method, c.method);
        EXPECT_EQ(last().target, c.target);
        EXPECT_EQ(last().body, c.body);
    }
    // A refused booking change and a refused meeting change give the same sentence, and the
    // server's "Kolize" does not appear in it.
    server.otherwise([](const test_peer::Request&) { return Response::text(409, "Kolize"); });
    EXPECT_EQ(run(Request::CancelBooking{4}).failure, "server požadavek odmítl");
    EXPECT_EQ(run(Request::UpdateMeeting{6, jsonkit::Object{}}).failure, "server požadavek odmítl");
}

TEST_F(Calendar, FreeBusyJoinsThePeopleAndMeetingsLoad) {
    server.on("GET", "/api/freebusy", [](const test_peer::Request&) {
        return Response::json(200, R"([[3,[[100,200]]],{"id":17,"busy":[]}])");
    });
    // The ids are joined with plain commas, 3,17,4, in the order given and without encoding the
    // comma. The server answers for two of the three people, and that is accepted.
    auto busy = run(Request::LoadFreeBusy{{3, 17, 4}, 100, 900});
    ASSERT_EQ(busy.kind, Outcome::Kind::Reply) << busy.failure;
    EXPECT_EQ(busy.reply->as<Reply::FreeBusy>()->people.at(0).busy.at(0).end, 200);
    EXPECT_EQ(last().query, "people=3,17,4&from=100&to=900");
    // Edge values for the query: an empty list still sends people= with nothing after it, and a
    // negative end is written as -1. The outcome is of no interest here.
    run(Request::LoadFreeBusy{{}, 0, -1});
    EXPECT_EQ(last().query, "people=&from=0&to=-1");

    server.on("GET", "/api/meetings", [](const test_peer::Request&) { return Response::json(200, "[]"); });
    auto meetings = run(Request::LoadMeetings{});
    ASSERT_EQ(meetings.kind, Outcome::Kind::Reply) << meetings.failure;
    EXPECT_TRUE(meetings.reply->as<Reply::Meetings>()->meetings.empty());
    EXPECT_EQ(last().target, "/api/meetings");
}

} // namespace calendar_test

namespace calendar_test {

// The drive kinds that need no listing refresh share this fixture.
TEST_F(Calendar, DriveLoadsEncodeItemsAndCarryTheirIds) {
    // Picks an answer by how the path ends, or by the whole path where it is fixed. Changes such
    // as restore, purge and retire match none of these and get {}, which is why a change and its
    // reload can share one handler.
    server.otherwise([](const test_peer::Request& r) {
        if (r.path.ends_with("/trash"))
            return Response::json(200, R"([["d1",false,"a",5,"Eva"]])");
        if (r.path.ends_with("/versions"))
            return Response::json(200, R"([[2,10,null,"Eva"]])");
        if (r.path.ends_with("/history"))
            return Response::json(200, R"([[null,"Eva","nahrála"]])");
        if (r.path.ends_with("/places"))
            return Response::json(200, R"({"library":"L","folder":"","path":[],"folders":[]})");
        if (r.path == "/api/drive/home")
            return Response::json(200, R"({"libraries":[],"recent":[]})");
        if (r.path == "/api/policy")
            return Response::json(200, R"({"labels":[["c","Důvěrné"]]})");
        if (r.path == "/api/devices")
            return Response::json(200, R"({"devices":[["n1","Notebook",1700000000]]})");
        return Response::json(200, "{}");
    });
    const std::string who = "?who=jan%20nov%C3%A1k";

    auto home = run(Request::LoadDriveHome{});
    ASSERT_EQ(home.kind, Outcome::Kind::Reply) << home.failure;
    EXPECT_TRUE(home.reply->as<Reply::DriveHome>());
    EXPECT_EQ(last().target, "/api/drive/home" + who);

    // The place decides the path segment: a team gives team-9, a space its bare number, and the
    // user's own drive me. The reply carries the place it was asked for, since the answer does not
    // name it.
    auto trash = run(Request::LoadTrash{net::DrivePlace::team(9)});
    ASSERT_EQ(trash.kind, Outcome::Kind::Reply) << trash.failure;
    EXPECT_EQ(trash.reply->as<Reply::Trash>()->place, net::DrivePlace::team(9));
    EXPECT_EQ(last().target, "/api/spaces/team-9/drive/trash" + who);

    // The slash in the item id has to become %2F; left as it is, it would split the id into two
    // path segments. The reply keeps the id unencoded, as the caller gave it.
    auto versions = run(Request::LoadVersions{net::DrivePlace::space(3), "a b/c"});
    ASSERT_EQ(versions.kind, Outcome::Kind::Reply) << versions.failure;
    EXPECT_EQ(versions.reply->as<Reply::Versions>()->item, "a b/c");
    EXPECT_EQ(last().target, "/api/spaces/3/drive/items/a%20b%2Fc/versions" + who);

    auto history = run(Request::LoadItemHistory{net::DrivePlace::own(), "d1"});
    ASSERT_EQ(history.kind, Outcome::Kind::Reply) << history.failure;
    EXPECT_EQ(history.reply->as<Reply::ItemHistory>()->stories.at(0).what, "nahrála");
    EXPECT_EQ(last().target, "/api/spaces/me/drive/items/d1/history" + who);

    // An empty folder is still sent, as folder= with no value, after the user name.
    auto places = run(Request::LoadPlaces{net::DrivePlace::space(3), ""});
    ASSERT_EQ(places.kind, Outcome::Kind::Reply) << places.failure;
    EXPECT_EQ(last().target, "/api/spaces/3/drive/places" + who + "&folder=");

    auto policy = run(Request::LoadPolicy{});
    EXPECT_EQ(policy.reply->as<Reply::Policy>()->policy.labels.at(0).name, "Důvěrné");
    EXPECT_EQ(last().target, "/api/policy" + who);

    // Retiring a device posts {} and then loads the device list, so the reply is the list as it
    // stands afterwards. The log is cleared so that the indexes start at 0.
    server.clear_requests();
    auto retired = run(Request::RetireDevice{"n 1"});
    ASSERT_EQ(retired.kind, Outcome::Kind::Reply) << retired.failure;
    EXPECT_EQ(retired.reply->as<Reply::Devices>()->devices.devices.at(0).enrolled, 1700000000);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].target, "/api/devices/n%201/retire");
    EXPECT_EQ(server.requests()[0].body, "{}");
    EXPECT_EQ(server.requests()[1].target, "/api/devices" + who);

    // Restoring or purging an item reloads the trash, and the reply is a Trash with the items left
    // in it.
    server.clear_requests();
    auto restored = run(Request::RestoreItem{net::DrivePlace::space(3), "d1"});
    ASSERT_EQ(restored.kind, Outcome::Kind::Reply) << restored.failure;
    EXPECT_EQ(restored.reply->as<Reply::Trash>()->items.at(0).by, "Eva");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].target, "/api/spaces/3/drive/items/d1/restore");
    run(Request::PurgeItem{net::DrivePlace::space(3), "d1"});
    // The log was not cleared after the restore, whose change and reload are entries 0 and 1, so
    // the purge is entry 2.
    EXPECT_EQ(server.requests()[2].target, "/api/spaces/3/drive/items/d1/purge");
}

// A conversation reply needs a place that is a space and an integer thread. With team 3 the
// outcome is Nothing although the server offers thread 44, and so it is for a space when the
// thread comes as the text "44".
TEST_F(Calendar, DriveChangesStopWhenRefusedAndConversationsNeedASpace) {
    std::string answer = R"({"thread":44})";
    int status = 200;
    server.otherwise([&](const test_peer::Request&) { return Response::json(status, answer); });
    auto opened = run(Request::OpenItemConversation{net::DrivePlace::space(3), "d1"});
    ASSERT_EQ(opened.kind, Outcome::Kind::Reply) << opened.failure;
    EXPECT_EQ(opened.reply->as<Reply::ItemConversation>()->space, 3);
    EXPECT_EQ(opened.reply->as<Reply::ItemConversation>()->thread, 44);
    EXPECT_EQ(run(Request::OpenItemConversation{net::DrivePlace::team(3), "d1"}).kind,
              Outcome::Kind::Nothing);
    answer = R"({"thread":"44"})";
    EXPECT_EQ(run(Request::OpenItemConversation{net::DrivePlace::space(3), "d1"}).kind,
              Outcome::Kind::Nothing);

    // Both kinds normally reload after their change. With a 403 each sends its change and stops,
    // which makes two requests in total.
    status = 403;
    answer = "Zakázáno";
    server.clear_requests();
    EXPECT_EQ(run(Request::PurgeItem{net::DrivePlace::space(3), "d1"}).failure,
              "k tomu nemáte oprávnění");
    EXPECT_EQ(run(Request::RetireDevice{"n1"}).failure, "k tomu nemáte oprávnění");
    EXPECT_EQ(server.requests().size(), 2u); // no reloads
}

} // namespace calendar_test

namespace calendar_test {

// A listing with one positional item, d1, named a.txt. The drive tests below use it to recognise
// that the reply was built from the reload and not from the {} that answers a change.
constexpr const char* kListing =
    R"({"folder":"f1","top":"root","path":[],"items":[["d1",false,"a.txt"]],"alarm":null})";

// Each change to a drive sends two requests, the change and then a GET of the folder the user is
// in, and ends in a Drive reply built from the second.
TEST_F(Calendar, DriveChangesEndWithAFreshListing) {
    server.otherwise([](const test_peer::Request& r) {
        if (r.method == "GET" && r.path == "/api/spaces/3/drive")
            return Response::json(200, kListing);
        return Response::json(200, "{}");
    });
    const auto place = net::DrivePlace::space(3);
    // The folder column is what the reload must ask for, already percent-encoded. ResolveAlarm has
    // no folder in its request and reloads with an empty one. MoveItem reloads f1, the folder the
    // item was in, and not its target f2; its last flag chooses between the copy and the move
    // path.
    struct Case {
        Request request;
        const char* target;
        const char* body;
        const char* folder;
    } cases[] = {
        {Request::CreateFolder{place, "f1", "Nová"}, "/api/spaces/3/drive/folder",
         R"({"parent":"f1","name":"Nová"})", "f1"},
        {Request::RenameItem{place, "f1", "a b/c", "x"}, "/api/spaces/3/drive/items/a%20b%2Fc/rename",
         R"({"name":"x"})", "f1"},
        {Request::TrashItem{place, "f1", "d1"}, "/api/spaces/3/drive/items/d1/trash", "{}", "f1"},
        {Request::ResolveAlarm{place, "a 1", true}, "/api/spaces/3/drive/alarms/a%201/resolve",
         R"({"restore":true})", ""},
        {Request::MoveItem{place, "f1", "d1", "f2", true}, "/api/spaces/3/drive/items/d1/copy",
         R"({"parent":"f2"})", "f1"},
        {Request::MoveItem{place, "f1", "d1", "f2", false}, "/api/spaces/3/drive/items/d1/move",
         R"({"parent":"f2"})", "f1"},
        {Request::LabelItem{place, "f 1", "d1", "c"}, "/api/spaces/3/drive/items/d1/label",
         R"({"label":"c"})", "f%201"},
    };
    for (auto& c : cases) {
        TEST_ROW(cases, c);
        server.clear_requests();
        auto out = run(std::move(c.request));
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.target << out.failure;
        const auto* drive = out.reply->as<Reply::Drive>();
        // Checks the reply type and then the listing inside it, both before the lines below
        // dereference them.
        ASSERT_TRUE(drive && drive->drive) << c.target;
        EXPECT_EQ(drive->place, place);
        EXPECT_EQ(drive->drive->items.at(0).name, "a.txt");
        auto sent = server.requests();
        ASSERT_EQ(sent.size(), 2u) << c.target;
        EXPECT_EQ(sent[0].target, c.target);
        EXPECT_EQ(sent[0].body, c.body);
        EXPECT_EQ(sent[1].target,
                  std::string("/api/spaces/3/drive?who=jan%20nov%C3%A1k&folder=") + c.folder);
    }
    auto loaded = run(Request::LoadDrive{net::DrivePlace::own(), ""});
    EXPECT_EQ(last().target, "/api/spaces/me/drive?who=jan%20nov%C3%A1k&folder=");
}

// The array form of a listing needs all five values. ["f","t",[],[]] is refused even though the
// missing one may be null, and the same array with null written at the end is accepted.
TEST_F(Calendar, AShortListingOrARefusedChangeIsAFailure) {
    std::string listing = R"(["f","t",[],[]])";
    int status = 200;
    server.otherwise([&](const test_peer::Request& r) {
        if (r.method == "GET")
            return Response::json(200, listing);
        return Response::text(status, "Zakázáno");
    });
    auto short_form = run(Request::LoadDrive{net::DrivePlace::team(2), "f"});
    EXPECT_EQ(short_form.kind, Outcome::Kind::Failure);
    EXPECT_NE(short_form.failure.find("struct Drive with 5 elements"), std::string::npos)
        << short_form.failure;
    listing = R"(["f","t",[],[],null])";
    EXPECT_EQ(run(Request::LoadDrive{net::DrivePlace::team(2), "f"}).kind, Outcome::Kind::Reply);
    EXPECT_EQ(last().path, "/api/spaces/team-2/drive");
    // The status applies to changes alone, as the GET branch keeps answering 200. A single request
    // in the log therefore shows that the reload was not tried, and not that it failed.
    status = 403;
    server.clear_requests();
    EXPECT_EQ(run(Request::TrashItem{net::DrivePlace::team(2), "f", "d"}).failure,
              "k tomu nemáte oprávnění");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Calendar, KeepingAndLinksRefreshAfterTheirChanges) {
    std::string link_answer = R"({"url":"https://s/l/1"})";
    int link_status = 200;
    // The order of the branches matters: the listing of links is a GET and creating one is another
    // method on the same path, so the method is tested before the general /links case. Just the
    // creation follows link_status.
    server.otherwise([&](const test_peer::Request& r) {
        if (r.path.ends_with("/keeping"))
            return Response::json(200, R"({"manage":true,"retention":30})");
        if (r.method == "GET" && r.path.ends_with("/links"))
            return Response::json(200, R"([["l1","read",true,null,"Eva"]])");
        if (r.path.ends_with("/links"))
            return Response::json(link_status, link_answer);
        return Response::json(200, "{}");
    });
    const auto place = net::DrivePlace::space(3);
    // Three changes to the keeping rules, each followed by a load of them. Unset values go out as
    // null: a hold without an item and a retention without days.
    struct Case {
        Request request;
        const char* target;
        const char* body;
    } keeping[] = {
        {Request::PlaceHold{place, "soud", std::nullopt}, "/api/spaces/3/drive/hold",
         R"({"item":null,"reason":"soud"})"},
        {Request::LiftHold{place, "h1"}, "/api/spaces/3/drive/holds/h1/lift", "{}"},
        {Request::SetRetention{std::nullopt, place}, "/api/spaces/3/drive/retention",
         R"({"days":null})"},
    };
    for (auto& c : keeping) {
        TEST_ROW(keeping, c);
        server.clear_requests();
        auto out = run(std::move(c.request));
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.target << out.failure;
        // The 30 comes from the reload. It holds in the last row too, where the change itself sent
        // null for the days.
        EXPECT_EQ(out.reply->as<Reply::Keeping>()->keeping.retention, 30);
        EXPECT_EQ(server.requests().at(0).target, c.target);
        EXPECT_EQ(server.requests().at(0).body, c.body);
        EXPECT_EQ(server.requests().at(1).target, "/api/spaces/3/drive/keeping?who=jan%20nov%C3%A1k");
    }

    server.clear_requests();
    // The reload asks for the links of one item, so the request carries the item beside the link
    // id. The id "d 1" is encoded in the path and plain in the reply.
    auto revoked = run(Request::RevokeLink{place, "d 1", "l1"});
    ASSERT_EQ(revoked.kind, Outcome::Kind::Reply) << revoked.failure;
    EXPECT_EQ(revoked.reply->as<Reply::Links>()->item, "d 1");
    EXPECT_EQ(server.requests().at(1).target,
              "/api/spaces/3/drive/items/d%201/links?who=jan%20nov%C3%A1k");

    // The reply joins two answers: the url comes from the creation, the links from the reload
    // after it.
    auto created = run(Request::CreateLink{place, "d1", "read", 7, "heslo", std::nullopt});
    ASSERT_EQ(created.kind, Outcome::Kind::Reply) << created.failure;
    const auto* made = created.reply->as<Reply::LinkCreated>();
    EXPECT_EQ(made->url, "https://s/l/1");
    EXPECT_TRUE(made->links.at(0).password);
    // Entry 2, because the log still holds the revocation and its reload. An unset consent is sent
    // as null.
    EXPECT_EQ(server.requests().at(2).body,
              R"({"gives":"read","days":7,"password":"heslo","consent":null})");

    // A 403 that names a policy and a reason is not treated as a failure. It becomes a LinkRefused
    // reply with both texts, so a caller can show them, and the links are not reloaded.
    link_status = 403;
    link_answer = R"({"policy":"Sdílení ven","why":"Jen uvnitř"})";
    server.clear_requests();
    auto refused = run(Request::CreateLink{place, "d1", "edit", std::nullopt, "", "ok"});
    ASSERT_EQ(refused.kind, Outcome::Kind::Reply) << refused.failure;
    const auto* no = refused.reply->as<Reply::LinkRefused>();
    ASSERT_TRUE(no);
    EXPECT_EQ(no->policy, "Sdílení ven");
    EXPECT_EQ(no->why, "Jen uvnitř");
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace calendar_test

namespace calendar_test {

// After restoring, the reply sums up the server's counters in one sentence. Versions 2 and moved 1
// give 3 changes; conflicts are reported apart, so 2 of them stand beside 0 changes. Counters that
// are not integers, such as 1.5 or "2", count as nothing, and with nothing to report the sentence
// says that the files already looked like this.
TEST_F(Calendar, ALibraryRestoreSaysWhatChanged) {
    std::string answer;
    server.otherwise([&](const test_peer::Request& r) {
        if (r.method == "GET")
            return Response::json(200, kListing);
        return Response::json(200, answer);
    });
    struct Case {
        const char* answer;
        const char* summary;
    } cases[] = {
        {R"({"versions":2,"moved":1})", "Obnoveno, změn: 3"},
        {R"({"conflicts":2})", "Obnoveno, změn: 0, kvůli obsazenému jménu se nevrátilo: 2"},
        {R"({"versions":1.5,"trashed":"2"})", "Soubory už takhle vypadaly"},
        {"[1]", "Soubory už takhle vypadaly"},
        {"{}", "Soubory už takhle vypadaly"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        answer = c.answer;
        server.clear_requests();
        // 3600 is a distance in seconds back from now; the request sent to the server holds the
        // resulting point in time.
        auto out = run(Request::RestoreLibrary{net::DrivePlace::space(3), 3600});
        ASSERT_EQ(out.kind, Outcome::Kind::Reply) << c.answer << out.failure;
        EXPECT_EQ(out.reply->as<Reply::LibraryRestored>()->summary, c.summary) << c.answer;
        auto sent = server.requests();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].target, "/api/spaces/3/drive/restore");
        // The body is parsed instead of compared as text, because the time in it depends on the
        // clock.
        auto body = jsonkit::parse(sent[0].body);
        ASSERT_TRUE(body);
        auto at = body->get("at")->get_number().i64();
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // The clock is read here after the request was built, so the two moments can differ
        // slightly. Five seconds of tolerance absorb that, and whole seconds of this size fit a
        // double exactly.
        EXPECT_NEAR(static_cast<double>(at), static_cast<double>(now - 3600), 5.0);
        EXPECT_EQ(sent[1].target, "/api/spaces/3/drive?who=jan%20nov%C3%A1k&folder=");
    }
}

} // namespace calendar_test

namespace calendar_test {

TEST(BrowserAddress, OnlyHttpsOrLoopbackHttpWithoutSpaces) {
    struct Case {
        const char* address;
        bool safe;
    } cases[] = {
        {"https://office.example.org/edit?d=1", true},
        {"HTTPS://x", true},
        {"http://127.0.0.1:8080/e", true},
        {"http://localhost/e", true},
        {"http://[::1]:9/e", true},
        {"http://example.org/e", false},
        {"http://127.0.0.1@evil.example/e", false},
        {"http://127.0.0.1.evil.example/e", false},
        {"https://x/a b", false},
        {"https://x/\n", false},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-https://x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(net::safe_browser_address(c.address), c.safe) << c.address;
    }
}

// Editing asks the server for an address and opens it in the program named by CORE_BROWSER, here a
// script that writes what it was given to a log. The variable has to be set before the first run.
TEST_F(Calendar, EditingOpensOnlyASafeAddress) {
    support::TempHome home;
    auto log = home.path() / "browser.log";
    auto script = home.path() / "browser.sh";
    test_peer::write_recorder(script, log);
    test_peer::EnvGuard env{{"CORE_BROWSER", script.string()}};
    std::string answer;
    server.otherwise([&](const test_peer::Request&) { return Response::json(200, answer); });

    answer = R"({"url":"https://office.example.org/e?d=1"})";
    EXPECT_EQ(run(Request::EditItem{net::DrivePlace::space(3), "d 1"}).kind, Outcome::Kind::Nothing);
    EXPECT_EQ(last().target, "/api/spaces/3/drive/items/d%201/edit");
    EXPECT_EQ(last().body, "{}");
    // A url that is no text, a missing one, plain http to a remote host, and an address with a
    // space. They share one failure text, so the message does not tell an unreadable answer from a
    // refused address.
    for (const char* bad : {R"({"url":5})", "{}", R"({"url":"http://example.org/e"})",
                            R"({"url":"https://x/a b"})"}) {
        answer = bad;
        EXPECT_EQ(run(Request::EditItem{net::DrivePlace::space(3), "d1"}).failure,
                  "Editor neodpověděl.")
            << bad;
    }
    // The browser's line, once it has written it whole.
    std::string opened;
    (void)test_peer::eventually([&] {
        std::ifstream in(log);
        opened.assign(std::istreambuf_iterator<char>(in), {});
        return opened == "https://office.example.org/e?d=1\n";
    });
    EXPECT_EQ(opened, "https://office.example.org/e?d=1\n");

    // A browser that cannot be started, in the program's words.
    env.set("CORE_BROWSER", (home.path() / "chybi").string());
    answer = R"({"url":"https://office.example.org/e?d=1"})";
    EXPECT_EQ(run(Request::EditItem{net::DrivePlace::space(3), "d1"}).failure,
              "Prohlížeč se nepodařilo otevřít.");
}

} // namespace calendar_test
