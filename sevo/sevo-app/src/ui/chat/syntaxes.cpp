// The syntax set and the token classes of code blocks.
#include "sevo_app/ui/chat/syntaxes.hpp"

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace sevo_app::ui {

namespace {

std::atomic<bool> syntaxes_built{false};
std::atomic<bool> loader_started{false};

// The loading thread ends before the program does: one still building as the
// program ends would outlive what it builds from, and its own storage would
// never be freed.
struct Loader {
    std::thread thread;
    ~Loader() {
        if (thread.joinable())
            thread.join();
    }
};
Loader& loader() {
    static Loader l;
    return l;
}

// The highlighter's own embedded grammars, in its grammar format; PowerShell,
// which it does not carry, in the same format from the app's data.
highlight::SyntaxSet build_syntax_set() {
    highlight::SyntaxSetBuilder builder = highlight::SyntaxSetBuilder::builtin();
    // A PowerShell grammar that does not read is left out; PowerShell code
    // is then coloured as far as the other grammars allow.
    (void)builder.add(highlight::own_powershell_grammar());
    return std::move(builder).build();
}

} // namespace

const highlight::SyntaxSet& syntax_set() {
    static const highlight::SyntaxSet set = build_syntax_set();
    syntaxes_built.store(true, std::memory_order_release);
    return set;
}

bool syntaxes_loaded() { return syntaxes_built.load(std::memory_order_acquire); }

void preload_syntaxes() {
    // One build serves every caller, who waits for it anyway: a thread for
    // each code block drawn meanwhile would be one per block and frame.
    if (loader_started.exchange(true))
        return;
    try {
        Loader& l = loader();
        l.thread = std::thread([] { (void)syntax_set(); });
    } catch (const std::system_error&) {
        // No thread to be had: the next code block drawn tries again.
        loader_started.store(false);
    }
}

const std::vector<highlight::ClassRow<std::uint8_t>>& scope_kinds() {
    static const std::vector<highlight::ClassRow<std::uint8_t>> rows = [] {
        const std::pair<const char*, TokenKind> table[] = {
            {"comment", TokenKind::Comment},
            {"string", TokenKind::String},
            {"constant.numeric", TokenKind::Number},
            {"constant.language", TokenKind::Keyword},
            {"keyword.operator", TokenKind::Keyword},
            {"keyword", TokenKind::Keyword},
            {"storage", TokenKind::Keyword},
            {"entity.name.function", TokenKind::Name},
            {"support.function", TokenKind::Name},
            {"entity.name.type", TokenKind::Name},
            {"support.type", TokenKind::Name},
            {"entity.name.tag", TokenKind::Keyword},
            {"variable.other.readwrite", TokenKind::Name},
        };
        std::vector<highlight::ClassRow<std::uint8_t>> out;
        for (const auto& [selector, kind] : table)
            if (auto scope = highlight::Scope::parse(selector))
                out.push_back({std::move(*scope), static_cast<std::uint8_t>(kind)});
        return out;
    }();
    return rows;
}

} // namespace sevo_app::ui
