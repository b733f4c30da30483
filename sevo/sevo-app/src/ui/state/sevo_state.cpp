// The entity's small services: lookups in the loaded data, the badge number,
// presence, completion candidates, the typing notice and the pasted files.
#include "sevo_app/ui/state/sevo.hpp"
#include "core_base/env.hpp"
#include "people.hpp"
#include "sevo_app/ui/shared/status_dot.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_core/markup.hpp"
#include "gui/window.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sevo_app::ui {

namespace fs = std::filesystem;

// Answers questions about the loaded user record, sends requests to a worker over channels, and
// handles pasted and downloaded files on disk. Requests go through queue, which numbers them,
// keeps unconfirmed user text and ties progress notices to the number. The lookups walk the
// domains under loaded.me and return pointers into it, so a result must not outlive a replacement
// of that record. Sets and counts derived from it are cached under version numbers, and whoever
// changes the data must move its version. Completion candidates combine these lookups with
// presence, while the file functions check folder and file before reporting success.
WorkerChannels::~WorkerChannels() {
    if (requests)
        requests->close();
    if (live_commands)
        live_commands->close();
    if (replies)
        replies->close();
    if (call_actions)
        call_actions->close();
    if (notice_replies)
        notice_replies->close();
    if (preview)
        preview->close();
    if (meter)
        meter->close();
    if (updates)
        updates->close();
}

bool Overlay::is_panel() const {
    return kind == OverlayKind::Space || kind == OverlayKind::Reactions ||
           kind == OverlayKind::Person || kind == OverlayKind::MoreOfMessage;
}

namespace {

// The number an overlay's report name ends with: the record it is about.
std::string subject_number(const Overlay::Subject& of) {
    // One overload per kind of subject, so a new alternative does not compile until it is given a
    // number here. Subjects without a record give 0.
    struct Number {
        std::int64_t operator()(const NoSubject&) const { return 0; }
        std::int64_t operator()(const SpaceSubject& x) const { return x.space; }
        std::int64_t operator()(const MessageSubject& x) const { return x.message; }
        std::int64_t operator()(const PersonSubject& x) const { return x.person; }
        std::int64_t operator()(const DomainSubject& x) const { return x.domain; }
        std::int64_t operator()(const SettingsSubject& x) const { return x.section; }
        std::int64_t operator()(const ChannelSubject& x) const { return x.channel; }
        std::int64_t operator()(const TabSubject& x) const { return x.space; }
        std::int64_t operator()(const TeamSubject& x) const { return x.team; }
        std::int64_t operator()(const UnsentSubject& x) const { return x.local; }
        std::int64_t operator()(const DriveSubject&) const { return 0; }
    };
    return std::to_string(std::visit(Number{}, of));
}

} // namespace

std::string Overlay::report_name() const {
    // Kind and subject are separate fields and are not checked against each other: a Space overlay
    // with NoSubject reads "space 0".
    const std::string n = subject_number(of);
    switch (kind) {
    case OverlayKind::Space: return "space " + n;
    case OverlayKind::Reactions: return "reactions of message " + n;
    case OverlayKind::Person: return "person " + n;
    case OverlayKind::Palette: return "palette";
    case OverlayKind::BrowseChannels: return "browse channels";
    case OverlayKind::NewGroupChat: return "new group chat";
    case OverlayKind::Keys: return "keys";
    case OverlayKind::MoreOfMessage: return "more of message " + n;
    case OverlayKind::Settings: return "settings " + n;
    case OverlayKind::ManageChannel: return "manage channel " + n;
    case OverlayKind::TabOfSpace: return "tab of space " + n;
    case OverlayKind::JoinWithCode: return "join with code";
    case OverlayKind::NewMeeting: return "new meeting";
    case OverlayKind::NewPoll: return "new poll";
    case OverlayKind::AddMembers: return "add members to team " + n;
    case OverlayKind::Photo: return "photo";
    case OverlayKind::NewFolder: return "new folder";
    case OverlayKind::Rename: return "rename";
    case OverlayKind::Share: return "share";
    case OverlayKind::MoveOrCopy: return "move or copy";
    case OverlayKind::RestoreLibrary: return "restore library";
    case OverlayKind::Label: return "label";
    case OverlayKind::Reason: return "reason";
    case OverlayKind::Retention: return "retention";
    case OverlayKind::Hold: return "hold";
    case OverlayKind::StatusNote: return "status note";
    case OverlayKind::Report: return "report";
    case OverlayKind::History: return "history";
    }
    // Reached when kind holds a value outside the cases above. Without a default case, a compiler
    // that checks enum switches can point out a kind added later.
    return {};
}

