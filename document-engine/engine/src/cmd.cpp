/*
 * Holds the shared groundwork of the commands: error texts, the command registry, and the
 * conversion between JSON and the values that handlers work with. Positions are read by strict
 * parsers that give nothing on malformed input, and the writers produce the form those parsers
 * read back. The getters in namespace p are more lenient with numbers and treat an argument of the
 * wrong type as missing; the req_ variants turn that into an error. Date and language helpers
 * complete the set. The registry is built once, on first use, and shared read-only from then on.
 */
#include "scribola_engine/cmd.hpp"

#include "scribola_doc/resolve.hpp"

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

// The id goes into the detail, and text() adds its prefix later, so the user reads "not available:
// ", the id, ": " and the reason.
CmdError CmdError::unavailable(std::string_view id, std::string_view reason) {
    std::string t(id);
    t += ": ";
    t += reason;
    return {Kind::Unavailable, std::move(t)};
}

std::string CmdError::text() const {
    switch (kind) {
    case Kind::UnknownCommand:
        return "unknown command `" + detail + "`";
    case Kind::BadParams:
        return "bad parameters: " + detail;
    case Kind::Unavailable:
        return "not available: " + detail;
    // A failure has no prefix: its detail is already the whole message.
    case Kind::Failed:
        break;
    }
    return detail;
}

// Returns a full copy of the table. Callers that only look commands up can hold shared_registry()
// instead.
Registry registry() {
    return *shared_registry();
}

const std::shared_ptr<const Registry>& shared_registry() {
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static const std::shared_ptr<const Registry> shared =
        std::make_shared<const Registry>(all_records());
    return shared;
}

namespace {

// Accepts a null pointer, so that the result of a lookup can be passed straight in. Numbers of any
// kind but PosInt are refused rather than rounded.
std::optional<std::uint64_t> plain_uint(const json::Value* v) {
    if (!v)
        return std::nullopt;
    const json::Number* n = v->as_number();
    if (!n || n->kind() != json::Number::Kind::PosInt)
        return std::nullopt;
    return n->u64();
}

std::optional<std::uint32_t> plain_u32(const json::Value* v) {
    auto u = plain_uint(v);
    // The check comes before the cast, which would otherwise wrap: 4294967295 passes, while
    // 4294967296 gives nothing instead of 0.
    if (!u || *u > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*u);
}

std::optional<scribola_doc::Path> parse_path(const json::Value* v) {
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<std::uint32_t> ix;
    ix.reserve(v->get_array().size());
    for (const json::Value& e : v->get_array()) {
        auto u = plain_u32(&e);
        // One bad index rejects the whole path, since a shortened path would point at another
        // block. An empty array is accepted as an empty path.
        if (!u)
            return std::nullopt;
        ix.push_back(*u);
    }
    return scribola_doc::Path(std::move(ix));
}

// Reads an object with `path`, `off` and an optional `story`, or an array of exactly three in the
// order story, path, offset, such as ["body", [2], 5].
std::optional<Pos> full_form(const json::Value& v) {
    const json::Value *story = nullptr, *path = nullptr, *off = nullptr;
    bool story_given = true;
    if (const json::Object* o = v.as_object()) {
        story = o->find("story");
        path = o->find("path");
        off = o->find("off");
        // A position without a story is in the main text.
        story_given = story != nullptr;
    } else if (const json::Array* a = v.as_array()) {
        if (a->size() != 3)
            return std::nullopt;
        story = &(*a)[0];
        path = &(*a)[1];
        off = &(*a)[2];
    } else {
        return std::nullopt;
    }
    // `story` is dereferenced only when it was given. A story that is present but malformed makes
    // the position fail; it does not fall back to the main text.
    std::optional<StoryRef> s = story_given ? parse_story(*story) : StoryRef::body();
    auto p = parse_path(path);
    auto o = plain_uint(off);
    if (!s || !p || !o)
        return std::nullopt;
    return Pos{*s, std::move(*p), static_cast<std::size_t>(*o)};
}

// {"block": 3} means block 3 of the main text at offset 0. An `off` that is missing or not a plain
// unsigned number also counts as 0, which full_form would refuse.
std::optional<Pos> short_form(const json::Value& v) {
    const json::Object* o = v.as_object();
    if (!o)
        return std::nullopt;
    auto block = plain_u32(o->find("block"));
    if (!block)
        return std::nullopt;
    auto off = plain_uint(o->find("off"));
    return Pos{StoryRef::body(), scribola_doc::Path{*block},
               static_cast<std::size_t>(off.value_or(0))};
}

} // namespace

