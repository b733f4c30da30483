// Round trip of one small JSON request through the request queue, the HTTP
// worker and the answer decoding, against the same requests made by a plain
// libcurl loop; both reuse one connection to a loopback server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <thread>

#include "core_base/build.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "sevo_app/net/worker.hpp"
#include "test_peer/server.hpp"

namespace {

namespace net = sevo_app::net;

test_peer::Server& peer() {
    static test_peer::Server* server = [] {
        auto* s = new test_peer::Server;
        s->on("POST", "/api/spaces/1/threads", [](const test_peer::Request&) {
            return test_peer::Response::json(200, "{\"id\":42}");
        });
        return s;
    }();
    return *server;
}

void BM_QueueWorkerDecoder(benchmark::State& state) {
    auto queue = net::RequestQueue::unbounded();
    auto replies = net::ReplyChannel::unbounded();
    std::thread worker(
        [&] { net::http_thread(peer().base_url(), "jan", std::string("t"), queue, replies); });
    for (auto _ : state) {
        net::send_request(*queue, net::Request::CreateThread{1, "Název", "Text"});
        // The UI thread drains the reply channel from its own loop; polling
        // stands in for it here so that only our side of the road is timed.
        std::optional<net::Reply> reply;
        while (!(reply = replies->try_recv()))
            std::this_thread::yield();
        if (!reply || !reply->as<net::Reply::ThreadCreated>())
            state.SkipWithError("no reply");
    }
    queue->close();
    worker.join();
    state.counters["connections"] = static_cast<double>(peer().connections());
}
BENCHMARK(BM_QueueWorkerDecoder)->UseRealTime();

// A request after a quiet moment, longer than the worker looks for the next
// request before it sleeps: the road an isolated request of the app takes.
// The caller waits on the reply channel as the UI framework's receiving
// thread does.
constexpr auto kQuiet = std::chrono::milliseconds(1);

void BM_QueueWorkerAfterQuiet(benchmark::State& state) {
    auto queue = net::RequestQueue::unbounded();
    auto replies = net::ReplyChannel::unbounded();
    std::thread worker(
        [&] { net::http_thread(peer().base_url(), "jan", std::string("t"), queue, replies); });
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(kQuiet);
        state.ResumeTiming();
        net::send_request(*queue, net::Request::CreateThread{1, "Název", "Text"});
        auto reply = replies->recv();
        if (!reply || !reply->as<net::Reply::ThreadCreated>())
            state.SkipWithError("no reply");
    }
    queue->close();
    worker.join();
}
BENCHMARK(BM_QueueWorkerAfterQuiet)->UseRealTime();

size_t keep(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

void plain_curl_loop(benchmark::State& state, bool quiet) {
    CURL* h = curl_easy_init();
    std::string url = peer().base_url() + "/api/spaces/1/threads";
    const std::string body = "{\"title\":\"Název\",\"body\":\"Text\"}";
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "content-type: application/json; charset=utf-8");
    headers = curl_slist_append(headers, "authorization: Bearer t");
    std::string answer;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    for (auto _ : state) {
        if (quiet) {
            state.PauseTiming();
            std::this_thread::sleep_for(kQuiet);
            state.ResumeTiming();
        }
        answer.clear();
        if (curl_easy_perform(h) != CURLE_OK)
            state.SkipWithError("request failed");
        benchmark::DoNotOptimize(answer);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
}
void BM_PlainCurlLoop(benchmark::State& state) { plain_curl_loop(state, false); }
BENCHMARK(BM_PlainCurlLoop)->UseRealTime();

// The same quiet moment before each request as the worker's above.
void BM_PlainCurlAfterQuiet(benchmark::State& state) { plain_curl_loop(state, true); }
BENCHMARK(BM_PlainCurlAfterQuiet)->UseRealTime();

} // namespace

namespace {
void BM_TransportOnly(benchmark::State& state) {
    net::Api api{std::string("t")};
    std::string url = peer().base_url() + "/api/spaces/1/threads";
    jsonkit::Object body{{"title", "Název"}, {"body", "Text"}};
    for (auto _ : state) {
        auto r = net::post_json(api, url, body);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TransportOnly)->UseRealTime();
} // namespace

namespace {
// The HTTP client under the transport, alone: the headers, body and limits
// the transport gives it for this request, without building them. Beside
// the plain libcurl loop it tells the client's share from the transport's.
void BM_HttpClientOnly(benchmark::State& state) {
    http::Client client(http::tls::sign_in_tls_config());
    const std::string body = "{\"title\":\"Název\",\"body\":\"Text\"}";
    http::Request req;
    req.method = "POST";
    req.url = peer().base_url() + "/api/spaces/1/threads";
    req.headers = {{"x-core-client", core_base::build::client_header_value()},
                   {"authorization", "Bearer t"},
                   {"content-type", "application/json; charset=utf-8"}};
    req.body = body;
    req.time_limit = std::chrono::seconds(60);
    for (auto _ : state) {
        auto reply = client.perform(req);
        if (!reply || reply->status != 200)
            state.SkipWithError("request failed");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_HttpClientOnly)->UseRealTime();
} // namespace
