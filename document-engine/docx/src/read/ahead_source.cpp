// The inflater of a long part on its own thread.
#include "read/ahead_source.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core_base/thread.hpp"

namespace scribola_docx::read {

namespace {

// Pieces (about 64 KiB each) the inflater may have ready beside the one it
// inflates and the one the parser takes: the inflater is the faster, so one
// keeps the parser from waiting, and each more would stay beside the model.
constexpr std::size_t PIECES_AHEAD = 1;

class AheadSource final : public xml::ByteSource {
public:
    explicit AheadSource(std::unique_ptr<xml::ByteSource> source) : source_(std::move(source)) {}

    bool start() {
        auto started = core_base::thread::try_spawn("scribola-inflate", [this] { run(); });
        if (!started.ok())
            return false;
        thread_ = std::move(started).value();
        return true;
    }
    // The source back, when the thread did not start.
    std::unique_ptr<xml::ByteSource> release() { return std::move(source_); }

    // Stops the inflater at its next piece and waits for it.
    ~AheadSource() override {
        {
            std::lock_guard lock(mu_);
            stopped_ = true;
        }
        room_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

    DocxResult<bool> next(std::string& out) override {
        std::unique_lock lock(mu_);
        ready_.wait(lock, [&] { return !pieces_.empty() || failure_ || ended_; });
        if (pieces_.empty()) {
            if (failure_)
                std::rethrow_exception(failure_);
            return false;
        }
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        lock.unlock();
        room_.notify_one();
        out.append(piece.bytes);
        return std::move(piece.status);
    }

private:
    struct Piece {
        std::string bytes;
        DocxResult<bool> status = true;
    };

    // Pulls until the source ends or fails, or the reader goes.
    void run() {
        try {
            while (true) {
                Piece piece;
                piece.status = source_->next(piece.bytes);
                const bool last = !piece.status || !*piece.status;
                std::unique_lock lock(mu_);
                room_.wait(lock, [&] { return stopped_ || pieces_.size() < PIECES_AHEAD; });
                if (stopped_)
                    return;
                pieces_.push_back(std::move(piece));
                ended_ = last;
                lock.unlock();
                ready_.notify_one();
                if (last)
                    return;
            }
        } catch (...) {
            // A failure of this thread (no memory) reaches the reader where it
            // would have met it, after the pieces before it.
            {
                std::lock_guard lock(mu_);
                failure_ = std::current_exception();
            }
            ready_.notify_one();
        }
    }

    std::unique_ptr<xml::ByteSource> source_;
    std::mutex mu_;
    std::condition_variable ready_, room_;
    std::deque<Piece> pieces_;
    std::exception_ptr failure_;
    bool stopped_ = false;
    bool ended_ = false; // the last piece is queued
    std::thread thread_;
};

} // namespace

std::unique_ptr<xml::ByteSource> pulled_ahead(std::unique_ptr<xml::ByteSource> source) {
    if (core_base::thread::usable_cores() < 2)
        return source;
    auto ahead = std::make_unique<AheadSource>(std::move(source));
    if (!ahead->start())
        return ahead->release();
    return ahead;
}

} // namespace scribola_docx::read
