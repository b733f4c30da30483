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

jsonkit::Value num(std::int64_t n) { return jsonkit::Number::from_i64(n); }
jsonkit::Value opt_num(const std::optional<std::int64_t>& n) {
    return n ? num(*n) : jsonkit::Value(nullptr);
}
jsonkit::Value opt_text(const std::optional<std::string>& t) {
    return t ? jsonkit::Value(*t) : jsonkit::Value(nullptr);
}

// The drive of the call's key, made on its first use; nothing (the refusal
// set) for a key the account has no drive under.
drive::Drive* drive_of(Call& c, Response& refusal) {
    const std::string& key = c.words.at(0);
    bool known = key == "me";
    if (key.rfind("team-", 0) == 0) {
        try {
            known = c.m.teams.count(std::stoll(key.substr(5))) != 0;
        } catch (const std::exception&) {
        }
    } else if (!known && !key.empty() && std::all_of(key.begin(), key.end(), ::isdigit)) {
        auto it = c.m.spaces.find(std::stoll(key));
        known = it != c.m.spaces.end() && is_member(c.m, it->second);
    }
    if (!known) {
        refusal = fail(404, "no such drive");
        return nullptr;
    }
    auto [it, made] = c.m.drives.try_emplace(key);
    if (made)
        it->second.top = "top-" + key;
    return &it->second;
}

drive::Entry* entry_of(drive::Drive& d, const std::string& id, bool binned = false) {
    auto it = d.entries.find(id);
    if (it == d.entries.end() || it->second.binned.has_value() != binned)
        return nullptr;
    return &it->second;
}

bool is_folder(const drive::Drive& d, const std::string& id) {
    if (id == d.top)
        return true;
    auto it = d.entries.find(id);
    return it != d.entries.end() && it->second.folder && !it->second.binned;
}

std::string folder_arg(const drive::Drive& d, std::string_view raw) {
    std::string f = decode(raw);
    return f.empty() ? d.top : f;
}

jsonkit::Value item_json(const drive::Entry& e) {
    jsonkit::Object o{{"id", e.id}, {"folder", e.folder}, {"name", e.name},
                      {"at", num(e.at)},  {"by", e.by},      {"label", opt_text(e.label)},
                      {"check", opt_text(e.check)}};
    o.push("bytes", e.folder ? jsonkit::Value(nullptr)
                                     : num(std::int64_t(e.versions.back().bytes.size())));
    return o;
}

jsonkit::Array crumbs(const drive::Drive& d, std::string folder) {
    jsonkit::Array path;
    while (folder != d.top) {
        auto it = d.entries.find(folder);
        if (it == d.entries.end())
            break;
        path.insert(path.begin(), jsonkit::Object{{"id", it->second.id}, {"name", it->second.name}});
        folder = it->second.parent;
    }
    return path;
}

jsonkit::Value listing(Call& c, const drive::Drive& d, const std::string& folder) {
    jsonkit::Array items;
    for (const auto& id : d.order) {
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

jsonkit::Value links_json(const drive::Drive& d, const std::string& item) {
    jsonkit::Array out;
    for (const auto& l : d.links)
        if (l.item == item)
            out.push_back(jsonkit::Object{{"id", l.id}, {"gives", l.gives}, {"password", l.password},
                                          {"expires", opt_num(l.expires)}, {"by", l.by}});
    return out;
}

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
    return d ? h(c, *d) : refusal;
}

// A route on one item of the drive (words[1]), in the trash when `binned`.
template <Response (*h)(Call&, drive::Drive&, drive::Entry&), bool binned = false>
Response on_item(Call& c) {
    Response refusal;
    drive::Drive* d = drive_of(c, refusal);
    if (!d)
        return refusal;
    drive::Entry* e = entry_of(*d, c.words.at(1), binned);
    return e ? h(c, *d, *e) : fail(404, "no such item");
}

void note(Model& m, drive::Entry& e, std::string what) {
    e.at = m.tick();
    e.by = m.my_name;
    e.story.emplace_back(e.at, std::move(what));
}

// ---- reads

Response list(Call& c, drive::Drive& d) {
    const std::string folder = folder_arg(d, c.query("folder").value_or(""));
    if (!is_folder(d, folder))
        return fail(404, "no such folder");
    return answer(200, listing(c, d, folder));
}

Response trash(Call&, drive::Drive& d) { return answer(200, trash_json(d)); }

Response keeping(Call& c, drive::Drive& d) {
    return answer(200, jsonkit::Object{{"manage", d.manage}, {"library", c.words.at(0)},
                                       {"holds", jsonkit::Array{}}, {"retention", nullptr}});
}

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
    return answer(200, jsonkit::Object{{"library", c.words.at(0)}, {"folder", folder},
                                       {"path", crumbs(d, folder)}, {"folders", std::move(folders)}});
}

