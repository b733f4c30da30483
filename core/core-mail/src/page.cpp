// A page of a message list over either protocol.
#include <algorithm>
#include <type_traits>

#include "core_mail/backend.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/jmap.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/sync.hpp"
#include "jsonkit/readers.hpp"

namespace core_mail::mail {

namespace {

jsonkit::Value page_object(std::initializer_list<jsonkit::Object::Member> members) {
    return jsonkit::Value(jsonkit::Object(members));
}

// What is fetched for each row of the list. Bodies are not asked for, only the preview, which
// keeps a page small.
jsonkit::Value list_properties() {
    jsonkit::Array names;
    for (const char* name : {"id", "threadId", "mailboxIds", "keywords", "from", "to", "cc", "subject", "receivedAt",
                             "sentAt", "preview", "hasAttachment", "size"})
        names.push_back(jsonkit::Value(name));
    return names;
}

// A non-negative integer member, when there is one.
std::optional<std::uint64_t> count_member(const jsonkit::Value& arguments, std::string_view key) {
    // A negative number, a fraction or a string counts as absent instead of failing the page; the
    // caller decides what absence means.
    const jsonkit::Value* v = arguments.is_object() ? arguments.get(key) : nullptr;
    if (!v || !v->is_number() || !v->get_number().is_u64())
        return std::nullopt;
    return v->get_number().u64();
}

// Query and fetch travel in one request: the server puts the ids found by the first call into the
// second, which saves a round trip. A failure of either call fails the whole page.
core_base::Result<Page, Error> jmap_page(const Jmap& backend, const ListQuery& query, std::uint64_t position,
                                         std::uint64_t limit) {
    std::vector<jmap::Call> calls;
    // Newest first. The total has to be asked for, as a JMAP server does not otherwise send it.
    calls.push_back(jmap::Call::make(
        "Email/query",
        page_object({{"accountId", jsonkit::Value(backend.account)},
                     {"filter", condition(query)},
                     {"sort", jsonkit::Array{page_object({{"property", jsonkit::Value("receivedAt")},
                                                          {"isAscending", jsonkit::Value(false)}})}},
                     {"position", jsonkit::Value(position)},
                     {"limit", jsonkit::Value(limit)},
                     {"calculateTotal", jsonkit::Value(true)}}),
        "0"));
    // The "0" in the reference must be the id given to the query above, and the query must come
    // first: a back-reference can only point to an earlier call.
    calls.push_back(jmap::Call::make("Email/get",
                                     page_object({{"accountId", jsonkit::Value(backend.account)},
                                                  {"#ids", jmap::result_of("0", "Email/query", "/ids")},
                                                  {"properties", list_properties()}}),
                                     "1"));
    auto answers = backend.client.call({std::string(jmap::kMail)}, calls);
    if (!answers)
        return core_base::err(std::move(answers.error()));
    // The request can succeed while a single call in it fails, so each answer is checked by
    // itself.
    auto found = answers->get("0");
    if (!found)
        return core_base::err(std::move(found.error()));
    auto got = answers->get("1");
    if (!got)
        return core_base::err(std::move(got.error()));
    const jsonkit::Value& query_answer = **found;
    const jsonkit::Value& get_answer = **got;

    Page out;
    const jsonkit::Value* ids = query_answer.is_object() ? query_answer.get("ids") : nullptr;
    if (!ids)
        return core_base::err(Error::server("missing field `ids`"));
    // The ids are required, and one entry that is not a string fails the page; total, position and
    // query state may be missing.
    auto id_list = jsonkit::from_value<std::vector<std::string>>(*ids);
    if (!id_list)
        return core_base::err(Error::server(id_list.error().message));
    out.ids = std::move(*id_list);
    out.total = count_member(query_answer, "total");
    // The server's own position wins over the one asked for, which only fills in when the answer
    // has none.
    out.position = count_member(query_answer, "position").value_or(position);
    const jsonkit::Value* query_state = query_answer.is_object() ? query_answer.get("queryState") : nullptr;
    if (query_state && query_state->is_string())
        out.query_state = query_state->get_string();

    // Summaries that do not read are counted rather than failing the page. The count is then taken
    // off the total, stopping at zero: a total of 120 with 2 unreadable becomes 118.
    auto summaries = read_list<Summary>(get_answer, NoList::Null, &out.unreadable);
    if (!summaries)
        return core_base::err(std::move(summaries.error()));
    // Needs `out.ids` filled already, since the summaries are matched against the ids the query
    // gave.
    out.summaries = asked_only(std::move(*summaries), out.ids);
    // The messages whose Email did not read are not listed, so the list's
    // count is without them, as an IMAP page's is.
    if (out.total)
        *out.total -= std::min(*out.total, out.unreadable);
    // This state comes from the fetch and belongs to the Email records; the query state above
    // belongs to the list. They are separate values and must not be swapped.
    auto records_state = state(get_answer);
    if (!records_state)
        return core_base::err(std::move(records_state.error()));
    out.state = std::move(*records_state);
    return out;
}

} // namespace

core_base::Result<Page, Error> page(const Backend& backend, const ListQuery& query, std::uint64_t position,
                                    std::uint64_t limit) {
    // The result type is spelled out because a visit must return the same type for every backend.
    return std::visit(
        [&](const auto& b) -> core_base::Result<Page, Error> {
            // Decided at compile time, so the branch that calls a `page` member is not compiled
            // for Jmap, whose page is built by the function above.
            if constexpr (std::is_same_v<std::decay_t<decltype(b)>, Jmap>) {
                return jmap_page(b, query, position, limit);
            } else {
                return b.page(query, position, limit);
            }
        },
        backend);
}

} // namespace core_mail::mail
