#pragma once
#include <functional>
#include <string>
#include <string_view>

// Where the proofing library's log messages go. The host installs its process
// log; by default warnings and errors go to standard error.
namespace scribola_proof::log {

enum class Level { Info, Warning, Error };
using Sink = std::function<void(Level, std::string_view target, std::string_view message)>;

void set_sink(Sink sink); // an empty sink restores the default
void write(Level level, std::string_view target, std::string_view message);

} // namespace scribola_proof::log
