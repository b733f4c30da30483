#pragma once
// The code highlighter's values that are built once per process: the syntax
// set, loaded on a background thread at start, and the table of token
// classes that code blocks colour by.
#include "gui/forward.hpp"
#include <cstdint>
#include <vector>

#include "highlight/highlight.hpp"

namespace sevo_app::ui {

// The classes of code tokens; code blocks colour each class by the theme.
enum class TokenKind : std::uint8_t { Keyword = 0, String = 1, Comment = 2, Number = 3, Name = 4 };

// The embedded grammars plus the app's own PowerShell grammar. Built on the
// first call; concurrent callers wait for that one build.
const highlight::SyntaxSet& syntax_set();

// Whether the set is built: a lock-free test for the UI thread, which draws
// code plain until then and never waits for the build.
bool syntaxes_loaded();

// Starts building the set on a background thread, at most once per
// process; later calls return at once. The app's start calls it, and a code
// block drawn before the set is there calls it again.
void preload_syntaxes();

// (scope selector, class) rows in the order they are tried; a selector the
// highlighter refuses is left out.
const std::vector<highlight::ClassRow<std::uint8_t>>& scope_kinds();

} // namespace sevo_app::ui