// A selected id that is no longer among the domains falls back to the first one, so null means
// there is no record or it has no domains.
const net::Domain* Sevo::shown_domain() const {
    if (!loaded.me || loaded.me->domains.empty())
        return nullptr;
    if (nav.selected_domain)
        for (const auto& d : loaded.me->domains)
            if (d.id == *nav.selected_domain)
                return &d;
    return &loaded.me->domains.front();
}

const std::string& Sevo::field_text(FieldId id, gui::App& app) const {
    return field(id).read(app).text;
}

void Sevo::set_field(FieldId id, std::string text, gui::App& app) {
    field(id).update(app, [&](input::Field& f, gui::Context<input::Field>& fcx) {
        f.set_text(std::move(text), fcx);
    });
}

// Moves the text out before set_text empties the field. The result is returned straight after
// update, so this relies on the callback having run by then.
std::string Sevo::take_field(FieldId id, gui::App& app) {
    std::string taken;
    field(id).update(app, [&](input::Field& f, gui::Context<input::Field>& fcx) {
        taken = std::move(f.text);
        f.set_text({}, fcx);
    });
    return taken;
}

void Sevo::clear_field(FieldId id, gui::App& app) {
    field(id).update(app, [](input::Field& f, gui::Context<input::Field>& fcx) { f.set_text({}, fcx); });
}

namespace {

// What the window says while a file comes down, whichever view asked for
// it: a download of a large file, or from a slow server, takes a while, and
// the saved file's notice or the failure takes the text's place.
const char* transfer_notice(const net::Request& request) {
    if (request.index() == net::Request::index_of<net::Request::DownloadFile> ||
        request.index() == net::Request::index_of<net::Request::DownloadItem>)
        return "Ukládám…";
    if (request.index() == net::Request::index_of<net::Request::OpenFile>)
        return "Stahuji…";
    return nullptr;
}

} // namespace

Asking Sevo::queue(net::Request request) {
    // The number is copied out because the request itself is moved away further down, and the
    // notice and the return value still need it.
    request.asked = next_asking();
    const Asking asked = request.asked;
    // Every thread asked for, whichever step asks: the inbox's own pick of a
    // thread waits for its answer.
    if (request.index() == net::Request::index_of<net::Request::LoadThread> ||
        request.index() == net::Request::index_of<net::Request::LoadThreadAround>)
        nav.thread_wanted = asked;
    // Chosen while the request is still intact. The texts are literals, so the pointer stays good
    // after the move.
    const char* under_way = transfer_notice(request);
    // A change of the user's text is kept until the server confirms it: it
    // may meet a server out of reach, and the text would then be lost (or
    // an emptied draft come back) when the window goes.
    if (const auto key = change_key(request)) {
        // The kept flag of an older change under the same key is carried over. If request 40 saved
        // the draft of thread 7 and was marked kept, request 41 for that thread replaces the entry
        // but stays marked.
        const auto held = composing.kept_changes.find(*key);
        const bool kept = held != composing.kept_changes.end() && held->second.kept;
        // Stores a copy, so it has to come before the send that moves the request away.
        composing.kept_changes.insert_or_assign(*key, KeptChange{request, asked, false, kept});
    }
    net::send_request(*session.requests, std::move(request));
    if (under_way)
        loaded.notice.tie(asked, loaded.notice.show(under_way));
    return asked;
}

