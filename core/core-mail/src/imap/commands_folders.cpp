// The folder list with roles and counts, and the selection of a folder.
#include "core_mail/imap.hpp"

#include <limits>
#include <string_view>
#include <unordered_map>

#include "core_base/text.hpp"
#include "core_mail/imap_reader.hpp"
#include "core_mail/imap_text.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {
// The counts of a "STATUS name (MESSAGES n UNSEEN n)" answer.
void take_counts(mail::Mailbox& m, const Response& s) {
    if (s.data[2].type != Value::Type::List)
        return;
    const auto& items = s.data[2].items;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        auto n = number(items[i + 1]);
        if (!n)
            continue;
        if (core_base::text::ascii_iequal(items[i].text, "MESSAGES"))
            m.total_emails = *n;
        else if (core_base::text::ascii_iequal(items[i].text, "UNSEEN"))
            m.unread_emails = *n;
    }
}

Task<core_base::Result<Folders, Error>> list_on(Conn& c) {
    std::vector<Response> untagged;
    auto done = co_await c.run("LIST \"\" \"*\"", &untagged);
    if (!done)
        co_return std::move(done).take_err();
    std::vector<Listed> listed;
    for (const Response& r : untagged) {
        if (r.data.size() < 4 || !core_base::text::ascii_iequal(r.data[0].text, "LIST") ||
            r.data[1].type != Value::Type::List)
            continue;
        Listed f;
        for (const Value& a : r.data[1].items)
            f.attributes.push_back(attribute(a.text));
        if (r.data[2].type != Value::Type::Nil)
            f.delimiter = r.data[2].text;
        f.name = r.data[3].text;
        if (!c.delimiter && f.delimiter)
            c.delimiter = f.delimiter;
        listed.push_back(std::move(f));
    }
    Folders out;
    out.list = folders(listed);
    // The server answers STATUS for the folder this connection has open from
    // the view it last showed the connection, which leaves out the mail that
    // came since: a NOOP first brings that view, and so its counts, up to date.
    if (c.selected) {
        auto synced = co_await c.run("NOOP", nullptr);
        if (!synced)
            co_return std::move(synced).take_err();
    }
    // The counts of every folder are asked for at once and their answers
    // read as they come: one round trip for the list, not one per folder.
    // A name sent as a literal that the server must accept first goes in a
    // command of its own afterwards.
    std::vector<std::string> tags(out.list.size());
    std::vector<std::size_t> own_command;
    std::unordered_map<std::string_view, std::size_t> by_name;
    std::string batch;
    for (std::size_t i = 0; i < out.list.size(); ++i) {
        auto name = c.arg(out.list[i].id);
        if (!name)
            continue;
        if (name->front() == '{' && !c.literal_plus) {
            own_command.push_back(i);
            continue;
        }
        tags[i] = c.tag();
        by_name.emplace(out.list[i].id, i);
        batch += tags[i] + " STATUS " + *name + " (MESSAGES UNSEEN)\r\n";
    }
    if (!batch.empty()) {
        const Conn::Within limit(c, limits().command);
        auto sent = co_await c.send(batch);
        if (!sent)
            co_return std::move(sent).take_err();
        // A server that names a folder otherwise than its list did answers
        // in order: its counts are those of the first folder still waiting.
        std::size_t waiting = 0;
        const auto next_waiting = [&] {
            while (waiting < tags.size() && tags[waiting].empty())
                ++waiting;
        };
        next_waiting();
        std::size_t untagged = 0;
        while (waiting < tags.size()) {
            auto r = co_await c.next();
            if (!r) {
                // Counts that cannot be had are 0: an answer that does not
                // read leaves its folder without them, and a connection
                // that broke (it leaves the slot afterwards) every folder
                // still waiting; the list itself stands.
                if (c.broken || r.error().kind == Error::Kind::Unreachable)
                    break;
                continue;
            }
            if (r->kind == Response::Kind::Tagged) {
                for (std::size_t i = waiting; i < tags.size(); ++i)
                    if (tags[i] == r->tag) {
                        tags[i].clear();
                        break;
                    }
                next_waiting();
                continue;
            }
            if (r->kind != Response::Kind::Untagged || r->data.size() < 3 ||
                !core_base::text::ascii_iequal(r->data[0].text, "STATUS"))
                continue;
            if (++untagged > Conn::kMostUntagged)
                co_return core_base::err(c.flooded());
            auto named = by_name.find(r->data[1].text);
            const std::size_t i = named != by_name.end() ? named->second : waiting;
            if (i < out.list.size())
                take_counts(out.list[i], *r);
        }
    }
    for (std::size_t i : own_command) {
        if (c.broken)
            break;
        auto name = c.arg(out.list[i].id);
        std::vector<Response> status;
        auto r = co_await c.run("STATUS " + *name + " (MESSAGES UNSEEN)", &status);
        if (!r)
            continue;
        for (const Response& one : status)
            if (one.data.size() >= 3 && core_base::text::ascii_iequal(one.data[0].text, "STATUS"))
                take_counts(out.list[i], one);
    }
    out.state = folder_state(out.list);
    co_return out;
}

} // namespace

Task<core_base::Result<std::uint32_t, Error>> select_on(Conn& c, const std::string& folder) {
    if (c.selected && *c.selected == folder)
        co_return c.validity;
    c.selected.reset();
    auto name = c.arg(folder);
    if (!name)
        co_return std::move(name).take_err();
    std::vector<Response> untagged;
    auto done = co_await c.run("SELECT " + *name, &untagged);
    if (!done)
        co_return std::move(done).take_err();
    std::uint32_t validity = 0;
    for (const Response& r : untagged)
        if (auto told = told_validity(r))
            validity = *told;
    c.selected = folder;
    c.validity = validity;
    co_return validity;
}

core_base::Result<Folders, Error> Imap::list_folders() const {
    return net::wait(inner_->strand, take_conn<Folders>(inner_, [](Conn& c) { return list_on(c); }));
}

core_base::Result<std::uint32_t, Error> Imap::select(const std::string& folder) const {
    return net::wait(inner_->strand,
                     take_conn<std::uint32_t>(inner_, [folder](Conn& c) { return select_on(c, folder); }));
}

} // namespace core_mail::imap
