/*
 * Feeds JSON text to the network record readers and checks the values they build and the exact
 * text of their refusals. Input takes one of two paths: straight from a streaming reader, whose
 * errors end in a line and column, or through a buffered value, whose errors carry no position.
 * Both accept a record as an object or as an array in field order, and the tests pin where the two
 * forms and the two paths differ. Expected columns are counted by hand from the input, so changing
 * a literal moves them.
 */
#include "sevo_app/net/read.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>

#include "jsonkit/pull.hpp"
#include "jsonkit/readers.hpp"
#include "records_tables.hpp"
#include "support.hpp"

using namespace sevo_app::net;
namespace js = jsonkit;

namespace {

// A nested record is read by the one generic reader of its description.
template <class T> Read<T> generic(js::Reader& r) {
    return js::read<T>(r);
}

// Runs a reader over the text and then demands that nothing follows the value, so a record that is
// read well but leaves input behind still counts as an error. The reader is passed as a plain
// function, which lets generic instances and named readers share the tables.
template <class F> std::string error_of(F reader, std::string_view text) {
    js::Reader r(text);
    auto v = reader(r);
    if (v && js::end_of_text(r))
        return "(no error)";
    // Two places can hold the error: if the value was read, the failed end-of-text check left it
    // in the Reader; otherwise it is in the returned result.
    return v ? r.error().text() : v.error().text();
}

} // namespace

TEST(NetRead, WhoForms) {
    // Key order does not matter, and an unknown key is skipped with whatever is nested in it. The
    // key x comes twice without complaint, because only known fields are checked for duplicates.
    for (std::string_view text : {R"({"name":"Eva","id":7})", R"([7,"Eva"])",
                                  R"({"x":{"a":[1,{"b":[]}]},"id":7,"x":[[]],"name":"Eva"})"}) {
        js::Reader r(text);
        auto who = generic<Who>(r);
        ASSERT_TRUE(who) << text << ": " << who.error().text();
        EXPECT_EQ(*who, (Who{7, "Eva"}));
    }
    // A missing field is noticed at the closing brace: {"id":1} has 8 characters, hence column 8.
    // A duplicate is noticed at the end of the second key, before its value is read, hence column
    // 12. The large id is one above the greatest i64, and its last digit stands at column 25.
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"{}", "missing field `id` at line 1 column 2"},
        {R"({"id":1})", "missing field `name` at line 1 column 8"},
        {R"({"id":1,"id":1,"name":"A"})", "duplicate field `id` at line 1 column 12"},
        {"[1]", "invalid length 1, expected struct Who with 2 elements at line 1 column 3"},
        {"[]", "invalid length 0, expected struct Who with 2 elements at line 1 column 2"},
        {R"([1,"A",3])", "trailing characters at line 1 column 8"},
        {"null", "invalid type: null, expected struct Who at line 1 column 4"},
        {R"({"id":"1","name":"A"})", "invalid type: string \"1\", expected i64 at line 1 column 9"},
        {R"({"id":9223372036854775808,"name":"A"})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(error_of(generic<Who>, c.text), c.want) << c.text;
    }
    // The same surplus element as in the table gets another message here. The streaming reader
    // stops at the third element and calls it trailing characters, while the buffered array knows
    // its full length of 3.
    EXPECT_EQ(js::from_content<Who>(support::buffered(R"([1,"A",3])")).error().text(),
              "invalid length 3, expected 2 elements in sequence");

    // Null means an empty optional, though the bare record refuses it in the table above.
    js::Reader none("null");
    auto opt = generic<std::optional<Who>>(none);
    ASSERT_TRUE(opt);
    EXPECT_FALSE(*opt);
}

