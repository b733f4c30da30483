// The drive's records and replies as the decoders read them.
#include "support.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/net/decode.hpp"

namespace drive_records_test {

using namespace sevo_app::net;

// One list may mix positional rows with keyed objects, and a row may stop early:
// ["d2",true,"Archiv"] gives three of the eight elements, and the time it leaves out reads as
// unset.
TEST(DriveRecords, AListingReadsInBothForms) {
    auto drive = decode_drive(
        R"({"folder":"f1","top":"root","path":[["root","Soubory"],{"id":"f1","name":"Plány"}],)"
        R"("items":[["d1",false,"plán.docx",1024,1700000000,"Eva",null,"Důvěrné"],)"
        R"(["d2",true,"Archiv"],{"id":"d3","folder":false,"name":"x","check":"found"}],)"
        R"("alarm":["a1",null,"Jan"]})");
    ASSERT_TRUE(drive) << drive.error();
    ASSERT_EQ(drive->items.size(), 3u);
    EXPECT_EQ(drive->items[0].bytes, 1024);
    // A null in the seventh place leaves check unset and holds that place, so the eighth element
    // still lands in label.
    EXPECT_FALSE(drive->items[0].check);
    EXPECT_EQ(drive->items[0].label, "Důvěrné");
    EXPECT_TRUE(drive->items[1].folder);
    EXPECT_FALSE(drive->items[1].at);
    EXPECT_EQ(drive->items[2].check, "found");
    EXPECT_EQ(drive->path.at(1).name, "Plány");
    ASSERT_TRUE(drive->alarm);
    EXPECT_FALSE(drive->alarm->mine);
    EXPECT_FALSE(drive->alarm->since);

    // A null alarm reads as no alarm, whereas the next test shows that a null path is refused.
    auto no_alarm = decode_drive(R"({"folder":"f","top":"t","path":[],"items":[],"alarm":null})");
    ASSERT_TRUE(no_alarm) << no_alarm.error();
    EXPECT_FALSE(no_alarm->alarm);
}

TEST(DriveRecords, FaultsNameTheirFieldOrLength) {
    // Three elements are the least an item row can have, so two are refused with the full length
    // in the message. The third body lacks both id and folder, and the error names id. The
    // repeated alarm is refused although both values are null, so it is the key that counts.
    struct Case {
        std::string body;
        const char* expected;
    } cases[] = {
        {R"({"folder":"f","top":"t","path":[],"items":[["d1",false]]})",
         "invalid length 2, expected struct DriveItem with 8 elements"},
        {R"({"folder":"f","top":"t","path":[],"items":[{"id":"d","name":"n"}]})",
         "missing field `folder`"},
        {R"({"folder":"f","top":"t","path":[],"items":[{"name":"n"}]})", "missing field `id`"},
        {R"({"folder":"f","top":"t","path":[],"items":[],"alarm":null,"alarm":null})",
         "duplicate field `alarm`"},
        {R"({"folder":"f","top":"t","path":null,"items":[]})", "a sequence"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = decode_drive(c.body);
        ASSERT_FALSE(r) << c.body;
        EXPECT_NE(r.error().find(c.expected), std::string::npos) << r.error();
        // rfind with position 0 matches only at the start, so this checks a prefix, while the
        // expected text above may stand anywhere.
        EXPECT_EQ(r.error().rfind("nečitelná odpověď: ", 0), 0u);
    }
}

TEST(DriveRecords, RepliesOfTheDriveViews) {
    auto home = decode_drive_home(
        R"({"libraries":[[3,"Tým"],{"space":4,"name":"T","private":true,"team":9}],)"
        R"("recent":[["d1","a.txt",null,"Eva",null,"f","Tým"]]})");
    ASSERT_TRUE(home) << home.error();
    EXPECT_EQ(home->libraries[0].domain, "");
    EXPECT_EQ(home->libraries[1].team, 9);
    EXPECT_FALSE(home->recent[0].snippet);

    // The keyed version gives no counterpart to the null of the row before it and still decodes.
    // Reading by at() turns a list that is too short into a reported exception.
    auto versions = decode_drive_versions(R"([[2,10,null,"Eva"],{"version":1,"bytes":5,"by":"Jan","device":"NB"}])");
    ASSERT_TRUE(versions) << versions.error();
    EXPECT_EQ(versions->at(1).device, "NB");

    auto history = decode_drive_history(R"([[null,"Eva","nahrála"]])");
    ASSERT_TRUE(history) << history.error();
    EXPECT_FALSE(history->at(0).at);

    auto trash = decode_drive_trash(R"([["d1",false,"a",5,"Eva"]])");
    ASSERT_TRUE(trash) << trash.error();
    EXPECT_FALSE(trash->at(0).until);

    // An empty object is a complete answer here: the flag reads as false and the retention as
    // unset.
    auto keeping = decode_keeping("{}");
    ASSERT_TRUE(keeping) << keeping.error();
    EXPECT_FALSE(keeping->manage);
    EXPECT_FALSE(keeping->retention);
    auto holds = decode_keeping(R"({"manage":true,"holds":[["h1",null,true,"soud","Eva"]],"retention":30})");
    ASSERT_TRUE(holds) << holds.error();
    EXPECT_TRUE(holds->holds.at(0).whole);
    EXPECT_EQ(holds->retention, 30);

    auto links = decode_drive_links(R"([["l1","read",false,null,"Eva"]])");
    ASSERT_TRUE(links) << links.error();
    EXPECT_EQ(links->at(0).gives, "read");

    auto devices = decode_devices(R"({"devices":[["n1","Notebook"]]})");
    ASSERT_TRUE(devices) << devices.error();
    EXPECT_FALSE(devices->devices.at(0).enrolled);

    // The outer brackets are the policy record itself, the next pair its list of labels, and the
    // innermost one label as a row whose second element is the name.
    auto policy = decode_policy(R"([[["conf","Důvěrné"]]])");
    ASSERT_TRUE(policy) << policy.error();
    EXPECT_EQ(policy->labels.at(0).name, "Důvěrné");

    auto places = decode_drive_places(R"({"library":"L","folder":"f","path":[],"folders":[["f2","Sub"]]})");
    ASSERT_TRUE(places) << places.error();
    EXPECT_EQ(places->folders.at(0).id, "f2");
}

} // namespace drive_records_test
