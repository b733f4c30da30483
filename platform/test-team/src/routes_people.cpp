// The people search the mail views ask while a recipient is typed.
#include "calls.hpp"
#include "state.hpp"

#include <algorithm>
#include <string>

#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"

namespace test_team {

// The handler holds its own shared pointer, so the state lives as long as a route can still be
// called.
void add_people_routes(test_peer::Server& http, std::shared_ptr<TeamServer::State> s) {
    auto people = [s](const test_peer::Request& r) {
        // A request refused here is not recorded among the queries.
        if (!s->valid(r))
            return test_peer::Response::json(401, R"({"error":"unauthorized"})");
        std::string q;
        // Cuts the query at each "&". For "a=1&q=jan" the first pass takes "a=1" and leaves
        // "q=jan", the second sets q and leaves nothing. When q is repeated the last one counts;
        // without it q stays empty.
        for (std::string_view rest = r.query; !rest.empty();) {
            std::size_t amp = rest.find('&');
            std::string_view pair = rest.substr(0, amp);
            if (pair.rfind("q=", 0) == 0)
                q = decode(pair.substr(2));
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        }
        std::lock_guard lock(s->mu);
        // Recorded before the cued status is looked at, so a test also sees the queries that were
        // answered with an error.
        s->people_queries.push_back(q);
        if (s->people_status != 0)
            return test_peer::Response::json(s->people_status, R"({"error":"on cue"})");
        // An empty text is found in every string, so an empty query lists everyone who has an
        // address.
        const std::string want = routes::ascii_lower(q);
        std::vector<const model::Person*> found;
        for (const auto& [id, p] : s->model.people)
            if (!p.email.empty() && (routes::ascii_lower(p.name).find(want) != std::string::npos ||
                                     routes::ascii_lower(p.email).find(want) != std::string::npos))
                found.push_back(&p);
        // The pointers lead into the model and hold only under the lock, which is kept until the
        // answer is written. Names sort by bytes, capitals before small letters.
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->name < b->name; });
        jsonkit::Array out;
        for (const model::Person* p : found)
            out.push_back(jsonkit::Value(jsonkit::Object{{"name", jsonkit::Value(p->name)},
                                                         {"email", jsonkit::Value(p->email)}}));
        return test_peer::Response::json(200, jsonkit::to_string(jsonkit::Value(std::move(out))));
    };
    http.on("GET", "/people", people);
    // The app's own mail account asks below the server's "/core".
    http.on("GET", "/core/people", people);
}

// The status stays for all later searches until it is set again; 0 brings back the real answers.
void TeamServer::answer_people(int status) {
    std::lock_guard lock(s_->mu);
    s_->people_status = status;
}

std::vector<std::string> TeamServer::people_queries() const {
    std::lock_guard lock(s_->mu);
    return s_->people_queries;
}

} // namespace test_team
