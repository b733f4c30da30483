/*
 * Warnings gather in one mutex-guarded list shared by the whole process, until a reader takes them
 * all and leaves it empty.
 */
#include "journal.hpp"

#include <cstdio>
#include <mutex>

namespace soubory::journal {

namespace {
std::mutex g_mu;
std::vector<Event> g_recorded;
} // namespace

void warn(const char* target, const char* message, std::initializer_list<Field> fields) {
    Event e{target, message, {}};
    for (const auto& f : fields) e.fields.emplace_back(f.name, f.value);
    std::lock_guard lock(g_mu);
    // With 1000 events waiting, a new one is dropped and the oldest stay.
    if (g_recorded.size() < 1000) g_recorded.push_back(std::move(e));
}

std::vector<Event> take_recorded() {
    std::lock_guard lock(g_mu);
    std::vector<Event> out;
    out.swap(g_recorded);
    return out;
}

} // namespace soubory::journal
