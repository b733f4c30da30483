// The demo team: what `sevo-test-server` starts with and what tests of the
// space views can take as their fixture.
#include "model.hpp"
#include "pictures.hpp"

#include "jsonkit/read.hpp"

namespace test_team::model {

namespace {

// A card asking for an approval: a field, a choice of chips and two actions.
constexpr const char* kCard =
    R"({"root":{"shown":"node","id":"karta","node":{"kind":"Stack","children":)"
    R"(["nadpis","udaje","poznamka","druh","schvalit","zamitnout"]},"children":[)"
    R"({"shown":"node","id":"nadpis","node":{"kind":"Heading","text":"Žádost o dovolenou"}},)"
    R"({"shown":"node","id":"udaje","node":{"kind":"Kv","pairs":[["Kdo","Petr Svoboda"],)"
    R"(["Kdy","22. 12. – 2. 1."],["Dní",6]]}},)"
    R"({"shown":"node","id":"poznamka","node":{"kind":"Field","name":"poznamka",)"
    R"("label":"Poznámka"}},)"
    R"({"shown":"node","id":"druh","node":{"kind":"Choice","name":"druh","label":"Druh",)"
    R"("options":[["placena","Placená"],["neplacena","Neplacená"]]}},)"
    R"({"shown":"node","id":"schvalit","node":{"kind":"Action","name":"schvalit",)"
    R"("label":"Schválit"}},)"
    R"({"shown":"node","id":"zamitnout","node":{"kind":"Action","name":"zamitnout",)"
    R"("label":"Zamítnout","danger":true}}]},"facts":{}})";

// A card with a line chart of two series over five days.
constexpr const char* kChart =
    R"({"root":{"shown":"node","id":"graf","node":{"kind":"Chart","chart":"line",)"
    R"("series":[{"label":"Obědy","data":[4,6,5,8,7]},{"label":"Kávy","data":[9,7,10,6,8]}]},)"
    R"("plot":{"xs":["Po","Út","St","Čt","Pá"],"ys":[[4,6,5,8,7],[9,7,10,6,8]]}},"facts":{}})";

} // namespace

Demo Model::seed_demo() {
    Demo d;
    d.domain = add_domain("Ukázková firma");
    d.petr = add_person(d.domain, "Petr Svoboda", "available", {});
    d.eva = add_person(d.domain, "Eva Dvořáková", "away", "Na obědě");
    const auto tomas = add_person(d.domain, "Tomáš Král", "busy", {});
    d.team = add_team(d.domain, "Vývoj");
    for (auto p : {d.petr, d.eva, tomas})
        teams.at(d.team).members.push_back(p);
    d.general = add_space(d.domain, d.team, "Obecné", SpaceKind::Channel, {});
    spaces.at(d.general).topic = "Novinky a domluva celého týmu";
    d.second = add_space(d.domain, d.team, "Návrhy", SpaceKind::Channel, {});

    const auto welcome = new_thread(
        d.general, d.petr, "Vítejte v týmu! Tady se domlouváme na *všem* důležitém.", "Vítejte");
    d.welcome = welcome;
    d.pinned = threads.at(welcome).messages.front();
    messages.at(d.pinned).pinned_by = me;

    d.tailed =
        new_thread(d.general, d.eva,
                   "Nový skript pro nasazení:\n```cpp\nint main() {\n    return 0;\n}\n```", {});
    new_message(d.tailed, me, "Díky, vyzkouším.");
    new_message(d.tailed, d.petr, "U mě funguje.");
    new_message(d.tailed, tomas, "Přidám to do _dokumentace_.");

    const auto plan = new_thread(d.general, tomas, "Posílám plán projektu.", {});
    add_file(threads.at(plan).messages.front(), "plan-projektu.pdf", 184320, "application/pdf");

    const auto card = new_thread(d.general, d.petr, "Prosím o schválení dovolené.", {});
    d.card = threads.at(card).messages.front();
    messages.at(d.card).screen = *jsonkit::parse(kCard);

    d.poll = add_poll(d.general, d.eva, "Kdy uděláme vánoční večírek?",
                      {"Pátek 19.", "Pondělí 22.", "Úterý 23."}, false);

    d.web_tab = add_tab(d.general, "web", "Dokumentace", "https://example.com/dokumentace", {});
    d.note_tab = add_tab(d.general, "note", "Poznámky", {},
                         "# Poznámky týmu\n- porada v pondělí v 9:00\n- *release* v pátek");

    const auto sprints = new_thread(d.second, tomas, "Co takhle přejít na týdenní sprinty?", {});
    new_message(sprints, d.eva, "Zkusme to na měsíc.");

    d.chat = add_space(d.domain, std::nullopt, "Oběd", SpaceKind::Group, {d.petr, d.eva});
    const auto lunch = spaces.at(d.chat).chat;
    // The first message carries a chart card.
    const auto asked = new_message(lunch, d.petr, "Jdeme dnes na oběd?");
    messages.at(asked).screen = *jsonkit::parse(kChart);
    new_message(lunch, d.eva, "Jasně, ve 12?");
    new_message(lunch, me, "Platí!");

    // Made last, so that the ids of everything before stay as they were.
    d.support = add_space(d.domain, d.team, "podpora", SpaceKind::Channel, {});

    // A group chat of pictures for the viewer, made after the rest so that
    // their ids stay as they were. Its messages are of the day before, and
    // the clock goes on as if they were not there: the chat list keeps its
    // order and later messages their times.
    const std::int64_t clock_before = clock;
    d.trip = add_space(d.domain, std::nullopt, "Výlet", SpaceKind::Group, {d.petr, d.eva});
    const struct {
        std::int64_t by;
        const char* text;
        const char* name;
        const char* mime;
        std::string_view bytes;
    } shots[] = {
        {d.petr, "Fotka z hor", "hory.jpg", "image/jpeg", pictures::hory_jpg()},
        {d.eva, "A tady jezero", "jezero.png", "image/png", pictures::jezero_png()},
        {me, "Chata večer", "chata.jpg", "image/jpeg", pictures::chata_jpg()},
    };
    for (std::size_t i = 0; i < std::size(shots); ++i) {
        const auto message = new_message(spaces.at(d.trip).chat, shots[i].by, shots[i].text);
        d.trip_pictures[i] = add_file(message, shots[i].name, std::int64_t(shots[i].bytes.size()),
                                      shots[i].mime);
        files.at(d.trip_pictures[i]).body = std::string(shots[i].bytes);
        messages.at(message).at = clock_before - 86400 + 60 * std::int64_t(i);
    }
    clock = clock_before;

    game_kinds = {{"piskvorky", "Piškvorky"}, {"sachy", "Šachy"}};

    // The inbox: the row that mentions the account is not the server's first.
    d.mentioned = card;
    inbox = {{d.tailed, "unread"}, {sprints, "waiting"}, {card, "mentioned"}, {lunch, "open"}};
    return d;
}

} // namespace test_team::model
