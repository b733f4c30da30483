// Chord normalisation, the command of a chord, and the Linux key rules.
#include <set>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/keymap.hpp"

using namespace scribola_engine;
using keymap::KeyCommand;
using keymap::LinuxKey;

// The rows fix the one spelling a chord is compared in: modifiers in the order Mod, Ctrl, Alt,
// Shift, each at most once, then the key. Empty pieces between plus signs are dropped, but a
// doubled plus at the end names the plus key itself, so "Mod++" stays while "Mod+" has no key.
TEST(Keymap, Normalize) {
    struct Case {
        // Two rows build their text by joining strings of repeated characters, so this owns its
        // characters.
        std::string text;
        // An empty optional means the text is no chord at all.
        std::optional<std::string> want;
    };
    // The length limit applies after trimming: the row of 44 blanks, 22 bytes of chord and 30
    // blanks passes at 96 bytes in all. The last two rows are well formed and differ in length, so
    // 47 bytes pass and 49 are refused for length alone.
    const Case cases[] = {
        {"shift+mod+k", "Mod+Shift+K"},
        {"  Mod+Shift+K  ", "Mod+Shift+K"},
        {"MOD+SHIFT+k", "Mod+Shift+K"},
        {"Mod+Shift+Alt+V", "Mod+Alt+Shift+V"},
        {"ctrl+mod+f", "Mod+Ctrl+F"},
        {"Shift+Shift+A", "Shift+A"},
        {"Mod++Shift+A", "Mod+Shift+A"},
        {"+A", "A"},
        {"Mod++", "Mod++"},
        {"++", "+"},
        {"+", std::nullopt},
        {"Mod+", std::nullopt},
        {"ctrl+shift+pageup", "Ctrl+Shift+PageUp"},
        {"alt+f7", "Alt+F7"},
        {"F05", "F5"},
        {"F24", "F24"},
        {"f1", "F1"},
        {"F25", std::nullopt},
        {"F0", std::nullopt},
        {"F300", std::nullopt},
        {"F0000000000000000000012", "F12"}, // leading zeros never go above 255
        {"F256", std::nullopt},
        {"Fx", std::nullopt},
        {"Mod+Esc", std::nullopt},
        {"Cmd+K", std::nullopt},
        {"Option+A", std::nullopt},
        {"Mod+ K", std::nullopt},
        {"Mod+AB", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"a", "A"},
        {"\xC3\x9F", "SS"},                // ß
        {"\xC3\xA9", "\xC3\x89"},          // é
        {"\t", std::nullopt},
        {"Mod+ ", std::nullopt},
        {"Mod+\x7F", std::nullopt},
        {"mod+space", "Mod+Space"},
        {"BACKSPACE", "Backspace"},
        {"Mod+=", "Mod+="},
        {"Mod+Shift+.", "Mod+Shift+."},
        {std::string(44, ' ') + "Mod+Shift+Alt+PageDown" + std::string(30, ' '),
         "Mod+Alt+Shift+PageDown"},
        {"Shift+" + std::string(43, 'x'), std::nullopt}, // 49 bytes
        {"Mod+Shift+Alt+Ctrl+Shift+Mod+Alt+Ctrl+Shift+F12", "Mod+Ctrl+Alt+Shift+F12"}, // 47
        {"Mod+Shift+Alt+Ctrl+Shift+Mod+Alt+Ctrl+Shift+Mod+F", std::nullopt},          // 49
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // The quotes in the message make leading and trailing blanks of a failing row visible.
        EXPECT_EQ(keymap::normalize(c.text), c.want) << "'" << c.text << "'";
    }
}

// The lookup compares text exactly, against the pieces of each record's shortcut list, which are
// parted by " / ".
TEST(Keymap, SpecForKey) {
    // The span below owns nothing, so the registry is held in a named local that lives as long as
    // the test.
    const Registry reg = cmd::registry();
    const std::span<const CommandSpec> table = reg.specs();
    // A null result becomes an empty id, which lets the checks compare found and unfound chords
    // the same way.
    auto id_of = [&](std::string_view chord) -> std::string_view {
        const CommandSpec* s = keymap::spec_for_key(table, chord);
        return s ? s->id : "";
    };
    // One record can list several chords, and each of these four must lead to it.
    for (const char* chord : {"Mod+G", "F3", "Shift+F4", "Mod+PageDown"})
        EXPECT_EQ(id_of(chord), "edit.findNext") << chord;
    // Modifiers stand in normalised order here; Normalize turns "Mod+Shift+Alt+V" into this
    // spelling.
    EXPECT_EQ(id_of("Mod+Alt+Shift+V"), "edit.pasteText");
    EXPECT_EQ(id_of("Mod+Shift+Q"), "");
    EXPECT_EQ(id_of("mod+g"), ""); // callers normalise first

    // The first record in list order wins; pieces that are no chord are passed over.
    const CommandSpec mine[] = {
        {.id = "a.first", .shortcut = "Cmd+K / Mod+K"},
        {.id = "a.second", .shortcut = "Mod+K"},
        {.id = "a.empty", .shortcut = ""},
        {.id = "a.trailing", .shortcut = "F2 / "},
    };
    // "Cmd+K" is no chord, so the first record matches by its second piece and hides the later
    // record that also lists Mod+K.
    EXPECT_EQ(keymap::spec_for_key(mine, "Mod+K")->id, "a.first");
    // The blank piece after the slash yields no chord and does not spoil the F2 before it.
    EXPECT_EQ(keymap::spec_for_key(mine, "F2")->id, "a.trailing");
}

