#pragma once
// Structured logging: events with a level, a target (the emitting module's
// path, such as "core_mail::imap"), a message and named fields, optionally
// inside spans (named scopes whose fields describe the work in progress).
//
//     SEVO_INFO("core_mail", "message sent", {{"count", n}, {"to", address}});
//     auto span = SEVO_SPAN("core_mail", "sync", {{"account", id}});
//     auto entered = span.enter();
//
// The macros test one process-wide atomic level before they evaluate their
// arguments, so an event that no filter could let through costs a load and
// a compare; a site then keeps the filter's decision for its target until
// the filter changes. Everything heavier lives in the .cpp files.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace core_telemetry::log {

// From the most verbose to the least.
enum class Level : std::uint8_t { Trace, Debug, Info, Warn, Error };

// "trace", "debug", "info", "warn", "error".
const char* name(Level level);

namespace detail {
// The most verbose level that anything installed may let through, as a
// number of Level; 5 lets nothing through.
extern std::atomic<std::uint8_t> g_most_verbose;
// Changes whenever a decision that a logging site keeps may no longer hold:
// a filter is reloaded, a pipeline is installed or put in force on a thread,
// a span starts to narrow the filter.
extern std::atomic<std::uint64_t> g_generation;

// Whether a target expression is a constant array of characters (a string
// literal): only then may a logging site keep its decision.
template <class T> inline constexpr bool fixed_target = false;
template <std::size_t N> inline constexpr bool fixed_target<const char (&)[N]> = true;
} // namespace detail

// The cheap first test of every logging site.
inline bool might_record(Level level) {
    return static_cast<std::uint8_t>(level) >=
           detail::g_most_verbose.load(std::memory_order_relaxed);
}

// The filter's decision for one logging site (one level and target), kept
// until the generation changes; only kept while it depends on the level and
// target alone.
class CallSite {
public:
    // The second test of a logging site: true when the site's events are
    // known to be dropped.
    bool known_off(Level level) const {
        return state_.load(std::memory_order_relaxed) == key(level, false);
    }
    bool known_on(Level level) const {
        return state_.load(std::memory_order_relaxed) == key(level, true);
    }
    // Keeps a decision made at a generation.
    void keep(std::uint64_t generation, Level level, bool on) {
        state_.store(key(generation, level, on), std::memory_order_relaxed);
    }

private:
    static std::uint64_t key(std::uint64_t generation, Level level, bool on) {
        return generation << 4 | static_cast<std::uint64_t>(level) << 1 | (on ? 1 : 0);
    }
    static std::uint64_t key(Level level, bool on) {
        return key(detail::g_generation.load(std::memory_order_relaxed), level, on);
    }
    // 0, which no generation makes, until a decision is kept.
    std::atomic<std::uint64_t> state_{0};
};

// Field values of kinds that JSON does not have.
struct Bytes {
    const void* data;
    std::size_t size;
};
// An error, shown by its own display text.
struct ErrorText {
    std::string_view text;
};
// Any other value, shown by its diagnostic text form.
struct DebugText {
    std::string_view text;
};

// A field value as the call site hands it over; texts are borrowed for the
// duration of the call.
class Value {
public:
    enum class Kind : std::uint8_t { F64, I64, U64, I128, U128, Bool, Text, Bytes, Error, Debug };

    Value(bool b) : kind_(Kind::Bool) { u_.b = b; }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T n) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::I64;
            u_.i64 = n;
        } else {
            kind_ = Kind::U64;
            u_.u64 = n;
        }
    }
    Value(__int128 n) : kind_(Kind::I128) { u_.i128 = n; }
    Value(unsigned __int128 n) : kind_(Kind::U128) { u_.u128 = n; }
    Value(double d) : kind_(Kind::F64) { u_.f64 = d; }
    Value(float d) : kind_(Kind::F64) { u_.f64 = d; }
    Value(const char* s) : Value(std::string_view(s ? s : "")) {}
    Value(const std::string& s) : Value(std::string_view(s)) {}
    Value(std::string_view s) : kind_(Kind::Text) { set_text(s); }
    Value(Bytes b) : kind_(Kind::Bytes) { set_text({static_cast<const char*>(b.data), b.size}); }
    Value(ErrorText e) : kind_(Kind::Error) { set_text(e.text); }
    Value(DebugText d) : kind_(Kind::Debug) { set_text(d.text); }

    Kind kind() const { return kind_; }
    double f64() const { return u_.f64; }
    std::int64_t i64() const { return u_.i64; }
    std::uint64_t u64() const { return u_.u64; }
    __int128 i128() const { return u_.i128; }
    unsigned __int128 u128() const { return u_.u128; }
    bool boolean() const { return u_.b; }
    // Text, Bytes, Error and Debug values.
    std::string_view text() const { return {u_.s.p, u_.s.n}; }

private:
    void set_text(std::string_view s) {
        u_.s.p = s.data();
        u_.s.n = s.size();
    }
    Kind kind_;
    union {
        double f64;
        std::int64_t i64;
        std::uint64_t u64;
        __int128 i128;
        unsigned __int128 u128;
        bool b;
        struct {
            const char* p;
            std::size_t n;
        } s;
    } u_;
};