TEST(NetRead, MessageRecord) {
    // Holds just the fields that a message object must have. It is 76 characters long, which the
    // columns expected further down depend on.
    const std::string minimal =
        R"({"id":1,"author":{"id":2,"name":"A"},"body":"text","at":100,"deleted":false})";
    js::Reader r(minimal);
    auto msg = generic<Msg>(r);
    ASSERT_TRUE(msg) << msg.error().text();
    Msg want;
    want.id = 1;
    want.author = {2, "A"};
    want.body = "text";
    want.at = 100;
    EXPECT_EQ(*msg, want);

    // The array form must reach the last required field, so the optional fifth element needs an
    // explicit null to keep false in the sixth place. The elements after it may be left off and
    // take their defaults.
    js::Reader arr(R"([1, {"id":2,"name":"A"}, "text", 100, null, false])");
    auto from_array = generic<Msg>(arr);
    ASSERT_TRUE(from_array) << from_array.error().text();
    EXPECT_EQ(*from_array, want);

    // These fields accept an explicit null as well as absence. The author is given in array form
    // inside an object, so the two forms can be mixed at different depths.
    const std::string nulls =
        R"({"id":1,"author":[2,"A"],"body":"","at":0,"deleted":true,"edited_at":null,"reply_to":null,)"
        R"("pinned_by":null,"screen":null,"call":null,"thread":null,"meeting":null,"game":null,"poll":null})";
    EXPECT_EQ(error_of(generic<Msg>, nulls), "(no error)");

    // Drops the closing brace of the minimal message and appends a comma, the extra fields and a
    // new brace. The extra text thus starts at column 77: in "files":null the key ends at 83, the
    // colon is 84 and the null ends at 88.
    auto with = [&](std::string extra) {
        return error_of(generic<Msg>, minimal.substr(0, minimal.size() - 1) + "," + extra + "}");
    };
    // A list or flag with a default may be absent but not null, unlike the optional fields above.
    EXPECT_EQ(with(R"("files":null)"),
              "invalid type: null, expected a sequence at line 1 column 88");
    EXPECT_EQ(with(R"("saved":null)"),
              "invalid type: null, expected a boolean at line 1 column 88");
    EXPECT_EQ(with(R"("body":"x")"), "duplicate field `body` at line 1 column 82");
    // Keys are matched by exact case, so "Id" is an unknown key to skip and not a second "id".
    EXPECT_EQ(with(R"("extra":{"a":[{"b":null}]},"Id":5)"), "(no error)");
    EXPECT_EQ(with(R"("priority":1)"),
              "invalid type: integer `1`, expected a string at line 1 column 88");
    // Messages nest through tail, and the required fields are enforced at each depth tried here:
    // the innermost message is the one without an id.
    EXPECT_EQ(
        with(
            R"("tail":[{"id":3,"author":[2,"A"],"body":"","at":1,"deleted":false,"tail":[{"author":[2,"A"]}]}])"),
        "missing field `id` at line 1 column 168");
    // Both author and at are missing; only the first of them in field order is reported.
    EXPECT_EQ(error_of(generic<Msg>, R"({"id":1,"body":"x","deleted":false})"),
              "missing field `author` at line 1 column 35");
    // The array ends just before the required sixth element, so the reported length is 5.
    EXPECT_EQ(error_of(generic<Msg>, R"([1, {"id":2,"name":"A"}, "text", 100, null])"),
              "invalid length 5, expected struct Msg with 28 elements at line 1 column 43");
}

