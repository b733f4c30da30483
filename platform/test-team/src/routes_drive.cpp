// The drive routes: "/api/spaces/{key}/drive..." for the drive keys "me", a
// space the account is in and "team-" with a team of its, answered from the
// model's drive of that key as a server would; the drive home and the files
// posted in the account's chats.
#include "calls.hpp"

#include <algorithm>

namespace test_team::routes {

// Its own namespace: the unity build joins this file with the other routes.
namespace drive_routes {
namespace {

// Serves the drive API from in-memory drives held by the model, one per key. A request enters
// through a wrapper at the end of the code, which has on_drive or on_item resolve the key and the
// item before the handler runs, so handlers get references that exist. Each drive keeps its items
// in a map by id and their sequence in a separate order list, and both must hold the same ids.
// Handlers that change an item's place, name, trash state or versions call remember first, because
// restore_library rebuilds the past from those records.
jsonkit::Value num(std::int64_t n) { return jsonkit::Number::from_i64(n); }
jsonkit::Value opt_num(const std::optional<std::int64_t>& n) {
    return n ? num(*n) : jsonkit::Value(nullptr);
}
// Both branches are spelled as a Value because the conditional operator needs one common type for
// text and null.
jsonkit::Value opt_text(const std::optional<std::string>& t) {
    return t ? jsonkit::Value(*t) : jsonkit::Value(nullptr);
}

// The drive of the call's key, made on its first use; nothing (the refusal
// set) for a key the account has no drive under.
drive::Drive* drive_of(Call& c, Response& refusal) {
    // The first captured word of the route is the drive key; at() throws if the route has none.
    const std::string& key = c.words.at(0);
    bool known = key == "me";
    if (key.rfind("team-", 0) == 0) {
        // A tail that is no number makes stoll throw. The empty catch leaves known false, so the
        // key ends in the same 404 as a team that does not exist.
        try {
            known = c.m.teams.count(std::stoll(key.substr(5))) != 0;
        } catch (const std::exception&) {
        }
    } else if (!known && !key.empty() && std::all_of(key.begin(), key.end(), ::isdigit)) {
        auto it = c.m.spaces.find(std::stoll(key));
        // A space that exists but does not have the account as a member is refused just like an
        // unknown one.
        known = it != c.m.spaces.end() && is_member(c.m, it->second);
    }
    if (!known) {
        refusal = fail(404, "no such drive");
        return nullptr;
    }
    // Leaves an existing drive untouched and default-constructs a missing one. The top id is set
    // only on creation: key "me" gives "top-me". Without it, the first listing would have no root
    // folder to match.
    auto [it, made] = c.m.drives.try_emplace(key);
    if (made)
        it->second.top = "top-" + key;
    return &it->second;
}

// The trash state must match exactly: by default a binned item is not found, and with binned set a
// live one is not found. Returns null in both cases, which callers turn into a 404.
drive::Entry* entry_of(drive::Drive& d, const std::string& id, bool binned = false) {
    auto it = d.entries.find(id);
    if (it == d.entries.end() || it->second.binned.has_value() != binned)
        return nullptr;
    return &it->second;
}

// The top is recognised by its id before the entries are searched, so it needs no entry of its
// own. A binned folder does not count, which keeps new items from being placed in it.
bool is_folder(const drive::Drive& d, const std::string& id) {
    if (id == d.top)
        return true;
    auto it = d.entries.find(id);
    return it != d.entries.end() && it->second.folder && !it->second.binned;
}

// For percent-encoded input from the query or a header; an empty value means the top. The result
// is not checked for existence, so callers pass it to is_folder next. Handlers that read the
// parent from a JSON body do the empty check themselves, without decoding.
std::string folder_arg(const drive::Drive& d, std::string_view raw) {
    std::string f = decode(raw);
    return f.empty() ? d.top : f;
}

jsonkit::Value item_json(const drive::Entry& e) {
    jsonkit::Object o{{"id", e.id}, {"folder", e.folder}, {"name", e.name},
                      {"at", num(e.at)},  {"by", e.by},      {"label", opt_text(e.label)},
                      {"check", opt_text(e.check)}};
    // The size is that of the newest version. Each file must have at least one version, since
    // back() on an empty list is undefined; folders have none and take the null branch.
    o.push("bytes", e.folder ? jsonkit::Value(nullptr)
                                     : num(std::int64_t(e.versions.back().bytes.size())));
    return o;
}

// Climbs from the folder to the top and inserts each step at the front, so the outermost folder
// comes first. The top itself is not in the path: for a folder b in a, which lies in the top, the
// result is a, b, and for the top it is empty.
jsonkit::Array crumbs(const drive::Drive& d, std::string folder) {
    jsonkit::Array path;
    while (folder != d.top) {
        auto it = d.entries.find(folder);
        // A parent without an entry ends the climb with the part of the path found so far.
        if (it == d.entries.end())
            break;
        path.insert(path.begin(), jsonkit::Object{{"id", it->second.id}, {"name", it->second.name}});
        folder = it->second.parent;
    }
    return path;
}

// Shows the direct, unbinned children of one folder, in the drive's order. Callers check the
// folder first; an unknown one would give an empty list here, not an error.
jsonkit::Value listing(Call& c, const drive::Drive& d, const std::string& folder) {
    jsonkit::Array items;
    for (const auto& id : d.order) {
        // at() throws for an id that is in the order but not in the entries, so code that adds or
        // removes an item must change both.
        const auto& e = d.entries.at(id);
        if (e.parent == folder && !e.binned)
            items.push_back(item_json(e));
    }
    jsonkit::Value alarm = nullptr;
    if (d.alarm)
        alarm = jsonkit::Object{{"id", *d.alarm}, {"since", num(d.alarm_since)},
                                {"who", d.alarm_who}, {"mine", false}};
    (void)c;
    return jsonkit::Object{{"folder", folder}, {"top", d.top}, {"path", crumbs(d, folder)},
                           {"items", std::move(items)}, {"alarm", std::move(alarm)}};
}

// Links are kept in one list per drive and matched by item id. The password is reported as a flag,
// since its text is not kept in the link.
jsonkit::Value links_json(const drive::Drive& d, const std::string& item) {
    jsonkit::Array out;
    for (const auto& l : d.links)
        if (l.item == item)
            out.push_back(jsonkit::Object{{"id", l.id}, {"gives", l.gives}, {"password", l.password},
                                          {"expires", opt_num(l.expires)}, {"by", l.by}});
    return out;
}

// Lists binned items from all folders of the drive at once. "at" and "by" here tell of the
// binning, not of the last change, and "until" is 30 days later: binned at 1000 gives 1000 +
// 2592000 = 2593000.
jsonkit::Value trash_json(const drive::Drive& d) {
    jsonkit::Array out;
    for (const auto& id : d.order) {
        const auto& e = d.entries.at(id);
        if (e.binned)
            out.push_back(jsonkit::Object{{"id", e.id}, {"folder", e.folder}, {"name", e.name},
                                          {"at", num(*e.binned)}, {"by", e.binned_by},
                                          {"until", num(*e.binned + 30 * 86400)}});
    }
    return out;
}

// A route on one drive: the drive of the key, else its refusal.
template <Response (*h)(Call&, drive::Drive&)> Response on_drive(Call& c) {
    Response refusal;
    drive::Drive* d = drive_of(c, refusal);
    // The refusal is filled in only when the pointer is null, so it must not be read otherwise.
    return d ? h(c, *d) : refusal;
}

// A route on one item of the drive (words[1]), in the trash when `binned`.
template <Response (*h)(Call&, drive::Drive&, drive::Entry&), bool binned = false>
Response on_item(Call& c) {
    Response refusal;
    drive::Drive* d = drive_of(c, refusal);
    if (!d)
        return refusal;
    // The lookup fails for an item in the wrong state too, so a handler registered without binned
    // never gets an item from the trash.
    drive::Entry* e = entry_of(*d, c.words.at(1), binned);
    return e ? h(c, *d, *e) : fail(404, "no such item");
}

// How the entry stands before a change at `at`, for a later library restore.
void remember(drive::Entry& e, std::int64_t at) {
    // Must run before the entry is changed, since it stores the old parent, name, trash state and
    // version count. The time marks when that state ended. Records are appended, and
    // restore_library takes the first one that fits, so they have to stay in time order.
    e.past.push_back({at, e.parent, e.name, e.binned.has_value(), e.versions.size()});
}

// A hold on the item, on a folder above it, or on the whole place freezes it.
bool held(const drive::Drive& d, const drive::Entry& e) {
    // One matching hold is enough. A hold without an item covers the whole drive and needs no
    // climb.
    for (const auto& h : d.holds) {
        if (!h.item)
            return true;
        // Starts at the entry itself and climbs by parent. For a file in b, which lies in a, the
        // ids compared are the file, b and a, so a hold on a freezes the file as well. The top or
        // a missing parent ends the climb.
        for (std::string at = e.id; !at.empty() && at != d.top;) {
            if (at == *h.item)
                return true;
            auto it = d.entries.find(at);
            at = it == d.entries.end() ? std::string() : it->second.parent;
        }
    }
    return false;
}

// Shared by the changing handlers, so that a held item gets the same 423 everywhere.
Response refuse_held() { return fail(423, "the item is held"); }

// The name the drive's library goes by: the own files, the space's or the team's name.
std::string library_name(Call& c) {
    // The key itself is the fallback name, both when the team or space is not in the model and
    // when the number cannot be parsed.
    const std::string& key = c.words.at(0);
    if (key == "me")
        return "Moje soubory";
    try {
        if (key.rfind("team-", 0) == 0) {
            auto t = c.m.teams.find(std::stoll(key.substr(5)));
            return t == c.m.teams.end() ? key : t->second.name;
        }
        auto sp = c.m.spaces.find(std::stoll(key));
        return sp == c.m.spaces.end() ? key : sp->second.name;
    } catch (const std::exception&) {
        return key;
    }
}

// The labels the account's drive policy offers: (id, name).
constexpr std::pair<const char*, const char*> kLabels[] = {
    {"lab-public", "Veřejné"}, {"lab-internal", "Interní"}, {"lab-secret", "Důvěrné"}};

// Sets the last change's time and author and adds a line to the item's story. It does not call
// remember; a caller whose change must be undoable does that first.
void note(Model& m, drive::Entry& e, std::string what) {
    e.at = m.record_time();
    e.by = m.my_name;
    e.story.emplace_back(e.at, std::move(what));
}

// ---- reads

Response list(Call& c, drive::Drive& d) {
    // A missing folder parameter becomes empty text, which folder_arg turns into the top.
    const std::string folder = folder_arg(d, c.query("folder").value_or(""));
    if (!is_folder(d, folder))
        return fail(404, "no such folder");
    return answer(200, listing(c, d, folder));
}

Response trash(Call&, drive::Drive& d) { return answer(200, trash_json(d)); }

// "whole" is true for a hold without an item. The name is null for such a hold, and also when the
// held item no longer has an entry, so a client has to read "whole" to tell the two apart.
Response keeping(Call& c, drive::Drive& d) {
    jsonkit::Array holds;
    for (const auto& h : d.holds) {
        jsonkit::Value name = nullptr;
        if (h.item)
            if (auto it = d.entries.find(*h.item); it != d.entries.end())
                name = it->second.name;
        holds.push_back(jsonkit::Object{{"id", h.id}, {"name", std::move(name)}, {"at", num(h.at)},
                                        {"by", h.by}, {"reason", h.reason}, {"whole", !h.item}});
    }
    return answer(200, jsonkit::Object{{"manage", d.manage}, {"library", library_name(c)},
                                       {"holds", std::move(holds)},
                                       {"retention", opt_num(d.retention)}});
}

// Like the listing, but with the live subfolders alone and with the library's name.
Response places(Call& c, drive::Drive& d) {
    const std::string folder = folder_arg(d, c.query("folder").value_or(""));
    if (!is_folder(d, folder))
        return fail(404, "no such folder");
    jsonkit::Array folders;
    for (const auto& id : d.order) {
        const auto& e = d.entries.at(id);
        if (e.parent == folder && e.folder && !e.binned)
            folders.push_back(jsonkit::Object{{"id", e.id}, {"name", e.name}});
    }
    return answer(200, jsonkit::Object{{"library", library_name(c)}, {"folder", folder},
                                       {"path", crumbs(d, folder)}, {"folders", std::move(folders)}});
}

// The bytes of the item's current version, or of "version" (1 the first).
Response download(Call& c, drive::Drive&, drive::Entry& e) {
    if (e.folder)
        return fail(400, "a folder has no bytes");
    // Versions are numbered from 1, so the count is also the number of the newest. With three
    // versions, no parameter gives at = 3 and index 2, while "version" 1 gives index 0.
    std::size_t at = e.versions.size();
    if (auto v = c.query("version")) {
        // stoul throws for text that does not start with a number and for one too large; both
        // become a 400.
        try {
            at = std::size_t(std::stoul(std::string(*v)));
        } catch (const std::exception&) {
            return fail(400, "version must be a number");
        }
        // Zero has to be refused here, because at - 1 on an unsigned value would wrap round to a
        // huge index.
        if (at == 0 || at > e.versions.size())
            return fail(404, "no such version");
    }
    return Response{200, {{"content-type", "application/octet-stream"}}, e.versions[at - 1].bytes};
}

Response versions(Call&, drive::Drive&, drive::Entry& e) {
    jsonkit::Array out;
    // Counts down to list the newest version first. The test comes before the decrement takes
    // effect, so index 0 is still visited and an empty list is skipped, which a plain i >= 0 test
    // on an unsigned value could not do. The number sent is i + 1, as download expects it.
    for (std::size_t i = e.versions.size(); i-- > 0;)
        out.push_back(jsonkit::Object{{"version", num(std::int64_t(i + 1))},
                                      {"bytes", num(std::int64_t(e.versions[i].bytes.size()))},
                                      {"at", num(e.versions[i].at)}, {"by", e.versions[i].by},
                                      {"device", nullptr}});
    return answer(200, out);
}

// Story lines hold a time and a text but no author, so "who" is filled with the account's own
// name. The order is the stored one, oldest first.
Response history(Call& c, drive::Drive&, drive::Entry& e) {
    jsonkit::Array out;
    for (const auto& [at, what] : e.story)
        out.push_back(jsonkit::Object{{"at", num(at)}, {"who", c.m.my_name}, {"what", what}});
    return answer(200, out);
}

Response links(Call&, drive::Drive& d, drive::Entry& e) { return answer(200, links_json(d, e.id)); }

// ---- writes

// The bytes as the body, named by "x-sevo-name" in "x-sevo-parent" (both
// percent-encoded); a file of that name there gets a new version.
Response upload(Call& c, drive::Drive& d) {
    const auto name_h = c.r.header("x-sevo-name");
    const auto parent_h = c.r.header("x-sevo-parent");
    // The parent header must be present but may be empty, which means the top. The name is tested
    // after decoding, since an empty decoded name could not be shown.
    if (!name_h || decode(*name_h).empty() || !parent_h)
        return fail(400, "x-sevo-name and x-sevo-parent are required");
    const std::string name = decode(*name_h);
    const std::string parent = folder_arg(d, *parent_h);
    if (!is_folder(d, parent))
        return fail(404, "no such folder");
    const std::int64_t at = c.m.record_time();
    for (auto& [id, e] : d.entries)
        if (e.parent == parent && e.name == name && !e.folder && !e.binned) {
            // The hold is checked before the entry is touched, so a refused upload leaves neither
            // a version nor a record behind.
            if (held(d, e))
                return refuse_held();
            // Taken before the push, so the record has the old count: a file with one version
            // stores 1 and then has 2.
            remember(e, at);
            e.versions.push_back({c.r.body, at, c.m.my_name});
            note(c.m, e, "nahrál novou verzi");
            return answer(200, jsonkit::Object{{"id", id}});
        }
    drive::Entry e;
    e.id = drive::item_id('i', c.m.next_id());
    e.parent = parent;
    e.name = name;
    e.versions.push_back({c.r.body, at, c.m.my_name});
    // The creation time is what restore_library compares to decide whether the item existed yet.
    e.made = at;
    note(c.m, e, "nahrál");
    d.order.push_back(e.id);
    // The id is copied out first because the entry is moved into the map on the next line and the
    // answer still needs it.
    const std::string id = e.id;
    d.entries.emplace(id, std::move(e));
    return answer(200, jsonkit::Object{{"id", id}});
}

Response new_folder(Call& c, drive::Drive& d) {
    const auto* name = text_field(c, "name");
    const auto* parent_v = text_field(c, "parent");
    if (!name || name->empty() || !parent_v)
        return fail(400, "parent and name must be text");
    // Body text is used as it stands, and empty text stands for the top.
    const std::string parent = parent_v->empty() ? d.top : *parent_v;
    if (!is_folder(d, parent))
        return fail(404, "no such folder");
    drive::Entry e;
    e.id = drive::item_id('f', c.m.next_id());
    e.parent = parent;
    e.folder = true;
    e.name = *name;
    // note sets the entry's time, which the next line takes as the creation time, so the two
    // cannot be swapped.
    note(c.m, e, "vytvořil");
    e.made = e.at;
    d.order.push_back(e.id);
    const std::string id = e.id;
    d.entries.emplace(id, std::move(e));
    return answer(200, jsonkit::Object{{"id", id}});
}

Response rename(Call& c, drive::Drive& d, drive::Entry& e) {
    const auto* name = text_field(c, "name");
    if (!name || name->empty())
        return fail(400, "name must be text");
    if (held(d, e))
        return refuse_held();
    // The old name goes into the record before it is overwritten.
    remember(e, c.m.now());
    e.name = *name;
    note(c.m, e, "přejmenoval");
    return done();
}

// Marks just this entry. Things inside a binned folder keep their own state and parent, so they
// come back into view with the folder.
Response to_trash(Call& c, drive::Drive& d, drive::Entry& e) {
    if (held(d, e))
        return refuse_held();
    remember(e, c.m.now());
    e.binned = c.m.record_time();
    e.binned_by = c.m.my_name;
    // The story is written directly and not through note, so the item's last change and its author
    // stay as they were; the binning has its own time and name.
    e.story.emplace_back(*e.binned, "odstranil");
    return done();
}

// Reached for binned items only, through the flag on its route. The record is made before the
// reset and so says the item was in the trash.
Response restore(Call& c, drive::Drive& d, drive::Entry& e) {
    remember(e, c.m.now());
    e.binned.reset();
    // The old folder may have been binned or purged in the meantime; the item then goes to the
    // top, where it can be seen.
    if (!is_folder(d, e.parent))
        e.parent = d.top;
    note(c.m, e, "obnovil");
    return done();
}

// Removes the item for good, with its versions and story. It needs the right to manage the drive's
// keeping, and a hold stops it even in the trash.
Response purge(Call&, drive::Drive& d, drive::Entry& e) {
    if (!d.manage)
        return fail(403, "the drive's keeping is not the account's");
    if (held(d, e))
        return refuse_held();
    // A copy, because e and its id are destroyed by the erase, and the order list still has to be
    // cleared of the same id. An id left there would make the next listing throw.
    const std::string id = e.id;
    d.entries.erase(id);
    std::erase(d.order, id);
    return done();
}

// The label by its id; the listing shows its name.
Response label(Call& c, drive::Drive&, drive::Entry& e) {
    const auto* l = text_field(c, "label");
    if (!l)
        return fail(400, "label must be text");
    // The client sends the id, but the entry stores the name, which is what the listing sends
    // back. No record is made for restore_library, because a past state has no label in it.
    for (const auto& [id, name] : kLabels)
        if (*l == id) {
            e.label = name;
            note(c.m, e, std::string("dal štítek ") + name);
            return done();
        }
    return fail(400, "no such label");
}

// Into "parent" (empty: the top) of the same drive: the item itself, or a
// copy of it (a folder with everything in it). A folder never goes into
// itself or below itself; a name taken there is refused.
bool inside(const drive::Drive& d, std::string folder, const std::string& ancestor) {
    // The folder itself is compared first, so a folder counts as inside itself. The climb ends at
    // the top or at a parent without an entry.
    for (; !folder.empty() && folder != d.top;) {
        if (folder == ancestor)
            return true;
        auto it = d.entries.find(folder);
        folder = it == d.entries.end() ? std::string() : it->second.parent;
    }
    return false;
}

// Files and folders share one set of names per folder, and binned items do not block a name. The
// item with the id in except is passed over, so it does not collide with itself.
bool name_taken(const drive::Drive& d, const std::string& parent, const std::string& name,
                const std::string& except) {
    for (const auto& [id, e] : d.entries)
        if (id != except && e.parent == parent && e.name == name && !e.binned)
            return true;
    return false;
}

// Copies the newest version and the label; older versions, story, holds and links are not carried
// over. Live children are copied recursively under the new id. The caller must have ruled out a
// target inside the source, or the fresh copy would be found among the source's children and the
// recursion would not end.
std::string copy_into(Model& m, drive::Drive& d, const drive::Entry& from, const std::string& parent) {
    drive::Entry e;
    e.id = drive::item_id(from.folder ? 'f' : 'i', m.next_id());
    e.parent = parent;
    e.folder = from.folder;
    e.name = from.name;
    e.label = from.label;
    if (!from.versions.empty())
        e.versions.push_back(from.versions.back());
    note(m, e, "zkopíroval");
    e.made = e.at;
    const std::string id = e.id;
    d.order.push_back(id);
    d.entries.emplace(id, std::move(e));
    // The child ids are gathered first because each recursive call appends to the order list,
    // which must not grow while it is being walked.
    std::vector<std::string> children;
    for (const auto& cid : d.order)
        if (d.entries.at(cid).parent == from.id && !d.entries.at(cid).binned)
            children.push_back(cid);
    for (const auto& cid : children)
        copy_into(m, d, d.entries.at(cid), id);
    return id;
}

template <bool copy> Response move(Call& c, drive::Drive& d, drive::Entry& e) {
    const auto* parent_v = text_field(c, "parent");
    if (!parent_v)
        return fail(400, "parent must be text");
    const std::string parent = parent_v->empty() ? d.top : *parent_v;
    if (!is_folder(d, parent))
        return fail(404, "no such folder");
    // Files skip this test, since nothing can lie inside them. For a folder it prevents a cycle of
    // parents on a move and an endless recursion on a copy.
    if (e.folder && inside(d, parent, e.id))
        return fail(400, "a folder does not go into itself");
    // A move leaves the item itself out, so moving it to where it already is passes. A copy leaves
    // nothing out, so copying into the same folder is refused with 409, as the original holds the
    // name.
    if (name_taken(d, parent, e.name, copy ? std::string() : e.id))
        return fail(409, "the name is taken there");
    // A copy leaves before the hold check and the record, because the source does not change; a
    // held item can therefore be copied. It answers with the new id, a move with no id.
    if (copy)
        return answer(200, jsonkit::Object{{"id", copy_into(c.m, d, e, parent)}});
    if (held(d, e))
        return refuse_held();
    remember(e, c.m.now());
    e.parent = parent;
    note(c.m, e, "přesunul");
    return done();
}

Response hold(Call& c, drive::Drive& d) {
    const auto* reason = text_field(c, "reason");
    const auto* item = field(c, "item");
    // The item must be given even when it is null, because null asks for a hold on the whole
    // drive; a missing field is thus not mistaken for that.
    if (!reason || reason->empty() || !item || !(item->is_null() || item->as_string()))
        return fail(400, "item and a reason are required");
    if (!d.manage)
        return fail(403, "the drive's keeping is not the account's");
    drive::Hold h;
    // as_string gives null for a JSON null, which leaves the hold's item unset. A named item must
    // exist and not be in the trash.
    if (const std::string* id = item->as_string()) {
        if (!entry_of(d, *id))
            return fail(404, "no such item");
        h.item = *id;
    }
    h.id = drive::item_id('h', c.m.next_id());
    h.reason = *reason;
    h.by = c.m.my_name;
    h.at = c.m.record_time();
    d.holds.push_back(std::move(h));
    return done();
}

Response lift(Call& c, drive::Drive& d) {
    if (!d.manage)
        return fail(403, "the drive's keeping is not the account's");
    // The size before and after tells whether a hold matched, as the erase itself does not fail
    // when none does.
    const auto before = d.holds.size();
    std::erase_if(d.holds, [&](const drive::Hold& h) { return h.id == c.words.at(1); });
    return d.holds.size() == before ? fail(404, "no such hold") : done();
}

Response retention(Call& c, drive::Drive& d) {
    const auto* days = field(c, "days");
    // The null test comes first and id_field is tested before it is read, so a value that is not a
    // number is refused and not dereferenced. Zero and negative days are refused too.
    if (!days || !(days->is_null() || (id_field(c, "days") && *id_field(c, "days") > 0)))
        return fail(400, "days must be a positive number or null");
    if (!d.manage)
        return fail(403, "the drive's keeping is not the account's");
    // Null clears the setting, which keeping then reports as null.
    d.retention = days->is_null() ? std::nullopt : id_field(c, "days");
    return done();
}

// Every entry back as it stood at "at": one made since goes to the trash,
// one binned since comes back (unless its name is taken again), one moved
// or renamed since goes back, one with newer versions gets its old bytes as
// a new version. Held entries stay as they are.
Response restore_library(Call& c, drive::Drive& d) {
    const auto at = id_field(c, "at");
    if (!at)
        return fail(400, "at must be a number");
    // One item can raise more than one count: a file both renamed and given a new version since
    // then adds to moved and to versions.
    std::int64_t versions = 0, moved = 0, trashed = 0, untrashed = 0, conflicts = 0;
    // One time is taken for the whole run, so all changes it makes carry the same moment.
    const std::int64_t now = c.m.record_time();
    for (const auto& id : d.order) {
        drive::Entry& e = d.entries.at(id);
        if (held(d, e))
            continue;
        // An item made after the moment did not exist then, so it is binned and not erased; one
        // already in the trash is left alone.
        if (e.made > *at) {
            if (!e.binned) {
                remember(e, now);
                e.binned = now;
                e.binned_by = c.m.my_name;
                ++trashed;
            }
            continue;
        }
        // The first change after the moment tells how it stood then.
        const auto then = std::find_if(e.past.begin(), e.past.end(),
                                       [&](const drive::Past& p) { return p.until > *at; });
        // No record ends after the moment, so nothing has changed since and the item already
        // stands as it did. With records ending at 100 and 200, a moment of 150 picks the one
        // ending at 200, and a moment of 200 picks none.
        if (then == e.past.end())
            continue;
        // A copy, because remember appends to the same list and may move its storage, which would
        // leave the iterator dangling.
        const drive::Past was = *then;
        // True only for an item that was live then and is binned now. If its old name is in use
        // there, it is counted as a conflict and skipped whole, before a record is made.
        if (was.binned != e.binned.has_value() && !was.binned &&
            name_taken(d, was.parent, was.name, e.id)) {
            ++conflicts;
            continue;
        }
        // The restore is recorded like other changes, so it can itself be undone by a later
        // restore to an earlier moment.
        remember(e, now);
        if (was.parent != e.parent || was.name != e.name) {
            // An old folder that is gone or binned is replaced by the top, as in restore.
            e.parent = is_folder(d, was.parent) ? was.parent : d.top;
            e.name = was.name;
            ++moved;
        }
        if (was.binned && !e.binned) {
            e.binned = now;
            e.binned_by = c.m.my_name;
            ++trashed;
        } else if (!was.binned && e.binned) {
            e.binned.reset();
            ++untrashed;
        }
        // Versions are only added. With one version then and three now, a copy of the first
        // becomes the fourth, and the later ones stay readable. A folder has a count of 0 and is
        // skipped.
        if (was.versions > 0 && was.versions < e.versions.size()) {
            auto back = e.versions[was.versions - 1];
            back.at = now;
            back.by = c.m.my_name;
            e.versions.push_back(std::move(back));
            ++versions;
        }
    }
    return answer(200, jsonkit::Object{{"versions", num(versions)}, {"moved", num(moved)},
                                       {"trashed", num(trashed)}, {"untrashed", num(untrashed)},
                                       {"conflicts", num(conflicts)}});
}

// A link, unless the drive's link policy stands in its way: "reason" asks
// for a non-empty consent, "warn" for any consent, "block" refuses always.
Response make_link(Call& c, drive::Drive& d, drive::Entry& e) {
    const auto* gives = text_field(c, "gives");
    const auto* password = text_field(c, "password");
    const auto* days = field(c, "days");
    const auto* consent = field(c, "consent");
    // All four fields must be present, though days and consent may be null and the password may be
    // empty. The presence tests stand before the uses, so a null pointer is not read.
    if (!gives || (*gives != "read" && *gives != "edit" && *gives != "upload") || !password ||
        !days || !(days->is_null() || id_field(c, "days")) || !consent ||
        !(consent->is_null() || consent->as_string()))
        return fail(400, "gives, days, password and consent are required");
    if (*gives == "upload" && !e.folder)
        return fail(400, "only a folder takes uploads");
    if (d.link_policy) {
        const auto& [policy, message] = *d.link_policy;
        const std::string* given = consent->as_string();
        // A policy other than "reason" or "warn" falls through to false and refuses. With "warn",
        // empty text is enough; with "reason" it is not.
        const bool passes = policy == "reason" ? given && !given->empty()
                            : policy == "warn" ? given != nullptr
                                               : false;
        // The policy and its message go back with the 403, so the client can ask for the consent
        // and send the request again.
        if (!passes)
            return answer(403, jsonkit::Object{{"policy", policy}, {"message", message}});
    }
    drive::Link l;
    l.id = drive::item_id('L', c.m.next_id());
    l.item = e.id;
    l.gives = *gives;
    l.by = c.m.my_name;
    // Only whether a password was given is kept.
    l.password = !password->empty();
    // Days become seconds from now: 7 adds 604800. Null leaves the link without an expiry.
    if (!days->is_null())
        l.expires = c.m.now() + *id_field(c, "days") * 86400;
    // Built before the link is moved into the list, since its id must not be read afterwards.
    const std::string url = c.s.base + "/s/" + l.id;
    d.links.push_back(std::move(l));
    return answer(200, jsonkit::Object{{"url", url}});
}

// The second word is a link's id and not an item's, so the link is sought in the whole drive.
Response revoke(Call& c, drive::Drive& d) {
    const auto before = d.links.size();
    std::erase_if(d.links, [&](const drive::Link& l) { return l.id == c.words.at(1); });
    return d.links.size() == before ? fail(404, "no such link") : done();
}

Response resolve_alarm(Call& c, drive::Drive& d) {
    // The id must be that of the alarm now set, so an answer to an earlier one gets a 404 and does
    // not clear the current one.
    if (!d.alarm || *d.alarm != c.words.at(1))
        return fail(404, "no such alarm");
    if (!field(c, "restore") || !field(c, "restore")->is_bool())
        return fail(400, "restore must be true or false");
    d.alarm.reset();
    return done();
}

Response edit(Call& c, drive::Drive&, drive::Entry& e) {
    return answer(200, jsonkit::Object{{"url", c.s.base + "/edit/" + e.id}});
}

// The thread about a file of a space's drive: one per item, made at first.
Response conversation(Call& c, drive::Drive&, drive::Entry& e) {
    const std::string& key = c.words.at(0);
    if (key == "me" || key.rfind("team-", 0) == 0)
        return fail(400, "only a space's files have a conversation");
    // Needs no catch: with "me" and the teams turned away above, drive_of has let through only
    // keys made of digits that it could parse.
    const std::int64_t space = std::stoll(key);
    for (const auto& [id, t] : c.m.threads)
        if (t.space == space && t.title == e.name)
            return answer(200, jsonkit::Object{{"thread", num(id)}});
    return answer(200, jsonkit::Object{{"thread", num(c.m.new_thread(space, c.m.me, e.name, e.name))}});
}

} // namespace

// ---- the drive home and the files of the chats

Response home(Call& c) {
    // Libraries are the teams with the account as a member, then its channels; spaces of other
    // kinds are left out.
    jsonkit::Array libraries, recent;
    for (const auto& [tid, t] : c.m.teams) {
        if (std::find(t.members.begin(), t.members.end(), c.m.me) == t.members.end())
            continue;
        const auto domain = c.m.domain_names.find(t.domain);
        // A team's library has space 0 and carries the team id instead. A domain without a known
        // name is sent as empty text.
        libraries.push_back(jsonkit::Object{
            {"space", num(0)}, {"team", num(tid)}, {"name", t.name},
            {"domain", domain == c.m.domain_names.end() ? std::string() : domain->second},
            {"private", false}});
    }
    for (const auto& [sid, s] : c.m.spaces)
        if (s.kind == model::SpaceKind::Channel && is_member(c.m, s)) {
            // A channel without a team takes the end iterator, so both it and a team that is not
            // found give an empty "domain". For a channel that field holds the team's name.
            const auto team = s.team ? c.m.teams.find(*s.team) : c.m.teams.end();
            libraries.push_back(jsonkit::Object{
                {"space", num(sid)}, {"name", s.name},
                {"domain", team == c.m.teams.end() ? std::string() : team->second.name},
                {"private", s.is_private}});
        }
    // The time is kept beside each JSON object so that the sort need not read it back out of the
    // JSON.
    std::vector<std::pair<std::int64_t, jsonkit::Value>> files;
    for (const auto& [key, d] : c.m.drives) {
        if (key.rfind("team-", 0) == 0)
            continue; // a recent file names a space or the own files only
        for (const auto& [id, e] : d.entries) {
            if (e.folder || e.binned)
                continue;
            jsonkit::Object r{{"id", id}, {"name", e.name}, {"at", num(e.at)}, {"by", e.by},
                              {"folder", e.parent}};
            // Own files have no "space" field, which is how a client can tell them from a space's
            // files.
            if (key == "me") {
                r.push("place", "Moje soubory");
            } else {
                const std::int64_t space = std::stoll(key);
                const auto s = c.m.spaces.find(space);
                r.push("space", num(space));
                r.push("place", s == c.m.spaces.end() ? key : s->second.name);
            }
            files.emplace_back(e.at, std::move(r));
        }
    }
    // Newest first; files with the same time keep the order in which they were gathered.
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [at, r] : files)
        recent.push_back(std::move(r));
    return answer(200, jsonkit::Object{{"libraries", std::move(libraries)},
                                       {"recent", std::move(recent)}});
}

Response files_of_chats(Call& c) {
    jsonkit::Array out;
    for (const auto& [sid, s] : c.m.spaces)
        if (is_member(c.m, s))
        {
            jsonkit::Value listed = c.m.files_json(s);
            // as_array gives null when the value is not an array, and that space then adds
            // nothing. The value is a local, so its elements can be moved out.
            if (auto* files = listed.as_array())
                for (auto& f : *files)
                    out.push_back(std::move(f));
        }
    return answer(200, out);
}

// Offers the same table that label checks against, so an id listed here is one that label accepts.
Response labels(Call&) {
    jsonkit::Array out;
    for (const auto& [id, name] : kLabels)
        out.push_back(jsonkit::Object{{"id", id}, {"name", name}});
    return answer(200, jsonkit::Object{{"labels", std::move(out)}});
}

} // namespace drive_routes

