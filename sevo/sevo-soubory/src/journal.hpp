#pragma once
// Warnings of the sign-in for the diagnostics journal.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace soubory::journal {

struct Field {
    const char* name;
    std::string value;
};

void warn(const char* target, const char* message, std::initializer_list<Field> fields = {});

// Tests read back what was written.
struct Event {
    std::string target, message;
    std::vector<std::pair<std::string, std::string>> fields;
};
std::vector<Event> take_recorded();

} // namespace soubory::journal
