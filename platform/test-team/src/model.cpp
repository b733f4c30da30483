// The team model's records, its seeding and speaking, and the JSON of its
// records in the shapes the app's readers take.
#include "model.hpp"

#include "jsonkit/write.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include "core_base/text.hpp"

namespace test_team::model {

namespace {

jsonkit::Value num(std::int64_t n) {
    return jsonkit::Number::from_i64(n);
}

// An empty optional becomes JSON null, so the key stays in the object. Fields that are left out
// altogether when empty are pushed behind an if instead.
jsonkit::Value opt_num(const std::optional<std::int64_t>& n) {
    return n ? num(*n) : jsonkit::Value(nullptr);
}

// Returns a reference to the stored record, so callers can change it in place. An unknown id
// throws, and `what` only names the kind of record in the text: id 12 with "space" gives "no such
// space: 12".
template <class Map> auto& find_or_throw(Map& map, std::int64_t id, const char* what) {
    auto it = map.find(id);
    if (it == map.end())
        throw std::invalid_argument(std::string("no such ") + what + ": " + std::to_string(id));
    return it->second;
}

// A call card's title by the call's state and kind, as the chat draws it.
std::string call_title(const jsonkit::Value& tile) {
    // A key that is missing or holds something other than a string reads as an empty string, so a
    // call record without a state falls through the tests below to the title of an ended call.
    auto text = [&](const char* key) {
        const jsonkit::Value* v = tile.get(key);
        return v && v->as_string() ? *v->as_string() : std::string();
    };
    const std::string state = text("state"), kind = text("kind");
    const bool meeting = kind == "meeting";
    if (state == "live")
        return meeting ? "Schůzka probíhá" : "Hovor probíhá";
    // While ringing, the kind is compared with "audio" alone, so any other kind takes the video
    // title.
    if (state == "ringing")
        return kind == "audio" ? "Hovor" : "Videohovor";
    if (state == "missed")
        return "Zmeškaný hovor";
    if (state == "declined")
        return "Hovor odmítnut";
    // Reached by every state not named above, an empty one included.
    return meeting ? "Schůzka skončila" : "Hovor skončil";
}

// The presence word as the people list shows it.
std::string status_label(const std::string& status) {
    static const std::pair<const char*, const char*> labels[] = {
        {"available", "K dispozici"},
        {"away", "Nepřítomno"},
        {"busy", "Zaneprázdněno"},
        {"do-not-disturb", "Nerušit"},
        {"be-right-back", "Hned jsem zpět"},
        {"offline", "Offline"},
        {"in-call", "V hovoru"}};
    for (const auto& [word, label] : labels)
        if (status == word)
            return label;
    // A word outside the table is shown as it is, so a new status needs a row here to get a Czech
    // label.
    return status;
}

} // namespace

// Gives the first line of a body, at most 80 bytes of it, with an ellipsis added when it was cut.
// The limit counts bytes, not characters, so accented text is cut after fewer visible letters.
std::string excerpt(const std::string& body) {
    std::string line = body.substr(0, body.find('\n'));
    if (line.size() <= 80)
        return line;
    // The line is longer than 80 bytes here, so reading line[80] is in range. If a two-byte
    // character takes bytes 79 and 80, line[80] is a continuation byte, cut steps back to 79, the
    // character's first byte, and the character is dropped whole instead of being split into
    // invalid UTF-8.
    std::size_t cut = 80;
    while (cut > 0 && core_base::text::utf8_continuation(line[cut]))
        --cut;
    return line.substr(0, cut) + "…";
}

namespace {

// Threads in one page of a channel's feed.
constexpr std::size_t kFeedPage = 20;
// Messages in one page of a chat or a conversation. Half of it is also the number of messages
// given before the one a conversation is opened around.
constexpr std::size_t kChatPage = 50;
// The newest replies shown under a thread's first message in the feed.
constexpr std::size_t kTail = 3;

} // namespace

// One sequence numbers domains, teams, people, spaces, threads, messages, polls, files and tabs
// alike, so an id given here names one record across all those maps. speak and typing rely on that
// when they take either a space or a thread. With serial at 4, me 5 and first 6, the next id is 7.
std::int64_t Model::next_id() {
    // The accounts' person ids are never given to another record.
    while (++serial == me || serial == first) {
    }
    return serial;
}

// Moves the model's own clock on by a minute and returns the new time, so records made one after
// another get distinct, rising times that are the same on each run.
std::int64_t Model::tick() {
    return clock += 60;
}

// A person without an account entry gets a shared empty record. The lookup uses find, so asking
// never creates an entry; the reference is for reading only.
const AccountSettings& Model::settings_of(std::int64_t person) const {
    static const AccountSettings none;
    const auto it = accounts.find(person);
    return it == accounts.end() ? none : it->second;
}

// The draft that `me` left in the thread, or a shared empty string. Callers test for emptiness and
// need not know whether an entry exists.
const std::string& Model::draft_of(const Thread& t) const {
    static const std::string none;
    const auto it = t.drafts.find(me);
    return it == t.drafts.end() ? none : it->second;
}

// Reads the time without moving it. The model's own clock counts while the model is not serving or
// its clock was set; otherwise the wall clock does.
std::int64_t Model::now() const {
    if (!serving || clock_set)
        return clock;
    const std::int64_t wall = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    // The system clock can be set back, so the answer is held at the last time given to a record.
    // If that was 1000 and the wall clock now reads 990, this returns 1000.
    return std::max(wall, last_served);
}

// The time for a new record. On the model's own clock each call moves it by a minute; on the wall
// clock the time is remembered in last_served, which keeps later records from being dated before
// this one. Two records within the same second share a time.
std::int64_t Model::record_time() {
    if (!serving || clock_set)
        return tick();
    return last_served = now();
}

// These three lookups throw std::invalid_argument for an unknown id, so callers also use them to
// check an id before they change anything.
Space& Model::space(std::int64_t id) {
    return find_or_throw(spaces, id, "space");
}
Thread& Model::thread(std::int64_t id) {
    return find_or_throw(threads, id, "thread");
}
Message& Model::message(std::int64_t id) {
    return find_or_throw(messages, id, "message");
}
// Throws for an unknown person. The seeding methods call it for that check alone and drop the
// result; who() is the lenient lookup, which gives an empty name instead.
const Person& Model::person(std::int64_t id) const {
    auto it = people.find(id);
    if (it == people.end())
        throw std::invalid_argument("no such person: " + std::to_string(id));
    return it->second;
}

// ---- seeding -------------------------------------------------------------------------------

std::int64_t Model::add_domain(std::string name) {
    // The first domain also creates the person record of `me`, which needs a domain to belong to.
    // Later domains find that record present and leave it, so the account keeps its first domain
    // as its home, and the people lists add it to the others by id.
    std::int64_t id = next_id();
    domains.push_back(id);
    domain_names[id] = std::move(name);
    if (!people.count(me))
        people[me] = Person{me, id, my_name, "available", {}};
    return id;
}

std::int64_t Model::add_team(std::int64_t domain, std::string name) {
    find_or_throw(domain_names, domain, "domain");
    std::int64_t id = next_id();
    // The account is both listed as a member and given the owner role. The two are separate:
    // role_of looks at the member list first and only then at the roles.
    teams[id] = Team{id, domain, std::move(name), {me}};
    teams[id].roles[me] = "owner";
    return id;
}

std::int64_t Model::add_person(std::int64_t domain, std::string name, std::string status,
                               std::string note) {
    find_or_throw(domain_names, domain, "domain");
    std::int64_t id = next_id();
    people[id] = Person{id, domain, std::move(name), std::move(status), std::move(note)};
    return id;
}

// Creates a channel or a chat together with its chat thread. The domain, the members and the team
// are all checked before a thread or space is stored, so a bad id throws and leaves no half-made
// space behind.
std::int64_t Model::add_space(std::int64_t domain, std::optional<std::int64_t> team,
                              std::string name, SpaceKind kind, std::vector<std::int64_t> members) {
    find_or_throw(domain_names, domain, "domain");
    for (auto p : members)
        person(p);
    // The account is in each space made here, placed first when the caller did not list it.
    if (std::find(members.begin(), members.end(), me) == members.end())
        members.insert(members.begin(), me);
    std::int64_t id = next_id();
    Space s;
    s.id = id;
    s.domain = domain;
    s.team = team;
    s.name = std::move(name);
    s.kind = kind;
    s.members = std::move(members);
    // Only a group starts out with a name of its own. In an unnamed chat name_for_me puts the
    // other people's names in place of the stored one.
    s.named = kind == SpaceKind::Group;
    // Each kind of space gets a chat thread. A channel's posts live in s.threads instead, which is
    // why the feed and the chat have separate JSON.
    s.chat = next_id();
    if (team) {
        const auto& t = find_or_throw(teams, *team, "team");
        // The first space of a team becomes its general one. This has to be worked out before the
        // new space goes into `spaces`, or it would find itself there and no space would ever be
        // general.
        s.general = std::none_of(spaces.begin(), spaces.end(),
                                 [&](const auto& e) { return e.second.team == team; });
        // The whole team joins each of its spaces; people already named in `members` are not added
        // twice.
        for (auto p : t.members)
            if (std::find(s.members.begin(), s.members.end(), p) == s.members.end())
                s.members.push_back(p);
    }
    // The thread is stored while `s` still holds its chat id; the next line moves `s` away.
    threads[s.chat] = Thread{s.chat, id, {}, {}, {}};
    spaces[id] = std::move(s);
    return id;
}

// Adds a person to a space and, when the space belongs to a team, to that team as well, but not to
// the team's other spaces. Adding someone twice changes nothing, and no event is sent.
void Model::add_member(std::int64_t space_id, std::int64_t p) {
    person(p);
    auto& s = space(space_id);
    if (std::find(s.members.begin(), s.members.end(), p) == s.members.end())
        s.members.push_back(p);
    if (s.team) {
        auto& t = teams.at(*s.team);
        if (std::find(t.members.begin(), t.members.end(), p) == t.members.end())
            t.members.push_back(p);
    }
}

// A thread is opened by its first message, which the feed shows as the head and the later ones as
// replies. The thread must be stored and listed in the space before new_message runs, because that
// looks it up by id.
std::int64_t Model::new_thread(std::int64_t space_id, std::int64_t author, std::string body,
                               std::string title) {
    auto& s = space(space_id);
    std::int64_t id = next_id();
    threads[id] = Thread{id, space_id, std::move(title), {}, {}};
    s.threads.push_back(id);
    new_message(id, author, std::move(body));
    return id;
}

// Stores a message and puts it at the end of its thread, so a thread's list runs from oldest to
// newest; the paging and the previews depend on that order. Nothing is sent to clients here: speak
// does the announcing. Author and thread are checked before an id is taken.
std::int64_t Model::new_message(std::int64_t thread_id, std::int64_t author, std::string body) {
    person(author);
    auto& t = thread(thread_id);
    std::int64_t id = next_id();
    Message m;
    m.id = id;
    m.thread = thread_id;
    m.author = author;
    m.body = std::move(body);
    m.at = record_time();
    messages[id] = std::move(m);
    t.messages.push_back(id);
    return id;
}

std::int64_t Model::add_poll(std::int64_t space_id, std::int64_t author, std::string question,
                             std::vector<std::string> options, bool multiple) {
    const auto& s = space(space_id);
    // A poll hangs on a message with an empty body. In a channel that message opens a thread of
    // its own; in a chat it is one more message in the chat thread.
    std::int64_t thread_id =
        s.kind == SpaceKind::Channel ? new_thread(space_id, author, {}, {}) : s.chat;
    // new_thread returns the thread's id, not the message's, so the message is read back as the
    // first one in the new thread.
    std::int64_t message_id = s.kind == SpaceKind::Channel ? threads.at(thread_id).messages.front()
                                                           : new_message(thread_id, author, {});
    std::int64_t id = next_id();
    polls[id] =
        Poll{id, message_id, author, std::move(question), std::move(options), multiple, false, {}};
    // The link goes both ways: the poll names its message, and the message names its poll so that
    // message_json can include it.
    messages.at(message_id).poll = id;
    return id;
}

// Links the file and its message to each other. The order of m.files matters: a message without
// text is previewed by the name of its first file.
std::int64_t Model::add_file(std::int64_t message_id, std::string name, std::int64_t bytes,
                             std::string mime) {
    auto& m = message(message_id);
    std::int64_t id = next_id();
    files[id] = File{id, message_id, std::move(name), bytes, std::move(mime)};
    m.files.push_back(id);
    return id;
}

std::int64_t Model::add_tab(std::int64_t space_id, std::string kind, std::string name,
                            std::string url, std::string body) {
    // Called only to throw when there is no such space.
    space(space_id);
    std::int64_t id = next_id();
    tabs[id] = Tab{id, space_id, std::move(kind), std::move(name), std::move(url), std::move(body)};
    return id;
}

// ---- speaking ------------------------------------------------------------------------------

void Model::send_live(jsonkit::Object event) {
    if (live)
        live->push_back(jsonkit::to_string(jsonkit::Value(std::move(event))));
    if (routes)
        routes->emplace_back();
}

void Model::send_to(std::int64_t person, jsonkit::Object event) {
    send_live(std::move(event));
    // send_live has just appended the route for this event, so back() is that route. Sending
    // anything in between would narrow the wrong event.
    if (routes)
        routes->back().only = person;
}

void Model::send_except(std::int64_t person, jsonkit::Object event) {
    send_live(std::move(event));
    if (routes)
        routes->back().except = person;
}

// Sends one event in two wordings: with "notify" for the people in `alert` and without it for the
// rest. With nobody to alert there is a single wording, and the plain path is taken.
void Model::send_alerting(jsonkit::Object event, const std::set<std::int64_t>& alert) {
    if (alert.empty())
        return send_live(std::move(event));
    // The quiet text has to be made from a copy before "notify" is pushed, since the same object
    // then becomes the loud one.
    std::string quiet = jsonkit::to_string(jsonkit::Value(event));
    event.push("notify", "interrupt");
    std::string loud = jsonkit::to_string(jsonkit::Value(std::move(event)));
    // The record of what was sent keeps the first account's copy.
    if (live)
        live->push_back(alert.contains(first) ? loud : quiet);
    // The route carries the alerted people and both texts, so each recipient's copy can be chosen
    // from it. The texts are moved out here, which is why `live` takes its copy first.
    if (routes)
        routes->push_back(LiveRoute{std::nullopt, std::nullopt, alert, std::move(loud), std::move(quiet)});
}

// Tells the clients of a stored message and updates who has unread chats. The events go out in a
// fixed order: the message itself, then the chat's newest message, then, if the author had unread
// messages there, that they were seen.
void Model::announce(const Message& m) {
    jsonkit::Array mentioned;
    for (auto p : m.mentions)
        mentioned.push_back(num(p));
    jsonkit::Object event{
        {"t", "message"},          {"thread", num(m.thread)},        {"id", num(m.id)},
        {"author", who(m.author)}, {"mentions", std::move(mentioned)}, {"body", m.body},
        {"at", num(m.at)}, {"space", num(threads.at(m.thread).space)}};
    // The keys "screen" and "files" are left out when there is nothing to put in them, unlike
    // message_json, which always sends "files".
    if (m.screen)
        event.push("screen", *m.screen);
    if (!m.files.empty()) {
        jsonkit::Array attached;
        for (auto f : m.files) {
            const auto& file = files.at(f);
            attached.push_back(jsonkit::Object{
                {"id", num(file.id)}, {"name", file.name}, {"bytes", num(file.bytes)}});
        }
        event.push("files", std::move(attached));
    }
    const auto& t = threads.at(m.thread);
    const auto& s = spaces.at(t.space);
    // True only for the chat thread of a direct or group chat. Posts and replies in a channel
    // alert the people they mention and leave unread_chats alone.
    const bool chat = s.kind != SpaceKind::Channel && s.chat == t.id;
    // A message alerts the people it names, and a chat's message (a group
    // or a direct chat) its other people, as each one's choices let it.
    std::set<std::int64_t> alert;
    // Mentions and chat messages are separate settings, so a person who turned chat banners off
    // can still be alerted by name. `alert` is a set, so someone who qualifies both ways is in it
    // once.
    for (auto p : m.mentions)
        if (alerts(p, m.author, "mentions"))
            alert.insert(p);
    if (chat)
        for (auto p : s.members)
            if (p != m.author && alerts(p, m.author, "chat"))
                alert.insert(p);
    // The event is moved away here, so any further key must be pushed before this line.
    send_alerting(std::move(event), alert);
    chat_last(m.thread);
    // A chat's message is news to its other people until they read it; its
    // author has read the chat up to it.
    if (chat) {
        // unread_chats holds thread ids for each person, and inbox_json reads it for the counted
        // rows. A second message in the same chat adds nothing to the set.
        for (auto p : s.members)
            if (p != m.author)
                unread_chats[p].insert(t.id);
        unread_chats[m.author].erase(t.id);
        // Writing in a chat counts as reading it: the earlier messages of other people are marked
        // as seen by the author.
        read_through(t.id, m.author);
    }
}

// Decides whether a message by `author` may alert `person`, where `kind` is the key under "notify"
// in the person's settings. The level is tested first, so priority access does not bring back a
// kind that was turned off.
bool Model::alerts(std::int64_t person, std::int64_t author, const std::string& kind) const {
    // A person who never signed in has a new account's settings: a banner
    // for mentions and chat messages.
    const jsonkit::Object* settings = &settings_of(person).record;
    const jsonkit::Value* notify = settings ? settings->find("notify") : nullptr;
    const jsonkit::Value* level = notify ? notify->get(kind) : nullptr;
    // A level that is missing or not a string counts as "banner"; any other word turns the alert
    // off.
    if (level && level->as_string() && *level->as_string() != "banner")
        return false;
    // Do not disturb lets through only the people given priority access.
    const auto who = people.find(person);
    // Anyone not on do not disturb is alerted, and so is an id without a person record.
    if (who == people.end() || who->second.status != "do-not-disturb")
        return true;
    const jsonkit::Value* priority = settings ? settings->find("priority") : nullptr;
    if (!priority || !priority->is_array())
        return false;
    // Each entry is expected to be an object with an integer "id"; entries of another shape are
    // passed over. With a list holding id 7, a message by 7 gets through do not disturb and one by
    // 8 does not.
    for (const auto& w : priority->get_array())
        if (const jsonkit::Value* id = w.get("id");
            id && id->is_number() && id->get_number().is_i64() && id->get_number().i64() == author)
            return true;
    return false;
}

// Sends the chat list's preview line for one chat. Unknown threads, channels and any thread other
// than the space's chat are ignored quietly, so it can be called for any thread.
void Model::chat_last(std::int64_t thread) {
    const auto t = threads.find(thread);
    if (t == threads.end())
        return;
    const auto s = spaces.find(t->second.space);
    if (s == spaces.end() || s->second.chat != thread || s->second.kind == SpaceKind::Channel)
        return;
    jsonkit::Object event{{"t", "chat-last"}, {"space", num(s->first)}};
    // When no undeleted message is left, the event goes out without "last", which tells a client
    // that the chat has no preview.
    if (auto last = chat_last_json(s->second))
        event.push("last", std::move(*last));
    send_live(std::move(event));
}

// Says something as a person. `where` is tried as a space first: a channel gets a new thread and a
// chat gets a message. Any other id is taken as a thread to reply in and throws if there is none.
// Returns the id of the new message.
std::int64_t Model::speak(std::int64_t author, std::int64_t where, std::string body) {
    std::int64_t message_id = 0;
    if (auto s = spaces.find(where); s != spaces.end()) {
        if (s->second.kind == SpaceKind::Channel)
            message_id =
                threads.at(new_thread(where, author, std::move(body), {})).messages.front();
        else
            message_id = new_message(s->second.chat, author, std::move(body));
    } else {
        message_id = new_message(thread(where).id, author, std::move(body));
    }
    // Comes before announce, which reads the message's mentions both for the event and for
    // choosing whom to alert.
    note_mentions(messages.at(message_id));
    announce(messages.at(message_id));
    return message_id;
}

void Model::typing(std::int64_t p, std::int64_t where) {
    // Checked here because who() would accept an unknown id and send an empty name.
    person(p);
    // A space id stands for its chat thread, in a channel too; other ids must be threads. Nothing
    // is stored.
    std::int64_t thread_id = spaces.count(where) ? spaces.at(where).chat : thread(where).id;
    send_live(jsonkit::Object{{"t", "typing"}, {"thread", num(thread_id)}, {"who", who(p)}});
}

// ---- JSON ----------------------------------------------------------------------------------

jsonkit::Value Model::who(std::int64_t p) const {
    // Never throws: an unknown id gives its number with an empty name, so one lost person record
    // does not spoil a whole answer.
    auto it = people.find(p);
    return jsonkit::Object{{"id", num(p)},
                           {"name", it == people.end() ? std::string() : it->second.name}};
}

// The name of a space as the account sees it. An unnamed chat with the account, A and B reads "A,
// B". Channels and named chats keep their stored name, which is also used when a chat has nobody
// else whose name could be listed.
std::string Model::name_for_me(const Space& s) const {
    std::string name;
    if (s.kind != SpaceKind::Channel && !s.named)
        for (auto p : s.members)
            if (p != me)
                if (auto it = people.find(p); it != people.end())
                    name += (name.empty() ? "" : ", ") + it->second.name;
    return name.empty() ? s.name : name;
}

jsonkit::Value Model::space_json(const Space& s) const {
    // The client knows chats as "direct" spaces: more than two members and
    // a name make one a group chat.
    static const char* kinds[] = {"channel", "direct", "direct"};
    // "pinned" and "hidden", like "loudness" below, are the choices of `me`, so the result is one
    // account's view and not a description to share with others.
    jsonkit::Object o{{"id", num(s.id)},
                      {"name", name_for_me(s)},
                      {"kind", kinds[static_cast<int>(s.kind)]},
                      {"team", opt_num(s.team)},
                      {"general", s.general},
                      {"members", num(static_cast<std::int64_t>(s.members.size()))},
                      {"named", s.named},
                      {"topic", s.topic},
                      {"private", s.is_private},
                      {"archived", archived(s)},
                      // Nothing new goes into an archived space: no replies either.
                      {"may_reply", !archived(s)},
                      {"pinned", s.pinned_by.contains(me)},
                      {"hidden", s.hidden_by.contains(me)},
                      {"moderated", s.moderated},
                      {"replies", s.replies},
                      {"bots", s.bots},
                      {"posting", s.posting}};
    // Sent only when the account has chosen a loudness for this space.
    if (const auto l = s.loudness.find(me); l != s.loudness.end())
        o.push("loudness", l->second);
    // The picture itself is not sent, only its version number, which changes the value a client
    // compares.
    if (!s.picture.empty())
        o.push("picture", num(s.picture_version));
    if (s.kind == SpaceKind::Direct) {
        for (auto p : s.members)
            if (p != me)
                o.push("with", who(p));
    }
    // A chat lists its newest message, as the chat list shows only chats
    // with one (or the one open).
    if (auto last = chat_last_json(s))
        o.push("last", std::move(*last));
    return o;
}

// The newest message to preview, or nothing for a channel, a chat without its thread and a chat
// whose messages are all deleted. space_json and chat_last both use it, so the list and the live
// event agree.
std::optional<jsonkit::Value> Model::chat_last_json(const Space& s) const {
    if (s.kind == SpaceKind::Channel)
        return std::nullopt;
    const auto t = threads.find(s.chat);
    if (t == threads.end())
        return std::nullopt;
    // A deleted message previews nothing: the one before it is the newest.
    const auto& list = t->second.messages;
    // The ids run from oldest to newest, so the search goes from the back and stops at the first
    // message that is not deleted.
    const auto newest = std::find_if(list.rbegin(), list.rend(),
                                     [&](std::int64_t id) { return !messages.at(id).deleted; });
    if (newest == list.rend())
        return std::nullopt;
    const Message& m = messages.at(*newest);
    // A call record previews as its card's title, marked as a call's.
    if (m.call)
        return jsonkit::Value(jsonkit::Object{{"id", num(m.id)},
                                              {"author", who(m.author)},
                                              {"text", call_title(*m.call)},
                                              {"at", num(m.at)},
                                              {"call", true}});
    // A message of files alone previews as the name of its first file.
    std::string text = m.body;
    // The body is trimmed only for this test; a body with text in it is sent untrimmed.
    if (core_base::text::trim_white_space(text).empty() && !m.files.empty())
        text = files.at(m.files.front()).name;
    return jsonkit::Value(jsonkit::Object{
        {"id", num(m.id)}, {"author", who(m.author)}, {"text", std::move(text)}, {"at", num(m.at)}});
}

// Votes are kept as a list of option indexes for each person and are turned round here into a list
// of people for each option.
jsonkit::Value Model::poll_json(const Poll& p) const {
    jsonkit::Array options;
    for (std::size_t i = 0; i < p.options.size(); ++i) {
        jsonkit::Array voters;
        for (const auto& [person_id, chosen] : p.votes)
            if (std::find(chosen.begin(), chosen.end(), i) != chosen.end())
                voters.push_back(who(person_id));
        const auto count = static_cast<std::uint64_t>(voters.size());
        options.push_back(jsonkit::Object{{"text", p.options[i]},
                                          {"count", jsonkit::Number::from_u64(count)},
                                          {"who", std::move(voters)}});
    }
    // What the account itself chose, as option indexes, so the client can mark its own votes.
    jsonkit::Array chosen;
    if (auto mine = p.votes.find(me); mine != p.votes.end())
        for (auto i : mine->second)
            chosen.push_back(jsonkit::Number::from_u64(i));
    // Counts people, not votes, and skips those whose list of choices is empty. If A chose options
    // 0 and 1, B chose 1 and C has an empty list, the options count 1 and 2 and "voters" is 2.
    std::uint64_t voters = 0;
    for (const auto& e : p.votes)
        voters += e.second.empty() ? 0 : 1;
    return jsonkit::Object{{"id", num(p.id)},
                           {"question", p.question},
                           {"multiple", p.multiple},
                           {"closed", p.closed},
                           {"author", who(p.author)},
                           {"may_close", p.author == me && !p.closed},
                           {"options", std::move(options)},
                           {"voters", jsonkit::Number::from_u64(voters)},
                           {"chosen", std::move(chosen)}};
}

jsonkit::Value Model::game_json(const Game& g) const {
    return jsonkit::Object{
        {"id", num(g.id)},     {"kind", g.kind},        {"title", g.title}, {"status", "invited"},
        {"host", who(g.host)}, {"guest", who(g.guest)}, {"seat", 0}};
}

// One message as `me` sees it: "mine", "saved" and "mentions_me" all depend on the current
// account, so the same message must be built again for another one.
jsonkit::Value Model::message_json(const Message& m) const {
    jsonkit::Array reactions;
    for (const auto& [emoji, by] : m.reactions) {
        // An emoji can stay in the map with no people left under it; it is not sent, so no
        // reaction shows a count of zero.
        if (by.empty())
            continue;
        jsonkit::Array names;
        for (auto p : by)
            names.push_back(who(p));
        reactions.push_back(
            jsonkit::Object{{"emoji", emoji},
                            {"count", jsonkit::Number::from_u64(by.size())},
                            {"mine", std::find(by.begin(), by.end(), me) != by.end()},
                            {"who", std::move(names)}});
    }
    jsonkit::Array attached;
    for (auto f : m.files) {
        const auto& file = files.at(f);
        attached.push_back(
            jsonkit::Object{{"id", num(file.id)}, {"name", file.name}, {"bytes", num(file.bytes)}});
    }
    jsonkit::Array seen;
    for (auto p : m.seen)
        seen.push_back(who(p));
    // Stays null both when the message is no reply and when the message it answers is not found.
    jsonkit::Value quote = nullptr;
    if (m.reply_to)
        if (auto q = messages.find(*m.reply_to); q != messages.end())
            quote = jsonkit::Object{{"author", who(q->second.author)},
                                    {"excerpt", excerpt(q->second.body)}};
    jsonkit::Object o{{"id", num(m.id)},
                      {"author", who(m.author)},
                      {"body", m.deleted ? std::string() : m.body},
                      {"at", num(m.at)},
                      {"edited_at", opt_num(m.edited_at)},
                      {"deleted", m.deleted},
                      {"reactions", std::move(reactions)},
                      {"reply_to", std::move(quote)},
                      {"pinned_by", m.pinned_by ? who(*m.pinned_by) : jsonkit::Value(nullptr)},
                      {"files", std::move(attached)},
                      {"saved", is_saved(m.id)},
                      {"thread", num(m.thread)},
                      {"priority", m.priority},
                      {"mentions_me", std::find(m.mentions.begin(), m.mentions.end(), me) !=
                                          m.mentions.end()},
                      {"seen", std::move(seen)}};
    if (m.screen)
        o.push("screen", *m.screen);
    if (m.call)
        o.push("call", *m.call);
    // The poll is written into the message in full, so a client needs no second request to draw
    // it.
    if (m.poll)
        o.push("poll", poll_json(polls.at(*m.poll)));
    if (m.game)
        o.push("game", game_json(games.at(*m.game)));
    return o;
}

// The account's start view: for each domain, the spaces it is a member of, the people and its
// teams.
jsonkit::Value Model::me_json() const {
    jsonkit::Array out;
    for (auto d : domains) {
        jsonkit::Array spaces_of, people_of, teams_of;
        for (const auto& [id, s] : spaces)
            if (s.domain == d && shown(s) &&
                std::find(s.members.begin(), s.members.end(), me) != s.members.end())
                spaces_of.push_back(space_json(s));
        // A person record holds one domain, so the account is added by id to the others it can
        // see.
        for (const auto& [id, p] : people)
            if (p.domain == d || id == me)
                people_of.push_back(who(id));
        // role_of is empty for a non-member, so this keeps the account's own teams. Archived teams
        // stay in, marked by their flag.
        for (const auto& [id, t] : teams)
            if (t.domain == d && !t.deleted && !role_of(t, me).empty())
                teams_of.push_back(team_json(t));
        out.push_back(jsonkit::Object{{"id", num(d)},
                                      {"name", domain_names.at(d)},
                                      {"internal", true},
                                      {"spaces", std::move(spaces_of)},
                                      {"people", std::move(people_of)},
                                      {"teams", std::move(teams_of)}});
    }
    return out;
}

jsonkit::Value Model::people_json(std::int64_t domain) const {
    jsonkit::Array out;
    // The account is listed in whichever domain is asked for, as in me_json.
    for (const auto& [id, p] : people) {
        if (p.domain != domain && id != me)
            continue;
        jsonkit::Object person{{"id", num(id)},
                               {"name", p.name},
                               {"status", p.status},
                               {"label", status_label(p.status)},
                               {"note", p.note},
                               {"is_bot", false}};
        if (const auto& own = settings_of(id); !own.photo.empty())
            person.push("photo", num(own.photo_version));
        out.push_back(std::move(person));
    }
    return out;
}

// One page of a channel's threads, oldest first, ending just before the thread `before`. Without
// `before`, or with an id that is not in the channel, it is the newest page.
jsonkit::Value Model::feed_json(const Space& s, std::optional<std::int64_t> before) const {
    auto end = s.threads.end();
    if (before)
        end = std::find(s.threads.begin(), s.threads.end(), *before);
    // The step back is limited to what there is. With 50 threads the first page covers indexes 30
    // to 49; asking before the thread at 30 gives 10 to 29, and asking before 10 gives 0 to 9 with
    // "more" false.
    auto begin = end - std::min<std::ptrdiff_t>(end - s.threads.begin(), kFeedPage);
    jsonkit::Array items;
    for (auto it = begin; it != end; ++it) {
        const auto& t = threads.at(*it);
        // A thread without messages has no head to show. Passing over it also keeps size() - 1 and
        // front() below valid.
        if (t.messages.empty())
            continue;
        jsonkit::Array tail, repliers;
        std::vector<std::int64_t> seen;
        // Starts at 1 because message 0 is the head, sent on its own.
        for (std::size_t i = 1; i < t.messages.size(); ++i) {
            const auto& r = messages.at(t.messages[i]);
            // Written as a sum because size() - kTail would wrap round for a thread of fewer than
            // three messages. With a head and five replies the size is 6, and replies 3, 4 and 5
            // pass.
            if (i + kTail >= t.messages.size())
                tail.push_back(message_json(r));
            // Each replier is listed once, in the order of their first reply. The author of the
            // head appears only after replying too.
            if (std::find(seen.begin(), seen.end(), r.author) == seen.end()) {
                seen.push_back(r.author);
                repliers.push_back(who(r.author));
            }
        }
        items.push_back(
            jsonkit::Object{{"thread", num(t.id)},
                            {"title", t.title},
                            {"titled", !t.title.empty()},
                            {"tail", std::move(tail)},
                            {"replies", num(static_cast<std::int64_t>(t.messages.size() - 1))},
                            {"repliers", std::move(repliers)},
                            {"unread", 0},
                            {"draft", draft_of(t)},
                            {"head", message_json(messages.at(t.messages.front()))}});
    }
    return jsonkit::Object{{"space", num(s.id)},
                           {"name", s.name},
                           {"topic", s.topic},
                           {"more", begin != s.threads.begin()},
                           {"items", std::move(items)}};
}

namespace {

// The last `page` ids before `before` (all when it is not among them).
std::pair<std::size_t, std::size_t> page_before(const std::vector<std::int64_t>& ids,
                                                std::optional<std::int64_t> before,
                                                std::size_t page) {
    // `end` is one past the last id of the page. With 120 ids and a page of 50 the result is 70 to
    // 120; asking before the id at 70 gives 20 to 70, and before the one at 20 gives 0 to 20, as
    // min keeps the subtraction from going below zero.
    std::size_t end = ids.size();
    if (before)
        end = static_cast<std::size_t>(std::find(ids.begin(), ids.end(), *before) - ids.begin());
    return {end - std::min(end, page), end};
}

} // namespace

jsonkit::Value Model::chat_json(const Space& s, std::optional<std::int64_t> before) const {
    const auto& t = threads.at(s.chat);
    auto [from, to] = page_before(t.messages, before, kChatPage);
    jsonkit::Array list;
    for (auto i = from; i < to; ++i)
        list.push_back(message_json(messages.at(t.messages[i])));
    // Who has read the chat to its newest message.
    jsonkit::Array seen_by;
    // Seen marks are kept on each message, so those of the last one tell who has read up to the
    // end. An empty chat gives an empty list.
    if (!t.messages.empty())
        for (auto p : messages.at(t.messages.back()).seen)
            seen_by.push_back(who(p));
    return jsonkit::Object{
        {"space", num(s.id)},  {"more", from > 0}, {"seen_by", std::move(seen_by)},
        {"thread", num(t.id)}, {"draft", draft_of(t)}, {"messages", std::move(list)}};
}

// One thread with its messages, its people and who has read it. `before` pages backwards as in a
// chat; `around` opens the thread at a given message and wins when both are given.
jsonkit::Value Model::conversation_json(const Thread& t, std::optional<std::int64_t> before,
                                        std::optional<std::int64_t> around) const {
    const auto& s = spaces.at(t.space);
    auto [from, to] = page_before(t.messages, before, kChatPage);
    if (around) {
        // Runs from up to 25 messages before the wanted one to the newest, so the list can be
        // longer than a page. Index 60 of 100 gives 35 to 99, and index 10 starts at 0. An id not
        // in the thread counts as the end and gives the last 25.
        const auto at = std::size_t(std::find(t.messages.begin(), t.messages.end(), *around) -
                                    t.messages.begin());
        from = at - std::min(at, kChatPage / 2);
        to = t.messages.size();
    }
    jsonkit::Array list, members;
    for (auto i = from; i < to; ++i)
        list.push_back(message_json(messages.at(t.messages[i])));
    jsonkit::Array read_by, unread_by;
    // Each member of the space lands in exactly one of the two lists.
    for (auto p : s.members) {
        members.push_back(who(p));
        (t.read.count(p) ? read_by : unread_by).push_back(who(p));
    }
    return jsonkit::Object{{"more", from > 0},
                           {"read_by", std::move(read_by)},
                           {"unread_by", std::move(unread_by)},
                           {"first_unread", opt_num(t.first_unread.contains(me)
                                                           ? std::optional(t.first_unread.at(me))
                                                           : std::nullopt)},
                           {"id", num(t.id)},
                           {"title", t.title},
                           {"state", "open"},
                           {"space", num(s.id)},
                           {"space_name", s.name},
                           {"domain", num(s.domain)},
                           {"domain_name", domain_names.at(s.domain)},
                           {"people", std::move(members)},
                           {"topic", s.topic},
                           {"draft", draft_of(t)},
                           {"messages", std::move(list)}};
}

// One line of a thread list. `reason` is passed through as it is and tells the client why the
// thread is listed.
jsonkit::Value Model::row_json(const Thread& t, const std::string& reason) const {
    const auto& s = spaces.at(t.space);
    // A chat that holds nothing but the account's draft is listed by its
    // name, the draft's text and the time it was written.
    std::string title = name_for_me(s), preview = excerpt(draft_of(t));
    std::int64_t at = 0;
    if (const auto written = t.drafted_at.find(me); written != t.drafted_at.end())
        at = written->second;
    // Once there is a message, the title, preview and time all come from the messages and the
    // draft shows only as a flag. The title is the thread's own or, if it has none, the start of
    // its first message.
    if (!t.messages.empty()) {
        const auto& last = messages.at(t.messages.back());
        const auto& head = messages.at(t.messages.front());
        title = t.title.empty() ? excerpt(head.body) : t.title;
        preview = excerpt(last.body);
        at = last.at;
    }
    return jsonkit::Object{{"thread", num(t.id)},
                           {"reason", reason},
                           {"title", std::move(title)},
                           {"preview", std::move(preview)},
                           {"domain", num(s.domain)},
                           {"domain_name", domain_names.at(s.domain)},
                           {"space", num(s.id)},
                           {"space_name", name_for_me(s)},
                           {"last_at", num(at)},
                           {"draft", !draft_of(t).empty()}};
}

jsonkit::Value Model::thread_rows(const Space& s) const {
    jsonkit::Array out;
    // New threads are added at the end, so walking backwards lists the latest first.
    for (auto it = s.threads.rbegin(); it != s.threads.rend(); ++it)
        out.push_back(row_json(threads.at(*it), ""));
    return out;
}

// Builds the inbox in three passes: unread chats, stored inbox entries, then drafts. `news`
// collects the threads listed so far, so a thread gets one row, with the reason of the first pass
// that found it.
jsonkit::Value Model::inbox_json() const {
    jsonkit::Array out;
    // The chats with news come first, as a counted row each, in the place
    // of the row they had.
    std::set<std::int64_t> news;
    if (const auto unread = unread_chats.find(me); unread != unread_chats.end())
        for (auto thread : unread->second) {
            // Unread marks can outlast what they point to, so threads that are gone or empty and
            // those in spaces no longer shown are passed over.
            const auto t = threads.find(thread);
            if (t == threads.end() || t->second.messages.empty() || !shown(spaces.at(t->second.space)))
                continue;
            auto row = row_json(t->second, "unread");
            row.as_object()->push("counts", true);
            // Inserting at the front turns the set's order round, so the thread visited last comes
            // first.
            out.insert(out.begin(), std::move(row));
            news.insert(thread);
        }
    for (const auto& [thread, reason] : inbox)
        if (!news.count(thread)) {
            // When the inbox names a thread twice, the first entry's reason is the one shown.
            out.push_back(row_json(threads.at(thread), reason));
            news.insert(thread);
        }
    // The threads the account left a draft in, that no row above lists, come
    // last: the account's unfinished work.
    for (const auto& [id, t] : threads)
        if (!news.count(id) && !draft_of(t).empty() && spaces.count(t.space) &&
            shown(spaces.at(t.space)))
            out.push_back(row_json(t, "draft"));
    return out;
}

bool Model::is_saved(std::int64_t message) const {
    const auto list = saved.find(me);
    return list != saved.end() &&
           std::find(list->second.begin(), list->second.end(), message) != list->second.end();
}

// The account's saved messages, the last one in its list first, in the row shape of the inbox.
// Messages that are gone or deleted and those in spaces no longer shown are left out but stay in
// the saved list.
jsonkit::Value Model::saved_json() const {
    jsonkit::Array out;
    const auto list = saved.find(me);
    if (list == saved.end())
        return out;
    for (auto it = list->second.rbegin(); it != list->second.rend(); ++it) {
        const auto m = messages.find(*it);
        if (m == messages.end() || m->second.deleted)
            continue;
        const auto& t = threads.at(m->second.thread);
        const auto& s = spaces.at(t.space);
        if (!shown(s))
            continue;
        const auto& head = messages.at(t.messages.front());
        const bool chat = s.chat == t.id;
        out.push_back(jsonkit::Object{
            {"thread", num(t.id)},
            {"reason", "saved"},
            {"title", chat ? name_for_me(s) : t.title.empty() ? excerpt(head.body) : t.title},
            {"preview", excerpt(m->second.body)},
            {"domain", num(s.domain)},
            {"domain_name", domain_names.at(s.domain)},
            {"space", num(s.id)},
            {"space_name", name_for_me(s)},
            {"last_at", num(m->second.at)}});
    }
    return out;
}

jsonkit::Value Model::members_json(const Space& s) const {
    jsonkit::Array out;
    // people.at throws for a member without a person record, where who() would give an empty name.
    for (auto p : s.members)
        out.push_back(jsonkit::Object{{"id", num(p)},
                                      {"name", people.at(p).name},
                                      {"moderator", std::find(s.moderators.begin(),
                                                              s.moderators.end(),
                                                              p) != s.moderators.end()},
                                      {"role", p == me ? "owner" : ""}});
    return out;
}

jsonkit::Value Model::pins_json(const Space& s) const {
    jsonkit::Array out;
    // Goes through all messages of the model and keeps the pinned ones whose thread is in this
    // space, so the rows follow the order of the message map and not the time of pinning.
    for (const auto& [id, m] : messages) {
        if (!m.pinned_by || threads.at(m.thread).space != s.id)
            continue;
        const auto& t = threads.at(m.thread);
        out.push_back(jsonkit::Object{{"message", num(id)},
                                      {"thread", num(t.id)},
                                      {"title", t.title},
                                      {"author", who(m.author)},
                                      {"excerpt", excerpt(m.body)},
                                      {"at", num(m.at)}});
    }
    return out;
}

jsonkit::Value Model::files_json(const Space& s) const {
    jsonkit::Array out;
    // A file knows only its message, so its space is found by way of the message and then the
    // thread. Replies and chat messages are covered alike.
    for (const auto& [id, f] : files) {
        const auto& m = messages.at(f.message);
        if (threads.at(m.thread).space != s.id)
            continue;
        out.push_back(jsonkit::Object{{"file", num(id)},
                                      {"name", f.name},
                                      {"bytes", num(f.bytes)},
                                      {"mime", f.mime},
                                      {"thread", num(m.thread)},
                                      {"author", who(m.author)},
                                      {"at", num(m.at)},
                                      {"space", s.name},
                                      {"space_id", num(s.id)}});
    }
    return out;
}

jsonkit::Value Model::tabs_json(const Space& s) const {
    jsonkit::Array out;
    for (const auto& [id, t] : tabs)
        if (t.space == s.id)
            out.push_back(jsonkit::Object{{"id", num(id)},
                                          {"kind", t.kind},
                                          {"name", t.name},
                                          {"url", t.url},
                                          {"body", t.body}});
    return out;
}

// ---- the conversation's details ----------------------------------------------------------

jsonkit::Value Model::card_json(const Person& p) const {
    jsonkit::Object o{{"id", num(p.id)}};
    if (!p.email.empty())
        o.push("email", p.email);
    // tz_offset is optional, so an offset of zero is still sent; only an unknown one is left out.
    if (p.tz_offset)
        o.push("tz_offset", num(*p.tz_offset));
    return o;
}

jsonkit::Value Model::hooks_json(const Space& s) const {
    jsonkit::Array out;
    for (const auto& [name, token] : s.hooks)
        out.push_back(jsonkit::Object{{"name", name}, {"token", token}});
    return out;
}

// Gives a space a name or, with an empty string, takes it away. Without a name the stored one is
// rebuilt from the other people, "A, B" for a chat with A and B, and `named` turns false so that
// name_for_me follows later changes of members. No event is sent.
void Model::rename(Space& s, const std::string& name) {
    s.named = !name.empty();
    if (s.named) {
        s.name = name;
        return;
    }
    s.name.clear();
    for (auto p : s.members)
        if (p != me)
            s.name += (s.name.empty() ? "" : ", ") + person(p).name;
}

// ---- teams and channels

std::string Model::role_of(const Team& t, std::int64_t person) const {
    if (std::find(t.members.begin(), t.members.end(), person) == t.members.end())
        return {};
    const auto r = t.roles.find(person);
    return r == t.roles.end() ? "member" : r->second;
}

// A space is archived by its own flag or through its team, so archiving a team covers its channels
// without touching their records. A team that is not found counts as not archived.
bool Model::archived(const Space& s) const {
    if (s.archived)
        return true;
    const auto t = s.team ? teams.find(*s.team) : teams.end();
    return t != teams.end() && t->second.archived;
}

// Marks all undeleted messages by others in the thread as seen by `person`. It changes neither
// unread_chats nor the thread's own read record, so a caller that needs those clears them itself,
// as announce does for the author.
void Model::read_through(std::int64_t thread, std::int64_t person) {
    const auto t = threads.find(thread);
    if (t == threads.end())
        return;
    bool news = false;
    for (auto id : t->second.messages) {
        Message& m = messages.at(id);
        if (m.author != person && !m.deleted)
            news = m.seen.insert(person).second || news;
    }
    // Sent only when something was newly seen, so reading the same chat twice stays silent. The
    // reader is left out of the event.
    if (news)
        send_except(person, jsonkit::Object{{"t", "seen"},
                                            {"space", num(t->second.space)},
                                            {"who", who(person)}});
}

// Whether lists may show the space at all: deleted spaces, meeting chats and spaces of a deleted
// team are kept out. Archived spaces still count as shown, so lists that must leave them out ask
// archived() too.
bool Model::shown(const Space& s) const {
    if (s.deleted_at || s.meeting_chat)
        return false;
    if (!s.team)
        return true;
    const auto t = teams.find(*s.team);
    return t == teams.end() || !t->second.deleted;
}

jsonkit::Value Model::team_json(const Team& t) const {
    jsonkit::Object o{{"id", num(t.id)},
                      {"name", t.name},
                      {"private", t.is_private},
                      {"role", role_of(t, me)},
                      {"members", num(static_cast<std::int64_t>(t.members.size()))},
                      {"description", t.description},
                      {"hidden", t.hidden_by.contains(me)},
                      {"archived", t.archived},
                      {"may_create", t.may_create},
                      {"may_delete", t.may_delete},
                      {"may_add", t.may_add},
                      {"mention_team", t.mention_team},
                      {"mention_channel", t.mention_channel}};
    if (!t.picture.empty())
        o.push("picture", num(t.picture_version));
    // Only an owner is told the join code.
    if (owns(t, me) && !t.code.empty())
        o.push("code", t.code);
    return o;
}

// The same keys as members_json, with the role taken from the team's own records.
jsonkit::Value Model::team_members_json(const Team& t) const {
    jsonkit::Array out;
    for (auto p : t.members)
        out.push_back(jsonkit::Object{{"id", num(p)},
                                      {"name", people.at(p).name},
                                      {"moderator", false},
                                      {"role", role_of(t, p)}});
    return out;
}

jsonkit::Value Model::team_channels_json(const Team& t) const {
    jsonkit::Array out;
    for (const auto& [id, s] : spaces) {
        // The space's team is optional and is compared with a plain id here, so a space without a
        // team never matches.
        if (s.team != t.id || s.deleted_at)
            continue;
        const bool inside = std::find(s.members.begin(), s.members.end(), me) != s.members.end();
        // A private channel is listed only to its members.
        if (s.is_private && !inside)
            continue;
        jsonkit::Object o{{"id", num(id)},
                          {"name", s.name},
                          {"topic", s.topic},
                          {"inside", inside},
                          {"hidden", s.hidden_by.contains(me)},
                          {"members", num(static_cast<std::int64_t>(s.members.size()))},
                          {"private", s.is_private},
                          {"general", s.general},
                          {"archived", archived(s)}};
        // "last_at" is the latest time among the channel's chat thread and all threads of its
        // feed, replies included. All messages have to be looked at, since a new reply can sit in
        // an old thread.
        const auto chat = threads.find(s.chat);
        std::int64_t last = 0;
        if (chat != threads.end() && !chat->second.messages.empty())
            last = messages.at(chat->second.messages.back()).at;
        for (auto th : s.threads)
            for (auto m : threads.at(th).messages)
                last = std::max(last, messages.at(m).at);
        // Zero means that no message was found, and it is sent as null so that a client does not
        // draw it as a date.
        o.push("last_at", last ? num(last) : jsonkit::Value(nullptr));
        out.push_back(std::move(o));
    }
    return out;
}

jsonkit::Value Model::deleted_channels_json(const Team& t) const {
    jsonkit::Array out;
    // The counterpart of team_channels_json: the deleted channels that it leaves out, with the
    // time each was deleted.
    for (const auto& [id, s] : spaces)
        if (s.team == t.id && s.deleted_at)
            out.push_back(jsonkit::Object{{"id", num(id)},
                                          {"name", s.name},
                                          {"private", s.is_private},
                                          {"deleted_at", num(*s.deleted_at)}});
    return out;
}

jsonkit::Value Model::team_activity_json(const Team& t) const {
    jsonkit::Array out;
    for (const auto& [id, s] : spaces) {
        if (s.team != t.id || s.deleted_at)
            continue;
        jsonkit::Array weeks;
        // The stored numbers are passed on in their own order; deleted channels are not reported.
        for (auto w : s.weeks)
            weeks.push_back(num(w));
        out.push_back(jsonkit::Object{{"name", s.name}, {"weeks", std::move(weeks)}});
    }
    return out;
}

jsonkit::Value Model::domain_teams_json(std::int64_t domain) const {
    jsonkit::Array out;
    for (const auto& [id, t] : teams) {
        // An archived team is no team to join or go into: its owner finds
        // it among the archived ones.
        if (t.domain != domain || t.deleted || t.archived)
            continue;
        // Open teams are listed to everyone, with "inside" telling whether the account is already
        // a member; private ones are listed to members only.
        const bool inside = !role_of(t, me).empty();
        if (t.is_private && !inside)
            continue;
        out.push_back(jsonkit::Object{{"id", num(id)},
                                      {"name", t.name},
                                      {"private", t.is_private},
                                      {"inside", inside},
                                      {"members", num(static_cast<std::int64_t>(t.members.size()))}});
    }
    return out;
}

jsonkit::Value Model::domain_channels_json(std::int64_t domain) const {
    jsonkit::Array out;
    for (const auto& [id, s] : spaces) {
        // The channels of the domain that can be joined or opened. Testing s.team here is also
        // what allows it to be dereferenced below.
        if (s.domain != domain || s.kind != SpaceKind::Channel || !shown(s) || !s.team ||
            archived(s))
            continue;
        const auto& t = teams.at(*s.team);
        const bool inside = std::find(s.members.begin(), s.members.end(), me) != s.members.end();
        // The account must belong to the channel's team, and for a private channel to the channel
        // itself. An open channel of its team that it has not joined is listed with "inside"
        // false.
        if ((s.is_private && !inside) || role_of(t, me).empty())
            continue;
        out.push_back(jsonkit::Object{{"id", num(id)},
                                      {"name", s.name},
                                      {"topic", s.topic},
                                      {"inside", inside},
                                      {"members", num(static_cast<std::int64_t>(s.members.size()))},
                                      {"private", s.is_private}});
    }
    return out;
}

// The event names no space and has no restricted route, so it goes the same way to all clients and
// a change of any size needs only one.
void Model::spaces_changed() { send_live(jsonkit::Object{{"t", "spaces-changed"}}); }

} // namespace test_team::model