TEST(NetRead, CallsPollsGames) {
    // The length in these errors is the index of the first required element that is absent, not
    // the number given. The id and kind of a call may be left out, so both [] and [1] fail at url,
    // which has index 2, and report length 2.
    struct Case {
        Read<std::optional<Call>> (*reader)(js::Reader&);
        const char* text;
        const char* want;
    } calls[] = {
        {generic<std::optional<Call>>, R"({"url":"u"})", "(no error)"},
        {generic<std::optional<Call>>, R"({"id":1,"kind":"k"})", "missing field `url` at line 1 column 19"},
        {generic<std::optional<Call>>, "[]",
         "invalid length 2, expected struct Call with 3 elements at line 1 column 2"},
        {generic<std::optional<Call>>, "[1]",
         "invalid length 2, expected struct Call with 3 elements at line 1 column 3"},
    };
    for (const auto& c : calls) {
        TEST_ROW(calls, c);
        EXPECT_EQ(error_of(c.reader, c.text), c.want) << c.text;
    }

    // Left without its closing brace so that each case can append a field or just close it. The
    // head is 59 characters long, so in ,"voters":-1 the number ends at column 71.
    const std::string poll_head = R"({"id":1,"question":"q","author":[1,"A"],"options":[["a",1]])";
    EXPECT_EQ(error_of(generic<std::optional<PollCard>>, poll_head + "}"), "(no error)");
    EXPECT_EQ(error_of(generic<std::optional<PollCard>>, poll_head + R"(,"voters":-1})"),
              "invalid value: integer `-1`, expected u64 at line 1 column 71");
    EXPECT_EQ(error_of(generic<std::optional<PollCard>>, poll_head + R"(,"chosen":null})"),
              "invalid type: null, expected a sequence at line 1 column 73");
    EXPECT_EQ(error_of(generic<std::optional<PollCard>>, R"([1,"q",false,false,[1,"A"],false])"),
              "invalid length 6, expected struct PollCard with 9 elements at line 1 column 33");

    const std::string game =
        R"({"id":1,"kind":"k","title":"t","status":"s","host":[1,"A"],"guest":[2,"B"])";
    // 256 is one more than a u8 can hold. The value is refused, not cut down to 0.
    EXPECT_EQ(error_of(read_game_card, game + R"(,"seat":256})"),
              "invalid value: integer `256`, expected u8 at line 1 column 85");
    // This reader takes the bare record, so null is an error here and not an empty result.
    EXPECT_EQ(error_of(read_game_card, "null"),
              "invalid type: null, expected struct GameCard at line 1 column 4");
    const std::string seated = game + R"(,"seat":2})";
    js::Reader seat(seated);
    auto g = read_game_card(seat);
    ASSERT_TRUE(g) << g.error().text();
    EXPECT_EQ(g->seat, 2);
    // The seat may be left off the end of the array form.
    const std::string unseated = R"([1,"k","t","s",[1,"A"],[2,"B"]])";
    js::Reader six(unseated);
    auto u = read_game_card(six);
    ASSERT_TRUE(u) << u.error().text();
    EXPECT_FALSE(u->seat);

    // In the object form the user and the password may simply be absent. The array form needs a
    // place for each of them, with null for none, so ["turn:y"] is refused below although
    // {"urls":"stun:x"} is accepted here.
    auto ice = js::from_content<std::vector<IceServer>>(support::buffered(R"([{"urls":"stun:x"},["turn:y","u",null]])"));
    ASSERT_TRUE(ice) << ice.error().text();
    EXPECT_EQ((*ice)[1], (IceServer{"turn:y", "u", std::nullopt}));
    EXPECT_EQ(js::from_content<std::vector<IceServer>>(support::buffered(R"([["turn:y"]])")).error().text(),
              "invalid length 1, expected struct IceServer with 3 elements");
    EXPECT_EQ(js::from_content<std::vector<IceServer>>(support::buffered(R"([["a",null,null,4]])")).error().text(),
              "invalid length 4, expected 3 elements in sequence");
}