// The key joins the request's type with the record's id, so the draft of thread 5 and an edit of
// message 5 do not displace each other, while a second draft of thread 5 replaces the first.
// Requests that give nothing here are sent without being kept.
std::optional<ChangeKey> Sevo::change_key(const net::Request& request) {
    using R = net::Request;
    if (const auto* draft = request.as<R::SaveDraft>())
        return ChangeKey{R::index_of<R::SaveDraft>, draft->thread};
    if (const auto* edit = request.as<R::EditMessage>())
        return ChangeKey{R::index_of<R::EditMessage>, edit->message};
    // A note's text alone; a tab renamed or moved is no text of the user's.
    if (const auto* note = request.as<R::UpdateTab>(); note && note->body && !note->name && !note->url)
        return ChangeKey{R::index_of<R::UpdateTab>, note->tab};
    return std::nullopt;
}

// An emptied draft on its way gives a pointer to an empty string, which differs from null, meaning
// no draft is held. The pointer is good until that entry is replaced or removed.
const std::string* Sevo::draft_on_way(std::int64_t thread) const {
    using R = net::Request;
    // The type in the key guarantees that the stored request is a SaveDraft, so the result of as
    // needs no check.
    const auto it = composing.kept_changes.find({R::index_of<R::SaveDraft>, thread});
    return it == composing.kept_changes.end() ? nullptr
                                              : &it->second.request.as<R::SaveDraft>()->body;
}

// The notice is up before the request leaves. The tie comes last because the request's number
// exists only once queue has returned.
void Sevo::queue_saying(net::Request request, std::string notice) {
    const auto said = loaded.notice.show(std::move(notice));
    loaded.notice.tie(queue(std::move(request)), said);
}

// Null covers both a record not loaded yet and an unknown id; want_space tells the two apart.
const net::Space* Sevo::find_space(std::int64_t id) const {
    if (!loaded.me)
        return nullptr;
    for (const auto& d : loaded.me->domains)
        for (const auto& s : d.spaces)
            if (s.id == id)
                return &s;
    return nullptr;
}

Sevo::WantedSpace Sevo::want_space(std::int64_t id) {
    if (const net::Space* rec = find_space(id))
        return {rec, false};
    // The start asks for the user's record itself.
    if (!loaded.me)
        return {nullptr, true};
    // Remembers the record's version at the first question about this id. With version 4 and
    // unknown space 9, the first call queues a LoadMe, and further calls at version 4 just report
    // loading. Once version 5 arrives without space 9, loading turns false and nothing more is
    // asked, so a missing space cannot cause endless requests.
    const auto [asked, fresh] = loaded.spaces_asked.try_emplace(id, loaded.me_version);
    if (fresh)
        queue(net::Request::LoadMe{});
    return {nullptr, asked->second == loaded.me_version};
}

// The domain is written only when the team is found; otherwise the caller's value stays as it was.
const net::Team* Sevo::find_team(std::int64_t id, std::int64_t* domain) const {
    if (!loaded.me)
        return nullptr;
    for (const auto& d : loaded.me->domains)
        for (const auto& t : d.teams)
            if (t.id == id) {
                if (domain)
                    *domain = d.id;
                return &t;
            }
    return nullptr;
}

bool Sevo::is_direct_space(std::int64_t space) const {
    const net::Space* s = find_space(space);
    return s && net::space_kind(s->kind) == net::SpaceKind::Direct;
}

// Returns a reference to the cache itself, whose contents change on the first call after the
// record's version moves. Copy the set to hold on to it.
const std::unordered_set<std::int64_t>& Sevo::direct_space_ids() const {
    if (!loaded.me) {
        direct_spaces_.clear();
        // The largest value marks the cache as belonging to no record, so the next loaded version
        // is read afresh.
        direct_spaces_of_ = ~std::uint64_t(0);
    } else if (direct_spaces_of_ != loaded.me_version) {
        direct_spaces_.clear();
        for (const auto& d : loaded.me->domains)
            for (const auto& s : d.spaces)
                if (net::space_kind(s.kind) == net::SpaceKind::Direct)
                    direct_spaces_.insert(s.id);
        direct_spaces_of_ = loaded.me_version;
    }
    return direct_spaces_;
}

