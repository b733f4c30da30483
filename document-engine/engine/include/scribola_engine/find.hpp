#pragma once
// The find options the session keeps between find and replace commands.
namespace scribola_engine::cmd::find_pattern {

struct FindOptions {
    bool matchCase = false, wholeWord = false, regex = false, wildcards = false, special = true,
         matchPrefix = false, matchSuffix = false, ignorePunct = false, ignoreSpace = false;
    bool operator==(const FindOptions&) const = default;
};

} // namespace scribola_engine::cmd::find_pattern