struct Field {
    std::string_view name;
    Value value;
};
using FieldList = std::initializer_list<Field>;

// The data of one open span, kept by the pipeline's registry.
struct SpanData;

class Entered;

// A handle on a span; the span closes when its last handle (and the last
// span inside it) is gone. A span that the filter did not let through has
// no data, and entering it or recording on it does nothing.
class Span {
public:
    Span() = default;
    explicit Span(std::shared_ptr<SpanData> data) : data_(std::move(data)) {}

    bool enabled() const { return data_ != nullptr; }
    // Records a value on the open span.
    void record(std::string_view name, Value value) const;
    void record(FieldList values) const;
    // Makes the span the current span of this thread until the guard goes.
    [[nodiscard]] Entered enter() const;

    const std::shared_ptr<SpanData>& data() const { return data_; }

private:
    std::shared_ptr<SpanData> data_;
};

class Entered {
public:
    explicit Entered(std::shared_ptr<SpanData> span);
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    ~Entered();

private:
    std::shared_ptr<SpanData> span_;
    std::shared_ptr<SpanData> previous_;
};

// Which span an event or a new span belongs to.
struct Parent {
    enum class Kind : std::uint8_t { Current, Explicit, Root };
    Kind kind = Kind::Current;
    const Span* span = nullptr;

    static Parent current() { return {}; }
    static Parent root() { return {Kind::Root, nullptr}; }
    static Parent of(const Span& s) { return {Kind::Explicit, &s}; }
};

// Where an event or span is made.
struct Site {
    Level level;
    std::string_view target;
    const char* file;
    unsigned line;
};

// The full test: whether the installed filter records an event of this level
// and target in the current span.
bool enabled(Level level, std::string_view target);

void emit(const Site& site, std::string_view message, FieldList fields = {},
          Parent parent = Parent::current());
// The same for a logging site that keeps the filter's decision.
void emit(CallSite& call_site, const Site& site, std::string_view message, FieldList fields = {},
          Parent parent = Parent::current());

Span new_span(const Site& site, std::string_view name, FieldList fields = {},
              Parent parent = Parent::current());

// The current span of this thread (disabled when there is none).
Span current_span();

} // namespace core_telemetry::log

// A target that is a string literal lets the site keep the filter's
// decision, so that an event dropped for its target costs two loads more.
#define SEVO_EVENT(level, target, message, ...)                                                    \
    do {                                                                                           \
        const ::core_telemetry::log::Level sevo_level_ = (level);                                  \
        if (::core_telemetry::log::might_record(sevo_level_)) {                                    \
            if constexpr (::core_telemetry::log::detail::fixed_target<decltype((target))>) {       \
                static ::core_telemetry::log::CallSite sevo_site_;                                 \
                if (!sevo_site_.known_off(sevo_level_))                                            \
                    ::core_telemetry::log::emit(sevo_site_,                                        \
                                                {sevo_level_, target, __FILE__, __LINE__},         \
                                                message __VA_OPT__(, ) __VA_ARGS__);               \
            } else {                                                                               \
                ::core_telemetry::log::emit({sevo_level_, target, __FILE__, __LINE__},             \
                                            message __VA_OPT__(, ) __VA_ARGS__);                   \
            }                                                                                      \
        }                                                                                          \
    } while (0)

#define SEVO_TRACE(target, message, ...)                                                           \
    SEVO_EVENT(::core_telemetry::log::Level::Trace, target, message __VA_OPT__(, ) __VA_ARGS__)
#define SEVO_DEBUG(target, message, ...)                                                           \
    SEVO_EVENT(::core_telemetry::log::Level::Debug, target, message __VA_OPT__(, ) __VA_ARGS__)
#define SEVO_INFO(target, message, ...)                                                            \
    SEVO_EVENT(::core_telemetry::log::Level::Info, target, message __VA_OPT__(, ) __VA_ARGS__)
#define SEVO_WARN(target, message, ...)                                                            \
    SEVO_EVENT(::core_telemetry::log::Level::Warn, target, message __VA_OPT__(, ) __VA_ARGS__)
#define SEVO_ERROR(target, message, ...)                                                           \
    SEVO_EVENT(::core_telemetry::log::Level::Error, target, message __VA_OPT__(, ) __VA_ARGS__)

// A span at a given level: `auto s = SEVO_SPAN_AT(Level::Debug, "core_mail", "fetch", {...});`
#define SEVO_SPAN_AT(level, target, name, ...)                                                     \
    (::core_telemetry::log::might_record(level)                                                    \
         ? ::core_telemetry::log::new_span({level, target, __FILE__, __LINE__},                    \
                                           name __VA_OPT__(, ) __VA_ARGS__)                        \
         : ::core_telemetry::log::Span())
// A span at the info level.
#define SEVO_SPAN(target, name, ...)                                                               \
    SEVO_SPAN_AT(::core_telemetry::log::Level::Info, target, name __VA_OPT__(, ) __VA_ARGS__)