// Keys carry X11 key names such as "Return" and "Page_Down", while the command table spells its
// chords differently, so each lookup also covers the translation between the two.
TEST(Keymap, LinuxKeys) {
    struct Case {
        const char* name;
        // The flags after the name stand for Ctrl, Shift, Alt and Super in that order: {"v", true,
        // true, true} is Ctrl+Shift+Alt+V, and a fourth true adds Super. Flags left out are false.
        LinuxKey key;
        // Both parts of the command count: Left with Ctrl and Shift must give caret.wordLeft with
        // extend set, and without Shift the same id with extend unset.
        std::optional<KeyCommand> want;
    };
    auto cmd = [](std::string_view id, bool extend = false) {
        return std::optional<KeyCommand>(KeyCommand{id, extend});
    };
    const std::optional<KeyCommand> none;
    // The order of the attempts shows in the rows. Ctrl is read as Mod first, then as the table's
    // own Ctrl. A Shift chord without a row falls back to the chord without Shift, and only for
    // caret commands: Shift+Left becomes caret.left with extend, Shift+BackSpace becomes nothing.
    const Case cases[] = {
        // Ctrl is Mod.
        {"Ctrl+B is bold", {"b", true}, cmd("format.bold")},
        {"Ctrl+Z is undo", {"z", true}, cmd("edit.undo")},
        {"Ctrl+Return is a page break", {"Return", true}, cmd("text.pageBreak")},
        {"Ctrl+Shift+Return is a column break", {"Return", true, true}, cmd("text.columnBreak")},
        {"Ctrl+BackSpace deletes a word", {"BackSpace", true}, cmd("text.deleteWordBack")},
        {"Ctrl+minus is an optional hyphen", {"minus", true}, cmd("text.optionalHyphen")},
        {"Ctrl+Page_Down finds the next", {"Page_Down", true}, cmd("edit.findNext")},
        {"Ctrl+Shift+Alt+V pastes text", {"v", true, true, true}, cmd("edit.pasteText")},
        // Mod wins over the table's Ctrl chords; the field inserts keep none.
        {"Ctrl+Shift+D", {"d", true, true}, cmd("format.doubleUnderline")},
        {"Ctrl+Shift+T", {"t", true, true}, cmd("para.removeHanging")},
        {"Ctrl+Shift+P", {"p", true, true}, cmd("format.size")},
        // Ctrl chords of the table answer where no Mod chord does.
        {"Ctrl+Space resets character formatting", {"space", true}, cmd("format.resetChar")},
        {"Ctrl+H finds and replaces", {"h", true}, cmd("edit.findReplace")},
        // Word moves and their selections.
        {"Ctrl+Left", {"Left", true}, cmd("caret.wordLeft")},
        {"Ctrl+Right", {"Right", true}, cmd("caret.wordRight")},
        {"Ctrl+Shift+Left", {"Left", true, true}, cmd("caret.wordLeft", true)},
        {"Ctrl+Shift+Right", {"Right", true, true}, cmd("caret.wordRight", true)},
        {"Alt+Left", {"Left", false, false, true}, cmd("caret.wordLeft")},
        {"Home", {"Home"}, cmd("caret.home")},
        {"End", {"End"}, cmd("caret.end")},
        // Shift extends caret chords that have no Shift row of their own.
        {"Shift+Left", {"Left", false, true}, cmd("caret.left", true)},
        {"Shift+End", {"End", false, true}, cmd("caret.end", true)},
        {"Shift+Page_Down", {"Page_Down", false, true}, cmd("caret.pageDown", true)},
        {"Ctrl+Shift+Up", {"Up", true, true}, cmd("caret.paraUp", true)},
        {"Ctrl+Shift+Down", {"Down", true, true}, cmd("caret.paraDown", true)},
        {"Ctrl+Shift+Home", {"Home", true, true}, cmd("caret.docStart", true)},
        {"Shift+Return has its own row", {"Return", false, true}, cmd("text.lineBreak")},
        {"Shift+Tab has its own row", {"Tab", false, true}, cmd("text.backTab")},
        {"Shift+BackSpace extends nothing", {"BackSpace", false, true}, none},
        // Full screen is F11; Ctrl+F finds.
        {"F11", {"F11"}, cmd("view.fullScreen")},
        {"Ctrl+F", {"f", true}, cmd("edit.find")},
        // Ctrl+Q is the application's Quit.
        {"Ctrl+Q", {"q", true}, none},
        // Super is never bound.
        {"Super+Z", {"z", false, false, false, true}, none},
        {"Ctrl+Super+B", {"b", true, false, false, true}, none},
        {"Super+Left", {"Left", false, false, false, true}, none},
        // Alt and Shift stay.
        {"Alt+Shift+1", {"1", false, true, true}, cmd("outline.showLevel1")},
        {"Alt+F7", {"F7", false, false, true}, cmd("review.spelling")},
        {"Shift+Insert", {"Insert", false, true}, cmd("edit.paste")},
        {"a plain letter", {"x"}, none},
        {"no key", {""}, none},
    };
    // The lambda named cmd above does not get in the way: the name before "::" is looked up among
    // namespaces and types, not variables.
    const Registry reg = cmd::registry();
    const std::span<const CommandSpec> table = reg.specs();
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(keymap::linux_command(table, c.key), c.want) << c.name;
    }
}