// The bytes of the item's current version, or of "version" (1 the first).
Response download(Call& c, drive::Drive&, drive::Entry& e) {
    if (e.folder)
        return fail(400, "a folder has no bytes");
    std::size_t at = e.versions.size();
    if (auto v = c.query("version")) {
        try {
            at = std::size_t(std::stoul(std::string(*v)));
        } catch (const std::exception&) {
            return fail(400, "version must be a number");
        }
        if (at == 0 || at > e.versions.size())
            return fail(404, "no such version");
    }
    return Response{200, {{"content-type", "application/octet-stream"}}, e.versions[at - 1].bytes};
}

Response versions(Call&, drive::Drive&, drive::Entry& e) {
    jsonkit::Array out;
    for (std::size_t i = e.versions.size(); i-- > 0;)
        out.push_back(jsonkit::Object{{"version", num(std::int64_t(i + 1))},
                                      {"bytes", num(std::int64_t(e.versions[i].bytes.size()))},
                                      {"at", num(e.versions[i].at)}, {"by", e.versions[i].by},
                                      {"device", nullptr}});
    return answer(200, out);
}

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
    if (!name_h || decode(*name_h).empty() || !parent_h)
        return fail(400, "x-sevo-name and x-sevo-parent are required");
    const std::string name = decode(*name_h);
    const std::string parent = folder_arg(d, *parent_h);
    if (!is_folder(d, parent))
        return fail(404, "no such folder");
    const std::int64_t at = c.m.tick();
    for (auto& [id, e] : d.entries)
        if (e.parent == parent && e.name == name && !e.folder && !e.binned) {
            e.versions.push_back({c.r.body, at, c.m.my_name});
            note(c.m, e, "nahrál novou verzi");
            return answer(200, jsonkit::Object{{"id", id}});
        }
    drive::Entry e;
    e.id = drive::item_id('i', c.m.next_id());
    e.parent = parent;
    e.name = name;
    e.versions.push_back({c.r.body, at, c.m.my_name});
    note(c.m, e, "nahrál");
    d.order.push_back(e.id);
    const std::string id = e.id;
    d.entries.emplace(id, std::move(e));
    return answer(200, jsonkit::Object{{"id", id}});
}

Response new_folder(Call& c, drive::Drive& d) {
    const auto* name = text_field(c, "name");
    const auto* parent_v = text_field(c, "parent");
    if (!name || name->empty() || !parent_v)
        return fail(400, "parent and name must be text");
    const std::string parent = parent_v->empty() ? d.top : *parent_v;
    if (!is_folder(d, parent))
        return fail(404, "no such folder");
    drive::Entry e;
    e.id = drive::item_id('f', c.m.next_id());
    e.parent = parent;
    e.folder = true;
    e.name = *name;
    note(c.m, e, "vytvořil");
    d.order.push_back(e.id);
    const std::string id = e.id;
    d.entries.emplace(id, std::move(e));
    return answer(200, jsonkit::Object{{"id", id}});
}

Response rename(Call& c, drive::Drive&, drive::Entry& e) {
    const auto* name = text_field(c, "name");
    if (!name || name->empty())
        return fail(400, "name must be text");
    e.name = *name;
    note(c.m, e, "přejmenoval");
    return done();
}

Response to_trash(Call& c, drive::Drive&, drive::Entry& e) {
    e.binned = c.m.tick();
    e.binned_by = c.m.my_name;
    e.story.emplace_back(*e.binned, "odstranil");
    return done();
}

Response restore(Call& c, drive::Drive& d, drive::Entry& e) {
    e.binned.reset();
    if (!is_folder(d, e.parent))
        e.parent = d.top;
    note(c.m, e, "obnovil");
    return done();
}

Response purge(Call&, drive::Drive& d, drive::Entry& e) {
    if (!d.manage)
        return fail(403, "the drive's keeping is not the account's");
    const std::string id = e.id;
    d.entries.erase(id);
    std::erase(d.order, id);
    return done();
}

Response label(Call& c, drive::Drive&, drive::Entry& e) {
    const auto* l = text_field(c, "label");
    if (!l)
        return fail(400, "label must be text");
    e.label = *l;
    return done();
}

// A link, unless the drive's link policy stands in its way: "reason" asks
// for a non-empty consent, "warn" for any consent, "block" refuses always.
Response make_link(Call& c, drive::Drive& d, drive::Entry& e) {
    const auto* gives = text_field(c, "gives");
    const auto* password = text_field(c, "password");
    const auto* days = field(c, "days");
    const auto* consent = field(c, "consent");
    if (!gives || (*gives != "read" && *gives != "edit" && *gives != "upload") || !password ||
        !days || !(days->is_null() || id_field(c, "days")) || !consent ||
        !(consent->is_null() || consent->as_string()))
        return fail(400, "gives, days, password and consent are required");
    if (*gives == "upload" && !e.folder)
        return fail(400, "only a folder takes uploads");
    if (d.link_policy) {
        const auto& [policy, message] = *d.link_policy;
        const std::string* given = consent->as_string();
        const bool passes = policy == "reason" ? given && !given->empty()
                            : policy == "warn" ? given != nullptr
                                               : false;
        if (!passes)
            return answer(403, jsonkit::Object{{"policy", policy}, {"message", message}});
    }
    drive::Link l;
    l.id = drive::item_id('L', c.m.next_id());
    l.item = e.id;
    l.gives = *gives;
    l.by = c.m.my_name;
    l.password = !password->empty();
    if (!days->is_null())
        l.expires = c.m.clock + *id_field(c, "days") * 86400;
    const std::string url = c.s.base + "/s/" + l.id;
    d.links.push_back(std::move(l));
    return answer(200, jsonkit::Object{{"url", url}});
}