TEST(NetRead, CardParts) {
    // Nodes are read from buffered values, and their kind may come after other fields, as in the
    // first row. In the array form the kind comes first and is not counted, so ["Heading"] has
    // length 0. A kind may also be an index from 0 to 17 in the order of the listed names: 4 is
    // Kv. Unlike the records above, a node refuses unknown fields.
    struct Case {
        const char* node;
        const char* want;
    } nodes[] = {
        {R"({"body":"a","kind":"Text"})", "(no error)"},
        {R"(["Text","a"])", "(no error)"},
        {R"({"kind":"Heading","text":"a","level":256})",
         "invalid value: integer `256`, expected u8"},
        // Trailing defaulted fields may be left off the array form.
        {R"(["Heading","a"])", "(no error)"},
        {R"(["Heading","a",2])", "(no error)"},
        {R"(["Heading"])", "invalid length 0, expected struct variant Node::Heading with 3 elements"},
        {R"({"kind":"Field","name":"a","label":"b","input":"Secret"})",
         "unknown variant `Secret`, expected one of `text`, `number`, `secret`, `multiline`"},
        {R"({"kind":"Text","body":"a","style":"x"})", "unknown field `style`, expected `body`"},
        {R"({"kind":"Details","summary":"a","children":null})",
         "invalid type: null, expected a sequence"},
        {R"({"kind":"Kv","pairs":[["a"]]})", "invalid length 1, expected a tuple of size 2"},
        {R"({"kind":"Kv","pairs":[["a",1,2]]})",
         "invalid length 3, expected 2 elements in sequence"},
        {R"(["Status","a"])",
         "invalid length 1, expected struct variant Node::Status with 2 elements"},
        {R"(["Text","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["Text"])", "invalid length 0, expected struct variant Node::Text with 1 elements"},
        {R"({"body":"a"})", "missing field `kind`"},
        {R"({"kind":"text"})",
         "unknown variant `text`, expected one of `Text`, `Heading`, `List`, `Table`, `Kv`, "
         "`Status`, "
         "`Chart`, `Asset`, `Effect`, `Diff`, `Approval`, `Field`, `Choice`, `Action`, `Progress`, "
         "`Stack`, `Details`, `Columns`"},
        {R"({"kind":18})", "invalid value: integer `18`, expected variant index 0 <= i < 18"},
        {R"({"kind":4,"pairs":[]})", "(no error)"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Node"},
        {R"({"kind":"Status","label":"a","state":{"x":1}})",
         "a value is a literal or a binding, not an object"},
        {R"({"kind":"Chart","chart":"pie","series":[]})",
         "unknown variant `pie`, expected `line` or `bar`"},
        {R"({"kind":"Chart","chart":{"bar":null},"series":[{"label":"s","data":[1,2]}]})",
         "(no error)"},
        {R"({"kind":"Chart","chart":"bar","series":[{"label":"s","data":1,"colour":2}]})",
         "unknown field `colour`, expected `label` or `data`"},
    };
    for (const auto& c : nodes) {
        TEST_ROW(nodes, c);
        auto n = js::from_content<core_views::node::Node>(support::buffered(c.node));
        EXPECT_EQ(n ? "(no error)" : n.error().text(), c.want) << c.node;
    }
    // Free-form arguments may repeat a key, where a record's own field may not. The keys b, a, b
    // give two entries, sorted with a first, and b keeps its last value, 3.
    js::Reader args_text(R"({"kind":"Action","name":"a","label":"b","args":{"b":1,"a":2,"b":3}})");
    js::Value args;
    ASSERT_TRUE(js::read_value(args_text, args, true));
    auto action = js::from_content<core_views::node::Node>(args);
    ASSERT_TRUE(action) << action.error().text();
    const auto& a = std::get<core_views::node::Action>(*action);
    ASSERT_EQ(a.args.size(), 2u);
    EXPECT_EQ(a.args.begin()->first, "a");
    EXPECT_EQ(a.args.at("b"), core_views::value::Value(3));

    // Prose blocks are tagged like nodes but are laxer about objects: an unknown key such as note
    // is skipped. The array form still refuses a surplus element, so ["blank",1] fails. Index 2
    // selects the item block, which is why that row carries marker, ordered and runs.
    struct ProseCase {
        const char* prose;
        const char* want;
    } prose[] = {
        {R"([{"runs":[],"block":"quote"}])", "(no error)"},
        {R"([{"block":"paragraph"}])", "missing field `runs`"},
        {R"([{"block":"item","marker":"1.","runs":[]}])", "missing field `ordered`"},
        {R"([["item","*",false,[{"text":"a","style":"bold"}]]])", "(no error)"},
        {R"([{"block":"blank","note":1}])", "(no error)"},
        {R"([["blank",1]])", "invalid length 1, expected 0 elements in sequence"},
        {R"([{"block":2,"marker":"-","ordered":false,"runs":[]}])", "(no error)"},
        {R"([{"block":7}])", "invalid value: integer `7`, expected variant index 0 <= i < 5"},
        {R"([{"block":"code","text":"x"}])", "missing field `language`"},
    };
    for (const auto& c : prose) {
        TEST_ROW(prose, c);
        auto p = js::from_content<std::vector<Prose>>(support::buffered(c.prose));
        EXPECT_EQ(p ? "(no error)" : p.error().text(), c.want) << c.prose;
    }
    // A run given as an array may not stop after its text: the second element is required, so the
    // reported length is 1.
    auto runs = js::from_content<std::vector<sevo_app::net::Run>>(support::buffered(R"([["hi"]])"));
    EXPECT_EQ(runs.error().text(), "invalid length 1, expected struct Run with 3 elements");
}

TEST(NetRead, Screens) {
    // One screen that mixes object and array forms, nested children, a gap in a plotted series and
    // a fact name given twice. It is read by both paths below, and the results must be equal.
    const std::string screen =
        R"({"root":{"shown":"node","id":"r","node":{"kind":"Text","body":"a"},)"
        R"("children":[{"shown":"rejected","id":"c","reason":"no"}],"prose":[["blank"]],)"
        R"("plot":{"xs":["1"],"ys":[[1,null,2.5],[]]}},"facts":{"b":{"value":1,"read_at":"t"},)"
        R"("a":{"value":{"@":"metric:cpu/5m"},"read_at":"t","tone":"alarm"},"b":["x","u"]}})";
    js::Reader r(screen);
    auto s = generic<Screen>(r);
    ASSERT_TRUE(s) << s.error().text();
    const auto& node = std::get<shown::Node>(s->root.v);
    EXPECT_EQ(std::get<shown::Rejected>(node.children[0].v).reason, "no");
    ASSERT_TRUE(node.plot);
    // A null among the plotted numbers stays as an empty point, so the later values keep their
    // positions.
    EXPECT_EQ(node.plot->ys[0][1], std::nullopt);
    ASSERT_EQ(s->facts.size(), 2u);
    EXPECT_EQ(s->facts.at("b").value, core_views::value::Value("x")); // the later one
    EXPECT_EQ(s->facts.at("a").tone, core_views::show::Tone::Alarm);
    auto content = js::from_content<Screen>(support::buffered(screen));
    ASSERT_TRUE(content) << content.error().text();
    EXPECT_EQ(*content, *s);

    // The first pending root ends at column 36, so the brace that reveals the missing facts is
    // column 37. Facts refuse unknown fields, and tone names are matched by exact case. A number
    // is no substitute for a tone name on this streaming path, whereas the buffered kinds and
    // blocks above accept an index.
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {R"({"root":{"shown":"pending","id":"p"}})", "missing field `facts` at line 1 column 37"},
        {R"({"root":{"shown":"pending","id":"p"},"facts":{},"problems":null})",
         "invalid type: null, expected a sequence at line 1 column 63"},
        {R"({"root":["rejected","a"],"facts":{}})",
         "invalid length 1, expected struct variant Shown::Rejected with 2 elements at line 1 "
         "column 24"},
        {R"({"root":{"shown":"pending","id":"p"},"facts":{"f":{"value":1,"read_at":"t","x":1}}})",
         "unknown field `x`, expected one of `value`, `read_at`, `tone` at line 1 column 78"},
        {R"({"root":{"shown":"pending","id":"p"},"facts":{"f":{"value":1,"read_at":"t","tone":"Alarm"}}})",
         "unknown variant `Alarm`, expected one of `normal`, `done`, `attention`, `alarm`, `busy`, "
         "`off` at line 1 column 89"},
        {R"({"root":{"shown":"pending","id":"p"},"facts":{"f":{"value":1,"read_at":"t","tone":3}}})",
         "expected value at line 1 column 83"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(error_of(generic<Screen>, c.text), c.want) << c.text;
    }
}

TEST(NetRead, OrganisationsSpacesAndPreferences) {
    EXPECT_EQ(error_of(generic<std::vector<Team>>, "[[7]]"),
              "invalid length 1, expected struct Team with 15 elements at line 1 column 4");
    EXPECT_EQ(error_of(generic<std::vector<Team>>, R"([{"id":7}])"), "missing field `name` at line 1 column 9");
    // Five of the seven elements are given; emoji and teams are the two left off the end, and they
    // come out empty.
    const std::string domain5 = R"([[1,"d",true,[[2,"s",null,"chat"]],[[1,"A"]]]])";
    js::Reader r(domain5);
    auto domains = generic<std::vector<Domain>>(r);
    ASSERT_TRUE(domains) << domains.error().text();
    const auto& d = domains->at(0);
    EXPECT_TRUE(d.emoji.empty());
    EXPECT_TRUE(d.teams.empty());
    // A space given as a short array takes the defaults of the rest.
    EXPECT_EQ(d.spaces.at(0).posting, "anyone");
    EXPECT_TRUE(d.spaces.at(0).may_reply);
    EXPECT_EQ(error_of(generic<std::vector<Domain>>, R"([[1,"d",true,[]]])"),
              "invalid length 4, expected struct Domain with 7 elements at line 1 column 16");
    // The third element of a space may be missing but the fourth may not, so two given elements
    // are reported as length 3. The space read above passes because it writes null in the third
    // place and "chat" in the fourth.
    EXPECT_EQ(error_of(generic<std::vector<Space>>, R"([[1,"s"]])"),
              "invalid length 3, expected struct Space with 22 elements at line 1 column 8");

    // This reader starts from a parsed value and takes the whole list. A surplus element gets its
    // own wording here, different from both the streaming and the buffered errors above.
    auto colleagues = read_colleague(*js::parse(R"([{"id":1,"name":"A"},[2,"B",3]])"));
    EXPECT_EQ(colleagues.error().text(), "invalid length 3, expected fewer elements in array");

    EXPECT_EQ(error_of(generic<Prefs>, R"(["banner","feed","off","banner","feed"])"), "(no error)");
    // A delivery may be written as its name or as an object from the name to null, so {"off":null}
    // is accepted and the error is only about the absent calls. Any other payload, such as the 1
    // in the next check, is refused.
    EXPECT_EQ(
        error_of(generic<Prefs>,
                 R"({"mentions":{"off":null},"replies":"feed","reactions":"off","chat":"banner"})"),
        "missing field `calls` at line 1 column 76");
    EXPECT_EQ(error_of(generic<Prefs>, R"({"mentions":{"off":1}})"),
              "invalid type: integer `1`, expected unit at line 1 column 20");
    EXPECT_EQ(
        error_of(generic<Delivery>, R"("Banner")"),
        "unknown variant `Banner`, expected one of `banner`, `feed`, `off` at line 1 column 8");
}

TEST(NetRead, SettingsTakeTheirValuesForAbsence) {
    Settings absent;
    absent.status = ""; // only a default-constructed value says "available"
    // Nothing in the settings is required: an empty object, an empty array and an object with only
    // unknown keys give the same value.
    for (std::string_view text : {"{}", "[]", R"({"unknown":[1,{"x":null}]})"}) {
        js::Reader r(text);
        auto s = read_settings(r);
        ASSERT_TRUE(s) << text << ": " << s.error().text();
        EXPECT_EQ(*s, absent) << text;
    }
    EXPECT_EQ(absent.notify, (Prefs{Delivery::Banner, Delivery::Feed, Delivery::Feed,
                                    Delivery::Banner, Delivery::Banner}));
    EXPECT_TRUE(absent.receipts && absent.preview && absent.in_calls && !absent.sound);
    EXPECT_EQ(absent.work_days, 31);
    EXPECT_EQ(absent.work_from, 480);
    EXPECT_EQ(absent.work_to, 1020);

    // A short array fills fields from the front, here status and status_until, and the rest keep
    // the values they take when absent.
    js::Reader busy(R"(["busy",1700000000])");
    auto s = read_settings(busy);
    ASSERT_TRUE(s) << s.error().text();
    Settings want = absent;
    want.status = "busy";
    want.status_until = 1700000000;
    EXPECT_EQ(*s, want);
}

TEST(NetRead, SettingsInFullAndTheirParts) {
    js::Reader r(R"({"status":"Brzy zpět","status_until":null,"note":"oběd","note_until":5,)"
                 R"("notify":["off","off","banner","feed","off"],"receipts":false,"sound":true,)"
                 R"("preview":false,"in_calls":false,"priority":[[3,"Eva"]],"work_days":96,)"
                 R"("work_from":0,"work_to":1440,"ooo":{"from":10,"to":20},)"
                 R"("apps":[["chat",true],{"pinned":false,"key":"kalendář"}]})");
    auto s = read_settings(r);
    ASSERT_TRUE(s) << s.error().text();
    // Filled by position, so the order must follow the field declarations of Settings; a field
    // added in the middle shifts the values after it. The empty text in Ooo stands for the note
    // that the input leaves out.
    Settings want{"Brzy zpět",
                  std::nullopt,
                  "oběd",
                  5,
                  {Delivery::Off, Delivery::Off, Delivery::Banner, Delivery::Feed, Delivery::Off},
                  false,
                  true,
                  false,
                  false,
                  {Who{3, "Eva"}},
                  96,
                  0,
                  1440,
                  Ooo{10, 20, ""},
                  {AppSlot{"chat", true}, AppSlot{"kalendář", false}}};
    EXPECT_EQ(*s, want);

    js::Reader none("null");
    auto ooo = generic<std::optional<Ooo>>(none);
    ASSERT_TRUE(ooo);
    EXPECT_FALSE(*ooo);
    // Both forms of a slot give equal values, and the list keeps two slots with the same key:
    // repeated entries are not refused or merged.
    js::Reader slots(R"([["a",true],{"key":"a","pinned":true}])");
    auto apps = generic<std::vector<AppSlot>>(slots);
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->at(0), apps->at(1));
}