// Counts chats, not rows: three counting rows in direct space 7 and one in direct space 8 give 2.
// Drafts and rows outside direct spaces add nothing.
std::uint64_t Sevo::unread_direct_count() const {
    if (!loaded.me)
        return 0;
    const auto& direct = direct_space_ids();
    if (direct.empty())
        return 0;
    // Both versions form the key, since a new record can change which spaces are direct and a new
    // inbox can change the rows.
    const std::pair key{loaded.me_version, loaded.inbox_version};
    if (unread_direct_ && unread_direct_->first == key)
        return unread_direct_->second;
    std::unordered_set<std::int64_t> counted;
    for (const auto& row : loaded.inbox)
        if (row.counts && net::row_reason(row.reason) != net::RowReason::Draft &&
            direct.count(row.space))
            counted.insert(row.space);
    unread_direct_ = std::pair{key, std::uint64_t(counted.size())};
    return counted.size();
}

// Presence alone is not enough: someone listed there whose loaded status is Offline counts as
// away. Someone listed there whose person record is not loaded counts as online.
bool Sevo::is_online(std::int64_t person) const {
    if (!loaded.presence.count(person))
        return false;
    const net::Person* p = find_loaded_person(*this, person);
    return !p || status_kind(p->status) != status::Offline;
}

std::string join_parts(const net::Person& person) {
    if (person.job.empty())
        return person.email;
    if (person.email.empty())
        return person.job;
    return person.job + ", " + person.email;
}

namespace {

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of failing. An empty prefix matches everything.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

const std::string_view kKeywordDetail = "všem v kanálu, i těm, kdo vlákno nesledují";

} // namespace

std::vector<CompletionEntry> Sevo::keyword_candidates(std::string_view query) const {
    static const std::array<std::string_view, 2> kKeywords = {"důležité", "oznámení"};
    // Folds the query itself, unlike the two functions below, which expect it folded already. An
    // empty query offers both keywords.
    const std::string folded = sevo_core::markup::fold(query);
    std::vector<CompletionEntry> out;
    for (auto k : kKeywords)
        if (starts_with(sevo_core::markup::fold(k), folded))
            out.push_back({std::string(k) + " ", std::string(k), std::string(kKeywordDetail),
                           std::nullopt, std::nullopt, 2});
    return out;
}

