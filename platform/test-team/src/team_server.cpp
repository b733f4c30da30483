#include "test_team/team_server.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

namespace test_team {

using test_peer::Request;
using test_peer::Response;

struct TeamServer::State {
    Options options;
    std::string base;
    std::atomic<bool> stopping{false};
    mutable std::mutex mu;
    std::vector<std::string> issued;
    std::set<std::string> revoked;
    std::set<std::string> pending; // second-factor steps waiting for their code
    std::set<std::string> codes;   // provider codes not yet exchanged
    std::uint64_t serial = 0;
    std::vector<std::string> live_texts;
    std::vector<std::string> live_out; // sent by every socket at its next turn
    std::size_t live_open = 0;

    std::string next(const char* prefix) { return prefix + std::to_string(++serial); }
    std::string ticket() {
        std::string t = next("listek-");
        issued.push_back(t);
        return t;
    }
    bool valid(const Request& r) const {
        auto auth = r.header("authorization");
        const std::string bearer = "Bearer ";
        if (!auth || auth->rfind(bearer, 0) != 0)
            return false;
        std::string token = auth->substr(bearer.size());
        std::lock_guard lock(mu);
        return std::find(issued.begin(), issued.end(), token) != issued.end() &&
               !revoked.count(token);
    }
};

namespace {

std::string member(const jsonkit::Value& v, const char* key) {
    const jsonkit::Value* m = v.get(key);
    return m && m->is_string() ? m->get_string() : std::string();
}

int hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// The raw (still encoded) value of one query parameter.
std::string query_value(const std::string& query, std::string_view key) {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string_view pair(query.data() + at, end - at);
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key &&
            pair[key.size()] == '=')
            return std::string(pair.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

Response refused() {
    return Response::json(401, "{\"detail\":\"unauthorized\"}");
}

} // namespace

TeamServer::TeamServer(Options options)
    : s_(std::make_shared<State>()), http_(test_peer::Server::Options{{}, options.port}) {
    s_->options = std::move(options);
    s_->base = http_.base_url();
    auto s = s_;

    http_.on("GET", "/core/login/native", [s](const Request&) {
        jsonkit::Array providers;
        for (const auto& p : s->options.providers)
            providers.push_back(jsonkit::Object{{"name", p.name},
                                             {"display_name", p.display_name},
                                             {"authorization_endpoint", s->base + "/authorize"},
                                             {"client_id", "sevo"},
                                             {"scopes", "openid profile"}});
        return Response::json(200,
                              jsonkit::to_string(jsonkit::Object{{"providers", std::move(providers)},
                                                           {"password", s->options.password}}));
    });
    http_.on("POST", "/core/login/device", [s](const Request& r) {
        auto body = jsonkit::parse(r.body);
        const Account& a = s->options.account;
        if (!body || member(*body, "name") != a.login || member(*body, "password") != a.password)
            return refused();
        std::lock_guard lock(s->mu);
        if (a.second_factor) {
            std::string pending = s->next("krok-");
            s->pending.insert(pending);
            return Response::json(200, jsonkit::to_string(jsonkit::Object{{"second_factor", pending}}));
        }
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", s->ticket()}}));
    });
    http_.on("POST", "/core/login/second-factor", [s](const Request& r) {
        auto body = jsonkit::parse(r.body);
        if (!body)
            return refused();
        std::lock_guard lock(s->mu);
        std::string pending = member(*body, "pending");
        if (!s->pending.count(pending) || member(*body, "code") != s->options.account.code)
            return refused();
        s->pending.erase(pending);
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", s->ticket()}}));
    });
    // The identity provider: it knows the user already and sends the browser
    // straight back to the redirect with a one-time code.
    http_.on("GET", "/authorize", [s](const Request& r) {
        std::string redirect = decode(query_value(r.query, "redirect_uri"));
        std::string state = query_value(r.query, "state");
        if (redirect.rfind("http://localhost:", 0) != 0 &&
            redirect.rfind("http://127.0.0.1:", 0) != 0)
            return Response::text(400, "bad redirect");
        std::string code;
        {
            std::lock_guard lock(s->mu);
            code = s->next("kod-");
            s->codes.insert(code);
        }
        return Response::redirect(302, redirect + "?code=" + code + "&state=" + state);
    });
    http_.on("POST", "/core/login/native", [s](const Request& r) {
        auto body = jsonkit::parse(r.body);
        if (!body)
            return refused();
        std::lock_guard lock(s->mu);
        if (!s->codes.erase(member(*body, "code")))
            return refused();
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"token", s->ticket()}}));
    });
    http_.on("GET", "/core/me", [s](const Request& r) {
        if (!s->valid(r))
            return refused();
        return Response::json(200,
                              jsonkit::to_string(jsonkit::Object{{"name", s->options.account.name}}));
    });
    http_.on("GET", "/api/me", [s](const Request& r) {
        if (!s->valid(r))
            return refused();
        const Account& a = s->options.account;
        auto domains = jsonkit::parse(s->options.domains);
        return Response::json(
            200, jsonkit::to_string(jsonkit::Object{{"id", jsonkit::Number::from_i64(a.id)},
                                              {"domains", domains ? std::move(*domains) : jsonkit::Value(jsonkit::Array{})},
                                              {"account", jsonkit::Object{{"name", a.name}}}}));
    });
    http_.on("GET", "/core/branding", [s](const Request&) {
        return Response::json(200, jsonkit::to_string(jsonkit::Object{
                                       {"branding", jsonkit::Object{{"logo", s->options.logo}}}}));
    });
    http_.on("GET", "/core/updates/ring", [s](const Request&) {
        return Response::json(200, jsonkit::to_string(jsonkit::Object{{"ring", s->options.ring}}));
    });
    http_.on("POST", "/auth/out", [s](const Request& r) {
        if (!s->valid(r))
            return refused();
        auto auth = *r.header("authorization");
        std::lock_guard lock(s->mu);
        s->revoked.insert(auth.substr(7));
        return Response::json(200, "{}");
    });
    http_.on_websocket(
        "/ws",
        [s](const Request&, test_peer::WebSocket& ws) {
            using namespace std::chrono;
            std::size_t sent = 0;
            {
                std::lock_guard lock(s->mu);
                sent = s->live_out.size(); // a new socket gets only later events
                ++s->live_open;
            }
            struct Closed {
                State& s;
                ~Closed() {
                    std::lock_guard lock(s.mu);
                    --s.live_open;
                }
            } closed{*s};
            while (!s->stopping) {
                std::vector<std::string> out;
                {
                    std::lock_guard lock(s->mu);
                    out.assign(s->live_out.begin() + std::ptrdiff_t(sent), s->live_out.end());
                    sent = s->live_out.size();
                }
                for (const auto& text : out)
                    ws.send_text(text);
                const auto asked = steady_clock::now();
                auto frame = ws.recv(milliseconds(200));
                // Nothing long before the time-out: the client has gone.
                if (!frame && steady_clock::now() - asked < milliseconds(100))
                    return;
                if (!frame)
                    continue;
                if (frame->opcode == 8) {
                    ws.close(1000);
                    return;
                }
                if (frame->opcode == 9)
                    ws.send_frame({true, 10, false, frame->payload});
                if (frame->opcode == 1) {
                    std::lock_guard lock(s->mu);
                    s->live_texts.push_back(frame->payload);
                }
            }
        },
        [s](const Request& r) -> std::optional<Response> {
            if (!s->valid(r))
                return refused();
            return std::nullopt;
        });
}

