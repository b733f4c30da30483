// The main part's parser on its own thread, handing body children over.
#include "read/body_pipe.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core_base/thread.hpp"

namespace scribola_docx::read {

namespace {

// How far, in bytes of text, the parser may run ahead of the reader: a few
// of the source's pieces, whose trees are small beside the document.
constexpr std::size_t PARSE_AHEAD_BYTES = 256u << 10;
// Children are handed over in batches, so the two threads meet once per
// batch rather than once per paragraph; a reader that waits is handed what
// there is at once.
constexpr std::size_t PARSE_BATCH = 32;

} // namespace

struct BodyPipe::State final : xml::ChildSink {
    std::unique_ptr<xml::ByteSource> source;
    std::span<const std::string_view> path;
    std::string kept;

    std::mutex mu;
    std::condition_variable ready;   // the reader waits for children
    std::condition_variable drained; // the parser waits for room
    std::vector<xml::El> queue;
    std::size_t queue_mark = 0; // text pulled when the queue's last child ended
    std::size_t read_mark = 0;  // text pulled when the reader's last child ended
    bool reader_waiting = false;
    bool done = false;
    bool cancelled = false;
    std::optional<DocxResult<xml::El>> result;
    std::exception_ptr failure;

    // The parser thread's own.
    std::vector<xml::El> batch;
    std::size_t pulled = 0;
    std::thread thread;

    // The text as the parser pulls it, counted; a stopped pipe ends the parse.
    struct Counted final : xml::ByteSource {
        State& s;
        explicit Counted(State& st) : s(st) {}
        DocxResult<bool> next(std::string& out) override {
            {
                std::lock_guard lock(s.mu);
                if (s.cancelled)
                    return core_base::err(DocxError::malformed_xml("the read was stopped"));
            }
            const std::size_t before = out.size();
            auto more = s.source->next(out);
            s.pulled += out.size() - before;
            return more;
        }
    };

    std::optional<xml::El> take(xml::El child) override {
        std::optional<xml::El> stays;
        if (child.name == kept)
            stays = child.clone();
        batch.push_back(std::move(child));
        bool waiting;
        {
            std::lock_guard lock(mu);
            waiting = reader_waiting;
        }
        if (batch.size() >= PARSE_BATCH || waiting)
            hand_over();
        return stays;
    }

    void hand_over() {
        std::unique_lock lock(mu);
        drained.wait(lock, [&] { return cancelled || pulled - read_mark <= PARSE_AHEAD_BYTES || queue.empty(); });
        if (cancelled) {
            batch.clear();
            return;
        }
        for (auto& c : batch)
            queue.push_back(std::move(c));
        batch.clear();
        queue_mark = pulled;
        if (reader_waiting)
            ready.notify_one();
    }

    void run() {
        try {
            Counted counted(*this);
            auto parsed = xml::parse_streaming(counted, path, *this, true);
            hand_over();
            std::lock_guard lock(mu);
            result.emplace(std::move(parsed));
            done = true;
        } catch (...) {
            std::lock_guard lock(mu);
            failure = std::current_exception();
            done = true;
        }
        ready.notify_one();
    }
};

std::unique_ptr<BodyPipe> BodyPipe::start(std::unique_ptr<xml::ByteSource> source,
                                          std::span<const std::string_view> path, std::string_view kept) {
    if (core_base::thread::usable_cores() < 2)
        return nullptr;
    auto state = std::make_unique<State>();
    state->source = std::move(source);
    state->path = path;
    state->kept = std::string(kept);
    State* s = state.get();
    auto started = core_base::thread::try_spawn("scribola-parse", [s] { s->run(); });
    if (!started.ok())
        return nullptr;
    state->thread = std::move(started).value();
    return std::unique_ptr<BodyPipe>(new BodyPipe(std::move(state)));
}

BodyPipe::BodyPipe(std::unique_ptr<State> state) : state_(std::move(state)) {}

BodyPipe::~BodyPipe() {
    if (!state_ || !state_->thread.joinable())
        return;
    {
        std::lock_guard lock(state_->mu);
        state_->cancelled = true;
    }
    state_->drained.notify_one();
    state_->thread.join();
}

bool BodyPipe::next(std::vector<xml::El>& out) {
    out.clear();
    State& s = *state_;
    std::unique_lock lock(s.mu);
    s.reader_waiting = true;
    s.ready.wait(lock, [&] { return !s.queue.empty() || s.done; });
    s.reader_waiting = false;
    if (s.queue.empty())
        return false;
    out.swap(s.queue);
    s.read_mark = s.queue_mark;
    s.drained.notify_one();
    return true;
}

DocxResult<xml::El> BodyPipe::finish() {
    State& s = *state_;
    s.thread.join();
    if (s.failure)
        std::rethrow_exception(s.failure);
    return std::move(*s.result);
}

} // namespace scribola_docx::read