// Takes matches in the order of the source until limit entries are collected; skipped people do
// not use up the limit. The query must already be folded, since it is compared with folded names.
std::vector<CompletionEntry> Sevo::people_candidates(const std::vector<net::Who>& source,
                                                     std::string_view folded_query,
                                                     std::size_t limit) const {
    // Without a loaded record 0 stands for the user, so nobody with a nonzero id is left out.
    const std::int64_t self = loaded.me ? loaded.me->id : 0;
    std::vector<CompletionEntry> out;
    for (const auto& who : source) {
        if (out.size() >= limit)
            break;
        if (who.id == self)
            continue;
        if (!folded_query.empty() && !starts_with(sevo_core::markup::fold(who.name), folded_query))
            continue;
        CompletionEntry e;
        e.insert = who.name + " ";
        e.label = who.name;
        e.mention = std::pair{who.name, who.id};
        // The source carries just name and id, so the detail comes from the loaded people lists.
        for (const auto& [domain, list] : loaded.people) {
            for (const auto& p : list)
                if (p.id == who.id) {
                    e.detail = join_parts(p);
                    break;
                }
            // A person found with neither job nor email leaves the detail empty, and the search
            // goes on in the next domain's list.
            if (!e.detail.empty())
                break;
        }
        e.presence = is_online(who.id) ? 1 : 0;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CompletionEntry>
Sevo::emoji_candidates(const std::vector<std::pair<std::string, std::string>>& source,
                       std::string_view folded_query, std::size_t limit) const {
    std::vector<CompletionEntry> out;
    for (const auto& [name, picture] : source) {
        if (out.size() >= limit)
            break;
        if (!starts_with(sevo_core::markup::fold(name), folded_query))
            continue;
        // For the name "smile" the inserted text is "smile: " without a leading colon, while the
        // label shows ":smile:".
        out.push_back({name + ": ", ":" + name + ":", "", std::nullopt, picture, 2});
    }
    return out;
}

// Thread 12 gives {"t":"typing","thread":12}. The one value is an integer, so no escaping is
// needed.
std::string typing_text(std::int64_t thread) {
    return "{\"t\":\"typing\",\"thread\":" + std::to_string(thread) + "}";
}

void send_typing(core_base::Channel<std::string>& live_commands, std::int64_t thread) {
    (void)live_commands.send(typing_text(thread)); // a gone worker is not reported
}

// One time is shared by all threads, so typing in thread 8 a second after a notice for thread 7
// sends nothing. After a notice at 10.0 s, a call at 12.0 s is still held back and one at 12.1 s
// goes out.
void Sevo::note_typing(std::int64_t thread, gui::Instant now) {
    // At most one notice in any two seconds: strictly more than two must
    // have passed. The composers' change road is also described with three
    // seconds; the editing steps that send the notice say two, strictly, and
    // that rule is the one kept.
    if (session.typing_sent_at && now - *session.typing_sent_at <= std::chrono::seconds(2))
        return;
    send_typing(*session.live_commands, thread);
    // Moved only when a notice is sent. If held-back calls moved it too, steady typing would keep
    // postponing the next notice.
    session.typing_sent_at = now;
}

namespace {

// A folder of this user's with no rights for others, made 0700 when
// missing; nothing when it cannot be made or is anything else.
std::optional<fs::path> private_pasted_folder(fs::path dir) {
    // An existing entry is not a failure yet; the checks below decide whether it is acceptable.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test even when it
    // leads to a directory. Mode 0750 is refused because 0750 & 077 leaves 050.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}

// The private folder of pasted files: "sevo-vlozeno" under the runtime
// folder (the temporary folder without one).
std::optional<fs::path> pasted_folder() {
    const auto runtime = core_base::env::get("XDG_RUNTIME_DIR");
    std::error_code ec;
    // On failure temp_directory_path gives an empty path, which the next check turns into no
    // folder.
    fs::path base = runtime && !runtime->empty() ? fs::path(*runtime) : fs::temp_directory_path(ec);
    if (base.empty())
        return std::nullopt;
    // The user id keeps users apart when they share the temporary folder: user 1000 gets
    // "sevo-vlozeno-1000".
    return private_pasted_folder(base / ("sevo-vlozeno-" + std::to_string(::getuid())));
}

int create_pasted_file(const fs::path& path) {
    // O_EXCL fails with EEXIST when the name is taken, even by a dangling link; write_pasted
    // depends on that errno to choose another folder.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace

std::optional<fs::path> write_pasted(std::string_view bytes, std::string_view extension,
                                     std::int64_t unix_seconds) {
    // Keeps ASCII letters and digits alone, so the extension can bring no slash or dot into the
    // path: "tar.gz" becomes "targz".
    std::string ext;
    for (char c : extension)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            ext += c;
    auto dir = pasted_folder();
    if (!dir)
        return std::nullopt;
    // The side folders of earlier pastes are empty once their uploads have
    // removed the files; only empty ones go.
    std::error_code ec;
    // rmdir refuses a directory that still holds something, so waiting files survive.
    // symlink_status keeps links to directories out of the sweep.
    for (const auto& e : fs::directory_iterator(*dir, ec))
        if (e.symlink_status(ec).type() == fs::file_type::directory)
            (void)::rmdir(e.path().c_str());
    const std::string name = "vloženo-" + std::to_string(unix_seconds) + "." + ext;
    fs::path path = *dir / name;
    // The loop below reads errno from this open, so no other call may come between them.
    int fd = create_pasted_file(path);
    // A paste in the same second as one whose upload has not read its file
    // yet: the same name in a side folder, never over the waiting file.
    for (int n = 1; fd < 0 && errno == EEXIST && n <= 16; ++n) {
        // The side folders are named 1 to 16 and pass the same privacy check, also when they
        // already exist. With every earlier file still waiting, the second paste of a second lands
        // in 1 and the seventeenth in 16; an eighteenth gives nothing.
        auto side = private_pasted_folder(*dir / std::to_string(n));
        if (!side)
            return std::nullopt;
        path = *side / name;
        fd = create_pasted_file(path);
    }
    if (fd < 0)
        return std::nullopt;
    std::size_t done = 0;
    // write may accept less than asked: if 4096 of 10000 bytes go in, the next round starts at
    // 4096. Empty input skips the loop and leaves an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted call wrote nothing and is repeated from the same place. Other failures
        // remove the partial file, so a returned path has all its bytes written.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return std::nullopt;
        }
        done += std::size_t(n);
    }
    // close can report a write error that came late, so the file is not handed out until it
    // succeeds.
    if (::close(fd) != 0) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}

// The same folder that write_pasted sweeps, so an empty directory made here may be gone after the
// next paste.
std::optional<fs::path> private_runtime_folder() {
    return pasted_folder();
}

DownloadOpening download_opening(const fs::path& file, const fs::path& downloads) {
    using enum DownloadOpening;
    std::error_code ec;
    // Both paths are resolved through their links before they are compared, so a link in the
    // downloads folder is judged by its target. A missing file or folder ends as Elsewhere.
    const fs::path real = fs::canonical(file, ec);
    if (ec)
        return Elsewhere;
    const fs::path folder = fs::canonical(downloads, ec);
    if (ec)
        return Elsewhere;
    // A file outside gives a path starting with "..", as "../other/x" does. The folder itself
    // gives "." and fails the regular-file test below.
    auto rel = real.lexically_relative(folder);
    if (rel.empty() || rel.begin()->string() == ".." || rel.is_absolute())
        return Elsewhere;
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Elsewhere;
    // One execute bit for owner, group or others is enough: 0744 & 0111 leaves 0100.
    if ((st.st_mode & 0111) != 0)
        return RunsCode;
    // Takes the last extension in lower case, so "setup.tar.SH" is compared as ".sh".
    std::string ext = real.extension().string();
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::array<std::string_view, 14> kRefused = {
        ".desktop", ".sh", ".bash", ".zsh", ".csh", ".ksh", ".py", ".pl",
        ".rb", ".run", ".bin", ".appimage", ".jar", ".command"};
    for (auto r : kRefused)
        if (ext == r)
            return RunsCode;
    // A script without a telling name still starts with "#!".
    std::FILE* f = std::fopen(real.c_str(), "rb");
    if (!f)
        return Elsewhere;
    char head[2] = {};
    const std::size_t n = std::fread(head, 1, 2, f);
    std::fclose(f);
    // A file shorter than two bytes cannot carry the mark and counts as Opens.
    return n == 2 && head[0] == '#' && head[1] == '!' ? RunsCode : Opens;
}

WindowPrefs Sevo::current_prefs(const gui::Window* window) const {
    WindowPrefs p;
    // Without a window the position and size stay at the defaults of WindowPrefs.
    if (window) {
        const gui::Bounds b = window->bounds();
        p.x = b.origin.x;
        p.y = b.origin.y;
        p.w = b.size.width;
        p.h = b.size.height;
    }
    // Dark and contrast are on for any nonzero value, while the scheme is stored as it stands.
    p.dark = core_kit::RAIL[1] != 0;
    p.contrast = core_kit::RAIL[3] != 0;
    p.scheme = core_kit::RAIL[2];
    p.zoom = core_kit::SCALE;
    p.thread = nav.thread ? std::optional(nav.thread->id) : std::nullopt;
    // The pane's id is stored as a space only when the pane shows one; for other kinds the field
    // stays empty.
    p.space = nav.pane.kind == PaneKind::Space ? std::optional(nav.pane.id) : std::nullopt;
    p.compact = local.compact;
    p.system = local.system_theme;
    p.ctrl_enter = local.ctrl_enter;
    p.time_scale = local.time_scale;
    p.calendar = stored_calendar(local.calendar_view);
    return p;
}

void Sevo::save_prefs(const std::string& who, const WindowPrefs& prefs) {
    write_prefs(who, prefs);
}

} // namespace sevo_app::ui
