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

// How far the parser may run ahead of the reader, in elements: the trees
// handed over and not yet read stay a small share of what the document holds.
constexpr std::size_t PARSE_AHEAD_ELEMENTS = 2048;
// Children are handed over in batches of about this many elements, so the
// two threads meet once per batch rather than once per paragraph (the reader
// is mostly the faster and would otherwise be woken for every child).
constexpr std::size_t PARSE_BATCH_ELEMENTS = 256;

// The elements of a tree, itself included; deeper levels than the reader
// visits are not counted.
std::size_t element_count(const xml::El& el, std::size_t depth = 0) {
    std::size_t n = 1;
    if (depth < xml::MAX_DEPTH)
        for (const auto& c : el.children)
            if (const xml::El* e = c.element())
                n += element_count(*e, depth + 1);
    return n;
}

} // namespace

struct BodyPipe::State final : xml::ChildSink {
    std::unique_ptr<xml::ByteSource> source;
    std::span<const std::string_view> path;
    std::string kept;

    std::mutex mu;
    std::condition_variable ready;   // the reader waits for children
    std::condition_variable drained; // the parser waits for room
    std::vector<xml::El> queue;
    std::size_t queued = 0;  // elements in the queue
    std::size_t reading = 0; // elements in the batch the reader holds
    // Trees the reader is done with, given back to be freed by the parser
    // thread that made them: freed there, their memory goes back to that
    // thread's allocator without the two threads contending for it.
    std::vector<xml::El> spent;
    std::size_t spent_elements = 0;
    std::size_t in_use = 0; // elements handed over and not yet freed
    bool reader_waiting = false;
    bool done = false;
    bool cancelled = false;
    std::optional<DocxResult<xml::El>> result;
    std::exception_ptr failure;

    // The parser thread's own.
    std::vector<xml::El> batch;
    std::size_t batched = 0;
    std::thread thread;

    // The text as the parser pulls it; a stopped pipe ends the parse.
    struct Stoppable final : xml::ByteSource {
        State& s;
        explicit Stoppable(State& st) : s(st) {}
        DocxResult<bool> next(std::string& out) override {
            {
                std::lock_guard lock(s.mu);
                if (s.cancelled)
                    return core_base::err(DocxError::malformed_xml("the read was stopped"));
            }
            return s.source->next(out);
        }
    };

    std::optional<xml::El> take(xml::El child) override {
        std::optional<xml::El> stays;
        if (child.name == kept)
            stays = child.clone();
        batched += element_count(child);
        batch.push_back(std::move(child));
        if (batched >= PARSE_BATCH_ELEMENTS)
            hand_over();
        return stays;
    }

    // Frees what the reader gave back, outside the lock.
    void free_spent() {
        std::vector<xml::El> freed;
        std::size_t elements = 0;
        {
            std::lock_guard lock(mu);
            freed.swap(spent);
            std::swap(elements, spent_elements);
        }
        freed.clear();
        std::lock_guard lock(mu);
        in_use -= elements;
    }

    void hand_over() {
        while (true) {
            free_spent();
            std::unique_lock lock(mu);
            // A batch larger than the bound alone still goes, once the queue
            // is empty; trees given back wake the parser to free them.
            drained.wait(lock, [&] {
                return cancelled || queue.empty() || !spent.empty() || in_use + batched <= PARSE_AHEAD_ELEMENTS;
            });
            if (!cancelled && !queue.empty() && in_use + batched > PARSE_AHEAD_ELEMENTS)
                continue;
            if (!cancelled)
                for (auto& c : batch)
                    queue.push_back(std::move(c));
            queued += batched;
            in_use += batched;
            batch.clear();
            batched = 0;
            if (reader_waiting)
                ready.notify_one();
            return;
        }
    }

    void run() {
        try {
            Stoppable text(*this);
            auto parsed = xml::parse_streaming(text, path, *this, true);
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
    State& s = *state_;
    std::unique_lock lock(s.mu);
    for (auto& e : out)
        s.spent.push_back(std::move(e));
    s.spent_elements += s.reading;
    s.reading = 0;
    out.clear();
    s.reader_waiting = true;
    s.drained.notify_one();
    s.ready.wait(lock, [&] { return !s.queue.empty() || s.done; });
    s.reader_waiting = false;
    if (s.queue.empty())
        return false;
    out.swap(s.queue);
    s.reading = s.queued;
    s.queued = 0;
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
