#pragma once
// A process-wide, lazily filled dictionary slot of one language.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace scribola_proof {

template <class D> class Slot {
public:
    // The stored handle, or the one made by load() (which runs without the lock;
    // when two callers race, the first to store wins).
    template <class Load> std::shared_ptr<const D> get(Load load) {
        {
            std::shared_lock lock(mutex_);
            if (handle_)
                return handle_;
        }
        auto fresh = std::make_shared<const D>(load());
        std::unique_lock lock(mutex_);
        if (!handle_)
            handle_ = std::move(fresh);
        return handle_;
    }
    void reset() {
        std::unique_lock lock(mutex_);
        handle_.reset();
    }

private:
    std::shared_mutex mutex_;
    std::shared_ptr<const D> handle_;
};

} // namespace scribola_proof