std::optional<StoryRef> parse_story(const json::Value& v) {
    if (const std::string* s = v.as_string()) {
        if (*s == "body")
            return StoryRef::body();
        return std::nullopt;
    }
    const json::Object* o = v.as_object();
    // The object must hold `part` and nothing else, so {"part": 2} is read and the same object
    // with a second key is not.
    if (!o || o->size() != 1)
        return std::nullopt;
    auto id = plain_u32(o->find("part"));
    if (!id)
        return std::nullopt;
    return StoryRef::part(*id);
}

std::optional<Pos> parse_pos(const json::Value& v) {
    // The full form has precedence; an object that fails it can still be read by its `block` key.
    if (auto p = full_form(v))
        return p;
    return short_form(v);
}

json::Value story_json(StoryRef s) {
    if (s.is_body)
        return json::Value("body");
    return json::Value(json::Object{{"part", json::Value(s.id)}});
}

// Writes the object that full_form reads, so a position sent to the host can come back through
// parse_pos unchanged.
json::Value pos_json(const Pos& p) {
    json::Array path;
    path.reserve(p.path.size());
    for (std::uint32_t i : p.path.ix)
        path.emplace_back(i);
    json::Object o;
    o.reserve(3);
    o.push("story", story_json(p.story));
    o.push("path", json::Value(std::move(path)));
    o.push("off", json::Value(static_cast<std::uint64_t>(p.off)));
    return json::Value(std::move(o));
}

// Each step becomes a pair [node, child], the shape parse_math_pos expects; swapping the two would
// change the meaning of stored positions.
json::Value math_pos_json(const MathPos& p) {
    json::Array path;
    path.reserve(p.path.size());
    for (const MathStep& st : p.path) {
        json::Array pair;
        pair.reserve(2);
        pair.emplace_back(static_cast<std::uint64_t>(st.node));
        pair.emplace_back(static_cast<std::uint64_t>(st.child));
        path.emplace_back(std::move(pair));
    }
    json::Object o;
    o.reserve(2);
    o.push("path", json::Value(std::move(path)));
    o.push("off", json::Value(static_cast<std::uint64_t>(p.off)));
    return json::Value(std::move(o));
}

std::optional<MathPos> parse_math_pos(const json::Value& v) {
    const json::Object* o = v.as_object();
    if (!o)
        return std::nullopt;
    const json::Value* path = o->find("path");
    auto off = plain_uint(o->find("off"));
    if (!path || !path->is_array() || !off)
        return std::nullopt;
    MathPos out;
    out.path.reserve(path->get_array().size());
    for (const json::Value& e : path->get_array()) {
        const json::Array* pair = e.as_array();
        // As with block paths, one malformed step rejects the whole position.
        if (!pair || pair->size() != 2)
            return std::nullopt;
        auto node = plain_uint(&(*pair)[0]);
        auto child = plain_uint(&(*pair)[1]);
        if (!node || !child)
            return std::nullopt;
        out.path.push_back({static_cast<std::size_t>(*node), static_cast<std::size_t>(*child)});
    }
    out.off = static_cast<std::size_t>(*off);
    return out;
}

// ---- dates ----

namespace {

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Proleptic Gregorian date of a day count from 1970-01-01.
Civil civil_from_days(std::int64_t z) {
    // Moves the start of the count to 1 March of year 0. Years then begin in March and the leap
    // day falls at their end, so it does not disturb the month arithmetic. Day 0 becomes 719468,
    // which gives era 4, doe 135080, yoe 369, doy 306 and mp 10: 1 January 1970.
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to round down: z = -1
    // gives era -1 and doe 146096, not era 0 and a negative day.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February (mp 10 and 11) close a year that began in March, so they belong to the
    // next calendar year.
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

} // namespace

// For example, 90061 is one day and 3661 seconds, which gives 1970-01-02T01:01:01Z.
std::string iso_from_unix_secs(std::uint64_t secs) {
    const std::uint64_t r = secs % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", static_cast<unsigned>(r / 3600),
                  static_cast<unsigned>((r / 60) % 60), static_cast<unsigned>(r % 60));
    // Any 64-bit second count gives a day count that fits comfortably.
    const Civil c = civil_from_days(static_cast<std::int64_t>(secs / 86400));
    // The year is padded to at least four digits but may be longer; the largest input gives a
    // twelve-digit year, which still fits.
    char out[64];
    std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%sZ", static_cast<long long>(c.year), c.month,
                  c.day, time);
    return out;
}

