#pragma once
// A broken invariant panics: the installed panic hook records it (the
// journal's hook writes and flushes one event), the default report goes to
// standard error, and the process aborts.
//
//     if (!index_ok) core_base::panic("index " + std::to_string(i) + " out of range");
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string_view>

namespace core_base {

// std::source_location where the compiler supports it; the same from the
// compiler's builtins elsewhere (clang before 15 with this library).
#ifdef __cpp_lib_source_location
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint32_t line = __builtin_LINE(),
                                            std::uint32_t column = __builtin_COLUMN()) {
        SourceLocation s;
        s.file_ = file;
        s.line_ = line;
        s.column_ = column;
        return s;
    }
    constexpr const char* file_name() const { return file_; }
    constexpr std::uint32_t line() const { return line_; }
    constexpr std::uint32_t column() const { return column_; }

private:
    const char* file_ = "";
    std::uint32_t line_ = 0, column_ = 0;
};
#endif

struct PanicInfo {
    // The payload's text; nothing when the payload is not a text.
    std::optional<std::string_view> message;
    // Where the panic was raised; an empty file when no source place is known
    // (a fatal signal).
    std::string_view file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

using PanicHook = std::function<void(const PanicInfo&)>;

[[noreturn]] void panic(std::string_view message,
                        SourceLocation where = SourceLocation::current());
// A panic whose payload is no text.
[[noreturn]] void
panic_without_message(SourceLocation where = SourceLocation::current());

// Runs the installed hook on the calling thread and returns; for fatal
// conditions found outside `panic` (signals, std::terminate) that end the
// process themselves. A panic inside a hook gets the default report only.
void run_panic_hook(const PanicInfo& info);

// Takes the installed hook out of the slot, leaving the default report in
// its place (the default report when nothing else was installed).
PanicHook take_panic_hook();
void set_panic_hook(PanicHook hook);

// The report on standard error: "thread 'main' panicked at file:12:5:" and
// the message.
void default_panic_report(const PanicInfo& info);

} // namespace core_base
