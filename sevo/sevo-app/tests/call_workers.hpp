#pragma once
// A stand-in call worker for the main window's call tests: each started
// call's arguments are kept, so that the test plays the worker, reading the
// call's commands and sending its reports. The worker threads hold the
// record too: a start the test never waits for may run after the test.
#include "sevo_app/call/call.hpp"
#include "sevo_app/ui/incall/call.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace call_workers {

struct Workers {
    struct Record {
        std::mutex mu;
        std::vector<sevo_app::call::WorkerArgs> started;
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();
    Workers() {
        sevo_app::ui::incall::set_call_worker([record = record](sevo_app::call::WorkerArgs args) {
            std::lock_guard lock(record->mu);
            record->started.push_back(std::move(args));
        });
    }
    ~Workers() { sevo_app::ui::incall::set_call_worker({}); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    std::size_t count() {
        std::lock_guard lock(record->mu);
        return record->started.size();
    }
    sevo_app::call::WorkerArgs& at(std::size_t i) {
        std::lock_guard lock(record->mu);
        return record->started.at(i);
    }
    // What the views sent call `i` since the last look.
    std::vector<sevo_app::call::Command> commands(std::size_t i) {
        std::vector<sevo_app::call::Command> out;
        while (auto c = at(i).commands->try_recv())
            out.push_back(std::move(*c));
        return out;
    }
};

} // namespace call_workers