std::uint64_t now_secs() {
    const std::time_t t = std::time(nullptr);
    // std::time returns -1 on failure. That becomes 0, the start of 1970, instead of a huge
    // unsigned number.
    return t < 0 ? 0 : static_cast<std::uint64_t>(t);
}

std::string now_iso() {
    return iso_from_unix_secs(now_secs());
}

std::string doc_lang(const scribola_doc::Document& d) {
    return d.styles.resolve_char_in(std::nullopt, nullptr, scribola_doc::props::CharProps{})
        .lang.value_or(std::string());
}

std::string para_lang(const scribola_doc::Document& d, const scribola_doc::Paragraph& p) {
    // The paragraph mark supplies the properties when no run has any length, as in an empty
    // paragraph; otherwise the first run with text decides, even if later runs differ.
    const scribola_doc::props::CharProps* src = &p.mark;
    for (const auto& run : p.runs) {
        if (run.len != 0) {
            src = &run.props;
            break;
        }
    }
    return d.styles.resolve_char_in(p.props.style, nullptr, *src).lang.value_or(std::string());
}

} // namespace cmd

// ---- registry ----

Registry::Registry(std::vector<CommandSpec> specs) : specs_(std::move(specs)) {
    index_.reserve(specs_.size());
    // The index stores positions, not pointers, so a copied Registry looks up its own specs_. If
    // two specs share an id, the later one wins.
    for (std::size_t i = 0; i < specs_.size(); ++i)
        index_[specs_[i].id] = i;
}

// The pointer leads into this Registry and is valid only as long as it lives, so it must not be
// taken from a temporary copy. An unknown id gives null.
const CommandSpec* Registry::get(std::string_view id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &specs_[it->second];
}

// ---- argument getters ----

namespace p {

namespace {
const json::Number* number(const json::Value& args, std::string_view key) {
    const json::Value* v = args.get(key);
    return v ? v->as_number() : nullptr;
}
} // namespace

std::optional<float> f32(const json::Value& args, std::string_view key) {
    const json::Number* n = number(args, key);
    if (!n)
        return std::nullopt;
    const float f = static_cast<float>(n->f64());
    // Checked after narrowing, because a finite double can be too large for a float.
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
}

// More lenient than plain_uint: 3.9 is cut to 3 and values too large are held at the maximum, but
// a negative number gives nothing.
std::optional<std::uint64_t> u64(const json::Value& args, std::string_view key) {
    const json::Number* n = number(args, key);
    if (!n)
        return std::nullopt;
    if (n->kind() == json::Number::Kind::PosInt)
        return n->u64();
    const double d = n->f64();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    // The bound is 2^64, which a double holds exactly. Casting a value at or above it to a 64-bit
    // integer would be undefined.
    if (d >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(d);
}

// The view points into `args`, so text that must outlive the arguments has to be copied. An empty
// string is returned as present.
std::optional<std::string_view> str(const json::Value& args, std::string_view key) {
    const json::Value* v = args.get(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string_view(v->get_string());
}

// There is no conversion: the number 1 or the string "true" gives nothing.
std::optional<bool> boolean(const json::Value& args, std::string_view key) {
    const json::Value* v = args.get(key);
    if (!v || !v->is_bool())
        return std::nullopt;
    return v->get_bool();
}

core_base::Result<float, CmdError> req_f32(const json::Value& args, std::string_view key) {
    if (auto f = f32(args, key))
        return *f;
    // The same message covers a missing key, a value of another type and a number that is not
    // finite as a float.
    return core_base::err(CmdError::bad_params("`" + std::string(key) + "` (number) is required"));
}

core_base::Result<std::string_view, CmdError> req_str(const json::Value& args,
                                                      std::string_view key) {
    if (auto s = str(args, key))
        return *s;
    return core_base::err(CmdError::bad_params("`" + std::string(key) + "` (string) is required"));
}

} // namespace p

} // namespace scribola_engine