TEST(NetRead, SettingsRefusals) {
    // Every settings field may be absent, yet null is refused for those that are not optional, and
    // for the record itself. Nested records keep their own required fields: ooo needs from and to,
    // a slot needs key and pinned. The long array fills all 15 fields, so its sixteenth element,
    // at column 94, is the first one too many.
    struct Case {
        std::string_view text;
        std::string want;
    } settings[] = {
        {R"({"receipts":null})", "invalid type: null, expected a boolean at line 1 column 16"},
        {R"({"priority":null})", "invalid type: null, expected a sequence at line 1 column 16"},
        {R"({"apps":null})", "invalid type: null, expected a sequence at line 1 column 12"},
        {R"({"ooo":{"to":1}})", "missing field `from` at line 1 column 15"},
        {R"({"ooo":{"from":1}})", "missing field `to` at line 1 column 17"},
        {R"({"ooo":[1]})",
         "invalid length 1, expected struct Ooo with 3 elements at line 1 column 10"},
        {R"({"ooo":[1,2,"n",4]})", "trailing characters at line 1 column 17"},
        {R"({"apps":[{"pinned":true}]})", "missing field `key` at line 1 column 24"},
        {R"({"apps":[{"key":"a"}]})", "missing field `pinned` at line 1 column 20"},
        {R"({"apps":[["a"]]})",
         "invalid length 1, expected struct AppSlot with 2 elements at line 1 column 14"},
        {R"({"apps":[["a",true,1]]})", "trailing characters at line 1 column 20"},
        {R"(["",null,"",null,["off","off","off","off","off"],true,false,true,true,[],31,480,)"
         R"(1020,null,[],1])",
         "trailing characters at line 1 column 94"},
        {R"({"note":"a","note":"b"})", "duplicate field `note` at line 1 column 18"},
        {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
    };
    for (const auto& c : settings) {
        TEST_ROW(settings, c);
        EXPECT_EQ(error_of(read_settings, c.text), c.want) << c.text;
    }
}
