/*
 * Supports command handling with error values and their wording, one process-wide command index,
 * UTC timestamps, language lookups and typed getters for JSON arguments. The optional getters turn
 * a missing or unusable argument into no value, and the req_ forms call them and turn that absence
 * into a bad-parameters error naming the key. The language lookups go through the document's style
 * resolver and answer an empty string when no language is set.
 */
#include "scribola_engine/cmd.hpp"

#include "scribola_doc/resolve.hpp"
#include "core_base/time.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace scribola_engine {

using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::math_edit::MathPos;
using scribola_doc::math_edit::MathStep;

namespace cmd {

CmdError CmdError::unavailable(std::string_view id, std::string_view reason) {
    std::string t(id);
    t += ": ";
    t += reason;
    return {Kind::Unavailable, std::move(t)};
}

// Failed leaves the switch and returns its detail without a prefix. An error from unavailable("x",
// "busy") reads "not available: x: busy".
std::string CmdError::text() const {
    switch (kind) {
    case Kind::UnknownCommand:
        return "unknown command `" + detail + "`";
    case Kind::BadParams:
        return "bad parameters: " + detail;
    case Kind::Unavailable:
        return "not available: " + detail;
    case Kind::Failed:
        break;
    }
    return detail;
}

// The records are constants that no session changes, so one index serves
// every session; building and hashing the whole table anew for each editor
// would only cost time.
const std::shared_ptr<const Registry>& shared_registry() {
    // Built on the first call; the language guarantees that concurrent first calls still build it
    // only once.
    static const std::shared_ptr<const Registry> shared =
        std::make_shared<const Registry>(registry());
    return shared;
}

// ---- dates ----

std::string iso_from_unix_secs(std::uint64_t secs) {
    // Seconds into the UTC day: 90061 is day 1 with 3661 left, which prints as 01:01:01.
    const std::uint64_t r = secs % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", static_cast<unsigned>(r / 3600),
                  static_cast<unsigned>((r / 60) % 60), static_cast<unsigned>(r % 60));
    // Any 64-bit second count gives a day count that fits comfortably.
    const auto c = core_base::time::civil_from_days(static_cast<std::int64_t>(secs / 86400));
    char out[64];
    std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%sZ", static_cast<long long>(c.year), c.month,
                  c.day, time);
    return out;
}

std::uint64_t now_secs() {
    const std::time_t t = std::time(nullptr);
    // std::time reports failure as -1, which the unsigned cast would turn into a huge count, so
    // negative times become 0.
    return t < 0 ? 0 : static_cast<std::uint64_t>(t);
}

std::string now_iso() {
    return iso_from_unix_secs(now_secs());
}

std::string doc_lang(const scribola_doc::Document& d) {
    return d.styles->resolve_char_in(std::nullopt, nullptr, scribola_doc::props::CharProps{})
        .lang.value_or(std::string());
}

std::string para_lang(const scribola_doc::Document& d, const scribola_doc::Paragraph& p) {
    // The paragraph mark is the fallback when no run holds text. With run lengths 0, 5 and 3 the
    // second run decides, and the third is ignored even if its language differs.
    const scribola_doc::props::CharProps* src = &p.mark;
    for (const auto& run : p.runs) {
        if (run.len != 0) {
            src = &run.props;
            break;
        }
    }
    return d.styles->resolve_char_in(p.props.style, nullptr, *src).lang.value_or(std::string());
}

} // namespace cmd

// ---- registry ----

Registry::Registry(std::vector<CommandSpec> specs) : specs_(std::move(specs)) {
    // The index stores positions in specs_. If two specs share an id, the later one wins the
    // lookup.
    index_.reserve(specs_.size());
    for (std::size_t i = 0; i < specs_.size(); ++i)
        index_[specs_[i].id] = i;
}

const CommandSpec* Registry::get(std::string_view id) const {
    auto it = index_.find(id);
    // The pointer leads into specs_, so it must not outlive the registry.
    return it == index_.end() ? nullptr : &specs_[it->second];
}

// ---- argument getters ----

namespace p {

namespace {
const jsonkit::Number* number(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    return v ? v->as_number() : nullptr;
}
} // namespace

std::optional<float> f32(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Number* n = number(args, key);
    if (!n)
        return std::nullopt;
    // Finiteness is tested after narrowing, because 1e39 is finite as a double but not as a float.
    const float f = static_cast<float>(n->f64());
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
}

std::optional<std::uint64_t> u64(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Number* n = number(args, key);
    if (!n)
        return std::nullopt;
    // Positive integers skip the double path, which would lose exactness above 2^53.
    if (n->kind() == jsonkit::Number::Kind::PosInt)
        return n->u64();
    const double d = n->f64();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    // The bound is 2^64, one past the largest result. Clamping has to come before the cast, which
    // is undefined for values out of range; smaller fractions are cut, so 2.9 gives 2.
    if (d >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(d);
}

std::optional<std::string_view> str(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    if (!v || !v->is_string())
        return std::nullopt;
    // The view owns no text, so args must stay alive while it is used.
    return std::string_view(v->get_string());
}

std::optional<bool> boolean(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    if (!v || !v->is_bool())
        return std::nullopt;
    return v->get_bool();
}

namespace {
// "`key` (kind) is required", appended piece by piece: g++ 12 at -O3 sees
// a joined temporary's copy as overflowing.
std::string required_text(std::string_view key, std::string_view kind) {
    std::string text = "`";
    text += key;
    text += "` (";
    text += kind;
    text += ") is required";
    return text;
}
} // namespace

core_base::Result<float, CmdError> req_f32(const jsonkit::Value& args, std::string_view key) {
    // Missing, non-numeric and non-finite values all end in the same message, such as "`size`
    // (number) is required".
    if (auto f = f32(args, key))
        return *f;
    return core_base::err(CmdError::bad_params(required_text(key, "number")));
}

core_base::Result<std::string_view, CmdError> req_str(const jsonkit::Value& args,
                                                      std::string_view key) {
    if (auto s = str(args, key))
        return *s;
    return core_base::err(CmdError::bad_params(required_text(key, "string")));
}

} // namespace p

} // namespace scribola_engine