// The sweep asks for 81 keys under 8 modifier sets, 648 lookups, and collects which commands
// answer.
TEST(Keymap, CommandsThatKeepNoLinuxChord) {
    // These are 21 named keys; the loops below add 26 letters, 10 digits and 24 function keys. A
    // key name absent from the list is not tried, so a chord on a new key needs its name added
    // here.
    std::vector<std::string> keys = {"Left", "Right", "Up", "Down", "Home", "End", "Page_Up",
                                     "Page_Down", "Return", "Tab", "BackSpace", "Delete",
                                     "Escape", "space", "Insert", "minus", "equal", "period",
                                     "comma", "bracketleft", "bracketright"};
    // Letters stay lower case even when Shift is on, as in the rows of LinuxKeys.
    for (char c = 'a'; c <= 'z'; ++c)
        keys.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c)
        keys.emplace_back(1, c);
    // F1 to F24 is the range that Normalize accepts.
    for (int f = 1; f <= 24; ++f)
        keys.push_back("F" + std::to_string(f));
    const Registry reg = cmd::registry();
    const std::span<const CommandSpec> table = reg.specs();
    // The set stores views, not copies, so the text behind each id has to outlive the command it
    // was read from.
    std::set<std::string_view> reached;
    // Bit 0 of mods is Ctrl, bit 1 Shift and bit 2 Alt, so mods 5 is Ctrl+Alt. Super is left at
    // its default of false.
    for (const auto& k : keys)
        for (int mods = 0; mods < 8; ++mods)
            if (auto c = keymap::linux_command(table, {k, bool(mods & 1), bool(mods & 2),
                                                       bool(mods & 4)}))
                reached.insert(c->id);
    for (const char* id : {"insert.dateField", "insert.timeField", "insert.pageField",
                           "para.moveUp", "para.moveDown", "para.promote", "para.demote",
                           "para.reset"})
        EXPECT_FALSE(reached.count(id)) << id;
    // These must be found, or a sweep that reached nothing would pass the checks above.
    for (const char* id : {"caret.wordLeft", "caret.home", "caret.end", "view.fullScreen",
                           "format.resetChar", "edit.findReplace"})
        EXPECT_TRUE(reached.count(id)) << id;
}

// A small command table: "b" and "c" both list Mod+B, "a" owns Mod+A and Mod+Shift+A.
namespace {
// The lower case "mod+b" of "c" shows that the table's own chords are normalised too: keys_for
// gives it back as "Mod+B". The table lives as long as the program, so the records that resolve
// points to stay valid.
const std::vector<CommandSpec> KEY_TABLE = {
    {.id = "a", .label = "A", .location = "", .shortcut = "Mod+A / Mod+Shift+A", .params = "{}"},
    {.id = "b", .label = "B", .location = "", .shortcut = "Mod+B", .params = "{}"},
    {.id = "c", .label = "C", .location = "", .shortcut = "mod+b / Alt+F7", .params = "{}"},
    {.id = "d", .label = "D", .location = "", .shortcut = "", .params = "{}"},
};

// Takes the chord in any spelling, unlike spec_for_key, and gives "none" where nothing answers.
std::string ran(const keymap::KeyMap& m, std::string_view chord) {
    const CommandSpec* s = m.resolve(KEY_TABLE, chord);
    return s ? std::string(s->id) : "none";
}
} // namespace

