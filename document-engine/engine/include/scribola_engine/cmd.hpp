#pragma once
// The command protocol: the command record, the registry that indexes the
// command table, the command error, the argument getters, the JSON form of
// positions and the standard selection result.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_engine/forward.hpp"
#include "jsonkit/value.hpp"

namespace scribola_engine {

namespace cmd {

// The error of every command. Display texts:
//   UnknownCommand "unknown command `{}`", BadParams "bad parameters: {}",
//   Unavailable "not available: {}", Failed "{}".
struct CmdError {
    enum class Kind : std::uint8_t { UnknownCommand, BadParams, Unavailable, Failed };
    Kind kind = Kind::Failed;
    std::string detail;

    CmdError() = default;
    CmdError(Kind k, std::string d) : kind(k), detail(std::move(d)) {}
    // A model error becomes Failed with the model's own text. Result's error
    // conversion uses this, so SEVO_TRY passes a model error up unchanged.
    explicit CmdError(const scribola_doc::DocError& e) : kind(Kind::Failed), detail(e.text()) {}

    static CmdError unknown_command(std::string id) {
        return {Kind::UnknownCommand, std::move(id)};
    }
    static CmdError bad_params(std::string what) { return {Kind::BadParams, std::move(what)}; }
    // The id and the reason joined as "{}: {}".
    static CmdError unavailable(std::string_view id, std::string_view reason);
    static CmdError failed(std::string message) { return {Kind::Failed, std::move(message)}; }
    static CmdError from(const scribola_doc::DocError& e) { return CmdError(e); }

    std::string text() const;
    bool operator==(const CmdError&) const = default;
};

// The reason why a command cannot run now, or nothing.
using Availability = std::optional<std::string_view> (*)(const Session&);
using Handler = CmdResult (*)(Session&, const jsonkit::Value&);

// One record of the command table. `label` is also the undo label.
struct CommandSpec {
    std::string_view id;
    std::string_view label{};
    std::string_view location{};
    std::string_view shortcut;
    std::string_view params{};
    Availability available = nullptr;
    Handler run = nullptr;
    bool changes_document = false;
};

// The check of every command whose availability does not hang on the
// session's state: it never gives a reason.
std::optional<std::string_view> always_available(const Session&);

} // namespace cmd

// The command records in table order with an index by id. A repeated id keeps
// both records; the index points at the later one.
class Registry {
public:
    Registry() = default;
    explicit Registry(std::vector<CommandSpec> specs);

    const CommandSpec* get(std::string_view id) const;
    const std::vector<CommandSpec>& specs() const { return specs_; }

private:
    std::vector<CommandSpec> specs_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

namespace cmd {

// The whole command table: every module's list and the registry's own records,
// joined in table order and indexed by id.
Registry registry();
// The registry of the whole command table, built once per process and shared
// by every session that is not given one of its own.
const std::shared_ptr<const Registry>& shared_registry();

// ---- positions and results ----

// Reads a position argument: the full form {"story", "path", "off"} (or the
// array [story, path, off]); else the short form {"block", "off"?} in the body.
// Checks nothing against the document.
std::optional<scribola_doc::Pos> parse_pos(const jsonkit::Value& v);
// Reads "body" or {"part": id}.
std::optional<scribola_doc::StoryRef> parse_story(const jsonkit::Value& v);
jsonkit::Value story_json(scribola_doc::StoryRef s);
jsonkit::Value pos_json(const scribola_doc::Pos& p);
// The equation cursor as {"path": [[node, child], ...], "off": n}, node index
// first in each step. It is read back by the document form's reader
// (`json::parse_math_pos`), which checks nothing against an equation (the
// session clamps the cursor after every command).
jsonkit::Value math_pos_json(const scribola_doc::math_edit::MathPos& p);
// {"anchor": Pos, "focus": Pos} of the session's selection.
jsonkit::Value sel_result(const Session& s);
// The argument's "story" when it reads as a story, else `fallback`, or the
// caret's story when no fallback is given.
scribola_doc::StoryRef story_param(const Session& s, const jsonkit::Value& args,
                                   std::optional<scribola_doc::StoryRef> fallback = std::nullopt);

// ---- revisions and dates ----

// An index into the document's revisions for a change of this kind by the
// session's author now; changes within one second share a record.
std::uint32_t new_revision(Session& s, scribola_doc::Revision::Kind kind);
// Same, at a given time (seconds since the epoch); new_revision reads the clock.
std::uint32_t new_revision_at(Session& s, scribola_doc::Revision::Kind kind, std::uint64_t secs);
// "YYYY-MM-DDTHH:MM:SSZ" in UTC; years past 9999 get more digits.
std::string iso_from_unix_secs(std::uint64_t secs);
std::uint64_t now_secs();
std::string now_iso();
// The document's default language.
std::string doc_lang(const scribola_doc::Document& d);
// The language of the paragraph's first non-empty run (its mark when none).
std::string para_lang(const scribola_doc::Document& d, const scribola_doc::Paragraph& p);

} // namespace cmd

// Argument getters. A member of the wrong type reads as absent.
namespace p {
std::optional<float> f32(const jsonkit::Value& args, std::string_view key);
std::optional<std::uint64_t> u64(const jsonkit::Value& args, std::string_view key);
std::optional<std::string_view> str(const jsonkit::Value& args, std::string_view key);
std::optional<bool> boolean(const jsonkit::Value& args, std::string_view key);
core_base::Result<float, CmdError> req_f32(const jsonkit::Value& args, std::string_view key);
core_base::Result<std::string_view, CmdError> req_str(const jsonkit::Value& args,
                                                      std::string_view key);
} // namespace p

} // namespace scribola_engine