Response revoke(Call& c, drive::Drive& d) {
    const auto before = d.links.size();
    std::erase_if(d.links, [&](const drive::Link& l) { return l.id == c.words.at(1); });
    return d.links.size() == before ? fail(404, "no such link") : done();
}

Response resolve_alarm(Call& c, drive::Drive& d) {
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
    const std::int64_t space = std::stoll(key);
    for (const auto& [id, t] : c.m.threads)
        if (t.space == space && t.title == e.name)
            return answer(200, jsonkit::Object{{"thread", num(id)}});
    return answer(200, jsonkit::Object{{"thread", num(c.m.new_thread(space, c.m.me, e.name, e.name))}});
}

} // namespace

// ---- the drive home and the files of the chats

Response home(Call& c) {
    jsonkit::Array libraries, recent;
    for (const auto& [tid, t] : c.m.teams) {
        if (std::find(t.members.begin(), t.members.end(), c.m.me) == t.members.end())
            continue;
        const auto domain = c.m.domain_names.find(t.domain);
        libraries.push_back(jsonkit::Object{
            {"space", num(0)}, {"team", num(tid)}, {"name", t.name},
            {"domain", domain == c.m.domain_names.end() ? std::string() : domain->second},
            {"private", false}});
    }
    for (const auto& [sid, s] : c.m.spaces)
        if (s.kind == model::SpaceKind::Channel && is_member(c.m, s)) {
            const auto team = s.team ? c.m.teams.find(*s.team) : c.m.teams.end();
            libraries.push_back(jsonkit::Object{
                {"space", num(sid)}, {"name", s.name},
                {"domain", team == c.m.teams.end() ? std::string() : team->second.name},
                {"private", s.is_private}});
        }
    std::vector<std::pair<std::int64_t, jsonkit::Value>> files;
    for (const auto& [key, d] : c.m.drives) {
        if (key.rfind("team-", 0) == 0)
            continue; // a recent file names a space or the own files only
        for (const auto& [id, e] : d.entries) {
            if (e.folder || e.binned)
                continue;
            jsonkit::Object r{{"id", id}, {"name", e.name}, {"at", num(e.at)}, {"by", e.by},
                              {"folder", e.parent}};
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
            if (auto* files = listed.as_array())
                for (auto& f : *files)
                    out.push_back(std::move(f));
        }
    return answer(200, out);
}

Response labels(Call&) {
    return answer(200, jsonkit::Object{{"labels", jsonkit::Array{}}});
}

} // namespace drive_routes

Response drive_home(Call& c) { return drive_routes::home(c); }
Response chat_files(Call& c) { return drive_routes::files_of_chats(c); }
Response policy(Call& c) { return drive_routes::labels(c); }
Response drive_list(Call& c) { return drive_routes::on_drive<drive_routes::list>(c); }
Response drive_trash(Call& c) { return drive_routes::on_drive<drive_routes::trash>(c); }
Response drive_keeping(Call& c) { return drive_routes::on_drive<drive_routes::keeping>(c); }
Response drive_places(Call& c) { return drive_routes::on_drive<drive_routes::places>(c); }
Response drive_upload(Call& c) { return drive_routes::on_drive<drive_routes::upload>(c); }
Response drive_folder(Call& c) { return drive_routes::on_drive<drive_routes::new_folder>(c); }
Response drive_revoke(Call& c) { return drive_routes::on_drive<drive_routes::revoke>(c); }
Response drive_alarm(Call& c) { return drive_routes::on_drive<drive_routes::resolve_alarm>(c); }
Response drive_download(Call& c) { return drive_routes::on_item<drive_routes::download>(c); }
Response drive_versions(Call& c) { return drive_routes::on_item<drive_routes::versions>(c); }
Response drive_history(Call& c) { return drive_routes::on_item<drive_routes::history>(c); }
Response drive_links(Call& c) { return drive_routes::on_item<drive_routes::links>(c); }
Response drive_link(Call& c) { return drive_routes::on_item<drive_routes::make_link>(c); }
Response drive_rename(Call& c) { return drive_routes::on_item<drive_routes::rename>(c); }
Response drive_to_trash(Call& c) { return drive_routes::on_item<drive_routes::to_trash>(c); }
Response drive_restore(Call& c) { return drive_routes::on_item<drive_routes::restore, true>(c); }
Response drive_purge(Call& c) { return drive_routes::on_item<drive_routes::purge, true>(c); }
Response drive_label(Call& c) { return drive_routes::on_item<drive_routes::label>(c); }
Response drive_edit(Call& c) { return drive_routes::on_item<drive_routes::edit>(c); }
Response drive_conversation(Call& c) { return drive_routes::on_item<drive_routes::conversation>(c); }

} // namespace test_team::routes