// One map runs through the whole test and each step starts from the state the last one left, so
// steps can't be moved or dropped alone.
TEST(Keymap, UserAssignmentsOverlayTheBuiltInChords) {
    keymap::KeyMap m;
    // Both "b" and "c" list this chord; the earlier record answers.
    EXPECT_EQ(ran(m, "mod+b"), "b");
    EXPECT_EQ(m.keys_for(KEY_TABLE, "c"), (std::vector<std::string>{"Mod+B", "Alt+F7"}));

    // The owner's own chord: nothing before, nothing kept.
    EXPECT_EQ(m.assign(KEY_TABLE, "a", "Mod+A").value(), std::nullopt);
    // Assigning a chord to the command that already answers it stores nothing.
    EXPECT_TRUE(m.assigned.empty() && m.cleared.empty());

    // Another command's chord, in another spelling.
    EXPECT_EQ(m.assign(KEY_TABLE, "d", "shift+MOD+a").value(), std::optional<std::string>("a"));
    // The chord was assigned as "shift+MOD+a" and is found in its normalised form.
    EXPECT_EQ(ran(m, "Mod+Shift+A"), "d");
    EXPECT_EQ(m.keys_for(KEY_TABLE, "a"), (std::vector<std::string>{"Mod+A"}));
    // "d" has no built-in chord, so this one comes from the assignment alone.
    EXPECT_EQ(m.keys_for(KEY_TABLE, "d"), (std::vector<std::string>{"Mod+Shift+A"}));
    // Once the map holds anything, the shared chord is listed for its owner only.
    EXPECT_EQ(m.keys_for(KEY_TABLE, "c"), (std::vector<std::string>{"Alt+F7"}));

    // Removed again, the built-in binding stays off.
    EXPECT_TRUE(m.remove(KEY_TABLE, "d", "Mod+Shift+A").value());
    // Taking the chord from "d" does not hand it back to "a".
    EXPECT_EQ(ran(m, "Mod+Shift+A"), "none");
    // Assigned back to its owner: the other command answered, both sets clean.
    EXPECT_EQ(m.assign(KEY_TABLE, "d", "Mod+Shift+A").value(), std::nullopt);
    // The result names the command that answered before, here "d"; a chord nobody held gives an
    // empty optional, as one step earlier.
    EXPECT_EQ(m.assign(KEY_TABLE, "a", "Mod+Shift+A").value(), std::optional<std::string>("d"));
    // The map again says the same as the table, so neither set has an entry left.
    EXPECT_TRUE(m.assigned.empty() && m.cleared.empty());

    // A built-in chord removed from its own command.
    EXPECT_TRUE(m.remove(KEY_TABLE, "a", "Mod+A").value());
    EXPECT_EQ(ran(m, "Mod+A"), "none");
    // Only the removed chord goes; Mod+Shift+A was given back to "a" above.
    EXPECT_EQ(m.keys_for(KEY_TABLE, "a"), (std::vector<std::string>{"Mod+Shift+A"}));
    // Removing a chord the command does not hold succeeds with false and is no error: Alt+F7
    // belongs to "c".
    EXPECT_FALSE(m.remove(KEY_TABLE, "b", "Alt+F7").value());

    // The copy is taken while Mod+A is still switched off, so the later comparison is against a
    // map that is not empty.
    keymap::KeyMap before = m;
    // The chord is valid, which leaves the id as the only cause of the error.
    auto unknown = m.assign(KEY_TABLE, "zz", "Mod+Z");
    // Stops the test here, before error() is read from a result that has none.
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "unknown command `zz`");
    auto bad = m.assign(KEY_TABLE, "a", "Mod+");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "`Mod+` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)");
    // Trimmed, this is a lone plus, which is no chord; the message still quotes the text as it was
    // typed, blanks included.
    auto bad_remove = m.remove(KEY_TABLE, "a", " + ");
    ASSERT_FALSE(bad_remove.ok());
    EXPECT_EQ(bad_remove.error(), "` + ` isn't a key");
    // Three refused calls have left both sets as they were.
    EXPECT_EQ(m, before);
    // Asking for the keys of an unknown command gives an empty list, while assign reports an error
    // for one.
    EXPECT_TRUE(m.keys_for(KEY_TABLE, "nothing").empty());
}
