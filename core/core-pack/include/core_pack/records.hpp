#pragma once
// The updater's files: the staged release ("release.json"), the verdict of
// the last install attempt ("verdict.json") and the journal of an install in
// progress ("package-journal.json"), each one JSON document.
#include <cstdint>
#include <string>
#include <string_view>

#include "core_base/release.hpp"
#include "core_base/result.hpp"

namespace core_pack {

using core_base::release::File;
using core_base::release::Manifest;
using core_base::release::Release;

enum class Outcome : std::uint8_t { Done, Failed, RolledBack };

// "done", "failed", "rolled_back": the stored form.
std::string_view outcome_text(Outcome o);
// "Done", "Failed", "RolledBack": the form the journal shows.
std::string_view outcome_name(Outcome o);

struct Verdict {
    std::string version;
    std::string from;
    Outcome outcome = Outcome::Done;
    std::string reason; // empty when done
    std::string at;     // RFC 3339 UTC with milliseconds
};

struct Journal {
    std::string version;
    std::string from;
};

// Readers of whole documents; the error is the JSON reader's text with its
// position ("missing field `version` at line 1 column 2").
core_base::Result<Release, std::string> read_release(std::string_view bytes);
core_base::Result<Verdict, std::string> read_verdict(std::string_view bytes);
core_base::Result<Journal, std::string> read_journal(std::string_view bytes);

// "release.json" and "verdict.json" are pretty (two spaces, no final line
// feed); the journal is compact.
std::string write_release(const Release& r);
std::string write_verdict(const Verdict& v);
std::string write_journal_text(const Journal& j);

} // namespace core_pack
