// Flag changes, moves and deletions written back to the server.
#include <algorithm>
#include <map>

#include "core_base/text.hpp"

#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

constexpr const char* kDeletedMark = "+FLAGS.SILENT (\\Deleted)";

} // namespace

Task<core_base::Result<void, Error>> Conn::store(const std::string& folder, const std::vector<std::uint32_t>& uids,
                                                 const std::string& item) {
    // UIDs have meaning only within the selected folder, so this has to precede the command. If
    // the folder is already open, select returns without asking the server.
    auto selected = co_await select(folder);
    if (!selected)
        co_return std::move(selected).take_err();
    auto done = co_await run("UID STORE " + uid_set(uids) + " " + item, nullptr);
    if (!done)
        co_return std::move(done).take_err();
    co_return core_base::Ok{};
}

// Without UIDPLUS the server can only expunge every marked message, so the
// marks of messages outside the set (another client's, waiting for its own
// expunge) are lifted for the moment and put back afterwards.
Task<core_base::Result<void, Error>> Conn::expunge(const std::vector<std::uint32_t>& ours) {
    Conn& c = *this;
    // UID EXPUNGE removes only messages that are both in the set and marked \Deleted, so callers
    // store the mark first. No folder is passed: the command acts on the one that store left
    // selected.
    if (c.uidplus) {
        auto done = co_await c.run("UID EXPUNGE " + uid_set(ours), nullptr);
        if (!done)
            co_return std::move(done).take_err();
        co_return core_base::Ok{};
    }
    auto marked = co_await search_uids(c, "DELETED");
    if (!marked)
        co_return std::move(marked).take_err();
    // binary_search needs ascending order, and the caller's list is const. With ours {9, 4} and
    // marked {4, 7, 9}, others becomes {7}.
    std::vector<std::uint32_t> sorted = ours;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint32_t> others;
    for (std::uint32_t u : *marked)
        if (!std::binary_search(sorted.begin(), sorted.end(), u))
            others.push_back(u);
    if (!others.empty()) {
        auto lifted = co_await c.run("UID STORE " + uid_set(others) + " -FLAGS.SILENT (\\Deleted)", nullptr);
        if (!lifted)
            co_return std::move(lifted).take_err();
    }
    // A failure is held back until the lifted marks are restored; returning here would leave the
    // other messages unmarked.
    auto done = co_await c.run("EXPUNGE", nullptr);
    if (!others.empty()) {
        auto again = co_await c.run("UID STORE " + uid_set(others) + " " + kDeletedMark, nullptr);
        // When both commands fail, the EXPUNGE error is the one reported, by the check below.
        if (done && !again)
            co_return std::move(again).take_err();
    }
    if (!done)
        co_return std::move(done).take_err();
    co_return core_base::Ok{};
}

namespace {

// Uses one UID MOVE if the server offers it, else copies, marks and expunges.
Task<core_base::Result<void, Error>> move(Conn& c, const std::string& folder, const std::vector<std::uint32_t>& uids,
                                          const std::string& to) {
    auto selected = co_await c.select(folder);
    if (!selected)
        co_return std::move(selected).take_err();
    auto target = c.arg(to);
    if (!target)
        co_return std::move(target).take_err();
    std::string set = uid_set(uids);
    if (c.moves) {
        auto done = co_await c.run("UID MOVE " + set + " " + *target, nullptr);
        if (!done)
            co_return std::move(done).take_err();
        co_return core_base::Ok{};
    }
    // The copy must succeed before anything is marked, or a refused copy would still delete the
    // originals.
    auto copied = co_await c.run("UID COPY " + set + " " + *target, nullptr);
    if (!copied)
        co_return std::move(copied).take_err();
    auto marked = co_await c.store(folder, uids, kDeletedMark);
    if (!marked)
        co_return std::move(marked).take_err();
    co_return co_await c.expunge(uids);
}

using Groups = std::map<std::string, std::vector<std::uint32_t>>;

// Folders are handled one after another in name order. The first failure stops the loop, and
// changes already made in earlier folders stay.
Task<core_base::Result<void, Error>> apply_on(Conn& c, const Groups& groups, const Change& change) {
    for (const auto& [folder, uids] : groups) {
        core_base::Result<void, Error> r;
        switch (change.kind) {
        // The change's text is a STORE data item here, but the target folder's name for a move.
        case Change::Kind::Store: r = co_await c.store(folder, uids, change.text); break;
        case Change::Kind::Move: r = co_await move(c, folder, uids, change.text); break;
        case Change::Kind::Delete:
            r = co_await c.store(folder, uids, kDeletedMark);
            if (r)
                r = co_await c.expunge(uids);
            break;
        }
        if (!r)
            co_return r;
    }
    co_return core_base::Ok{};
}

} // namespace

core_base::Result<void, Error> Imap::apply(const std::vector<std::string>& ids, Change change) const {
    Groups groups;
    // Every id is parsed before a connection is taken, so one bad id fails the call with nothing
    // changed. UIDs 4 and 9 in INBOX and 3 in Work become two groups, each sent as one UID set.
    for (const std::string& text : ids) {
        auto parsed = parse_id(text);
        if (!parsed)
            return core_base::err(Error::no_such_message());
        groups[std::get<2>(*parsed)].push_back(std::get<1>(*parsed));
    }
    // A data item with a line break would end the command and start another.
    if (std::size_t at = change.kind == Change::Kind::Store ? change.text.find_first_of("\r\n") : std::string::npos;
        at != std::string::npos)
        return core_base::err(imap(Failure::invalid(change.text[at])));
    // apply_on takes references and is a coroutine, so the closure owns both values and must
    // outlive it.
    return net::wait(inner_->strand, take_conn<void>([groups = std::move(groups), change = std::move(change)](
                                                         Conn& c) { return apply_on(c, groups, change); }));
}

core_base::Result<void, Error> Imap::set_keyword(const std::vector<std::string>& ids, const std::string& keyword,
                                                 bool on) const {
    std::string flag = flag_of(keyword);
    // A keyword is one atom: a space or bracket would change the flag list.
    if (flag.empty() || flag.find_first_of(" ()\r\n\"{%*]") != std::string::npos)
        return core_base::err(Error::server("invalid keyword: " + core_base::text::shown_in_error(keyword)));
    // The sign adds or removes this one flag and leaves the message's others alone: "+FLAGS.SILENT
    // (work)" sets work, and "-" clears it.
    return apply(ids, Change::store(std::string(on ? "+" : "-") + "FLAGS.SILENT (" + flag + ")"));
}

core_base::Result<void, Error> Imap::expunge(const std::vector<std::string>& ids) const {
    return apply(ids, Change::remove());
}

} // namespace core_mail::imap
