#include "durad_ui/messages.hpp"

#include "core_mail/sync.hpp"
#include "core_mail/text.hpp"

namespace durad_ui::messages {

using core_mail::Error;
namespace mail = core_mail::mail;

runtime::Join<std::vector<mail::Summary>> cache_page_task(runtime::Runtime& rt, core_mail::cache::Cache cache,
                                                          std::string account, std::string folder,
                                                          std::uint64_t limit) {
    return rt.spawn([cache = std::move(cache), account = std::move(account), folder = std::move(folder), limit] {
        return cache.page(account, folder, 0, limit);
    });
}

runtime::Join<Page> server_page_task(runtime::Runtime& rt, mail::Backend backend, mail::ListQuery query) {
    return rt.spawn([backend = std::move(backend), query = std::move(query)]() -> core_base::Result<Page, Error> {
        auto page = mail::page(backend, query, 0, 200);
        if (!page)
            return core_base::err(std::move(page.error()));
        return Page{std::move(page->summaries), page->total};
    });
}

runtime::Join<Page> refresh_task(runtime::Runtime& rt, mail::Backend backend, core_mail::cache::Cache cache,
                                 std::string account, std::string folder, std::uint64_t limit) {
    return rt.spawn([backend = std::move(backend), cache = std::move(cache), account = std::move(account),
                     folder = std::move(folder), limit]() mutable -> core_base::Result<Page, Error> {
        auto fetched = core_mail::sync::page(backend, cache, account, folder, 0, 60);
        if (!fetched)
            return core_base::err(std::move(fetched.error()));
        auto cached = cache.page(account, folder, 0, limit);
        if (!cached)
            return core_base::err(std::move(cached.error()));
        mail::ListQuery query;
        query.folder = folder;
        auto count = mail::page(backend, query, 0, 1);
        if (!count)
            return core_base::err(std::move(count.error()));
        return Page{std::move(*cached), count->total};
    });
}

runtime::Join<Found> search_task(runtime::Runtime& rt, std::string text, std::optional<std::string> scope,
                                 std::optional<std::string> tag, core_mail::cache::Cache cache) {
    return rt.spawn([text = std::move(text), scope = std::move(scope), tag = std::move(tag), cache = std::move(cache)] {
        return core_mail::text::search(cache, text, scope, tag);
    });
}

runtime::Join<std::vector<core_mail::outbox::Pending>> outbox_task(runtime::Runtime& rt,
                                                                   core_mail::cache::Cache cache, std::string account) {
    return rt.spawn([cache = std::move(cache), account = std::move(account)] { return cache.outbox(account); });
}

} // namespace durad_ui::messages

// --- the list's state ----------------------------------------------------------

#include <algorithm>
#include <ctime>

#include "core_base/text.hpp"
#include "core_mail/arrange.hpp"
#include "durad_ui/account.hpp"
#include "gui/div.hpp"

namespace durad_ui::messages {

namespace {

std::chrono::year_month_day local_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local))
        return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                       std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

bool has_keyword(const mail::Summary& s, const char* keyword) { return s.keywords.count(keyword) != 0; }

} // namespace

void MessageList::open(gui::Entity<account::Account> shown, mail::Mailbox box, gui::Context<MessageList>& cx) {
    const bool same = folder && folder->id == box.id && account && *account == shown;
    if (!same) {
        rows.clear();
        selected.reset();
        total.reset();
    }
    ++generation;
    account = std::move(shown);
    folder = std::move(box);
    refresh(cx);
}

void MessageList::close(gui::Context<MessageList>& cx) {
    account.reset();
    folder.reset();
    rows.clear();
    rebuild_sections();
    selected.reset();
    total.reset();
    loading = false;
    ++generation;
    cx.notify();
}

void MessageList::search(std::optional<std::string> text, gui::Context<MessageList>& cx) {
    if (text) {
        text = std::string(core_base::text::trim_white_space(*text));
        if (text->empty())
            text.reset();
    }
    if (text == query)
        return;
    query = std::move(text);
    owners.clear();
    rows.clear();
    selected.reset();
    ++generation;
    refresh(cx);
}

void MessageList::set_everywhere(bool on, gui::Context<MessageList>& cx) {
    if (on == everywhere)
        return;
    everywhere = on;
    if (query) {
        rows.clear();
        selected.reset();
        ++generation;
        refresh(cx);
    }
    cx.notify();
}

void MessageList::refresh(gui::Context<MessageList>&) {
    // Rows are loaded by the list's own views, which are not built yet: the
    // list keeps what it was told and shows its note.
}

void MessageList::remove(const std::string& id) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const mail::Summary& s) { return s.id == id; });
    if (it == rows.end())
        return;
    const std::size_t index = static_cast<std::size_t>(it - rows.begin());
    rows.erase(it);
    rebuild_sections();
    if (rows.empty())
        selected.reset();
    else
        selected = std::min(rows.size() - 1, index);
}

std::optional<std::string> MessageList::owner(const std::string& id) const {
    auto it = owners.find(id);
    if (it == owners.end())
        return std::nullopt;
    return it->second;
}

void MessageList::set_note(std::optional<std::string> text, gui::Context<MessageList>& cx) {
    if (text == note)
        return;
    note = std::move(text);
    cx.notify();
}

void MessageList::set_rows(std::vector<mail::Summary> fresh) {
    std::optional<std::string> kept;
    if (selected && *selected < rows.size())
        kept = rows[*selected].id;
    if (flagged_only)
        std::erase_if(fresh, [](const mail::Summary& s) { return !has_keyword(s, "$flagged"); });
    rows = std::move(fresh);
    rebuild_sections();
    selected.reset();
    if (kept)
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == *kept) {
                selected = i;
                break;
            }
}

void MessageList::rebuild_sections() {
    sections.clear();
    // The sections' headings come with the list's own views.
    for (const auto& s : core_mail::arrange::sections(rows, local_today()))
        sections.push_back(Section{{}, s.begin, s.end});
}

void MessageList::select(std::size_t section, std::size_t row, gui::Context<MessageList>& cx) {
    if (section >= sections.size())
        return;
    const Section& s = sections[section];
    if (s.start + row >= s.end)
        return;
    selected = s.start + row;
    cx.notify();
}

gui::AnyElement MessageList::render(gui::Window&, gui::Context<MessageList>&) {
    auto root = gui::div().id("message-list").flex().flex_col().size_full();
    if (note)
        return gui::AnyElement(std::move(root).child(gui::div().id("message-list-note").p(8).child(*note)));
    return gui::AnyElement(std::move(root));
}

} // namespace durad_ui::messages

namespace durad_ui::messages {

void MessageList::mark(const std::string& id, const std::string& keyword, gui::Context<MessageList>& cx) {
    bool changed = false;
    for (mail::Summary& s : rows)
        if (s.id == id && !s.keywords.count(keyword)) {
            s.keywords[keyword] = true;
            changed = true;
        }
    if (changed)
        cx.notify();
}

} // namespace durad_ui::messages
