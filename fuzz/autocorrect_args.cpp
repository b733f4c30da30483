// Runs "tools.autocorrect" with JSON argument texts (one per input line) on a
// session, whose entry list is nearly full when the input starts with "!",
// then types a few words. Nothing
// may crash, and the lists stay within their bounds: at most 10,000 entries
// with distinct one-line keys of 1-255 characters and replacements of at most
// 2,000, at most 10,000 words in each exception list, and every user entry
// found again by its key.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"

namespace {

using scribola_engine::session::AutoCorrectPrefs;
using scribola_engine::session::Session;

std::size_t chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char b : s)
        n += (b & 0xC0) != 0x80;
    return n;
}

bool blank(std::string_view s) {
    return s.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

// Settings with room for only a few more entries, so that the bound is reached.
const AutoCorrectPrefs& nearly_full() {
    static const AutoCorrectPrefs prefs = [] {
        AutoCorrectPrefs p;
        for (int i = 0; i < 9995; ++i)
            p.add_entry("k" + std::to_string(i), "v" + std::to_string(i));
        for (int i = 0; i < 9995; ++i) {
            p.add_exception("a" + std::to_string(i) + ".");
            p.add_initial_caps_exception("AB" + std::to_string(i));
        }
        return p;
    }();
    return prefs;
}

void check(const AutoCorrectPrefs& ac) {
    const auto& entries = ac.entries();
    if (entries.size() > AutoCorrectPrefs::MAX_ENTRIES ||
        ac.exceptions().size() > AutoCorrectPrefs::MAX_WORDS ||
        ac.initial_caps_exceptions().size() > AutoCorrectPrefs::MAX_WORDS ||
        ac.deleted_builtin_entries().size() > AutoCorrectPrefs::builtin_entries().size() ||
        ac.deleted_builtin_exceptions().size() > AutoCorrectPrefs::builtin_abbreviations().size())
        std::abort();
    // The newest entries are the ones a fuzz input can have touched.
    const std::size_t from = entries.size() > 16 ? entries.size() - 16 : 0;
    for (std::size_t i = from; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if (blank(e.from) || chars(e.from) > 255 || chars(e.to) > 2000 ||
            e.from.find_first_of("\r\n") != std::string::npos ||
            e.to.find_first_of("\r\n") != std::string::npos)
            std::abort();
        const auto found = ac.replacement_in(e.from, true);
        if (!found || *found != e.to)
            std::abort();
    }
    for (const auto& w : ac.exceptions())
        if (!ac.is_exception(w))
            std::abort();
}

// The document each input starts on, built once: its built-in style sheet
// cost as much as the commands. A copy shares its parts until an edit
// writes them.
const scribola_doc::Document& start_document() {
    static const scribola_doc::Document d = scribola_doc::Document::from_text("So");
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Session s(start_document());
    // A leading "!" starts from lists that are nearly full. Every call then
    // reports 10,000 entries, which is slow under the sanitizers, so the seed
    // corpus leaves this mode to the fuzzer to find.
    if (input.starts_with('!')) {
        input.remove_prefix(1);
        s.autocorrect = nearly_full();
    }
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        auto args = jsonkit::parse(input.substr(start, end - start));
        if (args.ok()) {
            auto r = s.run("tools.autocorrect", args.value());
            if (r.ok() && (!r.value().is_object() || r.value().get_object().size() != 25))
                std::abort();
            check(s.autocorrect);
        }
        start = end + 1;
    }
    // Typing with whatever settings the input left.
    s.selection = scribola_engine::session::Selection::caret(scribola_doc::Pos::body(0, 2));
    for (const char* key : {" ", "t", "e", "h", ".", " ", "*", "x", "*", " ", "w", "w", "w", ".",
                            "a", "b", "c", "d", " "}) {
        jsonkit::Object args{{"text", std::string(key)}};
        (void)s.run("text.insert", jsonkit::Value(std::move(args)));
    }
    check(s.autocorrect);
    return 0;
}