TeamServer::TeamServer() : TeamServer(Options{}) {}

TeamServer::~TeamServer() {
    s_->stopping = true;
    http_.stop();
}

std::string TeamServer::base_url() const {
    return s_->base;
}
test_peer::Server& TeamServer::http() {
    return http_;
}
std::vector<test_peer::Request> TeamServer::requests() const {
    return http_.requests();
}

std::vector<test_peer::Request> TeamServer::requests_to(const std::string& path) const {
    std::vector<test_peer::Request> out;
    for (auto& r : http_.requests())
        if (r.path == path)
            out.push_back(std::move(r));
    return out;
}

std::string TeamServer::issue_ticket() {
    std::lock_guard lock(s_->mu);
    return s_->ticket();
}

void TeamServer::revoke(const std::string& ticket) {
    std::lock_guard lock(s_->mu);
    s_->revoked.insert(ticket);
}

std::vector<std::string> TeamServer::tickets() const {
    std::lock_guard lock(s_->mu);
    return s_->issued;
}

const Options& TeamServer::options() const {
    return s_->options;
}

std::vector<std::string> TeamServer::live_texts() const {
    std::lock_guard lock(s_->mu);
    return s_->live_texts;
}

std::size_t TeamServer::live_sockets() const {
    std::lock_guard lock(s_->mu);
    return s_->live_open;
}

void TeamServer::push_live(std::string text) {
    std::lock_guard lock(s_->mu);
    s_->live_out.push_back(std::move(text));
}

} // namespace test_team