// From here on, the handlers get their outward names; on_drive and on_item take each one as a
// template argument and add the lookup and the 404s.
Response drive_home(Call& c) { return drive_routes::home(c); }
Response chat_files(Call& c) { return drive_routes::files_of_chats(c); }
Response policy(Call& c) { return drive_routes::labels(c); }
Response drive_list(Call& c) { return drive_routes::on_drive<drive_routes::list>(c); }
Response drive_trash(Call& c) { return drive_routes::on_drive<drive_routes::trash>(c); }
Response drive_keeping(Call& c) { return drive_routes::on_drive<drive_routes::keeping>(c); }
Response drive_places(Call& c) { return drive_routes::on_drive<drive_routes::places>(c); }
Response drive_upload(Call& c) { return drive_routes::on_drive<drive_routes::upload>(c); }
Response drive_folder(Call& c) { return drive_routes::on_drive<drive_routes::new_folder>(c); }
// Uses on_drive although the route has a second word, because that word names a link. on_item
// would look for it among the entries and answer 404. The alarm and lift routes below do the same.
Response drive_revoke(Call& c) { return drive_routes::on_drive<drive_routes::revoke>(c); }
Response drive_alarm(Call& c) { return drive_routes::on_drive<drive_routes::resolve_alarm>(c); }
Response drive_download(Call& c) { return drive_routes::on_item<drive_routes::download>(c); }
Response drive_versions(Call& c) { return drive_routes::on_item<drive_routes::versions>(c); }
Response drive_history(Call& c) { return drive_routes::on_item<drive_routes::history>(c); }
Response drive_links(Call& c) { return drive_routes::on_item<drive_routes::links>(c); }
Response drive_link(Call& c) { return drive_routes::on_item<drive_routes::make_link>(c); }
Response drive_rename(Call& c) { return drive_routes::on_item<drive_routes::rename>(c); }
Response drive_to_trash(Call& c) { return drive_routes::on_item<drive_routes::to_trash>(c); }
// The true flag makes this route and purge find items in the trash alone, so a live item must be
// binned before it can be purged.
Response drive_restore(Call& c) { return drive_routes::on_item<drive_routes::restore, true>(c); }
Response drive_purge(Call& c) { return drive_routes::on_item<drive_routes::purge, true>(c); }
Response drive_label(Call& c) { return drive_routes::on_item<drive_routes::label>(c); }
Response drive_edit(Call& c) { return drive_routes::on_item<drive_routes::edit>(c); }
Response drive_conversation(Call& c) { return drive_routes::on_item<drive_routes::conversation>(c); }
// Move and copy share one template; the flag decides the name check and whether the source
// changes.
Response drive_move(Call& c) { return drive_routes::on_item<drive_routes::move<false>>(c); }
Response drive_copy(Call& c) { return drive_routes::on_item<drive_routes::move<true>>(c); }
Response drive_hold(Call& c) { return drive_routes::on_drive<drive_routes::hold>(c); }
Response drive_lift(Call& c) { return drive_routes::on_drive<drive_routes::lift>(c); }
Response drive_retention(Call& c) { return drive_routes::on_drive<drive_routes::retention>(c); }
Response drive_restore_library(Call& c) { return drive_routes::on_drive<drive_routes::restore_library>(c); }

} // namespace test_team::routes
