// The folder list with roles and counts, and the selection of a folder.
#include "core_mail/imap.hpp"

#include <string_view>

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

// Whether a STATUS answer's name is the folder's: the same bytes, or both the
// inbox, whose name the server may write in any case.
bool same_folder(std::string_view answered, std::string_view id) {
    return answered == id || (core_base::text::ascii_iequal(answered, "INBOX") && core_base::text::ascii_iequal(id, "INBOX"));
}

// Whether a response is a LIST answer by its first word.
bool is_list(std::string_view raw) {
    return raw.size() > 7 && core_base::text::ascii_iequal(raw.substr(0, 7), "* LIST ");
}

Task<core_base::Result<Folders, Error>> list_on(Conn& c) {
    std::vector<Response> untagged;
    // A folder whose line does not read is left out and counted, the others
    // listed: a line is one folder, and the next starts in step.
    std::size_t unreadable = 0;
    const Conn::PassOver note = [&unreadable](std::string_view raw) {
        // One that holds another answer's start took in what came after it.
        if (!is_list(raw) || raw.find("\n* ") != std::string_view::npos)
            return false;
        ++unreadable;
        return true;
    };
    core_base::Result<Response, Error> done = core_base::err(Error{});
    {
        const Conn::PassingOver passing(c, note);
        done = co_await c.run("LIST \"\" \"*\"", &untagged);
    }
    if (!done)
        co_return std::move(done).take_err();
    std::vector<Listed> listed;
    for (const Response& r : untagged) {
        if (r.data.empty() || !core_base::text::ascii_iequal(r.data[0].text, "LIST"))
            continue;
        if (r.data.size() < 4 || r.data[1].type != Value::Type::List ||
            (r.data[3].type != Value::Type::Atom && r.data[3].type != Value::Type::String)) {
            ++unreadable;
            continue;
        }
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
    out.unreadable = unreadable;
    // The server answers STATUS for the folder this connection has open from
    // the view it last showed the connection, which leaves out the mail that
    // came since: a NOOP first brings that view, and so its counts, up to date.
    // Like a count that cannot be had, a NOOP that fails costs the counts
    // only, never the list.
    if (c.selected)
        (void)co_await c.run("NOOP", nullptr);
    // The counts, folder by folder on the one connection. A folder whose
    // STATUS cannot be written or fails keeps 0 and the next is asked: a
    // connection that broke fails the rest at once, and the list read stands.
    for (mail::Mailbox& folder : out.list) {
        if (c.broken)
            break;
        auto name = c.arg(folder.id);
        if (!name)
            continue;
        std::vector<Response> status;
        auto asked = co_await c.run("STATUS " + *name + " (MESSAGES UNSEEN)", &status);
        if (!asked)
            continue;
        // Only an answer that names the folder asked for is its counts; one
        // about another folder, coming in between, is not taken for them.
        for (const Response& one : status)
            if (one.data.size() >= 3 && core_base::text::ascii_iequal(one.data[0].text, "STATUS") &&
                same_folder(one.data[1].text, folder.id))
                take_counts(folder, one);
    }
    out.state = folder_state(out.list);
    co_return out;
}

} // namespace

Task<core_base::Result<std::uint32_t, Error>> Conn::select(const std::string& folder) {
    if (selected && *selected == folder)
        co_return validity;
    selected.reset();
    auto name = arg(folder);
    if (!name)
        co_return std::move(name).take_err();
    std::vector<Response> untagged;
    auto done = co_await run("SELECT " + *name, &untagged);
    if (!done)
        co_return std::move(done).take_err();
    std::uint32_t told = 0;
    for (const Response& r : untagged)
        if (auto v = told_validity(r))
            told = *v;
    selected = folder;
    validity = told;
    co_return told;
}

core_base::Result<Folders, Error> Imap::list_folders() const {
    return net::wait(inner_->strand, take_conn<Folders>([](Conn& c) { return list_on(c); }));
}

} // namespace core_mail::imap
