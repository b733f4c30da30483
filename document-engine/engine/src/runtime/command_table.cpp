// The command table: each command module's list of records, and the records
// whose handlers live in modules without a list of their own. The lists are
// constant data built at compile time; the registry joins them in table order.
#include "autocorrect/handlers.hpp"
#include "clipboard/handlers.hpp"
#include "clipboard/special_handlers.hpp"
#include "design/handlers.hpp"
#include "edit/handlers.hpp"
#include "fields/handlers.hpp"
#include "file/customize.hpp"
#include "file/handlers.hpp"
#include "file/options.hpp"
#include "file/user_templates.hpp"
#include "fonts/handlers.hpp"
#include "formatting/handlers.hpp"
#include "headers/handlers.hpp"
#include "links/handlers.hpp"
#include "objects/equation_cmds.hpp"
#include "objects/handlers.hpp"
#include "outline/outline.hpp"
#include "page/handlers.hpp"
#include "paragraphs/handlers.hpp"
#include "paragraphs/list_handlers.hpp"
#include "paragraphs/more_handlers.hpp"
#include "formatting/case_handlers.hpp"
#include "text/symbol_handlers.hpp"
#include "view/handlers.hpp"
#include "references/handlers.hpp"
#include "references/list_handlers.hpp"
#include "mailings/handlers.hpp"
#include "fields/command_handlers.hpp"
#include "protection/control_handlers.hpp"
#include "review/accessibility.hpp"
#include "review/compare.hpp"
#include "review/handlers.hpp"
#include "review/language.hpp"
#include "review/phonetic.hpp"
#include "review/read_aloud.hpp"
#include "review/tools.hpp"
#include "review/word_count.hpp"
#include "review/proofing.hpp"
#include "runtime/command_lists.hpp"
#include "runtime/handlers.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/print.hpp"
#include "scribola_engine/protect.hpp"
#include "scribola_engine/recovery.hpp"
#include "selection/column_handlers.hpp"
#include "selection/handlers.hpp"
#include "styles/handlers.hpp"
#include "styles/match_handlers.hpp"
#include "styles/templates.hpp"
#include "tables/handlers.hpp"
#include "tables/ops.hpp"
#include "tables/table_formula.hpp"
#include "tables/table_resize.hpp"
#include "objects/diagram_cmds.hpp"
#include "text/handlers.hpp"
#include "undo/handlers.hpp"

namespace scribola_engine::cmd {

namespace {

// Each record ties an id to its display texts, a description of its parameters, an availability
// check and a handler. Designated initialisers must follow the member order of CommandSpec, or the
// table won't compile. Every record here is available at any time and marked as changing the
// document; text.overtype, which is neither typing nor a change, stands in OPTIONS_AND_OVERTYPE.
// In `params`, "?" marks a key that may be left out. The handlers come from three places:
// `handlers`, `para::handlers` for paragraph and tab keys, and `symbols::handlers` for special
// characters.
constexpr CommandSpec TEXT_SPECS[] = {
    {.id = "text.insert", .label = "Type Text", .location = "Editing", .shortcut = "",
     .params = R"~({"text": string})~", .available = always_available,
     .run = handlers::text_insert, .changes_document = true},
    {.id = "text.newParagraph", .label = "New Paragraph", .location = "Editing",
     .shortcut = "Enter", .params = "{}", .available = always_available,
     .run = para::handlers::new_paragraph, .changes_document = true},
    {.id = "text.lineBreak", .label = "Line Break", .location = "Editing",
     .shortcut = "Shift+Enter", .params = "{}", .available = always_available,
     .run = handlers::text_line_break, .changes_document = true},
    {.id = "text.pageBreak", .label = "Page Break", .location = "Insert › Pages",
     .shortcut = "Mod+Enter", .params = "{}", .available = always_available,
     .run = handlers::text_page_break, .changes_document = true},
    {.id = "text.columnBreak", .label = "Column Break", .location = "Layout › Breaks",
     .shortcut = "Mod+Shift+Enter", .params = "{}", .available = always_available,
     .run = handlers::text_column_break, .changes_document = true},
    {.id = "text.tab", .label = "Tab", .location = "Editing", .shortcut = "Tab", .params = "{}",
     .available = always_available, .run = para::handlers::tab, .changes_document = true},
    {.id = "text.backTab", .label = "Shift+Tab", .location = "Editing", .shortcut = "Shift+Tab",
     .params = "{}", .available = always_available, .run = para::handlers::back_tab,
     .changes_document = true},
    {.id = "text.insertTab", .label = "Tab Character", .location = "Editing", .shortcut = "Alt+Tab",
     .params = "{}", .available = always_available, .run = para::handlers::insert_tab,
     .changes_document = true},
    {.id = "text.backspace", .label = "Backspace", .location = "Editing", .shortcut = "Backspace",
     .params = "{}", .available = always_available, .run = handlers::text_backspace,
     .changes_document = true},
    {.id = "text.delete", .label = "Delete", .location = "Editing", .shortcut = "Delete",
     .params = "{}", .available = always_available, .run = handlers::text_delete,
     .changes_document = true},
    {.id = "text.deleteWordBack", .label = "Delete Previous Word", .location = "Editing",
     .shortcut = "Mod+Backspace / Alt+Backspace", .params = "{}",
     .available = always_available, .run = handlers::text_delete_word_back,
     .changes_document = true},
    {.id = "text.deleteWordForward", .label = "Delete Next Word", .location = "Editing",
     .shortcut = "Mod+Delete / Alt+Delete", .params = "{}", .available = always_available,
     .run = handlers::text_delete_word_forward, .changes_document = true},
    {.id = "text.nbsp", .label = "Nonbreaking Space", .location = "Insert › Symbols",
     .shortcut = "Mod+Shift+Space", .params = "{}", .available = always_available,
     .run = symbols::handlers::nbsp, .changes_document = true},
    {.id = "text.nbHyphen", .label = "Nonbreaking Hyphen", .location = "Insert › Symbols",
     .shortcut = "Mod+Shift+-", .params = "{}", .available = always_available,
     .run = symbols::handlers::nb_hyphen, .changes_document = true},
    {.id = "text.optionalHyphen", .label = "Optional Hyphen", .location = "Insert › Symbols",
     .shortcut = "Mod+-", .params = "{}", .available = always_available,
     .run = symbols::handlers::optional_hyphen, .changes_document = true},
    {.id = "text.toggleUnicode", .label = "Toggle Unicode Character", .location = "Editing",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = symbols::handlers::toggle_unicode, .changes_document = true},
    {.id = "text.typeCode", .label = "Type Character Code", .location = "Editing", .shortcut = "",
     .params =
         R"~({"code": string (decimal digits as typed on the keypad, e.g. "0233"), "ansi"?: )~"
         R"~(874 | 1250–1258 (the leading-0 code page, default 1252), "oem"?: 437 | 737 | )~"
         R"~(850 | 852 | 857 | 866 (default from the locale)})~",
     .available = always_available, .run = symbols::handlers::type_code, .changes_document = true},
    {.id = "text.emDash", .label = "Em Dash", .location = "Insert › Symbols",
     .shortcut = "Mod+Alt+-", .params = "{}", .available = always_available,
     .run = symbols::handlers::em_dash, .changes_document = true},
    {.id = "text.copyright", .label = "Copyright Sign", .location = "Insert › Symbols",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = symbols::handlers::copyright, .changes_document = true},
    {.id = "text.registered", .label = "Registered Sign", .location = "Insert › Symbols",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = symbols::handlers::registered, .changes_document = true},
    {.id = "text.trademark", .label = "Trademark Sign", .location = "Insert › Symbols",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = symbols::handlers::trademark, .changes_document = true},
    {.id = "text.ellipsis", .label = "Ellipsis", .location = "Insert › Symbols", .shortcut = "",
     .params = "{}", .available = always_available, .run = symbols::handlers::ellipsis,
     .changes_document = true},
};

// The arrow, page and document moves are instances of one template: caret<CaretMove::Left> and its
// fellows are separate functions, so each record has its own pointer while the code is shared. A
// new move needs an enumerator as well as a record. No record here changes the document. The id
// prefix doesn't tell which list holds a command: select.column, select.addObject, select.objects,
// select.similar and select.extend are kept in other lists, and caret.pastCitation is with the
// speech commands. caret.set takes either a text position or a point on a page.
constexpr CommandSpec CARET_SPECS[] = {

    {.id = "caret.left", .label = "Left", .location = "Navigation", .shortcut = "Left",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::Left>, .changes_document = false},
    {.id = "caret.right", .label = "Right", .location = "Navigation", .shortcut = "Right",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::Right>, .changes_document = false},
    {.id = "caret.up", .label = "Up", .location = "Navigation", .shortcut = "Up",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::Up>, .changes_document = false},
    {.id = "caret.down", .label = "Down", .location = "Navigation", .shortcut = "Down",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::Down>, .changes_document = false},
    {.id = "caret.wordLeft", .label = "Word Left", .location = "Navigation", .shortcut = "Alt+Left",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::WordLeft>, .changes_document = false},
    {.id = "caret.wordRight", .label = "Word Right", .location = "Navigation",
     .shortcut = "Alt+Right", .params = R"~({"extend"?: bool})~",
     .available = always_available,
     .run = handlers::caret<handlers::CaretMove::WordRight>, .changes_document = false},
    {.id = "caret.home", .label = "Line Start", .location = "Navigation",
     .shortcut = "Home / Mod+Left", .params = R"~({"extend"?: bool})~",
     .available = always_available,
     .run = handlers::caret<handlers::CaretMove::Home>, .changes_document = false},
    {.id = "caret.end", .label = "Line End", .location = "Navigation",
     .shortcut = "End / Mod+Right", .params = R"~({"extend"?: bool})~",
     .available = always_available,
     .run = handlers::caret<handlers::CaretMove::End>, .changes_document = false},
    {.id = "caret.paraUp", .label = "Paragraph Up", .location = "Navigation",
     .shortcut = "Mod+Up / Alt+Up", .params = R"~({"extend"?: bool})~",
     .available = always_available,
     .run = handlers::caret<handlers::CaretMove::ParaUp>, .changes_document = false},
    {.id = "caret.paraDown", .label = "Paragraph Down", .location = "Navigation",
     .shortcut = "Mod+Down / Alt+Down", .params = R"~({"extend"?: bool})~",
     .available = always_available,
     .run = handlers::caret<handlers::CaretMove::ParaDown>, .changes_document = false},
    {.id = "caret.docStart", .label = "Document Start", .location = "Navigation",
     .shortcut = "Mod+Home", .params = R"~({"extend"?: bool})~",
     .available = always_available,
     .run = handlers::caret<handlers::CaretMove::DocStart>, .changes_document = false},
    {.id = "caret.docEnd", .label = "Document End", .location = "Navigation", .shortcut = "Mod+End",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::DocEnd>, .changes_document = false},
    {.id = "caret.pageUp", .label = "Page Up", .location = "Navigation", .shortcut = "PageUp",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::PageUp>, .changes_document = false},
    {.id = "caret.pageDown", .label = "Page Down", .location = "Navigation", .shortcut = "PageDown",
     .params = R"~({"extend"?: bool})~", .available = always_available,
     .run = handlers::caret<handlers::CaretMove::PageDown>, .changes_document = false},
    {.id = "caret.set", .label = "Set Caret", .location = "Navigation", .shortcut = "",
     .params = R"~({"pos": Pos, "extend"?: bool} | {"page": n, "x": pt, "y": pt})~",
     .available = always_available, .run = handlers::caret_set, .changes_document = false},
    {.id = "select.all", .label = "Select All", .location = "Home › Editing › Select",
     .shortcut = "Mod+A", .params = "{}", .available = always_available,
     .run = handlers::select_all, .changes_document = false},
    {.id = "select.range", .label = "Select Range", .location = "Navigation", .shortcut = "",
     .params = R"~({"anchor": Pos, "focus": Pos})~", .available = always_available,
     .run = handlers::select_range, .changes_document = false},
    {.id = "select.word", .label = "Select Word", .location = "Navigation", .shortcut = "",
     .params = "{}", .available = always_available, .run = handlers::select_word,
     .changes_document = false},
    {.id = "select.sentence", .label = "Select Sentence", .location = "Navigation", .shortcut = "",
     .params = "{}", .available = always_available, .run = handlers::select_sentence,
     .changes_document = false},
    {.id = "select.paragraph", .label = "Select Paragraph", .location = "Navigation",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::select_paragraph, .changes_document = false},
    {.id = "select.dragUnit", .label = "Extend Selection by Units", .location = "Navigation",
     .shortcut = "",
     .params =
         R"~({"unit": "word|sentence|line|paragraph|document", "start": Pos, "end": Pos, )~"
         R"~("pos": Pos})~",
     .available = always_available, .run = handlers::select_drag_unit, .changes_document = false},
    {.id = "select.line", .label = "Select Line", .location = "Navigation", .shortcut = "",
     .params = R"~({"pos"?: Pos})~", .available = always_available,
     .run = handlers::select_line, .changes_document = false},
    {.id = "select.text", .label = "Select Text", .location = "Navigation", .shortcut = "",
     .params = R"~({"text": string, "occurrence"?: n})~", .available = always_available,
     .run = handlers::select_text, .changes_document = false},
    {.id = "select.collapse", .label = "Collapse Selection", .location = "Navigation",
     .shortcut = "Escape", .params = "{}", .available = always_available,
     .run = handlers::select_collapse, .changes_document = false},
};

// The records the registry writes out itself: their handlers live in modules
// without a list of their own.
constexpr CommandSpec SELECT_COLUMN[] = {
    {.id = "select.column", .label = "Column Selection", .location = "Editing › Selection",
     .shortcut = "Mod+Shift+F8",
     .params =
         R"~({"anchor": Pos, "focus": Pos} | {"from": {"page": n, "x": pt, "y": pt}, "to": )~"
         R"~({"page": n, "x": pt, "y": pt}, "story"?: StoryRef} | {"on"?: bool} (no corners: )~"
         R"~(toggle column selection mode, where the arrow keys extend the block))~",
     .available = always_available, .run = column::handlers::select_column, .changes_document = false},
};

// undo, undoTo and redo are marked false although they alter the text, so changes_document can't
// be read as "leaves the document as it is". undoTo checks the undo stack first, while undo
// reaches its handler even when the stack is empty. Numbering differs within the list: undoTo
// counts from 1 for the newest step, the clipboard items from 0 for the newest item.
// checks::clipboard_items only establishes that there is some item, so an index past the end is
// left to the handler. Cut and Spike need a selection; Copy doesn't ask for one.
constexpr CommandSpec EDIT_SPECS[] = {

    {.id = "edit.undo", .label = "Undo", .location = "Quick Access Toolbar", .shortcut = "Mod+Z",
     .params = "{}", .available = always_available, .run = edit::undo,
     .changes_document = false},
    {.id = "edit.undoTo", .label = "Undo Actions", .location = "Quick Access Toolbar",
     .shortcut = "",
     .params =
         R"~({"count": n (1 = the newest step, like edit.undo; n undoes the newest n steps at )~"
         R"~(once; at most the undo depth)})~",
     .available = checks::can_undo, .run = edit::undo_to, .changes_document = false},
    {.id = "edit.undoHistory", .label = "Undo History", .location = "Quick Access Toolbar",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = edit::undo_history, .changes_document = false},
    {.id = "edit.redo", .label = "Redo", .location = "Quick Access Toolbar",
     .shortcut = "Mod+Y / Mod+Shift+Z", .params = "{}", .available = always_available,
     .run = edit::redo, .changes_document = false},
    {.id = "edit.cut", .label = "Cut", .location = "Home › Clipboard", .shortcut = "Mod+X",
     .params = "{}", .available = checks::has_selection, .run = handlers::edit_cut,
     .changes_document = true},
    {.id = "edit.copy", .label = "Copy", .location = "Home › Clipboard",
     .shortcut = "Mod+C / Mod+Insert", .params = "{}", .available = always_available,
     .run = handlers::edit_copy, .changes_document = false},
    {.id = "edit.spike", .label = "Spike", .location = "Editing", .shortcut = "Mod+F3",
     .params = "{}", .available = checks::has_selection, .run = handlers::edit_spike,
     .changes_document = true},
    {.id = "edit.insertSpike", .label = "Insert Spike", .location = "Editing",
     .shortcut = "Mod+Shift+F3", .params = "{}", .available = checks::spike_not_empty,
     .run = handlers::edit_insert_spike, .changes_document = true},
    {.id = "edit.paste", .label = "Paste", .location = "Home › Clipboard",
     .shortcut = "Mod+V / Shift+Insert",
     .params = R"~({"text"?: string, "html"?: string, "rtf"?: string})~",
     .available = always_available, .run = handlers::edit_paste, .changes_document = true},
    {.id = "edit.pasteText", .label = "Paste: Keep Text Only",
     .location = "Home › Clipboard › Paste", .shortcut = "Mod+Shift+Alt+V",
     .params = R"~({"text"?: string})~", .available = always_available,
     .run = handlers::edit_paste_text, .changes_document = true},
    {.id = "edit.pasteMerge", .label = "Paste: Merge Formatting",
     .location = "Home › Clipboard › Paste", .shortcut = "",
     .params = R"~({"text"?: string, "html"?: string, "rtf"?: string})~",
     .available = always_available, .run = handlers::edit_paste_merge, .changes_document = true},
    {.id = "edit.clipboardPane", .label = "Clipboard Pane", .location = "Home › Clipboard",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = handlers::edit_clipboard_pane, .changes_document = false},
    {.id = "edit.clipboardItems", .label = "Clipboard Items",
     .location = "Home › Clipboard › Clipboard Pane", .shortcut = "", .params = "{}",
     .available = always_available, .run = handlers::edit_clipboard_items, .changes_document = false},
    {.id = "edit.pasteClipboardItem", .label = "Paste Clipboard Item",
     .location = "Home › Clipboard › Clipboard Pane", .shortcut = "",
     .params = R"~({"index": n (0 = newest)})~", .available = checks::clipboard_items,
     .run = handlers::edit_paste_clipboard_item, .changes_document = true},
    {.id = "edit.pasteAllClipboard", .label = "Paste All",
     .location = "Home › Clipboard › Clipboard Pane", .shortcut = "", .params = "{}",
     .available = checks::clipboard_items, .run = handlers::edit_paste_all_clipboard, .changes_document = true},
    {.id = "edit.deleteClipboardItem", .label = "Delete Clipboard Item",
     .location = "Home › Clipboard › Clipboard Pane", .shortcut = "",
     .params = R"~({"index": n (0 = newest)})~", .available = checks::clipboard_items,
     .run = handlers::edit_delete_clipboard_item, .changes_document = false},
    {.id = "edit.clearClipboard", .label = "Clear All",
     .location = "Home › Clipboard › Clipboard Pane", .shortcut = "", .params = "{}",
     .available = always_available, .run = handlers::edit_clear_clipboard, .changes_document = false},
    {.id = "edit.find", .label = "Find", .location = "Home › Editing", .shortcut = "Mod+F",
     .params =
         R"~({"text": string, "matchCase"?: bool, "wholeWord"?: bool, "matchPrefix"?: bool, )~"
         R"~("matchSuffix"?: bool, "ignorePunct"?: bool, "ignoreSpace"?: bool, "wildcards"?: )~"
         R"~(bool, "special"?: bool (^p ^t ^# … codes, default true), "regex"?: bool})~",
     .available = always_available, .run = edit::handlers::find, .changes_document = false},
    {.id = "edit.advancedFind", .label = "Advanced Find", .location = "Home › Editing › Find",
     .shortcut = "",
     .params =
         R"~({"text"?: string, …options of edit.find, "in"?: "main|selection", "highlight"?: )~"
         R"~(bool})~",
     .available = always_available, .run = edit::handlers::advanced_find, .changes_document = false},
    {.id = "edit.findNext", .label = "Find Next", .location = "Home › Editing › Find",
     .shortcut = "Mod+G / F3 / Shift+F4 / Mod+PageDown",
     .params = R"~({"text"?: string, "matchCase"?: bool, "wholeWord"?: bool, "regex"?: bool})~",
     .available = always_available, .run = edit::handlers::find_next, .changes_document = false},
    {.id = "edit.findPrevious", .label = "Find Previous", .location = "Home › Editing › Find",
     .shortcut = "Mod+Shift+G / Mod+PageUp",
     .params = R"~({"text"?: string, "matchCase"?: bool, "wholeWord"?: bool, "regex"?: bool})~",
     .available = always_available, .run = edit::handlers::find_previous, .changes_document = false},
    {.id = "edit.replace", .label = "Replace", .location = "Home › Editing", .shortcut = "",
     .params = R"~({"text": string, "with": string, …options of edit.replaceAll})~",
     .available = always_available, .run = edit::handlers::replace, .changes_document = true},
    {.id = "edit.findReplace", .label = "Find and Replace", .location = "Home › Editing",
     .shortcut = "Mod+H / Ctrl+H", .params = R"~({"tab"?: "find|replace|goto" (default replace)})~",
     .available = always_available, .run = edit::handlers::find_replace, .changes_document = false},
    {.id = "edit.replaceAll", .label = "Replace All", .location = "Home › Editing › Replace",
     .shortcut = "",
     .params =
         R"~({"text": string, "with": string (^p ^t ^& ^c …; \\1 with wildcards; with regex )~"
         R"~(also $1 ${n} ${name} $0 $$ \\1 \\n (paragraph mark) \\t), …options of edit.find})~",
     .available = always_available, .run = edit::handlers::replace_all, .changes_document = true},
    {.id = "edit.goto", .label = "Go To", .location = "Home › Editing › Find",
     .shortcut = "Mod+Alt+G / F5",
     .params =
         R"~({"page"?: n, "pageBy"?: int (pages forward, negative back, from the caret's )~"
         R"~(page), "bookmark"?: string (selects its text), "paragraph"?: n}; none opens Find )~"
         R"~(and Replace on its Go To tab)~",
     .available = always_available, .run = edit::handlers::go_to, .changes_document = false},
    {.id = "edit.goBack", .label = "Go Back", .location = "Navigation",
     .shortcut = "Shift+F5 / Mod+Alt+Z", .params = "{}", .available = always_available,
     .run = edit::handlers::go_back, .changes_document = false},
    {.id = "edit.formatPainter", .label = "Format Painter", .location = "Home › Clipboard",
     .shortcut = "", .params = R"~({"sticky"?: bool})~", .available = always_available,
     .run = edit::handlers::format_painter, .changes_document = false},
    {.id = "edit.copyFormat", .label = "Copy Formatting", .location = "Home › Clipboard",
     .shortcut = "Mod+Shift+C", .params = "{}", .available = always_available,
     .run = edit::handlers::copy_format, .changes_document = false},
    {.id = "edit.pasteFormat", .label = "Paste Formatting", .location = "Home › Clipboard",
     .shortcut = "Mod+Shift+V", .params = "{}", .available = always_available,
     .run = edit::handlers::paste_format, .changes_document = true},
};

// A list of one record, because its handler is in the `paste` module, which has no list function.
// The registry places it right after the edit records, so edit.pasteSpecial follows
// edit.pasteFormat in the table. "as" names the form to insert, and the other keys can carry the
// content itself, with a picture given as base64.
constexpr CommandSpec PASTE_SPECIAL[] = {
    {.id = "edit.pasteSpecial", .label = "Paste Special",
     .location = "Home › Clipboard › Paste", .shortcut = "Mod+Alt+V",
     .params =
         R"~({"as"?: "formatted"|"rtf"|"html"|"picture"|"text", "text"?: string, "html"?: )~"
         R"~(string, "rtf"?: string, "picture"?: base64})~",
     .available = always_available, .run = paste::paste_special, .changes_document = true},
};

// Long parameter texts are cut into raw literals that the compiler joins with nothing between
// them, sometimes in the middle of a word: "dotDotDash|wav" and "e|words" become
// "dotDotDash|wave|words". When a piece is edited its end and the next one's start have to be read
// together, trailing spaces included. fontDialog and state are the only records here marked as
// leaving the document alone. " / " in a shortcut separates alternatives, as in "Mod+Shift+. /
// Mod+Shift+>". changeCase and enclose have their handlers in `format`, the others in `handlers`.
constexpr CommandSpec FORMAT_SPECS[] = {

    {.id = "format.bold", .label = "Bold", .location = "Home › Font", .shortcut = "Mod+B",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = handlers::format_bold, .changes_document = true},
    {.id = "format.italic", .label = "Italic", .location = "Home › Font", .shortcut = "Mod+I",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = handlers::format_italic, .changes_document = true},
    {.id = "format.underline", .label = "Underline", .location = "Home › Font",
     .shortcut = "Mod+U",
     .params =
         R"~({"value"?: bool, "style"?: "single|double|thick|dotted|dash|dotDash|dotDotDash|wav)~"
         R"~(e|words"})~",
     .available = always_available, .run = handlers::format_underline,
     .changes_document = true},
    {.id = "format.doubleUnderline", .label = "Double Underline",
     .location = "Home › Font › Underline", .shortcut = "Mod+Shift+D", .params = "{}",
     .available = always_available, .run = handlers::format_double_underline,
     .changes_document = true},
    {.id = "format.wordUnderline", .label = "Underline Words Only",
     .location = "Home › Font › Underline", .shortcut = "Mod+Shift+W", .params = "{}",
     .available = always_available, .run = handlers::format_word_underline,
     .changes_document = true},
    {.id = "format.strikethrough", .label = "Strikethrough", .location = "Home › Font",
     .shortcut = "Mod+Shift+X", .params = R"~({"value"?: bool})~",
     .available = always_available, .run = handlers::format_strikethrough,
     .changes_document = true},
    {.id = "format.border", .label = "Character Border", .location = "Home › Font",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = handlers::format_border, .changes_document = true},
    {.id = "format.doubleStrikethrough", .label = "Double Strikethrough",
     .location = "Home › Font › Font", .shortcut = "", .params = "{}",
     .available = always_available, .run = handlers::format_double_strikethrough,
     .changes_document = true},
    {.id = "format.subscript", .label = "Subscript", .location = "Home › Font",
     .shortcut = "Mod+=", .params = "{}", .available = always_available,
     .run = handlers::format_subscript, .changes_document = true},
    {.id = "format.superscript", .label = "Superscript", .location = "Home › Font",
     .shortcut = "Mod+Shift+=", .params = "{}", .available = always_available,
     .run = handlers::format_superscript, .changes_document = true},
    {.id = "format.allCaps", .label = "All Caps", .location = "Home › Font › Font",
     .shortcut = "Mod+Shift+A", .params = "{}", .available = always_available,
     .run = handlers::format_all_caps, .changes_document = true},
    {.id = "format.smallCaps", .label = "Small Caps", .location = "Home › Font › Font",
     .shortcut = "Mod+Shift+K", .params = "{}", .available = always_available,
     .run = handlers::format_small_caps, .changes_document = true},
    {.id = "format.hidden", .label = "Hidden", .location = "Home › Font › Font",
     .shortcut = "Mod+Shift+H", .params = "{}", .available = always_available,
     .run = handlers::format_hidden, .changes_document = true},
    {.id = "format.outline", .label = "Outline", .location = "Home › Font › Text Effects",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::format_outline, .changes_document = true},
    {.id = "format.shadow", .label = "Shadow", .location = "Home › Font › Text Effects",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::format_shadow, .changes_document = true},
    {.id = "format.emboss", .label = "Emboss", .location = "Home › Font › Font", .shortcut = "",
     .params = "{}", .available = always_available, .run = handlers::format_emboss,
     .changes_document = true},
    {.id = "format.engrave", .label = "Engrave", .location = "Home › Font › Font",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::format_engrave, .changes_document = true},
    {.id = "format.font", .label = "Font", .location = "Home › Font", .shortcut = "Mod+Shift+F",
     .params = R"~({"name"?: string, "eastAsia"?: string})~", .available = always_available,
     .run = handlers::format_font, .changes_document = true},
    {.id = "format.size", .label = "Font Size", .location = "Home › Font",
     .shortcut = "Mod+Shift+P", .params = R"~({"size": number})~",
     .available = always_available, .run = handlers::format_size, .changes_document = true},
    {.id = "format.growFont", .label = "Increase Font Size", .location = "Home › Font",
     .shortcut = "Mod+Shift+. / Mod+Shift+>", .params = "{}", .available = always_available,
     .run = handlers::format_grow_font, .changes_document = true},
    {.id = "format.shrinkFont", .label = "Decrease Font Size", .location = "Home › Font",
     .shortcut = "Mod+Shift+, / Mod+Shift+<", .params = "{}", .available = always_available,
     .run = handlers::format_shrink_font, .changes_document = true},
    {.id = "format.growFont1", .label = "Grow Font 1 Point", .location = "Home › Font",
     .shortcut = "Mod+]", .params = "{}", .available = always_available,
     .run = handlers::format_grow_font1, .changes_document = true},
    {.id = "format.shrinkFont1", .label = "Shrink Font 1 Point", .location = "Home › Font",
     .shortcut = "Mod+[", .params = "{}", .available = always_available,
     .run = handlers::format_shrink_font1, .changes_document = true},
    {.id = "format.color", .label = "Font Color", .location = "Home › Font", .shortcut = "",
     .params = R"~({"color": "RRGGBB" | "auto"})~", .available = always_available,
     .run = handlers::format_color, .changes_document = true},
    {.id = "format.underlineColor", .label = "Underline Color",
     .location = "Home › Font › Underline", .shortcut = "",
     .params =
         R"~({"color": "RRGGBB" | "auto"} (the underline's own colour; "auto" follows the text )~"
         R"~(colour))~",
     .available = always_available, .run = handlers::format_underline_color,
     .changes_document = true},
    {.id = "format.highlight", .label = "Text Highlight Color", .location = "Home › Font",
     .shortcut = "",
     .params =
         R"~({"color"?: "yellow|brightGreen|turquoise|pink|blue|red|darkBlue|teal|green|violet|)~"
         R"~(darkRed|darkYellow|gray50|gray25|black|none"} (explicit colour sets it; omitted )~"
         R"~(toggles the last chosen colour, initially yellow))~",
     .available = always_available, .run = handlers::format_highlight,
     .changes_document = true},
    {.id = "format.shading", .label = "Character Shading", .location = "Home › Font",
     .shortcut = "", .params = R"~({"color": "RRGGBB" | null})~",
     .available = always_available, .run = handlers::format_shading,
     .changes_document = true},
    {.id = "format.changeCase", .label = "Change Case", .location = "Home › Font",
     .shortcut = "Shift+F3", .params = R"~({"mode"?: "sentence|lower|upper|title|toggle"})~",
     .available = always_available, .run = format::change_case, .changes_document = true},
    {.id = "format.clear", .label = "Clear All Formatting", .location = "Home › Font",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::format_clear, .changes_document = true},
    {.id = "format.resetChar", .label = "Reset Character Formatting", .location = "Home › Font",
     .shortcut = "Ctrl+Space", .params = "{}", .available = always_available,
     .run = handlers::format_reset_char, .changes_document = true},
    {.id = "format.spacing", .label = "Character Spacing",
     .location = "Home › Font › Font › Advanced", .shortcut = "",
     .params = R"~({"points": number})~", .available = always_available,
     .run = handlers::format_spacing, .changes_document = true},
    {.id = "format.scale", .label = "Character Scale",
     .location = "Home › Font › Font › Advanced", .shortcut = "",
     .params = R"~({"percent": number})~", .available = always_available,
     .run = handlers::format_scale, .changes_document = true},
    {.id = "format.position", .label = "Character Position",
     .location = "Home › Font › Font › Advanced", .shortcut = "",
     .params = R"~({"points": number})~", .available = always_available,
     .run = handlers::format_position, .changes_document = true},
    {.id = "format.charStyle", .label = "Apply Character Style", .location = "Home › Styles",
     .shortcut = "", .params = R"~({"style": string})~", .available = always_available,
     .run = handlers::format_char_style, .changes_document = true},
    {.id = "format.set", .label = "Set Character Formatting", .location = "Home › Font › Font",
     .shortcut = "", .params = R"~({"props": CharProps})~", .available = always_available,
     .run = handlers::format_set, .changes_document = true},
    {.id = "format.fontDialog", .label = "Font Dialog", .location = "Home › Font",
     .shortcut = "Mod+D", .params = "{}", .available = always_available,
     .run = handlers::format_font_dialog, .changes_document = false},
    {.id = "format.enclose", .label = "Enclose Characters", .location = "Home › Font",
     .shortcut = "",
     .params =
         R"~({"shape": "circle|square|triangle|diamond" | null, "style"?: "shrink|enlarge", )~"
         R"~("text"?: string})~",
     .available = always_available, .run = format::enclose, .changes_document = true},
    {.id = "format.state", .label = "Formatting at Selection", .location = "Home › Font",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::format_state, .changes_document = false},
};

// None of these is marked as changing the document: they deal with the fonts on offer, and
// format.font is what applies one to text. font.add has three forms: a path, the file's bytes as
// base64 with a name for them, or nothing, which asks the user to pick a file. font.list gives the
// added fonts unless "all" asks for the other available families too.
constexpr CommandSpec FONT_SPECS[] = {

    {.id = "font.add", .label = "Add Font…", .location = "Home › Font", .shortcut = "",
     .params =
         R"~({"path"?: string, "data"?: base64, "name"?: string (file name for "data")} — a )~"
         R"~(TTF, OTF, TTC, WOFF or WOFF2 file; none: pick a file)~",
     .available = always_available, .run = font::add, .changes_document = false},
    {.id = "font.list", .label = "Added Fonts", .location = "Home › Font", .shortcut = "",
     .params = R"~({"all"?: bool (also every available family)})~",
     .available = always_available, .run = font::list, .changes_document = false},
    {.id = "font.remove", .label = "Remove Added Font", .location = "Home › Font", .shortcut = "",
     .params = R"~({"family": string})~", .available = always_available,
     .run = font::remove, .changes_document = false},
    {.id = "font.loadSystem", .label = "Load System Installed Fonts…",
     .location = "Home › Font", .shortcut = "", .params = "{}",
     .available = always_available, .run = font::load_system, .changes_document = false},
};

// One record whose handler belongs to the `phonetic` module. "ruby" can be a text, null or left
// out, three inputs the handler has to tell apart. The alignment names are split inside a word:
// "left|r" and "ight|rightVertical" join to "left|right|rightVertical".
constexpr CommandSpec PHONETIC[] = {
    {.id = "format.phonetic", .label = "Phonetic Guide", .location = "Home › Font",
     .shortcut = "",
     .params =
         R"~({"ruby"?: string | null, "align"?: "center|distributeLetter|distributeSpace|left|r)~"
         R"~(ight|rightVertical", "size"?: number, "offset"?: number})~",
     .available = always_available, .run = phonetic::set_phonetic_guide, .changes_document = true},
};

// Paragraph and style commands share this list. The style ones, para.style, para.normal and
// para.heading1 to 3 included, run code from `handlers` or `style_match::handlers`; the rest use
// `para`. para.rtl and para.ltr mirror each other: false for one means the other direction.
// double_ has its underscore because the bare word is a C++ keyword. Ctrl and Mod are written as
// different modifiers, as in Ctrl+Q and Mod+L, and one can't be swapped for the other.
// para.setNumberingValue, para.defineBullet and para.defineNumber are in TOOLS_SPECS.
constexpr CommandSpec PARA_SPECS[] = {

    {.id = "para.alignLeft", .label = "Align Left", .location = "Home › Paragraph",
     .shortcut = "Mod+L", .params = "{}", .available = always_available,
     .run = para::handlers::align_left, .changes_document = true},
    {.id = "para.alignCenter", .label = "Center", .location = "Home › Paragraph",
     .shortcut = "Mod+E", .params = "{}", .available = always_available,
     .run = para::handlers::align_center, .changes_document = true},
    {.id = "para.alignRight", .label = "Align Right", .location = "Home › Paragraph",
     .shortcut = "Mod+R", .params = "{}", .available = always_available,
     .run = para::handlers::align_right, .changes_document = true},
    {.id = "para.justify", .label = "Justify", .location = "Home › Paragraph",
     .shortcut = "Mod+J", .params = "{}", .available = always_available,
     .run = para::handlers::justify, .changes_document = true},
    {.id = "para.distribute", .label = "Distributed", .location = "Home › Paragraph",
     .shortcut = "Mod+Shift+J", .params = "{}", .available = always_available,
     .run = para::handlers::distribute, .changes_document = true},
    {.id = "para.align", .label = "Alignment", .location = "Home › Paragraph", .shortcut = "",
     .params =
         R"~({"value": "left|center|right|justify|distribute (as seen on the page) | start|end )~"
         R"~((reading direction)"})~",
     .available = always_available, .run = para::handlers::align, .changes_document = true},
    {.id = "para.rtl", .label = "Right-to-Left Text Direction", .location = "Home › Paragraph",
     .shortcut = "", .params = R"~({"value"?: bool (false = left to right)})~",
     .available = always_available, .run = para::handlers::rtl, .changes_document = true},
    {.id = "para.ltr", .label = "Left-to-Right Text Direction", .location = "Home › Paragraph",
     .shortcut = "", .params = R"~({"value"?: bool (false = right to left)})~",
     .available = always_available, .run = para::handlers::ltr, .changes_document = true},
    {.id = "para.indent", .label = "Increase Indent", .location = "Home › Paragraph",
     .shortcut = "Mod+M", .params = "{}", .available = always_available,
     .run = para::handlers::indent, .changes_document = true},
    {.id = "para.outdent", .label = "Decrease Indent", .location = "Home › Paragraph",
     .shortcut = "Mod+Shift+M", .params = "{}", .available = always_available,
     .run = para::handlers::outdent, .changes_document = true},
    {.id = "para.hangingIndent", .label = "Hanging Indent",
     .location = "Home › Paragraph › Paragraph", .shortcut = "Mod+T", .params = "{}",
     .available = always_available,
     .run = para::handlers::hanging_indent, .changes_document = true},
    {.id = "para.removeHanging", .label = "Reduce Hanging Indent",
     .location = "Home › Paragraph › Paragraph", .shortcut = "Mod+Shift+T", .params = "{}",
     .available = always_available,
     .run = para::handlers::remove_hanging, .changes_document = true},
    {.id = "para.indents", .label = "Indents", .location = "Layout › Paragraph", .shortcut = "",
     .params = R"~({"left"?: pt, "right"?: pt, "firstLine"?: pt (negative = hanging)})~",
     .available = always_available,
     .run = para::handlers::indents, .changes_document = true},
    {.id = "para.lineSpacing", .label = "Line and Paragraph Spacing",
     .location = "Home › Paragraph", .shortcut = "",
     .params = R"~({"value": number (multiple) } | {"atLeast": pt} | {"exactly": pt})~",
     .available = always_available,
     .run = para::handlers::line_spacing, .changes_document = true},
    {.id = "para.single", .label = "Single Spacing",
     .location = "Home › Paragraph › Line Spacing", .shortcut = "Mod+1", .params = "{}",
     .available = always_available,
     .run = para::handlers::single, .changes_document = true},
    {.id = "para.double", .label = "Double Spacing",
     .location = "Home › Paragraph › Line Spacing", .shortcut = "Mod+2", .params = "{}",
     .available = always_available,
     .run = para::handlers::double_, .changes_document = true},
    {.id = "para.oneAndHalf", .label = "1.5 Line Spacing",
     .location = "Home › Paragraph › Line Spacing", .shortcut = "Mod+5", .params = "{}",
     .available = always_available,
     .run = para::handlers::one_and_half, .changes_document = true},
    {.id = "para.spacing", .label = "Paragraph Spacing", .location = "Layout › Paragraph",
     .shortcut = "",
     .params =
         R"~({"before"?: pt, "after"?: pt, "beforeAuto"?: bool, "afterAuto"?: bool (automatic, )~"
         R"~(HTML-style spacing: 14 pt)})~",
     .available = always_available,
     .run = para::handlers::spacing, .changes_document = true},
    {.id = "para.addSpaceBefore", .label = "Add Space Before Paragraph",
     .location = "Home › Paragraph › Line Spacing", .shortcut = "Mod+0", .params = "{}",
     .available = always_available,
     .run = para::handlers::add_space_before, .changes_document = true},
    {.id = "para.removeSpaceAfter", .label = "Remove Space After Paragraph",
     .location = "Home › Paragraph › Line Spacing", .shortcut = "", .params = "{}",
     .available = always_available,
     .run = para::handlers::remove_space_after, .changes_document = true},
    {.id = "para.reset", .label = "Reset Paragraph Formatting", .location = "Home › Paragraph",
     .shortcut = "Ctrl+Q", .params = "{}", .available = always_available,
     .run = para::handlers::reset, .changes_document = true},
    {.id = "para.style", .label = "Apply Style", .location = "Home › Styles", .shortcut = "",
     .params = R"~({"style": string (name or id)})~", .available = always_available,
     .run = handlers::para_style, .changes_document = true},
    {.id = "para.normal", .label = "Normal Style", .location = "Home › Styles",
     .shortcut = "Mod+Shift+N", .params = "{}", .available = always_available,
     .run = handlers::para_normal, .changes_document = true},
    {.id = "para.heading1", .label = "Heading 1", .location = "Home › Styles",
     .shortcut = "Mod+Alt+1", .params = "{}", .available = always_available,
     .run = handlers::para_heading1, .changes_document = true},
    {.id = "para.heading2", .label = "Heading 2", .location = "Home › Styles",
     .shortcut = "Mod+Alt+2", .params = "{}", .available = always_available,
     .run = handlers::para_heading2, .changes_document = true},
    {.id = "para.heading3", .label = "Heading 3", .location = "Home › Styles",
     .shortcut = "Mod+Alt+3", .params = "{}", .available = always_available,
     .run = handlers::para_heading3, .changes_document = true},
    {.id = "para.bullets", .label = "Bullets", .location = "Home › Paragraph",
     .shortcut = "Mod+Shift+L", .params = R"~({"kind"?: "bullet" | single char, "off"?: bool})~",
     .available = always_available,
     .run = para::handlers::bullets, .changes_document = true},
    {.id = "para.numbering", .label = "Numbering", .location = "Home › Paragraph", .shortcut = "",
     .params =
         R"~({"kind"?: "numbered|numberedParen|upperLetter|lowerLetter|lowerRoman|outline", )~"
         R"~("off"?: bool})~",
     .available = always_available,
     .run = para::handlers::numbering, .changes_document = true},
    {.id = "para.multilevel", .label = "Multilevel List", .location = "Home › Paragraph",
     .shortcut = "", .params = R"~({"kind"?: "legal|outline"})~",
     .available = always_available,
     .run = para::handlers::multilevel, .changes_document = true},
    {.id = "para.listLevel", .label = "Change List Level",
     .location = "Home › Paragraph › Bullets", .shortcut = "", .params = R"~({"level": 0-8})~",
     .available = always_available,
     .run = para::handlers::list_level, .changes_document = true},
    {.id = "para.restartNumbering", .label = "Restart at 1",
     .location = "Home › Paragraph › Numbering", .shortcut = "", .params = "{}",
     .available = always_available,
     .run = para::handlers::restart_numbering, .changes_document = true},
    {.id = "para.moveUp", .label = "Move Paragraph Up", .location = "Home › Paragraph",
     .shortcut = "Ctrl+Shift+Up", .params = "{}", .available = always_available,
     .run = para::handlers::move_up, .changes_document = true},
    {.id = "para.moveDown", .label = "Move Paragraph Down", .location = "Home › Paragraph",
     .shortcut = "Ctrl+Shift+Down", .params = "{}", .available = always_available,
     .run = para::handlers::move_down, .changes_document = true},
    {.id = "para.promote", .label = "Promote", .location = "Home › Paragraph",
     .shortcut = "Ctrl+Shift+Left", .params = "{}", .available = always_available,
     .run = para::handlers::promote, .changes_document = true},
    {.id = "para.demote", .label = "Demote", .location = "Home › Paragraph",
     .shortcut = "Ctrl+Shift+Right", .params = "{}", .available = always_available,
     .run = para::handlers::demote, .changes_document = true},
    {.id = "para.shading", .label = "Shading", .location = "Home › Paragraph", .shortcut = "",
     .params = R"~({"color": "RRGGBB" | null})~", .available = always_available,
     .run = para::handlers::shading, .changes_document = true},
    {.id = "para.borders", .label = "Borders", .location = "Home › Paragraph", .shortcut = "",
     .params =
         R"~({"kind": "bottom|top|left|right|none|all|outside|inside|horizontalLine", )~"
         R"~("width"?: pt, "color"?: "RRGGBB", "style"?: )~"
         R"~("single|double|dotted|dashed|thick|triple|dotDash|wave", "sides"?: Sides} where )~"
         R"~(Sides = {"top"|"left"|"bottom"|"right"|"between": {"style"?, "width"?: pt, )~"
         R"~("color"?: "RRGGBB"} | null}: exactly these sides (others off), instead of `kind`)~",
     .available = always_available, .run = para::handlers::borders, .changes_document = true},
    {.id = "para.sort", .label = "Sort", .location = "Home › Paragraph", .shortcut = "",
     .params = R"~({"descending"?: bool})~", .available = always_available,
     .run = para::sort, .changes_document = true},
    {.id = "para.keepNext", .label = "Keep with Next",
     .location = "Home › Paragraph › Line and Page Breaks", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = para::handlers::keep_next, .changes_document = true},
    {.id = "para.keepLines", .label = "Keep Lines Together",
     .location = "Home › Paragraph › Line and Page Breaks", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = para::handlers::keep_lines, .changes_document = true},
    {.id = "para.pageBreakBefore", .label = "Page Break Before",
     .location = "Home › Paragraph › Line and Page Breaks", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = para::handlers::page_break_before, .changes_document = true},
    {.id = "para.widowControl", .label = "Widow/Orphan Control",
     .location = "Home › Paragraph › Line and Page Breaks", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = para::handlers::widow_control, .changes_document = true},
    {.id = "para.asianTypography", .label = "Asian Typography",
     .location = "Home › Paragraph › Asian Typography", .shortcut = "",
     .params =
         R"~({"kinsoku"?: bool (East Asian line-breaking rules), "wordWrap"?: bool (false: )~"
         R"~(Latin words may break at any character), "overflowPunct"?: bool (hanging )~"
         R"~(punctuation), "topLinePunct"?: bool (compress punctuation at the start of a )~"
         R"~(line), "autoSpaceDE"?: bool (space between Asian and Latin text), "autoSpaceDN"?: )~"
         R"~(bool (space between Asian text and numbers)} — flags left out stay as they are; )~"
         R"~(returns the flags at the caret)~",
     .available = always_available, .run = para::handlers::asian_typography, .changes_document = true},
    {.id = "para.tabs", .label = "Tabs", .location = "Home › Paragraph › Paragraph",
     .shortcut = "",
     .params =
         R"~({"tabs"?: [TabStop] (replace the direct stops), "set"?: [TabStop], "clear"?: )~"
         R"~([pt], "clearAll"?: bool, "default"?: pt} where TabStop = {"pos": pt, "align"?: )~"
         R"~("left|center|right|decimal|bar", "leader"?: )~"
         R"~("none|dot|hyphen|underscore|middleDot"})~",
     .available = always_available, .run = para::tabs, .changes_document = true},
    {.id = "para.outlineLevel", .label = "Outline Level",
     .location = "Home › Paragraph › Paragraph", .shortcut = "", .params = "{}",
     .available = always_available,
     .run = para::handlers::outline_level, .changes_document = true},
    {.id = "para.set", .label = "Set Paragraph Formatting",
     .location = "Home › Paragraph › Paragraph", .shortcut = "",
     .params =
         R"~({"props": ParaProps, "onPage"?: {"align"?: )~"
         R"~("left|center|right|justify|distribute", "left"?: pt, "right"?: pt} (alignment and )~"
         R"~(indents as seen on the page: each paragraph's own direction, after `props`, says )~"
         R"~(which edge is its start)})~",
     .available = always_available, .run = para::handlers::set, .changes_document = true},
    {.id = "para.dialog", .label = "Paragraph Settings", .location = "Home › Paragraph",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = para::handlers::dialog, .changes_document = false},
    {.id = "styles.create", .label = "Create a Style", .location = "Home › Styles",
     .shortcut = "", .params = R"~({"name": string, "basedOn"?: string, "fromSelection"?: bool})~",
     .available = always_available, .run = handlers::styles_create,
     .changes_document = true},
    {.id = "styles.modify", .label = "Modify Style", .location = "Home › Styles", .shortcut = "",
     .params =
         R"~({"style": string, "chr"?: CharProps, "para"?: ParaProps, "name"?: string, )~"
         R"~("next"?: string})~",
     .available = always_available, .run = handlers::styles_modify,
     .changes_document = true},
    {.id = "styles.updateToMatch", .label = "Update Style to Match Selection",
     .location = "Home › Styles", .shortcut = "", .params = R"~({"style"?: string})~",
     .available = always_available, .run = style_match::handlers::update_to_match, .changes_document = true},
    {.id = "styles.delete", .label = "Delete Style", .location = "Home › Styles", .shortcut = "",
     .params = R"~({"style": string (name or id; custom styles only)})~",
     .available = always_available, .run = handlers::styles_delete,
     .changes_document = true},
    {.id = "styles.manage", .label = "Manage Styles", .location = "Home › Styles", .shortcut = "",
     .params =
         R"~({"sort"?: "recommended|alphabetical"} → [{id, name, type: )~"
         R"~("paragraph|character|linked|table", builtIn, inGallery, hidden, basedOn, )~"
         R"~(priority, format}])~",
     .available = always_available, .run = style_match::handlers::manage, .changes_document = false},
    {.id = "styles.setVisibility", .label = "Show or Hide Style", .location = "Home › Styles",
     .shortcut = "",
     .params =
         R"~({"style": string, "gallery"?: bool (Styles gallery, w:qFormat), "hidden"?: bool )~"
         R"~((hidden from style lists, w:semiHidden)})~",
     .available = always_available, .run = handlers::styles_set_visibility,
     .changes_document = true},
    {.id = "styles.list", .label = "Styles", .location = "Home › Styles", .shortcut = "",
     .params = "{}", .available = always_available, .run = style_match::handlers::list,
     .changes_document = false},
    {.id = "styles.pane", .label = "Styles Pane", .location = "Home › Styles",
     .shortcut = "Mod+Alt+Shift+S", .params = "{}", .available = always_available,
     .run = handlers::styles_pane, .changes_document = false},
    {.id = "styles.apply", .label = "Apply Styles", .location = "Home › Styles", .shortcut = "",
     .params = R"~({"style"?: string (name or id)})~", .available = always_available,
     .run = handlers::styles_apply, .changes_document = false},
    {.id = "styles.addToGallery", .label = "Add to Style Gallery", .location = "Home › Styles",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::styles_add_to_gallery, .changes_document = true},
};

// list.get answers with levels in the form list.define accepts, so a list can be read, altered and
// sent back with its "num" to change it in place; without "num" a new list is made. The position
// in "levels" is the level, up to nine, and a field left out keeps the base list's value. "apply"
// is true unless given, so a call meant only to define a list must say false. In "text", "%1.%2."
// shows the numbers of levels 1 and 2, such as "3.4.". The records come from two modules, `lists`
// and `inspector`.
constexpr CommandSpec LISTS_AND_INSPECTOR[] = {
    {.id = "list.define", .label = "Define New Multilevel List",
     .location = "Home › Paragraph › Multilevel List", .shortcut = "",
     .params =
         R"~({"levels": [{"format"?: "decimal|lowerLetter|upperLetter|lowerRoman|upperRoman|dec)~"
         R"~(imalZero|ordinal|bullet|none", "text"?: "%1.%2." (%n = level n's number; the )~"
         R"~(bullet character for bullet), "start"?: n, "restartAfter"?: 0-8 (0 = never; omit )~"
         R"~(= the level above), "style"?: paragraph style linked to the level | null, )~"
         R"~("align"?: "left|center|right", "alignedAt"?: pt, "indentAt"?: pt, "follow"?: )~"
         R"~("tab|space|nothing", "tabAt"?: pt | null, "font"?: string | null, "bold"?: bool, )~"
         R"~("italic"?: bool, "color"?: "RRGGBB" | null, "legal"?: bool}, …] (index = level, )~"
         R"~(up to 9; fields left out keep the base list's), "num"?: list id to change in )~"
         R"~(place (default: a new list), "apply"?: bool (default true: number the selected )~"
         R"~(paragraphs), "name"?: string})~",
     .available = always_available, .run = lists::handlers::define, .changes_document = true},
    {.id = "list.get", .label = "List Definition",
     .location = "Home › Paragraph › Multilevel List", .shortcut = "",
     .params =
         R"~({"num"?: list id (default: the caret's list)} → {"num", "levels": [as )~"
         R"~(list.define]})~",
     .available = always_available, .run = lists::handlers::get, .changes_document = false},
    {.id = "list.multilevelPreset", .label = "Multilevel List Library",
     .location = "Home › Paragraph › Multilevel List", .shortcut = "",
     .params =
         R"~({"preset": "headings" (1 / 1.1 / 1.1.1) | "article" (Article I. / Section 1.01 / )~"
         R"~((a)) | "outlineHeadings" (I. / A. / 1.) | "chapter" (Chapter 1, lower levels )~"
         R"~(unnumbered)} — a new list whose nine levels are linked to Heading 1–9: every )~"
         R"~(paragraph in those styles is numbered, selected paragraphs already in a Heading )~"
         R"~(style keep it, and any other selected paragraph becomes Heading 1 (the first )~"
         R"~(level))~",
     .available = always_available, .run = lists::handlers::multilevel_preset, .changes_document = true},
    {.id = "styles.inspector", .label = "Style Inspector", .location = "Home › Styles",
     .shortcut = "Shift+F1", .params = R"~({"value"?: bool (show/hide the pane)})~",
     .available = always_available, .run = inspector::handlers::inspector, .changes_document = false},
    {.id = "styles.inspect", .label = "Inspect Styles at Selection",
     .location = "Home › Styles › Style Inspector", .shortcut = "", .params = "{}",
     .available = always_available, .run = inspector::handlers::inspect, .changes_document = false},
    {.id = "styles.inspectorClear", .label = "Clear Formatting Level",
     .location = "Home › Styles › Style Inspector", .shortcut = "",
     .params =
         R"~({"level": "paragraphStyle|paragraphFormatting|characterStyle|characterFormatting"})~",
     .available = always_available, .run = inspector::handlers::clear,
     .changes_document = true},
};

// Every record here is available at any time and leaves the document unmarked, table.viewGridlines
// included, since it alters what is shown and not the table. view.zoom takes a percentage or a
// named fit; zoom100, onePage, multiplePages and pageWidth are separate records without parameters
// that a plain button can run. view.stylesPane and styles.pane in PARA_SPECS are two records with
// different handlers, so a change to one doesn't reach the other. view.fieldCodes, view.immersive,
// view.vertical and view.sideToSide are found in other lists.
constexpr CommandSpec VIEW_SPECS[] = {

    {.id = "view.marks", .label = "Show/Hide ¶", .location = "Home › Paragraph",
     .shortcut = "Mod+Shift+8 / Mod+8", .params = "{}", .available = always_available,
     .run = view::handlers::marks, .changes_document = false},
    {.id = "view.printLayout", .label = "Print Layout", .location = "View › Views",
     .shortcut = "Mod+Alt+P", .params = "{}", .available = always_available,
     .run = view::handlers::print_layout, .changes_document = false},
    {.id = "view.webLayout", .label = "Web Layout", .location = "View › Views", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::web_layout,
     .changes_document = false},
    {.id = "view.draft", .label = "Draft", .location = "View › Views", .shortcut = "Mod+Alt+N",
     .params = "{}", .available = always_available, .run = view::handlers::draft,
     .changes_document = false},
    {.id = "view.outline", .label = "Outline", .location = "View › Views",
     .shortcut = "Mod+Alt+O", .params = "{}", .available = always_available,
     .run = view::handlers::outline, .changes_document = false},
    {.id = "view.readMode", .label = "Read Mode", .location = "View › Views", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::read_mode,
     .changes_document = false},
    {.id = "view.readColumnWidth", .label = "Reading Column Width",
     .location = "Reading › Layout", .shortcut = "",
     .params = R"~({"value": "auto" | "narrow" | "medium" | "wide" | "page"})~",
     .available = always_available, .run = view::handlers::read_column_width, .changes_document = false},
    {.id = "view.readTextSize", .label = "Reading Text Size", .location = "Reading › Layout",
     .shortcut = "", .params = R"~({"value": percent (75–150)})~",
     .available = always_available, .run = view::handlers::read_text_size, .changes_document = false},
    {.id = "view.readLineSpacing", .label = "Reading Line Spacing",
     .location = "Reading › Layout", .shortcut = "",
     .params = R"~({"value": "document" | 1.0 | 1.25 | 1.5 | 2.0})~",
     .available = always_available, .run = view::handlers::read_line_spacing, .changes_document = false},
    {.id = "view.readPageColor", .label = "Reading Page Color", .location = "Reading › Layout",
     .shortcut = "", .params = R"~({"value": "none" | "sepia" | "inverse"})~",
     .available = always_available, .run = view::handlers::read_page_color, .changes_document = false},
    {.id = "view.hideWhiteSpace", .label = "Hide White Space", .location = "View › Show",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = view::handlers::hide_white_space, .changes_document = false},
    {.id = "view.focus", .label = "Focus", .location = "View › Immersive", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = view::handlers::focus, .changes_document = false},
    {.id = "view.fullScreenView", .label = "Full Screen View", .location = "View › Immersive",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = view::handlers::full_screen_view, .changes_document = false},
    {.id = "view.ruler", .label = "Ruler", .location = "View › Show", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::ruler,
     .changes_document = false},
    {.id = "view.gridlines", .label = "Gridlines", .location = "View › Show", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = view::handlers::gridlines, .changes_document = false},
    {.id = "table.viewGridlines", .label = "View Gridlines", .location = "Table Layout › Table",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = view::handlers::table_gridlines, .changes_document = false},
    {.id = "view.navigationPane", .label = "Navigation Pane", .location = "View › Show",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = view::handlers::navigation_pane, .changes_document = false},
    {.id = "view.zoom", .label = "Zoom", .location = "View › Zoom", .shortcut = "",
     .params = R"~({"value": percent (10-500) | "pageWidth" | "onePage" | "multiplePages"})~",
     .available = always_available, .run = view::handlers::zoom, .changes_document = false},
    {.id = "view.zoom100", .label = "100%", .location = "View › Zoom", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::zoom100,
     .changes_document = false},
    {.id = "view.zoomIn", .label = "Zoom In", .location = "View › Zoom", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::zoom_in,
     .changes_document = false},
    {.id = "view.zoomOut", .label = "Zoom Out", .location = "View › Zoom", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::zoom_out,
     .changes_document = false},
    {.id = "view.onePage", .label = "One Page", .location = "View › Zoom", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::one_page,
     .changes_document = false},
    {.id = "view.multiplePages", .label = "Multiple Pages", .location = "View › Zoom",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = view::handlers::multiple_pages, .changes_document = false},
    {.id = "view.pageWidth", .label = "Page Width", .location = "View › Zoom", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::page_width,
     .changes_document = false},
    {.id = "view.darkMode", .label = "Switch Modes", .location = "View › Dark Mode",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = view::handlers::dark_mode, .changes_document = false},
    {.id = "view.interfaceTheme", .label = "Interface Theme", .location = "View › Dark Mode",
     .shortcut = "",
     .params = R"~({"value"?: "light" | "dark" | "system"; without it, toggles light and dark})~",
     .available = always_available, .run = view::handlers::interface_theme, .changes_document = false},
    {.id = "view.stylesPane", .label = "Styles Pane", .location = "Home › Styles", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::styles_pane,
     .changes_document = false},
    {.id = "view.commentsPane", .label = "Comments Pane", .location = "Review › Comments",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = view::handlers::comments_pane, .changes_document = false},
    {.id = "view.accessibilityPane", .label = "Accessibility Pane",
     .location = "Review › Accessibility", .shortcut = "", .params = R"~({"value"?: bool})~",
     .available = always_available, .run = view::handlers::accessibility_pane, .changes_document = false},
    {.id = "view.altTextPane", .label = "Alt Text Pane", .location = "Review › Accessibility",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = view::handlers::alt_text_pane, .changes_document = false},
    {.id = "view.formatShapePane", .label = "Format Shape Pane",
     .location = "Shape Format › Shape Styles", .shortcut = "", .params = R"~({"value"?: bool})~",
     .available = always_available, .run = view::handlers::format_shape_pane, .changes_document = false},
    {.id = "view.newWindow", .label = "New Window", .location = "View › Window", .shortcut = "",
     .params = "{}", .available = always_available, .run = view::handlers::new_window,
     .changes_document = false},
    {.id = "view.split", .label = "Split", .location = "View › Window", .shortcut = "Mod+Alt+S",
     .params = "{}", .available = always_available, .run = view::handlers::split,
     .changes_document = false},
    {.id = "view.fullScreen", .label = "Full Screen", .location = "View › Window",
     .shortcut = "Mod+Ctrl+F / F11", .params = R"~({"value"?: bool})~",
     .available = always_available, .run = view::handlers::full_screen, .changes_document = false},
    {.id = "view.state", .label = "View State", .location = "View", .shortcut = "", .params = "{}",
     .available = always_available, .run = view::handlers::state, .changes_document = false},
    {.id = "view.numeral", .label = "Numerals", .location = "File › Options › Advanced",
     .shortcut = "", .params = R"~({"value"?: "arabic|hindi|context|system"})~",
     .available = always_available, .run = view::handlers::numeral, .changes_document = false},
};

// Two kinds of command stand side by side. Promoting, demoting, setting a level and moving alter
// paragraphs, so they are marked as changes and can be run in any view. Expanding, collapsing,
// filtering by level and closing affect only how the outline is shown, so they require Outline
// view and aren't marked. outline.state can be asked for anywhere. showLevel1 to showLevel9 each
// have a record and handler of their own, so their shortcuts need no parameters; showLevel takes
// the level as an argument. "block" is a paragraph index in the body and defaults to the
// selection.
constexpr CommandSpec OUTLINE_SPECS[] = {

    {.id = "outline.promoteToHeading1", .label = "Promote to Heading 1",
     .location = "Outlining › Outline Tools", .shortcut = "", .params = "{}",
     .available = always_available, .run = outline::handlers::promote_to_heading1, .changes_document = true},
    {.id = "outline.promote", .label = "Promote", .location = "Outlining › Outline Tools",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = outline::handlers::promote, .changes_document = true},
    {.id = "outline.demote", .label = "Demote", .location = "Outlining › Outline Tools",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = outline::handlers::demote, .changes_document = true},
    {.id = "outline.demoteToBody", .label = "Demote to Body Text",
     .location = "Outlining › Outline Tools", .shortcut = "", .params = "{}",
     .available = always_available, .run = outline::handlers::demote_to_body, .changes_document = true},
    {.id = "outline.level", .label = "Outline Level", .location = "Outlining › Outline Tools",
     .shortcut = "", .params = R"~({"level": 1-9 | "body"})~",
     .available = always_available, .run = outline::handlers::level, .changes_document = true},
    {.id = "outline.moveUp", .label = "Move Up", .location = "Outlining › Outline Tools",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = outline::handlers::move_up, .changes_document = true},
    {.id = "outline.moveDown", .label = "Move Down", .location = "Outlining › Outline Tools",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = outline::handlers::move_down, .changes_document = true},
    {.id = "outline.expand", .label = "Expand", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+=",
     .params = R"~({"block"?: body paragraph index (default: the selection)})~",
     .available = checks::in_outline_view, .run = outline::handlers::expand, .changes_document = false},
    {.id = "outline.collapse", .label = "Collapse", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+-",
     .params = R"~({"block"?: body paragraph index (default: the selection)})~",
     .available = checks::in_outline_view, .run = outline::handlers::collapse, .changes_document = false},
    {.id = "outline.toggle", .label = "Expand or Collapse Heading",
     .location = "Outlining › Outline Tools", .shortcut = "",
     .params = R"~({"block"?: body paragraph index (default: the selection)})~",
     .available = checks::in_outline_view, .run = outline::handlers::toggle, .changes_document = false},
    {.id = "outline.selectSubtree", .label = "Select Heading and Content",
     .location = "Outlining › Outline Tools", .shortcut = "",
     .params = R"~({"block"?: body paragraph index (default: the selection)})~",
     .available = checks::in_outline_view, .run = outline::handlers::select_subtree, .changes_document = false},
    {.id = "outline.showLevel", .label = "Show Level", .location = "Outlining › Outline Tools",
     .shortcut = "", .params = R"~({"level": 1-9 | "all"})~", .available = checks::in_outline_view,
     .run = outline::handlers::show_level, .changes_document = false},
    {.id = "outline.showLevel1", .label = "Show Level 1", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+1", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level1, .changes_document = false},
    {.id = "outline.showLevel2", .label = "Show Level 2", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+2", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level2, .changes_document = false},
    {.id = "outline.showLevel3", .label = "Show Level 3", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+3", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level3, .changes_document = false},
    {.id = "outline.showLevel4", .label = "Show Level 4", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+4", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level4, .changes_document = false},
    {.id = "outline.showLevel5", .label = "Show Level 5", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+5", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level5, .changes_document = false},
    {.id = "outline.showLevel6", .label = "Show Level 6", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+6", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level6, .changes_document = false},
    {.id = "outline.showLevel7", .label = "Show Level 7", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+7", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level7, .changes_document = false},
    {.id = "outline.showLevel8", .label = "Show Level 8", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+8", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level8, .changes_document = false},
    {.id = "outline.showLevel9", .label = "Show Level 9", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+9", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_level9, .changes_document = false},
    {.id = "outline.showAll", .label = "Show All Levels", .location = "Outlining › Outline Tools",
     .shortcut = "Alt+Shift+A", .params = "{}", .available = checks::in_outline_view,
     .run = outline::handlers::show_all, .changes_document = false},
    {.id = "outline.firstLineOnly", .label = "Show First Line Only",
     .location = "Outlining › Outline Tools", .shortcut = "", .params = R"~({"value"?: bool})~",
     .available = checks::in_outline_view, .run = outline::handlers::first_line_only, .changes_document = false},
    {.id = "outline.showFormatting", .label = "Show Text Formatting",
     .location = "Outlining › Outline Tools", .shortcut = "", .params = R"~({"value"?: bool})~",
     .available = checks::in_outline_view, .run = outline::handlers::show_formatting, .changes_document = false},
    {.id = "outline.close", .label = "Close Outline View", .location = "Outlining › Close",
     .shortcut = "", .params = "{}", .available = checks::in_outline_view, .run = outline::handlers::close,
     .changes_document = false},
    {.id = "outline.state", .label = "Outline State", .location = "Outlining", .shortcut = "",
     .params = "{}", .available = always_available, .run = outline::handlers::state,
     .changes_document = false},
};

// changes_document belongs to the record and not to the single call: insert.icon without an id
// merely lists the library and is still marked true. Two records have a condition: a text box
// can't go inside a text box, and a drop cap needs a suitable paragraph. insert.link's "heading"
// takes a block reported by link.targets, so that command is run first. Page numbers for headers
// and footers count from 0. insert.closeHeader and insert.removeEmptyHeaders share a label, but
// only the second is marked as a change. insert.pageBreak has no shortcut, as Mod+Enter belongs to
// text.pageBreak.
constexpr CommandSpec INSERT_SPECS[] = {

    {.id = "insert.pageBreak", .label = "Page Break", .location = "Insert › Pages",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = insert::page_break, .changes_document = true},
    {.id = "insert.blankPage", .label = "Blank Page", .location = "Insert › Pages",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = insert::blank_page, .changes_document = true},
    {.id = "insert.coverPage", .label = "Cover Page", .location = "Insert › Pages",
     .shortcut = "", .params = R"~({"title"?: string, "subtitle"?: string, "author"?: string})~",
     .available = always_available, .run = insert::cover_page, .changes_document = true},
    {.id = "insert.table", .label = "Table", .location = "Insert › Tables", .shortcut = "",
     .params = R"~({"rows": n, "cols": n, "style"?: string})~",
     .available = always_available, .run = handlers::insert_table,
     .changes_document = true},
    {.id = "insert.picture", .label = "Pictures", .location = "Insert › Illustrations",
     .shortcut = "",
     .params = R"~({"path"?: string, "data"?: base64, "width"?: pt, "alt"?: string})~",
     .available = always_available, .run = handlers::insert_picture,
     .changes_document = true},
    {.id = "insert.icon", .label = "Icons", .location = "Insert › Illustrations", .shortcut = "",
     .params =
         R"~({"id"?: string (omit to list the library), "color"?: "RRGGBB", "size"?: pt, )~"
         R"~("query"?: string, "category"?: string})~",
     .available = always_available, .run = handlers::insert_icon, .changes_document = true},
    {.id = "insert.shape", .label = "Shapes", .location = "Insert › Illustrations",
     .shortcut = "",
     .params =
         R"~({"kind": "rectangle|roundedRectangle|ellipse|triangle|diamond|line|arrow|star|hear)~"
         R"~(t|straightConnector|elbowConnector|curvedConnector", "width"?: pt, "height"?: pt, )~"
         R"~("fill"?: "RRGGBB", "stroke"?: "RRGGBB", "arrow"?: "none"|"start"|"end"|"both" )~"
         R"~((lines and connectors; glue a connector's ends with shape.connect)})~",
     .available = always_available, .run = handlers::insert_shape,
     .changes_document = true},
    {.id = "insert.textBox", .label = "Text Box", .location = "Insert › Text", .shortcut = "",
     .params = R"~({"text"?: string, "width"?: pt, "height"?: pt})~",
     .available = checks::text_box_allowed, .run = handlers::insert_text_box,
     .changes_document = true},
    {.id = "insert.link", .label = "Link", .location = "Insert › Links", .shortcut = "Mod+K",
     .params =
         R"~({"url": string} | {"bookmark": name} | {"heading": block (see link.targets)} | )~"
         R"~({"top": true}, "text"?: string (Place in This Document: a bookmark, a heading or )~"
         R"~(the top of the document))~",
     .available = always_available, .run = handlers::insert_link, .changes_document = true},
    {.id = "link.targets", .label = "Link", .location = "Insert › Links", .shortcut = "",
     .params = "{}", .available = always_available, .run = handlers::link_targets,
     .changes_document = false},
    {.id = "insert.removeLink", .label = "Remove Hyperlink", .location = "Insert › Links",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::insert_remove_link, .changes_document = true},
    {.id = "insert.bookmark", .label = "Bookmark", .location = "Insert › Links",
     .shortcut = "Mod+Shift+F5", .params = R"~({"name": string})~",
     .available = always_available, .run = handlers::insert_bookmark,
     .changes_document = true},
    {.id = "insert.deleteBookmark", .label = "Delete Bookmark", .location = "Insert › Links",
     .shortcut = "", .params = R"~({"name": string})~", .available = always_available,
     .run = handlers::insert_delete_bookmark, .changes_document = true},
    {.id = "insert.header", .label = "Header", .location = "Insert › Header & Footer",
     .shortcut = "", .params = R"~({"text"?: string, "preset"?: "blank|blankThree|title"})~",
     .available = always_available, .run = insert::header, .changes_document = true},
    {.id = "insert.footer", .label = "Footer", .location = "Insert › Header & Footer",
     .shortcut = "", .params = R"~({"text"?: string, "preset"?: "blank|blankThree|pageNumber"})~",
     .available = always_available, .run = insert::footer, .changes_document = true},
    {.id = "insert.pageNumber", .label = "Page Number", .location = "Insert › Header & Footer",
     .shortcut = "",
     .params =
         R"~({"position"?: "top|bottom|current", "align"?: "left|center|right", "format"?: "x )~"
         R"~(of y"})~",
     .available = always_available, .run = insert::page_number, .changes_document = true},
    {.id = "insert.editHeader", .label = "Edit Header",
     .location = "Insert › Header & Footer › Header", .shortcut = "",
     .params =
         R"~({"page"?: number (0-based: the header that page shows, created if it has none)})~",
     .available = always_available, .run = insert::edit_header, .changes_document = false},
    {.id = "insert.editFooter", .label = "Edit Footer",
     .location = "Insert › Header & Footer › Footer", .shortcut = "",
     .params =
         R"~({"page"?: number (0-based: the footer that page shows, created if it has none)})~",
     .available = always_available, .run = insert::edit_footer, .changes_document = false},
    {.id = "insert.createHeader", .label = "Header", .location = "Insert › Header & Footer",
     .shortcut = "",
     .params =
         R"~({"page"?: number (0-based; default: the caret's section)} — the header that )~"
         R"~(page shows, created if it has none, with the caret in it)~",
     .available = always_available, .run = insert::create_header, .changes_document = true},
    {.id = "insert.createFooter", .label = "Footer", .location = "Insert › Header & Footer",
     .shortcut = "",
     .params =
         R"~({"page"?: number (0-based; default: the caret's section)} — the footer that )~"
         R"~(page shows, created if it has none, with the caret in it)~",
     .available = always_available, .run = insert::create_footer, .changes_document = true},
    {.id = "insert.closeHeader", .label = "Close Header and Footer", .location = "Header & Footer",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = insert::close_header, .changes_document = false},
    {.id = "insert.removeEmptyHeaders", .label = "Close Header and Footer",
     .location = "Header & Footer", .shortcut = "", .params = "{}",
     .available = always_available, .run = insert::remove_empty_headers, .changes_document = true},
    {.id = "insert.removeHeader", .label = "Remove Header",
     .location = "Insert › Header & Footer › Header", .shortcut = "", .params = "{}",
     .available = always_available, .run = insert::remove_header, .changes_document = true},
    {.id = "insert.removeFooter", .label = "Remove Footer",
     .location = "Insert › Header & Footer › Footer", .shortcut = "", .params = "{}",
     .available = always_available, .run = insert::remove_footer, .changes_document = true},
    {.id = "insert.dateTime", .label = "Date & Time", .location = "Insert › Text", .shortcut = "",
     .params = R"~({"format"?: "M/d/yyyy", "update"?: bool})~",
     .available = always_available, .run = field_handlers::date_time, .changes_document = true},
    {.id = "insert.symbol", .label = "Symbol", .location = "Insert › Symbols", .shortcut = "",
     .params = R"~({"char": string, "font"?: family (the symbol's own font)})~",
     .available = always_available, .run = field_handlers::symbol, .changes_document = true},
    {.id = "insert.field", .label = "Field", .location = "Insert › Text › Quick Parts",
     .shortcut = "Mod+F9", .params = R"~({"instr": string, "result"?: string})~",
     .available = always_available, .run = field_handlers::field, .changes_document = true},
    {.id = "insert.dateField", .label = "Insert Date Field",
     .location = "Insert › Text › Quick Parts", .shortcut = "Ctrl+Shift+D", .params = "{}",
     .available = always_available, .run = field_handlers::date_field, .changes_document = true},
    {.id = "insert.timeField", .label = "Insert Time Field",
     .location = "Insert › Text › Quick Parts", .shortcut = "Ctrl+Shift+T", .params = "{}",
     .available = always_available, .run = field_handlers::time_field, .changes_document = true},
    {.id = "insert.pageField", .label = "Insert Page Field",
     .location = "Insert › Text › Quick Parts", .shortcut = "Ctrl+Shift+P", .params = "{}",
     .available = always_available, .run = field_handlers::page_field, .changes_document = true},
    {.id = "insert.dropCap", .label = "Drop Cap", .location = "Insert › Text", .shortcut = "",
     .params =
         R"~({"position"?: "none"|"dropped"|"margin" (default dropped), "lines"?: 1..10 )~"
         R"~((default 3; 0 = none), "distance"?: pt from the text (0..1584, default 0), )~"
         R"~("font"?: family (omit for the text's font)})~",
     .available = checks::drop_cap_possible, .run = field_handlers::drop_cap, .changes_document = true},
    {.id = "insert.horizontalLine", .label = "Horizontal Line",
     .location = "Home › Paragraph › Borders", .shortcut = "", .params = "{}",
     .available = always_available, .run = field_handlers::horizontal_line, .changes_document = true},
    {.id = "insert.textFromFile", .label = "Text from File",
     .location = "Insert › Text › Object", .shortcut = "", .params = R"~({"path": string})~",
     .available = always_available, .run = field_handlers::text_from_file, .changes_document = true},
};

// The checks follow the life of an equation. insert.equation, the symbol, structure, conversion
// and gallery records can be run at any time. Opening, laying out, numbering, setting and reading
// need an equation at the caret. Typing, moving, deleting and leaving need one being edited. Since
// equation_at_caret also passes during editing, the middle group works in both states. Ids for
// insertStructure come from equation.gallery, and the actions for equation.structure from
// structureActions, so those are asked first. Moves and mode switches aren't marked as changes.
constexpr CommandSpec EQUATION_SPECS[] = {

    {.id = "insert.equation", .label = "Equation", .location = "Insert › Symbols",
     .shortcut = "Alt+=",
     .params =
         R"~({"linear"?: string, "latex"?: string, "builtin"?: )~"
         R"~("pythagoras|area|quadratic|binomial|expansion|euler|derivative|taylor|gaussian|fou)~"
         R"~(rier|trig1|trig2|normal|bayes", "display"?: bool, "edit"?: bool (default true)})~",
     .available = always_available, .run = handlers::insert_equation, .changes_document = true},
    {.id = "equation.edit", .label = "Edit Equation", .location = "Equation", .shortcut = "",
     .params = R"~({"pos"?: {"path": [[node, child]…], "off": n}})~",
     .available = checks::equation_at_caret, .run = handlers::equation_edit, .changes_document = false},
    {.id = "equation.exit", .label = "Leave Equation", .location = "Equation", .shortcut = "",
     .params = R"~({"before"?: bool})~", .available = checks::editing_equation,
     .run = handlers::equation_exit, .changes_document = false},
    {.id = "equation.type", .label = "Type in Equation", .location = "Equation", .shortcut = "",
     .params = R"~({"text": string})~", .available = checks::editing_equation,
     .run = handlers::equation_type, .changes_document = true},
    {.id = "equation.insertStructure", .label = "Insert Structure",
     .location = "Equation › Structures", .shortcut = "",
     .params = R"~({"id"?: string (see equation.gallery), "linear"?: string, "latex"?: string})~",
     .available = always_available, .run = handlers::equation_insert_structure, .changes_document = true},
    {.id = "equation.insertSymbol", .label = "Insert Symbol", .location = "Equation › Symbols",
     .shortcut = "", .params = R"~({"char": string})~", .available = always_available,
     .run = handlers::equation_insert_symbol, .changes_document = true},
    {.id = "equation.move", .label = "Move in Equation", .location = "Equation", .shortcut = "",
     .params = R"~({"dir": "left|right|up|down|home|end|next|prev"})~",
     .available = checks::editing_equation, .run = handlers::equation_move, .changes_document = false},
    {.id = "equation.backspace", .label = "Delete Back in Equation", .location = "Equation",
     .shortcut = "", .params = "{}", .available = checks::editing_equation,
     .run = handlers::equation_backspace, .changes_document = true},
    {.id = "equation.delete", .label = "Delete in Equation", .location = "Equation", .shortcut = "",
     .params = "{}", .available = checks::editing_equation, .run = handlers::equation_delete,
     .changes_document = true},
    {.id = "equation.deleteSurrounding", .label = "Delete Around Caret in Equation",
     .location = "Equation", .shortcut = "", .params = R"~({"before": n, "after": n})~",
     .available = checks::editing_equation, .run = handlers::equation_delete_surrounding, .changes_document = true},
    {.id = "equation.enter", .label = "Enter in Equation", .location = "Equation", .shortcut = "",
     .params = "{}", .available = checks::editing_equation, .run = handlers::equation_enter,
     .changes_document = true},
    {.id = "equation.convert", .label = "Convert", .location = "Equation › Conversions",
     .shortcut = "", .params = R"~({"to": "professional|linear", "all"?: bool})~",
     .available = always_available, .run = handlers::equation_convert, .changes_document = true},
    {.id = "equation.inputFormat", .label = "Input Format", .location = "Equation › Conversions",
     .shortcut = "", .params = R"~({"format": "unicode|latex"})~",
     .available = always_available, .run = handlers::equation_input_format, .changes_document = false},
    {.id = "equation.normalText", .label = "Normal Text", .location = "Equation › Tools",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = handlers::equation_normal_text, .changes_document = false},
    {.id = "equation.display", .label = "Change to Display", .location = "Equation", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = checks::equation_at_caret,
     .run = handlers::equation_display, .changes_document = true},
    {.id = "equation.justify", .label = "Justification", .location = "Equation", .shortcut = "",
     .params = R"~({"jc": "centerGroup|center|left|right"})~",
     .available = checks::equation_at_caret, .run = handlers::equation_justify, .changes_document = true},
    {.id = "equation.number", .label = "Equation Number", .location = "Equation", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = checks::equation_at_caret,
     .run = handlers::equation_number, .changes_document = true},
    {.id = "equation.set", .label = "Set Equation", .location = "Equation", .shortcut = "",
     .params = R"~({"linear"?: string, "latex"?: string})~", .available = checks::equation_at_caret,
     .run = handlers::equation_set, .changes_document = true},
    {.id = "equation.get", .label = "Equation Info", .location = "Equation", .shortcut = "",
     .params = "{}", .available = checks::equation_at_caret, .run = handlers::equation_get,
     .changes_document = false},
    {.id = "equation.gallery", .label = "Equation Gallery", .location = "Equation › Structures",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::equation_gallery, .changes_document = false},
    {.id = "equation.structureActions", .label = "Structure Actions", .location = "Equation",
     .shortcut = "", .params = "{}", .available = checks::editing_equation,
     .run = handlers::equation_structure_actions, .changes_document = false},
    {.id = "equation.structure", .label = "Change Structure", .location = "Equation",
     .shortcut = "",
     .params = R"~({"action": string (see equation.structureActions), "level"?: n})~",
     .available = checks::editing_equation, .run = handlers::equation_structure, .changes_document = true},
};

// Sizes are in points, 72 to the inch: the limits 7.2 and 1584 for a page side are 0.1 and 22
// inches. charSpace is in 4096ths of a point, so 2048 adds half a point to each character's pitch.
// layout.pageSetup replaces the whole section, so a caller sends the complete properties; it
// refuses some values and clamps others, as its text lists. manualHyphenation is called over and
// over, from a position each time, until it answers "done". That command and layout.section only
// report. break_ avoids a C++ keyword.
constexpr CommandSpec PAGE_SPECS[] = {

    {.id = "layout.margins", .label = "Margins", .location = "Layout › Page Setup",
     .shortcut = "",
     .params =
         R"~({"preset"?: "normal|narrow|moderate|wide|mirrored|office2003", "top"?: pt, )~"
         R"~("bottom"?: pt, "left"?: pt, "right"?: pt, "gutter"?: pt, "mirror"?: bool})~",
     .available = always_available, .run = page::handlers::margins, .changes_document = true},
    {.id = "layout.orientation", .label = "Orientation", .location = "Layout › Page Setup",
     .shortcut = "", .params = R"~({"value": "portrait|landscape"})~",
     .available = always_available, .run = page::handlers::orientation, .changes_document = true},
    {.id = "layout.size", .label = "Size", .location = "Layout › Page Setup", .shortcut = "",
     .params =
         R"~({"name"?: "Letter|Legal|A4|…", "width"?: pt, "height"?: pt} (each side clamped )~"
         R"~(to 7.2–1584 pt, 0.1–22 in; the section keeps its orientation))~",
     .available = always_available, .run = page::handlers::size, .changes_document = true},
    {.id = "layout.columns", .label = "Columns", .location = "Layout › Page Setup",
     .shortcut = "",
     .params =
         R"~({"count": 1-12, "space"?: pt, "separator"?: bool, "preset"?: "left|right", )~"
         R"~("widths"?: [[width pt, space after pt], …] (unequal columns; sets the count), )~"
         R"~("apply"?: "section|document|forward|selection"} (default: selection when text is )~"
         R"~(selected in the main text — section breaks around it — else section))~",
     .available = always_available, .run = page::handlers::columns, .changes_document = true},
    {.id = "layout.break", .label = "Breaks", .location = "Layout › Page Setup", .shortcut = "",
     .params = R"~({"kind": "page|column|textWrapping|nextPage|continuous|evenPage|oddPage"})~",
     .available = always_available, .run = page::handlers::break_, .changes_document = true},
    {.id = "layout.lineNumbers", .label = "Line Numbers", .location = "Layout › Page Setup",
     .shortcut = "",
     .params =
         R"~({"value"?: "none|continuous|restartPage|restartSection", "start"?: 1-32767, )~"
         R"~("countBy"?: 1-100, "distance"?: pt (0 = auto)})~",
     .available = always_available, .run = page::handlers::line_numbers, .changes_document = true},
    {.id = "layout.hyphenation", .label = "Hyphenation", .location = "Layout › Page Setup",
     .shortcut = "",
     .params =
         R"~({"value"?: bool (automatic; toggles when nothing is given), "zone"?: pt, "caps"?: )~"
         R"~(bool (hyphenate words in capitals), "limit"?: n (consecutive hyphens, 0 = no )~"
         R"~(limit)})~",
     .available = always_available, .run = page::handlers::hyphenation, .changes_document = true},
    {.id = "layout.manualHyphenation", .label = "Manual Hyphenation",
     .location = "Layout › Page Setup › Hyphenation", .shortcut = "",
     .params =
         R"~({"from"?: Pos (default: the caret)} → the next word at a line end that could be )~"
         R"~(hyphenated: {"word", "pos", "points": [char index], "suggest": char index} or )~"
         R"~({"done": true})~",
     .available = always_available, .run = page::handlers::manual_hyphenation, .changes_document = false},
    {.id = "layout.pageSetup", .label = "Page Setup", .location = "Layout › Page Setup",
     .shortcut = "",
     .params =
         R"~({"section"?: SectionProps} (replaces the whole section, headers and footers )~"
         R"~(included; checked like Size, Margins, Columns, Line Numbers, Footnotes and Page )~"
         R"~(Borders: non-finite numbers and margins that leave no room for text are refused; )~"
         R"~(page sides 7.2–1584 pt, 1–12 columns with 0–300 pt gaps, )~"
         R"~(header/footer/gutter 0–1584 pt, page border width 0.25–6 pt and distance )~"
         R"~(0–31 pt, note start 1–32767, line numbers start 1–32767, countBy 1–100, )~"
         R"~(distance 0–1584 pt are clamped))~",
     .available = always_available, .run = page::handlers::page_setup, .changes_document = true},
    {.id = "layout.verticalAlign", .label = "Vertical Alignment",
     .location = "Layout › Page Setup › Layout", .shortcut = "",
     .params =
         R"~({"value": "top|center|justify|bottom"} (also both|justified; anything else is )~"
         R"~(top). Justified shares each page's spare room between its paragraphs and tables)~",
     .available = always_available, .run = page::handlers::vertical_align, .changes_document = true},
    {.id = "layout.sectionRtl", .label = "Right-to-Left Section",
     .location = "Layout › Page Setup", .shortcut = "",
     .params =
         R"~({"value"?: bool} (true: the section's columns run right to left; without a value )~"
         R"~(it toggles))~",
     .available = always_available, .run = page::handlers::section_rtl, .changes_document = true},
    {.id = "layout.textDirection", .label = "Text Direction", .location = "Layout › Page Setup",
     .shortcut = "",
     .params =
         R"~({"value"?: "horizontal|down|up"} (also lrTb|tbRl|btLr; down: rotate all text )~"
         R"~(90°, lines top to bottom stacking right to left; up: 270°; default: the next )~"
         R"~(after the current). In a table cell it turns the selected cells, in a text box )~"
         R"~(the box; anywhere else the section(s) of the selection)~",
     .available = always_available, .run = page::handlers::text_direction, .changes_document = true},
    {.id = "layout.differentFirstPage", .label = "Different First Page",
     .location = "Header & Footer › Options", .shortcut = "", .params = "{}",
     .available = always_available, .run = page::handlers::different_first_page, .changes_document = true},
    {.id = "layout.differentOddEven", .label = "Different Odd & Even Pages",
     .location = "Header & Footer › Options", .shortcut = "", .params = "{}",
     .available = always_available, .run = page::handlers::different_odd_even, .changes_document = true},
    {.id = "layout.pageNumberFormat", .label = "Format Page Numbers",
     .location = "Insert › Header & Footer › Page Number", .shortcut = "",
     .params =
         R"~({"format"?: "decimal|lowerRoman|upperRoman|lowerLetter|upperLetter", "start"?: n )~"
         R"~(| null} ("start" left out: the numbering keeps its start; null: the pages number )~"
         R"~(on from the section before; a number: numbering starts there))~",
     .available = always_available, .run = page::handlers::page_number_format, .changes_document = true},
    {.id = "layout.documentGrid", .label = "Document Grid",
     .location = "Layout › Page Setup › Document Grid", .shortcut = "",
     .params =
         R"~({"type"?: "none|lines|linesAndChars|snapToChars", "linesPerPage"?: n (sets the )~"
         R"~(line pitch from the text height), "charsPerLine"?: n (sets the character pitch )~"
         R"~(from the text width), "linePitch"?: pt, "charSpace"?: n (4096ths of a point added )~"
         R"~(to the default font size: the character pitch)} — left out stays as it is; )~"
         R"~(returns the grid with its lines per page and characters per line)~",
     .available = always_available, .run = page::handlers::document_grid, .changes_document = true},
    {.id = "layout.section", .label = "Section Properties", .location = "Layout › Page Setup",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = page::handlers::section, .changes_document = false},
};

// Every record that works on an existing table requires the caret in one; fromText and quick,
// which make a table, don't. The four select commands are the only ones not marked as changes.
// table.properties is marked true as a whole, though without settings it just returns the current
// ones. table.split without arguments gives two columns and one row. table.cellMargins and
// table.borderPainter are in TOOLS_SPECS without the in_table check, so their handlers can be
// reached with the caret outside a table. Most handlers carry a table_ prefix; sort_table and
// quick_table don't.
constexpr CommandSpec TABLE_SPECS[] = {

    {.id = "table.insertRowAbove", .label = "Insert Above",
     .location = "Table Layout › Rows & Columns", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_insert_row_above, .changes_document = true},
    {.id = "table.insertRowBelow", .label = "Insert Below",
     .location = "Table Layout › Rows & Columns", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_insert_row_below, .changes_document = true},
    {.id = "table.insertColumnLeft", .label = "Insert Left",
     .location = "Table Layout › Rows & Columns", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_insert_column_left, .changes_document = true},
    {.id = "table.insertColumnRight", .label = "Insert Right",
     .location = "Table Layout › Rows & Columns", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_insert_column_right, .changes_document = true},
    {.id = "table.deleteRow", .label = "Delete Rows",
     .location = "Table Layout › Rows & Columns › Delete", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_delete_row, .changes_document = true},
    {.id = "table.deleteColumn", .label = "Delete Columns",
     .location = "Table Layout › Rows & Columns › Delete", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_delete_column, .changes_document = true},
    {.id = "table.deleteTable", .label = "Delete Table",
     .location = "Table Layout › Rows & Columns › Delete", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_delete_table, .changes_document = true},
    {.id = "table.deleteCells", .label = "Delete Cells",
     .location = "Table Layout › Rows & Columns › Delete", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_delete_cells, .changes_document = true},
    {.id = "table.merge", .label = "Merge Cells", .location = "Table Layout › Merge",
     .shortcut = "", .params = "{}", .available = checks::in_table, .run = handlers::table_merge,
     .changes_document = true},
    {.id = "table.split", .label = "Split Cells", .location = "Table Layout › Merge",
     .shortcut = "",
     .params =
         R"~({"columns"?: n (default 2), "rows"?: n (default 1), "mergeFirst"?: bool (default )~"
         R"~(true; true: several selected cells are merged first)})~",
     .available = checks::in_table, .run = handlers::table_split, .changes_document = true},
    {.id = "table.splitTable", .label = "Split Table", .location = "Table Layout › Merge",
     .shortcut = "", .params = "{}", .available = checks::in_table, .run = handlers::table_split_table,
     .changes_document = true},
    {.id = "table.style", .label = "Table Styles", .location = "Table Design › Table Styles",
     .shortcut = "", .params = R"~({"style": string (a table style's id or name)})~",
     .available = checks::in_table, .run = handlers::table_style, .changes_document = true},
    {.id = "table.look", .label = "Table Style Options",
     .location = "Table Design › Table Style Options", .shortcut = "",
     .params =
         R"~({"headerRow"?: bool, "totalRow"?: bool, "bandedRows"?: bool, "firstColumn"?: )~"
         R"~(bool, "lastColumn"?: bool, "bandedColumns"?: bool})~",
     .available = checks::in_table, .run = handlers::table_look, .changes_document = true},
    {.id = "table.shading", .label = "Shading", .location = "Table Design › Table Styles",
     .shortcut = "", .params = R"~({"color": "RRGGBB" | null})~", .available = checks::in_table,
     .run = handlers::table_shading, .changes_document = true},
    {.id = "table.borders", .label = "Borders", .location = "Table Design › Borders",
     .shortcut = "",
     .params =
         R"~({"kind"?: "all|outside|inside|none|top|bottom|left|right" (default all), )~"
         R"~("width"?: pt (default 0.5), "color"?: "RRGGBB"})~",
     .available = checks::in_table, .run = handlers::table_borders, .changes_document = true},
    {.id = "table.cellAlign", .label = "Alignment", .location = "Table Layout › Alignment",
     .shortcut = "",
     .params =
         R"~({"value"?: "topLeft|topCenter|topRight|centerLeft|center|centerRight|bottomLeft|bo)~"
         R"~(ttomCenter|bottomRight" (default topLeft)})~",
     .available = checks::in_table, .run = handlers::table_cell_align, .changes_document = true},
    // The program's own texts name no other program, so the note ends at the default.
    {.id = "table.textDirection", .label = "Text Direction",
     .location = "Table Layout › Alignment", .shortcut = "",
     .params =
         R"~({"value"?: "horizontal|down|up"} (default: the next direction after the caret )~"
         R"~(cell's))~",
     .available = checks::in_table, .run = handlers::table_text_direction, .changes_document = true},
    {.id = "table.autofit", .label = "AutoFit", .location = "Table Layout › Cell Size",
     .shortcut = "", .params = R"~({"mode": "contents|window|fixed"})~",
     .available = checks::in_table, .run = handlers::table_autofit, .changes_document = true},
    {.id = "table.distributeColumns", .label = "Distribute Columns",
     .location = "Table Layout › Cell Size", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_distribute_columns, .changes_document = true},
    {.id = "table.distributeRows", .label = "Distribute Rows",
     .location = "Table Layout › Cell Size", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_distribute_rows, .changes_document = true},
    {.id = "table.columnWidth", .label = "Table Column Width",
     .location = "Table Layout › Cell Size", .shortcut = "",
     .params =
         R"~({"width": pt} (every column the selection covers, the caret cell's without one; )~"
         R"~(the table's preferred width is cleared so the columns get exactly this))~",
     .available = checks::in_table, .run = handlers::table_column_width, .changes_document = true},
    {.id = "table.rowHeight", .label = "Table Row Height", .location = "Table Layout › Cell Size",
     .shortcut = "",
     .params =
         R"~({"height": pt, "rule"?: "atLeast|exact"} (every row the selection covers, the )~"
         R"~(caret's without one))~",
     .available = checks::in_table, .run = handlers::table_row_height, .changes_document = true},
    {.id = "table.repeatHeader", .label = "Repeat Header Rows", .location = "Table Layout › Data",
     .shortcut = "", .params = "{}", .available = checks::in_table, .run = handlers::table_repeat_header,
     .changes_document = true},
    {.id = "table.altText", .label = "Alt Text",
     .location = "Table Layout › Table › Properties", .shortcut = "",
     .params = R"~({"text"?: string, "title"?: string} (at least one; empty clears))~",
     .available = checks::in_table, .run = handlers::table_alt_text, .changes_document = true},
    {.id = "table.sort", .label = "Sort", .location = "Table Layout › Data", .shortcut = "",
     .params = R"~({"column"?: n, "descending"?: bool, "header"?: bool})~",
     .available = checks::in_table, .run = handlers::sort_table, .changes_document = true},
    {.id = "table.toText", .label = "Convert to Text", .location = "Table Layout › Data",
     .shortcut = "",
     .params =
         R"~({"separator"?: "tab|comma|paragraph|other", "char"?: string (with other)} (the )~"
         R"~(selected rows, or the whole table))~",
     .available = checks::in_table, .run = handlers::table_to_text, .changes_document = true},
    {.id = "table.formula", .label = "Formula", .location = "Table Layout › Data", .shortcut = "",
     .params = R"~({"formula"?: "=SUM(ABOVE)"})~", .available = checks::in_table,
     .run = handlers::table_formula_insert, .changes_document = true},
    {.id = "table.selectTable", .label = "Select Table",
     .location = "Table Layout › Table › Select", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_select_table, .changes_document = false},
    {.id = "table.selectRow", .label = "Select Row",
     .location = "Table Layout › Table › Select", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_select_row, .changes_document = false},
    {.id = "table.selectColumn", .label = "Select Column",
     .location = "Table Layout › Table › Select", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_select_column, .changes_document = false},
    {.id = "table.selectCell", .label = "Select Cell",
     .location = "Table Layout › Table › Select", .shortcut = "", .params = "{}",
     .available = checks::in_table, .run = handlers::table_select_cell, .changes_document = false},
    {.id = "table.rtl", .label = "Right-to-Left Table", .location = "Table Layout › Table",
     .shortcut = "",
     .params =
         R"~({"value"?: bool} (true: the first column stands at the right; without a value it )~"
         R"~(toggles))~",
     .available = checks::in_table, .run = handlers::table_rtl, .changes_document = true},
    {.id = "table.properties", .label = "Properties", .location = "Table Layout › Table",
     .shortcut = "",
     .params =
         R"~({"align"?: "left|center|right", "rtl"?: bool, "width"?: pt | null, "widthPct"?: )~"
         R"~(percent, "indent"?: pt, "rowHeight"?: pt | null, "rowHeightRule"?: )~"
         R"~("atLeast|exact", "allowBreak"?: bool, "headerRow"?: bool, "columnWidth"?: pt, )~"
         R"~("cellWidth"?: pt | null, "valign"?: "top|center|bottom"} (row, column and cell )~"
         R"~(settings apply to the caret's; without settings it returns the current ones))~",
     .available = checks::in_table, .run = handlers::table_properties, .changes_document = true},
    {.id = "table.fromText", .label = "Convert Text to Table", .location = "Insert › Tables",
     .shortcut = "",
     .params =
         R"~({"separator"?: "tab|comma|paragraph|other", "char"?: string (with other), )~"
         R"~("columns"?: n, "autofit"?: "initial|fixed|contents|window", "width"?: pt} )~"
         R"~((initial column width, 0 = Auto, at most 1584))~",
     .available = always_available, .run = handlers::table_from_text, .changes_document = true},
    {.id = "table.quick", .label = "Quick Tables", .location = "Insert › Tables", .shortcut = "",
     .params = R"~({"kind"?: "calendar|tabular|matrix"})~", .available = always_available,
     .run = handlers::quick_table, .changes_document = true},
};

// None of these checks for a caret in a table, so the handlers have to deal with its absence. The
// drawing, erasing and dragging commands find their place from a 0-based page and points on it.
// newStyle and modifyStyle spell out the same Part and Edges grammar separately, so a new key has
// to be added to both texts. Part names joined by "|", such as headerRow|firstRow, are two names
// for one part. "null" means inherit, which differs from leaving a key out or from false. The
// erasing tolerance is 4 pt and a drawn table needs at least 12 pt each way.
constexpr CommandSpec TABLE_STYLES_AND_PENS[] = {
    {.id = "table.newStyle", .label = "New Table Style",
     .location = "Table Design › Table Styles", .shortcut = "",
     .params =
         R"~({"name": string, "basedOn"?: string, "<part>"?: Part for each part name )~"
         R"~((wholeTable, headerRow|firstRow, lastRow|totalRow, firstColumn|firstCol, )~"
         R"~(lastColumn|lastCol, bandedRows|band1Horz, band2Horz, bandedColumns|band1Vert, )~"
         R"~(band2Vert, nwCell, neCell, swCell, seCell), "part"?: part name (the Part fields )~"
         R"~(then sit at the top level), "parts"?: [Part & {"part": name}], "bandSize"?: n )~"
         R"~((rows per band), "para"?: ParaProps, "apply"?: bool} where Part = {"fill"?: )~"
         R"~("RRGGBB" | null, "font"?: string | null (null or "": inherited), "size"?: pt, )~"
         R"~("bold"?: bool, "italic"?: bool, "underline"?: bool | "single" | "double" | )~"
         R"~("thick" | "words" | "dotted" | "dash" | "wave" | "none", "color"?: "RRGGBB" | )~"
         R"~(null, "align"?: "left" | "center" | "right" | "justify" | null, "vAlign"?: "top" )~"
         R"~(| "center" | "bottom" | null, "cellAlign"?: "topLeft" | "topCenter" | "topRight" )~"
         R"~(| "centerLeft" | "center" | "centerRight" | "bottomLeft" | "bottomCenter" | )~"
         R"~("bottomRight" | null (both alignments), "borders"?: bool | null (true: single )~"
         R"~(lines on every edge, false: none, null: inherit) | Edges | [Edges], )~"
         R"~("borderColor"?: "RRGGBB", "borderWidth"?: pt} and Edges = {"edges"?: "all" | )~"
         R"~("none" | "outside" | "inside" | "top" | "bottom" | "left" | "right" | "insideH" | )~"
         R"~("insideV" (default all), "style"?: "single" | "double" | "dotted" | "dashed" | )~"
         R"~("dotDash" | "thick" | "triple" | "wave" | "none", "width"?: pt, "color"?: )~"
         R"~("RRGGBB" | null})~",
     .available = always_available, .run = handlers::table_new_style, .changes_document = true},
    {.id = "table.modifyStyle", .label = "Modify Table Style",
     .location = "Table Design › Table Styles", .shortcut = "",
     .params =
         R"~({"style"?: string (default: the current table's), "name"?: string, "basedOn"?: )~"
         R"~(string, "<part>"?: Part for each part name (wholeTable, headerRow|firstRow, )~"
         R"~(lastRow|totalRow, firstColumn|firstCol, lastColumn|lastCol, bandedRows|band1Horz, )~"
         R"~(band2Horz, bandedColumns|band1Vert, band2Vert, nwCell, neCell, swCell, seCell), )~"
         R"~("part"?: part name (the Part fields then sit at the top level), "parts"?: [Part & )~"
         R"~({"part": name}], "bandSize"?: n (rows per band), "para"?: ParaProps, "apply"?: )~"
         R"~(bool} where Part = {"fill"?: "RRGGBB" | null, "font"?: string | null (null or "": )~"
         R"~(inherited), "size"?: pt, "bold"?: bool, "italic"?: bool, "underline"?: bool | )~"
         R"~("single" | "double" | "thick" | "words" | "dotted" | "dash" | "wave" | "none", )~"
         R"~("color"?: "RRGGBB" | null, "align"?: "left" | "center" | "right" | "justify" | )~"
         R"~(null, "vAlign"?: "top" | "center" | "bottom" | null, "cellAlign"?: "topLeft" | )~"
         R"~("topCenter" | "topRight" | "centerLeft" | "center" | "centerRight" | "bottomLeft" )~"
         R"~(| "bottomCenter" | "bottomRight" | null (both alignments), "borders"?: bool | )~"
         R"~(null (true: single lines on every edge, false: none, null: inherit) | Edges | )~"
         R"~([Edges], "borderColor"?: "RRGGBB", "borderWidth"?: pt} and Edges = {"edges"?: )~"
         R"~("all" | "none" | "outside" | "inside" | "top" | "bottom" | "left" | "right" | )~"
         R"~("insideH" | "insideV" (default all), "style"?: "single" | "double" | "dotted" | )~"
         R"~("dashed" | "dotDash" | "thick" | "triple" | "wave" | "none", "width"?: pt, )~"
         R"~("color"?: "RRGGBB" | null})~",
     .available = always_available, .run = handlers::table_modify_style, .changes_document = true},
    {.id = "table.deleteStyle", .label = "Delete Table Style",
     .location = "Table Design › Table Styles", .shortcut = "",
     .params = R"~({"style"?: string (default: the current table's)})~",
     .available = always_available, .run = handlers::table_delete_style, .changes_document = true},
    {.id = "table.draw", .label = "Draw Table", .location = "Insert › Tables", .shortcut = "",
     .params =
         R"~({"page": n, "x0": pt, "y0": pt, "x1": pt, "y1": pt, "story"?: StoryRef} (a pen )~"
         R"~(stroke in page points, 0-based page: a rectangle at least 12 pt each way outside )~"
         R"~(any table inserts a one-cell table of that size at the paragraph under its start; )~"
         R"~(a straight vertical or horizontal line inside a table splits the cells it crosses )~"
         R"~(there. In the app the button turns the pen on.))~",
     .available = always_available, .run = table_draw::pen, .changes_document = true},
    {.id = "table.eraser", .label = "Eraser", .location = "Table Layout › Draw", .shortcut = "",
     .params =
         R"~({"page": n, "x": pt, "y": pt} (removes the border between two cells within 4 pt )~"
         R"~(of the point: cells that make one rectangle merge, including cells merged down )~"
         R"~(the same rows; otherwise the border is hidden along the whole edge. In the app )~"
         R"~(the button turns the eraser on.))~",
     .available = always_available, .run = table_draw::eraser, .changes_document = true},
    {.id = "table.resizeDrag", .label = "Resize Table by Dragging",
     .location = "Table Layout › Cell Size", .shortcut = "",
     .params =
         R"~({"page": n, "x": pt, "y": pt, "toX": pt, "toY": pt, "shift"?: bool, "ctrl"?: )~"
         R"~(bool, "reach"?: pt} (a mouse drag in page points, 0-based page, starting on a )~"
         R"~(table border or the resize handle: a column border moves (the column to its right )~"
         R"~(gives or takes the difference, so the table keeps its width; with ctrl the )~"
         R"~(columns right of it share it in proportion; with shift, or on the table's right )~"
         R"~(edge, only the column left of it changes); the table's left edge moves a )~"
         R"~(left-aligned table's indent, the first column making up the difference (a centred )~"
         R"~(or right-aligned table keeps its alignment: only the first column changes); with )~"
         R"~(cells of the table selected, a border of theirs moves only in their rows; a row's )~"
         R"~(bottom border sets that row's height; the handle just outside the bottom-right )~"
         R"~(corner scales every column and the rows on that page. `reach` (default 3) is how )~"
         R"~(near the start has to be.))~",
     .available = always_available, .run = table_resize::resize_drag, .changes_document = true},
};

// Here the pointer's place decides which table is meant, so no record asks for a caret in a table.
// "reach" has to match the resize reach in use, 3 by default, because the selection areas keep
// clear of the column borders. A drag that extends over rows passes "anchorRow" each time, so that
// the row first pressed stays the fixed end. selectAt only selects; the other three are marked as
// changes. They stand apart from TABLE_STYLES_AND_PENS, which has the border drags.
constexpr CommandSpec TABLE_MOUSE_SPECS[] = {

    {.id = "table.selectAt", .label = "Select Table Cells by Clicking",
     .location = "Table Layout › Table › Select", .shortcut = "",
     .params =
         R"~({"page": n, "x": pt, "y": pt, "toX"?: pt, "toY"?: pt, "reach"?: pt, "extend"?: )~"
         R"~(bool, "anchorRow"?: n} (a click in page points, 0-based page, on a selection area )~"
         R"~(of a table in the caret's story: just above a column selects the column, left of )~"
         R"~(a row the row, along a cell's left edge inside it the cell, the move handle past )~"
         R"~(the top-left corner the table; with toX/toY (a drag) every column, row or cell )~"
         R"~(from there to that point; the page margin beside a table (its leading side: right )~"
         R"~(for a right-to-left table) is a row area too, and `extend` (Shift+click) on one )~"
         R"~(takes the rows from the selected ones' anchor, or from row `anchorRow` (0-based) )~"
         R"~(when given, so a drag keeps its press's anchor. `reach` (default 3) is the column )~"
         R"~(borders' resize reach, which the cell areas keep clear of.))~",
     .available = always_available, .run = handlers::table_select_at, .changes_document = false},
    {.id = "table.insertAt", .label = "Insert Row or Column by Clicking",
     .location = "Table Layout › Rows & Columns", .shortcut = "",
     .params =
         R"~({"page": n, "x": pt, "y": pt, "reach"?: pt} (a click on a table's insert button: )~"
         R"~(left of a row border adds a row there, above a column border a column; the new )~"
         R"~(row or column is selected))~",
     .available = always_available, .run = handlers::table_insert_at, .changes_document = true},
    {.id = "table.moveDrag", .label = "Move Table by Dragging",
     .location = "Table Layout › Table", .shortcut = "",
     .params =
         R"~({"page": n, "x": pt, "y": pt, "toX": pt, "toY": pt, "reach"?: pt} (a drag from )~"
         R"~(the move handle past a table's top-left corner: the table floats where it's )~"
         R"~(dropped, the text wrapping around it; tables in the main text only))~",
     .available = always_available, .run = handlers::table_move_drag, .changes_document = true},
    {.id = "table.fitColumn", .label = "AutoFit Column by Double-Clicking",
     .location = "Table Layout › Cell Size", .shortcut = "",
     .params =
         R"~({"page": n, "x": pt, "y": pt, "reach"?: pt} (a double-click on a column border: )~"
         R"~(the column left of it fits its contents and the columns right of it keep their )~"
         R"~(widths, moving with the border, so the table narrows or widens (up to the right )~"
         R"~(margin)))~",
     .available = always_available, .run = handlers::table_fit_column, .changes_document = true},
};

// Just reply and editComment ask comments_editable, which refuses under "forms" and "readOnly"
// protection; the other comment commands reach their handlers in a protected document too. Some
// ids and handlers have different names: review.spelling runs next_issue, review.proofing runs
// toggle_spelling and review.changes runs changes_pane. Adding to the dictionary and ignoring a
// word aren't marked as changes because they affect the proofing data and not the text;
// applySuggestion is the proofing command that edits. review.trackingOptions without arguments
// reads the options back.
constexpr CommandSpec REVIEW_SPECS[] = {

    {.id = "review.newComment", .label = "New Comment", .location = "Review › Comments",
     .shortcut = "Mod+Alt+A / Mod+Alt+M", .params = R"~({"text": string})~",
     .available = always_available, .run = review::new_comment, .changes_document = true},
    {.id = "review.reply", .label = "Reply", .location = "Review › Comments", .shortcut = "",
     .params = R"~({"id": non-negative JSON integer, "text": string})~",
     .available = checks::comments_editable, .run = review::reply, .changes_document = true},
    {.id = "review.editComment", .label = "Edit Comment", .location = "Review › Comments",
     .shortcut = "", .params = R"~({"id": non-negative JSON integer, "text": string})~",
     .available = checks::comments_editable, .run = review::edit_comment, .changes_document = true},
    {.id = "review.deleteComment", .label = "Delete", .location = "Review › Comments",
     .shortcut = "",
     .params = R"~({"id"?: non-negative JSON integer (omit to use the caret), "all"?: bool})~",
     .available = always_available, .run = review::delete_comment, .changes_document = true},
    {.id = "review.resolveComment", .label = "Resolve", .location = "Review › Comments",
     .shortcut = "",
     .params =
         R"~({"id"?: non-negative JSON integer (omit to use the caret), "value"?: bool (omit )~"
         R"~(to toggle)})~",
     .available = always_available, .run = review::resolve_comment, .changes_document = true},
    {.id = "review.nextComment", .label = "Next", .location = "Review › Comments", .shortcut = "",
     .params = "{}", .available = always_available, .run = review::next_comment,
     .changes_document = false},
    {.id = "review.previousComment", .label = "Previous", .location = "Review › Comments",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::previous_comment, .changes_document = false},
    {.id = "review.comments", .label = "Show Comments", .location = "Review › Comments",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::comments, .changes_document = false},
    {.id = "review.trackChanges", .label = "Track Changes", .location = "Review › Tracking",
     .shortcut = "Mod+Shift+E", .params = R"~({"value"?: bool (omit to toggle)})~",
     .available = always_available, .run = review::track_changes, .changes_document = true},
    {.id = "review.acceptAll", .label = "Accept All Changes", .location = "Review › Changes",
     .shortcut = "", .params = R"~({"stopTracking"?: bool (also turn Track Changes off)})~",
     .available = always_available, .run = review::accept_all, .changes_document = true},
    {.id = "review.rejectAll", .label = "Reject All Changes", .location = "Review › Changes",
     .shortcut = "", .params = R"~({"stopTracking"?: bool (also turn Track Changes off)})~",
     .available = always_available, .run = review::reject_all, .changes_document = true},
    {.id = "review.accept", .label = "Accept", .location = "Review › Changes", .shortcut = "",
     .params = R"~({"next"?: bool (then select the next change)})~",
     .available = always_available, .run = review::accept, .changes_document = true},
    {.id = "review.reject", .label = "Reject", .location = "Review › Changes", .shortcut = "",
     .params = R"~({"next"?: bool (then select the next change)})~",
     .available = always_available, .run = review::reject, .changes_document = true},
    {.id = "review.nextChange", .label = "Next Change", .location = "Review › Changes",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::next_change, .changes_document = false},
    {.id = "review.previousChange", .label = "Previous Change", .location = "Review › Changes",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::previous_change, .changes_document = false},
    {.id = "review.markup", .label = "Display for Review", .location = "Review › Tracking",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::markup, .changes_document = false},
    {.id = "review.trackingOptions", .label = "Track Changes Options",
     .location = "Review › Tracking", .shortcut = "",
     .params =
         R"~({"comments"?: bool, "ink"?: bool, "insertionsDeletions"?: bool, "formatting"?: )~"
         R"~(bool, "balloons"?: "revisions|inline|commentsAndFormatting", "commentDisplay"?: )~"
         R"~("margin|selected", "insertMark"?: "underline|doubleUnderline|bold|italic|strikethr)~"
         R"~(ough|colorOnly|none", "insertColor"?: "byAuthor" | "RRGGBB", "deleteMark"?: )~"
         R"~("strikethrough|doubleStrikethrough|hidden|caret|hash|underline|doubleUnderline|bol)~"
         R"~(d|italic|colorOnly|none", "deleteColor"?: "byAuthor" | "RRGGBB", "changedLines"?: )~"
         R"~("outside|left|right|none", "changedLinesColor"?: "auto" | "RRGGBB", )~"
         R"~("trackFormatting"?: bool, "moveFromMark"?: (as deleteMark; none = plain text, no )~"
         R"~(colour), "moveFromColor"?: "byAuthor" | "RRGGBB", "moveToMark"?: (as insertMark; )~"
         R"~(none = plain text, no colour), "moveToColor"?: "byAuthor" | "RRGGBB", )~"
         R"~("trackMoves"?: bool (the document's setting; off = a cut and paste is a deletion )~"
         R"~(and an insertion, not a move)} → the options (omit all to read them))~",
     .available = always_available, .run = review::tracking_options, .changes_document = false},
    {.id = "review.wordCount", .label = "Word Count", .location = "Review › Proofing",
     .shortcut = "", .params = R"~({"includeTextBoxes"?: bool})~",
     .available = always_available, .run = review::word_count, .changes_document = false},
    {.id = "review.changes", .label = "Reviewing Pane", .location = "Review › Tracking",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::changes_pane, .changes_document = false},
    {.id = "review.spelling", .label = "Spelling & Grammar", .location = "Review › Proofing",
     .shortcut = "F7 / Alt+F7 / Mod+Alt+L", .params = "{}", .available = always_available,
     .run = review::next_issue, .changes_document = false},
    {.id = "review.issues", .label = "Proofing Issues", .location = "Review › Proofing",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::review_issues, .changes_document = false},
    {.id = "review.suggestions", .label = "Spelling Suggestions", .location = "Review › Proofing",
     .shortcut = "", .params = R"~({"pos"?: Pos})~", .available = always_available,
     .run = review::issue_suggestions, .changes_document = false},
    {.id = "review.addToDictionary", .label = "Add to Dictionary",
     .location = "Review › Proofing", .shortcut = "", .params = R"~({"word"?: string})~",
     .available = always_available, .run = review::add_to_dictionary, .changes_document = false},
    {.id = "review.ignoreAll", .label = "Ignore All", .location = "Review › Proofing",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::ignore_all, .changes_document = false},
    {.id = "review.applySuggestion", .label = "Change", .location = "Review › Proofing",
     .shortcut = "", .params = R"~({"text": string})~", .available = always_available,
     .run = review::apply_suggestion, .changes_document = true},
    {.id = "review.proofing", .label = "Check Spelling as You Type",
     .location = "File › Options › Proofing", .shortcut = "", .params = "{}",
     .available = always_available, .run = review::toggle_spelling, .changes_document = false},
    {.id = "review.thesaurus", .label = "Thesaurus", .location = "Review › Proofing",
     .shortcut = "Shift+F7", .params = "{}", .available = always_available,
     .run = review::thesaurus, .changes_document = false},
};

// Only properties, privacyOptions and document.setText are marked as changes; opening, saving,
// exporting and encrypting aren't. "markup" on a save or export overrides file.printMarkup for
// that call, and that switch is the default when it is left out. When "data" holds a file's bytes,
// "path" only names the document. exportPng counts pages from 1, unlike the header and mouse
// commands, which count from 0. For printPdf, "pages" alone implies a custom range: "1-3,5" means
// pages 1, 2, 3 and 5. The document.* records serve agents and mostly report.
constexpr CommandSpec FILE_SPECS[] = {

    {.id = "file.rename", .label = "Rename Document", .location = "File › Info", .shortcut = "",
     .params =
         R"~({"name": string (document name; its extension is kept, so the name may be given )~"
         R"~(with or without it)})~",
     .available = always_available, .run = file::rename, .changes_document = false},
    {.id = "file.new", .label = "New", .location = "File", .shortcut = "Mod+N",
     .params = R"~({"template"?: "blank|sample|letter|resume|report"})~",
     .available = always_available, .run = file::new_document, .changes_document = false},
    {.id = "file.open", .label = "Open", .location = "File",
     .shortcut = "Mod+O / Mod+F12 / Mod+Alt+F2",
     .params =
         R"~({"path": string, "data"?: base64 (the file's bytes; `path` then only names it), )~"
         R"~("password"?: string (for a password-protected Word document)})~",
     .available = always_available, .run = file::open, .changes_document = false},
    {.id = "file.save", .label = "Save", .location = "File",
     .shortcut = "Mod+S / Shift+F12 / Alt+Shift+F2",
     .params =
         R"~({"path"?: string, "password"?: string (encrypt this and later saves with it, as )~"
         R"~(file.encrypt does), "markup"?: bool (Print Markup for a PDF, PNG, HTML, Markdown )~"
         R"~(or text copy: comments shown; default file.printMarkup), "format"?: "wordml2003" )~"
         R"~((an .xml file as a Word 2003 XML Document) | "flatopc" (as a Word XML Document, )~"
         R"~(the default; saving over a Word 2003 XML file keeps that format)})~",
     .available = always_available, .run = file::save, .changes_document = false},
    {.id = "file.saveAs", .label = "Save As", .location = "File", .shortcut = "F12 / Mod+Shift+S",
     .params =
         R"~({"path": string, "password"?: string, "markup"?: bool, "format"?: string (as )~"
         R"~(file.save)})~",
     .available = always_available, .run = file::save_as, .changes_document = false},
    {.id = "file.encrypt", .label = "Encrypt with Password",
     .location = "File › Info › Protect Document", .shortcut = "",
     .params =
         R"~({"password": string (Word documents are saved encrypted with it) | null or "" )~"
         R"~((saved unencrypted)})~",
     .available = always_available, .run = file::encrypt, .changes_document = false},
    {.id = "file.exportPdf", .label = "Export PDF", .location = "File › Export", .shortcut = "",
     .params =
         R"~({"path": string, "markup"?: bool (Print Markup: tracked changes marked up and )~"
         R"~(each page scaled down beside the comments in balloons; default file.printMarkup)})~",
     .available = always_available, .run = file::export_pdf, .changes_document = false},
    {.id = "file.exportPng", .label = "Export Page as PNG", .location = "File › Export",
     .shortcut = "",
     .params =
         R"~({"path": string, "page"?: n (1-based), "scale"?: px per pt, "markup"?: bool (the )~"
         R"~(page with its comments in balloons beside it; default file.printMarkup)})~",
     .available = always_available, .run = file::export_png, .changes_document = false},
    {.id = "file.printMarkup", .label = "Print Markup", .location = "File › Print",
     .shortcut = "",
     .params =
         R"~({"value"?: bool (omit to toggle)} — PDFs, prints and copies show comments )~"
         R"~((balloons beside each page; a list at the end of HTML, Markdown and text) and )~"
         R"~(tracked changes)~",
     .available = always_available, .run = file::print_markup, .changes_document = false},
    {.id = "file.printPdf", .label = "Print to PDF", .location = "File › Print", .shortcut = "",
     .params =
         R"~({"path": string, "range"?: "all" | "current" | "selection" (the pages the )~"
         R"~(selection touches) | "custom", "pages"?: "1-3,5" (implies custom), "parity"?: )~"
         R"~("all" | "odd" | "even", "copies"?: 1-999, "collate"?: bool (default true), )~"
         R"~("paper"?: "none" | "Letter" | "Legal" | "A4" | … (a Layout › Size name: scale )~"
         R"~(every page to this paper, centred; the document keeps its size)})~",
     .available = always_available, .run = print::print_pdf_command, .changes_document = false},
    {.id = "file.print", .label = "Print", .location = "File",
     .shortcut = "Mod+P / Mod+Shift+F12 / Mod+F2 / Mod+Alt+I", .params = "{}",
     .available = always_available, .run = file::print, .changes_document = false},
    {.id = "file.close", .label = "Close", .location = "File", .shortcut = "Mod+W / Mod+F4",
     .params =
         R"~({"force"?: bool (desktop app's control channel and MCP bridge only: without it a )~"
         R"~(document with unsaved changes is an error and stays open; with it the changes are )~"
         R"~(discarded. Headless sessions never ask)})~",
     .available = always_available, .run = file::close, .changes_document = false},
    {.id = "file.properties", .label = "Properties", .location = "File › Info", .shortcut = "",
     .params =
         R"~({"title"?, "subject"?, "author"?, "keywords"?, "comments"?, "category"?, )~"
         R"~("custom"?: {name: string | null (removes)}})~",
     .available = always_available, .run = file::properties, .changes_document = true},
    {.id = "file.info", .label = "Info", .location = "File", .shortcut = "", .params = "{}",
     .available = always_available, .run = file::info, .changes_document = false},
    {.id = "file.setAuthor", .label = "User Name", .location = "File › Options › General",
     .shortcut = "", .params = R"~({"name": string (author of new tracked changes and comments)})~",
     .available = always_available, .run = file::set_author, .changes_document = false},
    {.id = "file.privacyOptions", .label = "Privacy Options",
     .location = "File › Options › Save", .shortcut = "",
     .params =
         R"~({"removePersonalInfo"?: bool (save comment and revision authors as "Author", no )~"
         R"~(creator or last-modified-by), "removeDateTime"?: bool (save comments and tracked )~"
         R"~(changes without dates)} — at least one; the open document keeps its real names )~"
         R"~(and dates)~",
     .available = always_available, .run = file::privacy_options, .changes_document = true},
    {.id = "file.privacy", .label = "Privacy Settings", .location = "File › Options › Save",
     .shortcut = "",
     .params =
         R"~({} → {"removePersonalInfo": bool, "removeDateTime": bool} (file.privacyOptions )~"
         R"~(changes them))~",
     .available = always_available, .run = file::privacy, .changes_document = false},
    {.id = "document.inspect", .label = "Inspect Document", .location = "Agents", .shortcut = "",
     .params = R"~({"text"?: bool})~", .available = always_available,
     .run = file::document_inspect, .changes_document = false},
    {.id = "document.text", .label = "Document Text", .location = "Agents", .shortcut = "",
     .params = "{}", .available = always_available, .run = file::document_text,
     .changes_document = false},
    {.id = "document.paragraph", .label = "Paragraph Details", .location = "Agents", .shortcut = "",
     .params = R"~({"path": [n], "story"?: Story})~", .available = always_available,
     .run = file::document_paragraph, .changes_document = false},
    {.id = "document.selection", .label = "Selection", .location = "Agents", .shortcut = "",
     .params = "{}", .available = always_available, .run = file::document_selection,
     .changes_document = false},
    {.id = "document.layout", .label = "Layout Summary", .location = "Agents", .shortcut = "",
     .params = "{}", .available = always_available, .run = file::document_layout,
     .changes_document = false},
    {.id = "document.setText", .label = "Replace Document Text", .location = "Agents",
     .shortcut = "", .params = R"~({"text": string})~", .available = always_available,
     .run = file::document_set_text, .changes_document = true},
};

// file.options has two modes. With any setting it applies the settings and opens nothing; without
// one it opens the dialog at "pane". Both ways it returns the settings, so a script that only
// wants to read them would also open the dialog. text.overtype has a record of its own for
// toggling, besides the "overtype" key of file.options. Neither is marked as a document change.
// They share a list because `options` has no list function and text.overtype stands beside it in
// the options.
constexpr CommandSpec OPTIONS_AND_OVERTYPE[] = {
    {.id = "file.options", .label = "Options", .location = "File", .shortcut = "",
     .params =
         R"~({"pane"?: "general|display|proofing|save|language|accessibility|advanced|agents", )~"
         R"~("author"?: string, "initials"?: string, "units"?: )~"
         R"~("inches|centimeters|millimeters|points|picas|auto" (auto: the region's), )~"
         R"~("region"?: string (a locale tag like pl-PL, saved: the paper File › New starts )~"
         R"~(on, the default units and the decimal separator; auto: the system's), )~"
         R"~("typingReplacesSelection"?: bool, "insertKeyOvertype"?: bool, "overtype"?: bool, )~"
         R"~("marks"?: {"tabs"?: bool, "spaces"?: bool, "paragraphs"?: bool, "hidden"?: bool}, )~"
         R"~("checkSpelling"?: bool, "markGrammar"?: bool, "ignoreUppercase"?: bool, )~"
         R"~("ignoreNumbers"?: bool, "ignoreInternet"?: bool, "dictionariesFolder"?: string (a )~"
         R"~(folder of Hunspell .aff/.dic files searched first, saved; auto: the system )~"
         R"~(locations only), "userTemplatesFolder"?: string (the folder File › New lists )~"
         R"~(personal templates from, saved; auto: the app's own Templates folder; not a )~"
         R"~(network folder), "addWords"?: [string], "removeWords"?: [string]} — with any )~"
         R"~(setting it changes them and opens nothing; without, it opens File › Options (at )~"
         R"~(`pane`). Returns the settings.)~",
     .available = always_available, .run = options::apply, .changes_document = false},
    {.id = "text.overtype", .label = "Overtype", .location = "File › Options › Advanced",
     .shortcut = "", .params = R"~({"value"?: bool (default: toggle)})~",
     .available = always_available, .run = handlers::text_overtype,
     .changes_document = false},
};

// setDefault and themes are the two records not marked as changes. scaleFontSizes wants exactly
// one of its keys: "delta" adds points and "percent" is relative, so 10 turns 20 pt into 22 pt and
// -10 into 18 pt; zero isn't accepted for either. In pageBorders "sides" is used in place of
// "kind" and describes the complete set, so a side left out has no border. design.effects belongs
// to the same ribbon group but is kept in TOOLS_SPECS, where its handler's module is listed.
constexpr CommandSpec DESIGN_SPECS[] = {

    {.id = "design.theme", .label = "Themes", .location = "Design › Document Formatting",
     .shortcut = "", .params = R"~({"name": string})~", .available = always_available,
     .run = design::handlers::theme, .changes_document = true},
    {.id = "design.themeFonts", .label = "Fonts", .location = "Design › Document Formatting",
     .shortcut = "", .params = R"~({"heading": string, "body"?: string})~",
     .available = always_available, .run = design::handlers::theme_fonts, .changes_document = true},
    {.id = "design.themeColors", .label = "Colors", .location = "Design › Document Formatting",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = design::handlers::theme_colors, .changes_document = true},
    {.id = "design.styleSet", .label = "Style Set", .location = "Design › Document Formatting",
     .shortcut = "",
     .params = R"~({"name": "default|basic|lines|shaded|casual|centered|minimalist|title"})~",
     .available = always_available, .run = design::handlers::style_set, .changes_document = true},
    {.id = "design.paragraphSpacing", .label = "Paragraph Spacing",
     .location = "Design › Document Formatting", .shortcut = "",
     .params = R"~({"value": "default|none|compact|tight|open|relaxed|double"})~",
     .available = always_available, .run = design::handlers::paragraph_spacing, .changes_document = true},
    {.id = "design.scaleFontSizes", .label = "Scale Font Sizes",
     .location = "Design › Document Formatting", .shortcut = "",
     .params =
         R"~({"delta": pt (-1638..1638, not 0) | "percent": number (-99..1000, not 0; 10 = )~"
         R"~(+10%)} (exactly one))~",
     .available = always_available, .run = design::handlers::scale_font_sizes, .changes_document = true},
    {.id = "design.watermark", .label = "Watermark", .location = "Design › Page Background",
     .shortcut = "",
     .params = R"~({"text"?: string, "remove"?: bool, "diagonal"?: bool, "color"?: "RRGGBB"})~",
     .available = always_available, .run = design::handlers::watermark, .changes_document = true},
    {.id = "design.pageColor", .label = "Page Color", .location = "Design › Page Background",
     .shortcut = "", .params = R"~({"color": "RRGGBB" | null})~",
     .available = always_available, .run = design::handlers::page_color, .changes_document = true},
    {.id = "design.pageBorders", .label = "Page Borders", .location = "Design › Page Background",
     .shortcut = "",
     .params =
         R"~({"kind"?: "box|none", "width"?: pt, "color"?: "RRGGBB", "style"?: )~"
         R"~("single|double|dotted|dashed|thick|triple|dotDash|wave", "sides"?: )~"
         R"~({"top"|"left"|"bottom"|"right": {"style"?, "width"?: pt, "color"?: "RRGGBB"} | )~"
         R"~(null} (exactly these sides, instead of `kind`), "applyTo"?: "section|document"})~",
     .available = always_available, .run = design::handlers::page_borders, .changes_document = true},
    {.id = "design.setDefault", .label = "Set as Default",
     .location = "Design › Document Formatting", .shortcut = "", .params = "{}",
     .available = always_available, .run = design::handlers::set_default, .changes_document = false},
    {.id = "design.themes", .label = "Theme List", .location = "Design › Document Formatting",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = design::handlers::themes, .changes_document = false},
};

// references.toc does double duty: with settings it replaces an existing table, with an empty
// object it updates that table. addText uses level 0 for text that must not appear and 1 to 9 for
// the table's levels. The note commands run code from `notes`, the others from `handlers` or
// `fields`. updateFields covers only the story the caret is in unless "all" is given, so fields in
// headers and notes stay as they are by default. nextFootnote and notes leave the document
// unmarked.
constexpr CommandSpec REFERENCES_SPECS[] = {

    {.id = "references.toc", .label = "Table of Contents",
     .location = "References › Table of Contents", .shortcut = "",
     .params =
         R"~({"levels"?: 1-9, "title"?: string, "pageNumbers"?: bool, "rightAlign"?: bool, )~"
         R"~("tabLeader"?: "dot|hyphen|underscore|none", "hyperlinks"?: bool, )~"
         R"~("headingStyles"?: bool, "outlineLevels"?: bool, "tcFields"?: bool, )~"
         R"~("styleLevels"?: {style name: 1-9}} (replaces an existing table; {} updates it))~",
     .available = always_available, .run = handlers::references_toc, .changes_document = true},
    {.id = "references.updateToc", .label = "Update Table",
     .location = "References › Table of Contents", .shortcut = "", .params = "{}",
     .available = always_available, .run = handlers::references_update_toc, .changes_document = true},
    {.id = "references.removeToc", .label = "Remove Table of Contents",
     .location = "References › Table of Contents", .shortcut = "", .params = "{}",
     .available = always_available, .run = handlers::references_remove_toc, .changes_document = true},
    {.id = "references.addText", .label = "Add Text",
     .location = "References › Table of Contents", .shortcut = "",
     .params = R"~({"level": 0 (do not show) | 1-9})~", .available = always_available,
     .run = handlers::references_add_text, .changes_document = true},
    {.id = "references.footnote", .label = "Insert Footnote",
     .location = "References › Footnotes", .shortcut = "Mod+Alt+F",
     .params = R"~({"text"?: string, "mark"?: string (a custom mark instead of the number)})~",
     .available = always_available, .run = notes::footnote, .changes_document = true},
    {.id = "references.endnote", .label = "Insert Endnote", .location = "References › Footnotes",
     .shortcut = "Mod+Alt+E",
     .params = R"~({"text"?: string, "mark"?: string (a custom mark instead of the number)})~",
     .available = always_available, .run = notes::endnote, .changes_document = true},
    {.id = "references.convertNotes", .label = "Convert Notes",
     .location = "References › Footnotes", .shortcut = "",
     .params =
         R"~({"to": "endnote" (footnotes become endnotes) | "footnote" (endnotes become )~"
         R"~(footnotes) | "swap"})~",
     .available = always_available, .run = notes::convert, .changes_document = true},
    {.id = "references.nextFootnote", .label = "Next Footnote",
     .location = "References › Footnotes", .shortcut = "", .params = "{}",
     .available = always_available, .run = notes::next_footnote, .changes_document = false},
    {.id = "references.notes", .label = "Show Notes", .location = "References › Footnotes",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = notes::list, .changes_document = false},
    {.id = "references.caption", .label = "Insert Caption", .location = "References › Captions",
     .shortcut = "",
     .params =
         R"~({"label"?: "Figure|Table|Equation|any label", "text"?: string, "position"?: )~"
         R"~("below|above", "excludeLabel"?: bool, "format"?: "ARABIC|alphabetic|ALPHABETIC|roman|ROMAN", )~"
         R"~("chapter"?: heading level 1-9, "separator"?: "-|.|:|—|–"})~",
     .available = always_available, .run = handlers::references_caption, .changes_document = true},
    {.id = "references.updateFields", .label = "Update Field", .location = "References",
     .shortcut = "F9",
     .params =
         R"~({"all"?: bool (the body and every header, footer, note and text box, wherever the )~"
         R"~(caret is; default: the story the caret is in)})~",
     .available = always_available, .run = fields::update_fields, .changes_document = true},
};

// view.fieldCodes is a view switch and not marked as a change, while fields.toggleCode acts on
// fields and is. The field shortcuts are spread over three lists and should be looked at together:
// F9 is updateFields in REFERENCES_SPECS, Mod+F9 is insert.field in INSERT_SPECS, and Shift+F9,
// Alt+F9 and Mod+Shift+F9 are here. The same goes for F11, whose combinations here are lock,
// unlock and previous. next, previous and selected only move or report.
constexpr CommandSpec FIELDS_SPECS[] = {

    {.id = "view.fieldCodes", .label = "Field Codes", .location = "View › Show",
     .shortcut = "Alt+F9", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = fields::field_codes, .changes_document = false},
    {.id = "fields.toggleCode", .label = "Toggle Field Codes",
     .location = "Insert › Text › Quick Parts", .shortcut = "Shift+F9", .params = "{}",
     .available = always_available, .run = fields::toggle_code, .changes_document = true},
    {.id = "fields.setCode", .label = "Edit Field Code",
     .location = "Insert › Text › Quick Parts", .shortcut = "",
     .params = R"~({"code": string})~", .available = always_available,
     .run = fields::set_code, .changes_document = true},
    {.id = "fields.unlink", .label = "Unlink Fields", .location = "Insert › Text › Quick Parts",
     .shortcut = "Mod+Shift+F9", .params = "{}", .available = always_available,
     .run = fields::unlink, .changes_document = true},
    {.id = "fields.lock", .label = "Lock Fields", .location = "Insert › Text › Quick Parts",
     .shortcut = "Mod+F11", .params = "{}", .available = always_available,
     .run = fields::lock, .changes_document = true},
    {.id = "fields.unlock", .label = "Unlock Fields", .location = "Insert › Text › Quick Parts",
     .shortcut = "Mod+Shift+F11", .params = "{}", .available = always_available,
     .run = fields::unlock, .changes_document = true},
    {.id = "fields.next", .label = "Next Field", .location = "Insert › Text › Quick Parts",
     .shortcut = "Alt+F1", .params = "{}", .available = always_available,
     .run = fields::next, .changes_document = false},
    {.id = "fields.previous", .label = "Previous Field",
     .location = "Insert › Text › Quick Parts", .shortcut = "Shift+F11 / Alt+Shift+F1",
     .params = "{}", .available = always_available, .run = fields::previous,
     .changes_document = false},
    {.id = "fields.selected", .label = "Selected Fields",
     .location = "Insert › Text › Quick Parts", .shortcut = "", .params = "{}",
     .available = always_available, .run = fields::list_selected, .changes_document = false},
};

// A merge runs in stages and the checks follow them. start and recipients are open at any time.
// Editing, filtering and sorting need a list, even one with field names alone. Previewing,
// stepping through records and finishing need at least one record. A workbook with several sheets
// and no "sheet" given loads nothing and answers with the sheet names, so a second call has to
// pick one. Record numbers start at 1. Stepping between records is marked as a change, as preview
// is. In the filter "and" binds tighter than "or": a or b and c means a or (b and c).
constexpr CommandSpec MAILINGS_SPECS[] = {

    {.id = "mailings.start", .label = "Start Mail Merge",
     .location = "Mailings › Start Mail Merge", .shortcut = "",
     .params = R"~({"kind": "letters|emails|envelopes|labels|directory|normal"})~",
     .available = always_available, .run = mailings::start, .changes_document = false},
    {.id = "mailings.recipients", .label = "Select Recipients",
     .location = "Mailings › Start Mail Merge", .shortcut = "",
     .params =
         R"~({"csv"?: string, "path"?: string (.csv/.tsv/.txt, or a .xlsx/.xlsm/.xls/.ods )~"
         R"~(workbook), "data"?: base64 (a file's bytes, as for path), "encoding"?: string (a )~"
         R"~(text list's encoding, e.g. "gbk", "big5", "shift_jis", "utf-16le"; default: )~"
         R"~(detected), "sheet"?: name | number (1 = first; a workbook with several sheets and )~"
         R"~(no sheet answers {"sheets": [...], "chooseSheet": true} and loads nothing), )~"
         R"~("headers"?: bool (default true: the first non-blank row names the fields; false: )~"
         R"~(fields are Column 1…N), "rows"?: [{field: value}] | [[value]], "fields"?: )~"
         R"~([string] (column order; required with array rows)})~",
     .available = always_available, .run = mailings::load_recipients, .changes_document = false},
    {.id = "mailings.editRecipients", .label = "Edit Recipient List",
     .location = "Mailings › Start Mail Merge", .shortcut = "",
     .params =
         R"~({"rows"?: [{field: value}] | [[value]], "fields"?: [string]} (no params: the list )~"
         R"~(as {headers, rows (every record), records (how many merge), rules, sort}))~",
     .available = checks::needs_list, .run = mailings::edit_recipients, .changes_document = false},
    {.id = "mailings.filterRecipients", .label = "Filter Recipients",
     .location = "Mailings › Start Mail Merge › Edit Recipient List", .shortcut = "",
     .params =
         R"~({"rules"?: [{"field": string, "op": "equal|notEqual|less|greater|lessOrEqual|great)~"
         R"~(erOrEqual|blank|notBlank|contains|notContains", "value"?: string, "join"?: )~"
         R"~("and|or" (with the rule before; And binds tighter)}], "sort"?: [{"field": string, )~"
         R"~("descending"?: bool}]} (replaces the filter; `sort` too when given; {} clears )~"
         R"~(both). Preview, Finish & Merge and labels use only the matching records, in sort )~"
         R"~(order)~",
     .available = checks::needs_list, .run = mailings::filter_recipients, .changes_document = false},
    {.id = "mailings.sortRecipients", .label = "Sort Recipients",
     .location = "Mailings › Start Mail Merge › Edit Recipient List", .shortcut = "",
     .params =
         R"~({"sort"?: [{"field": string, "descending"?: bool}]} | {"field": string, )~"
         R"~("descending"?: bool} (no params: the list's own order))~",
     .available = checks::needs_list, .run = mailings::sort_recipients, .changes_document = false},
    {.id = "mailings.insertField", .label = "Insert Merge Field",
     .location = "Mailings › Write & Insert Fields", .shortcut = "",
     .params = R"~({"field": string})~", .available = always_available,
     .run = mailings::insert_field, .changes_document = true},
    {.id = "mailings.addressBlock", .label = "Address Block",
     .location = "Mailings › Write & Insert Fields", .shortcut = "", .params = "{}",
     .available = always_available, .run = mailings::insert_address_block, .changes_document = true},
    {.id = "mailings.greetingLine", .label = "Greeting Line",
     .location = "Mailings › Write & Insert Fields", .shortcut = "", .params = "{}",
     .available = always_available, .run = mailings::insert_greeting_line, .changes_document = true},
    {.id = "mailings.rules", .label = "Rules", .location = "Mailings › Write & Insert Fields",
     .shortcut = "",
     .params =
         R"~({"rule": "IF|SKIPIF|NEXTIF|NEXT|MERGEREC", "field"?, "value"?, "then"?, "else"?})~",
     .available = always_available, .run = mailings::rules, .changes_document = true},
    {.id = "mailings.matchFields", .label = "Match Fields",
     .location = "Mailings › Write & Insert Fields", .shortcut = "", .params = "{}",
     .available = always_available, .run = mailings::match_fields_cmd, .changes_document = false},
    {.id = "mailings.highlightFields", .label = "Highlight Merge Fields",
     .location = "Mailings › Write & Insert Fields", .shortcut = "", .params = "{}",
     .available = always_available, .run = mailings::highlight_fields, .changes_document = false},
    {.id = "mailings.preview", .label = "Preview Results",
     .location = "Mailings › Preview Results", .shortcut = "", .params = "{}",
     .available = checks::needs_records, .run = mailings::preview, .changes_document = true},
    {.id = "mailings.next", .label = "Next Record", .location = "Mailings › Preview Results",
     .shortcut = "", .params = "{}", .available = checks::needs_records, .run = mailings::next,
     .changes_document = true},
    {.id = "mailings.previous", .label = "Previous Record",
     .location = "Mailings › Preview Results", .shortcut = "", .params = "{}",
     .available = checks::needs_records, .run = mailings::previous, .changes_document = true},
    {.id = "mailings.first", .label = "First Record", .location = "Mailings › Preview Results",
     .shortcut = "", .params = "{}", .available = checks::needs_records, .run = mailings::first,
     .changes_document = true},
    {.id = "mailings.last", .label = "Last Record", .location = "Mailings › Preview Results",
     .shortcut = "", .params = "{}", .available = checks::needs_records, .run = mailings::last,
     .changes_document = true},
    {.id = "mailings.goToRecord", .label = "Go to Record",
     .location = "Mailings › Preview Results", .shortcut = "",
     .params =
         R"~({"record": n (1 = the first; past either end goes to the first or last record)})~",
     .available = checks::needs_records, .run = mailings::go_to, .changes_document = true},
    {.id = "mailings.findRecipient", .label = "Find Recipient",
     .location = "Mailings › Preview Results", .shortcut = "", .params = "{}",
     .available = checks::needs_records, .run = mailings::find_recipient, .changes_document = true},
    {.id = "mailings.checkErrors", .label = "Check for Errors", .location = "Mailings › Finish",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = mailings::check_errors, .changes_document = false},
    {.id = "mailings.finish", .label = "Finish & Merge", .location = "Mailings › Finish",
     .shortcut = "",
     .params =
         R"~({"path"?: string (save the merged document), "records"?: "all|current" (current: )~"
         R"~(the previewed record; default all, or from/to), "from"?: n, "to"?: n (record )~"
         R"~(numbers, 1 = the first)})~",
     .available = checks::needs_records, .run = mailings::finish, .changes_document = true},
    {.id = "mailings.printDocuments", .label = "Print Documents",
     .location = "Mailings › Finish › Finish & Merge", .shortcut = "",
     .params =
         R"~({"records"?: "all|current", "from"?: n, "to"?: n} (merges into a new document, as )~"
         R"~(Finish & Merge does, and opens Print for it))~",
     .available = checks::needs_records, .run = mailings::print_documents, .changes_document = true},
    {.id = "mailings.envelopes", .label = "Envelopes", .location = "Mailings › Create",
     .shortcut = "",
     .params =
         R"~({"delivery": string, "return"?: string, "size"?: "Envelope )~"
         R"~(#10|#9|Monarch|DL|C4|C5|C6|B5", "width"?: pt, "height"?: pt, "add"?: bool (add to )~"
         R"~(this document instead of a new one)})~",
     .available = always_available, .run = mailings::envelopes, .changes_document = true},
    {.id = "mailings.labels", .label = "Labels", .location = "Mailings › Create", .shortcut = "",
     .params =
         R"~({"text"?: string, "product"?: "letter-3x10|letter-2x10|letter-2x7|letter-2x5|lette)~"
         R"~(r-4x20|a4-3x7|a4-2x7|a4-3x8|a4-2x4", "rows"?: n, "cols"?: n, "fromRecipients"?: )~"
         R"~(bool, "single"?: {"row": n, "col": n}})~",
     .available = always_available, .run = mailings::labels, .changes_document = true},
};

// updateFigures and updateAuthorities run the same handler, index::update_lists, as does
// references.updateIndex in INDEX, so a change to that handler reaches three commands. citation
// can add its source on the way when given "source", which spares a separate call to
// references.sources. crossReference with an empty object lists the targets to choose from, yet
// the record is marked as a change as a whole. noteOptions likewise reports the options in effect
// when no setting is given. Only researcher isn't marked.
constexpr CommandSpec CITATIONS_SPECS[] = {

    // The argument texts name the file format, not a program that writes it.
    {.id = "references.sources", .label = "Manage Sources",
     .location = "References › Citations & Bibliography", .shortcut = "",
     .params =
         R"~({"add"?: Source, "remove"?: tag, "import"?: path (a bibliography file, )~"
         R"~(`b:Sources` / `Sources.xml`)} → list)~",
     .available = always_available, .run = citations::sources, .changes_document = true},
    {.id = "references.citation", .label = "Insert Citation",
     .location = "References › Citations & Bibliography", .shortcut = "",
     .params = R"~({"tag"?: string, "source"?: Source (added if new), "pages"?: string})~",
     .available = always_available, .run = citations::citation, .changes_document = true},
    {.id = "references.citationStyle", .label = "Style",
     .location = "References › Citations & Bibliography", .shortcut = "",
     .params =
         R"~({"style": "APA|Chicago|GB/T 7714|GOST (name sort)|GOST (title sort)|Harvard )~"
         R"~((Anglia)|IEEE|ISO 690 (author-date)|ISO 690 (numerical)|MLA|SIST02|Turabian" )~"
         R"~((other programs' style names work too)})~",
     .available = always_available, .run = citations::citation_style, .changes_document = true},
    {.id = "references.bibliography", .label = "Bibliography",
     .location = "References › Citations & Bibliography", .shortcut = "",
     .params = R"~({"title"?: string})~", .available = always_available,
     .run = citations::bibliography, .changes_document = true},
    {.id = "references.tableOfFigures", .label = "Insert Table of Figures",
     .location = "References › Captions", .shortcut = "",
     .params =
         R"~({"label"?: "Figure|Table|Equation" or a caption label of your own, )~"
         R"~("includeLabel"?: bool, "pageNumbers"?: bool, "rightAlign"?: bool, "tabLeader"?: )~"
         R"~("dot|hyphen|underscore|none"})~",
     .available = always_available, .run = index::table_of_figures, .changes_document = true},
    {.id = "references.updateFigures", .label = "Update Table",
     .location = "References › Captions", .shortcut = "", .params = "{}",
     .available = always_available, .run = index::update_lists, .changes_document = true},
    {.id = "references.markCitation", .label = "Mark Citation",
     .location = "References › Table of Authorities", .shortcut = "",
     .params = R"~({"entry"?: string})~", .available = always_available,
     .run = index::mark_citation, .changes_document = true},
    {.id = "references.tableOfAuthorities", .label = "Insert Table of Authorities",
     .location = "References › Table of Authorities", .shortcut = "", .params = "{}",
     .available = always_available, .run = index::table_of_authorities, .changes_document = true},
    {.id = "references.updateAuthorities", .label = "Update Table",
     .location = "References › Table of Authorities", .shortcut = "", .params = "{}",
     .available = always_available, .run = index::update_lists, .changes_document = true},
    {.id = "insert.crossReference", .label = "Cross-reference", .location = "Insert › Links",
     .shortcut = "",
     .params =
         R"~({"to": "heading|bookmark|figure|table|equation|label:<Name> (a caption label of )~"
         R"~(your own)", "target": string (text / name / number), "show"?: )~"
         R"~("text|page|number|aboveBelow"} or {} to list targets)~",
     .available = always_available, .run = citations::cross_reference, .changes_document = true},
    {.id = "references.noteOptions", .label = "Footnote and Endnote",
     .location = "References › Footnotes", .shortcut = "",
     .params =
         R"~({"kind"?: "footnote|endnote", "pos"?: "pageBottom|beneathText" (footnotes) | )~"
         R"~("sectEnd|docEnd" (endnotes), "numFmt"?: "decimal|lowerRoman|upperRoman|lowerLetter)~"
         R"~(|upperLetter|…", "numStart"?: 1-32767, "numRestart"?: )~"
         R"~("continuous|eachSect|eachPage" (each page: footnotes only), "scope"?: )~"
         R"~("document|section", "footnoteFormat"?: …, "endnoteFormat"?: …} — no )~"
         R"~(settings: the options in effect at the caret)~",
     .available = always_available, .run = notes::options, .changes_document = true},
    {.id = "references.researcher", .label = "Researcher", .location = "References › Research",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = citations::researcher, .changes_document = false},
};

// These work in order: entries are marked first, then the index is built from them, then it is
// updated after later edits. Running references.index again replaces the settings of the index
// that is there. markEntry takes the selection when "entry" is left out, and "all" marks the first
// match in every paragraph and not each occurrence.
constexpr CommandSpec INDEX[] = {
    {.id = "references.markEntry", .label = "Mark Entry", .location = "References › Index",
     .shortcut = "",
     .params =
         R"~({"entry"?: string (the selection), "subentry"?: string, "crossReference"?: "See )~"
         R"~(…", "bookmark"?: page-range bookmark, "bold"?: bool, "italic"?: bool, "all"?: )~"
         R"~(bool (Mark All: every paragraph's first match of "text" or the selection)})~",
     .available = always_available, .run = index::mark_entry, .changes_document = true},
    {.id = "references.index", .label = "Insert Index", .location = "References › Index",
     .shortcut = "",
     .params =
         R"~({"type"?: "indented|runIn", "columns"?: 1-4, "rightAlign"?: bool, "tabLeader"?: )~"
         R"~("dot|hyphen|underscore|none", "headings"?: bool (letter headings)} (replaces an )~"
         R"~(existing index's settings))~",
     .available = always_available, .run = index::insert_index, .changes_document = true},
    {.id = "references.updateIndex", .label = "Update Index", .location = "References › Index",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = index::update_lists, .changes_document = true},
};

// The checks get narrower with what a command needs. picture.size accepts anything that can be
// resized, editable charts included, while the other picture.* records want a picture.
// moveWithText and nudge need a floating object, group at least two picked ones. Sizes keep their
// proportions by default: width 100 for a 200 by 50 pt picture gives 100 by 25. A crop is given in
// fractions of the source, so left 0.2 and right 0.3 keep the middle half of the width. A rotation
// of -90 is stored as 270. Texts without inner quotes are ordinary literals.
constexpr CommandSpec OBJECTS_SPECS[] = {

    {.id = "picture.size", .label = "Size", .location = "Picture Format › Size", .shortcut = "",
     .params =
         R"~({"width"?: pt, "height"?: pt, "lockAspect"?: bool, "scale"?: percent, )~"
         R"~("original"?: bool} (scale: of the current size, or with original of the picture's )~"
         R"~(original size, its pixels at 96 ppi less what is cropped; original alone restores )~"
         R"~(that size; one side alone keeps the proportions unless lockAspect is false; )~"
         R"~(1–4000 pt: when the proportions are kept, a side past 4000 pt shrinks the other )~"
         R"~(with it))~",
     .available = checks::sizable_object_selected, .run = handlers::picture_size,
     .changes_document = true},
    {.id = "picture.crop", .label = "Crop", .location = "Picture Format › Size", .shortcut = "",
     .params =
         R"~({"left"?, "top"?, "right"?, "bottom"? (fractions of the source 0–0.95; the two )~"
         R"~(sides of an axis keep at least 5% between them; a side left out is uncropped), )~"
         R"~("width"?: pt, "height"?: pt (the new display size, in the same undo step; a )~"
         R"~(floating picture also moves by what a left/top crop trims, so the visible part )~"
         R"~(stays put)})~",
     .available = checks::picture_selected, .run = handlers::picture_crop,
     .changes_document = true},
    {.id = "picture.altText", .label = "Alt Text", .location = "Picture Format › Accessibility",
     .shortcut = "", .params = R"~({"text": string, "title"?: string, "decorative"?: bool})~",
     .available = checks::picture_selected, .run = handlers::picture_alt_text,
     .changes_document = true},
    {.id = "object.altText", .label = "Alt Text", .location = "Shape Format › Accessibility",
     .shortcut = "",
     .params =
         R"~({"text"?: string, "title"?: string, "decorative"?: bool} (the selected picture, )~"
         R"~(shape, text box, group or chart))~",
     .available = checks::object_selected, .run = handlers::object_alt_text,
     .changes_document = true},
    {.id = "picture.corrections", .label = "Corrections", .location = "Picture Format › Adjust",
     .shortcut = "",
     .params = R"~({"brightness"?: -100..100, "contrast"?: -100..100, "sharpen"?: -100..100})~",
     .available = checks::picture_selected, .run = handlers::picture_corrections, .changes_document = true},
    {.id = "picture.color", .label = "Color", .location = "Picture Format › Adjust",
     .shortcut = "",
     .params =
         R"~({"mode": "grayscale|sepia|washout|blackAndWhite|saturation|tint", "saturation"?: )~"
         R"~(0..400})~",
     .available = checks::picture_selected, .run = handlers::picture_color, .changes_document = true},
    {.id = "picture.iconColor", .label = "Icon Color", .location = "Picture Format › Adjust",
     .shortcut = "", .params = R"~({"color": "RRGGBB"})~", .available = checks::picture_selected,
     .run = handlers::picture_icon_color, .changes_document = true},
    {.id = "picture.effects", .label = "Artistic Effects", .location = "Picture Format › Adjust",
     .shortcut = "",
     .params =
         R"~({"effect": "blur|sharpen|invert|posterize|pixelate|none"} (replaces the picture's )~"
         R"~(effect))~",
     .available = checks::picture_selected, .run = handlers::picture_effects, .changes_document = true},
    {.id = "picture.transparency", .label = "Transparency", .location = "Picture Format › Adjust",
     .shortcut = "", .params = R"~({"percent": 0..100})~", .available = checks::picture_selected,
     .run = handlers::picture_transparency, .changes_document = true},
    {.id = "picture.removeBackground", .label = "Remove Background",
     .location = "Picture Format › Adjust", .shortcut = "",
     .params = R"~({"tolerance"?: 0..255})~", .available = checks::picture_selected,
     .run = handlers::picture_remove_background, .changes_document = true},
    {.id = "picture.compress", .label = "Compress Pictures",
     .location = "Picture Format › Adjust", .shortcut = "", .params = R"~({"maxPixels"?: n})~",
     .available = checks::picture_selected, .run = handlers::picture_compress, .changes_document = true},
    {.id = "picture.reset", .label = "Reset Picture", .location = "Picture Format › Adjust",
     .shortcut = "", .params = "{}", .available = checks::picture_selected,
     .run = handlers::picture_reset, .changes_document = true},
    {.id = "picture.change", .label = "Change Picture", .location = "Picture Format › Adjust",
     .shortcut = "", .params = R"~({"path"?: string, "data"?: base64})~",
     .available = checks::picture_selected, .run = handlers::picture_change,
     .changes_document = true},
    {.id = "picture.style", .label = "Picture Styles",
     .location = "Picture Format › Picture Styles", .shortcut = "",
     .params =
         R"~({"style": "simpleFrame|thickFrame|rounded|softEdge|shadow"} (replaces the )~"
         R"~(picture's style and border))~",
     .available = checks::picture_selected, .run = handlers::picture_style, .changes_document = true},
    {.id = "picture.border", .label = "Picture Border",
     .location = "Picture Format › Picture Styles", .shortcut = "",
     .params = R"~({"color"?: "RRGGBB", "width"?: px} (replaces the picture's border))~",
     .available = checks::picture_selected, .run = handlers::picture_border, .changes_document = true},
    {.id = "arrange.rotate", .label = "Rotate", .location = "Layout › Arrange", .shortcut = "",
     .params =
         R"~({"direction": "right|left|flipVertical|flipHorizontal"}  (turns 90° or mirrors )~"
         R"~(the selected picture, shape or text box; its pixels are kept))~",
     .available = checks::movable_object_selected, .run = handlers::arrange_rotate,
     .changes_document = true},
    {.id = "arrange.rotation", .label = "Rotation", .location = "Layout › Arrange",
     .shortcut = "",
     .params =
         R"~({"degrees": number, "flipH"?: bool, "flipV"?: bool}  (the exact angle, clockwise, )~"
         R"~(of the selected picture, shape or text box; normalised to 0–360))~",
     .available = checks::movable_object_selected, .run = handlers::arrange_rotation,
     .changes_document = true},
    {.id = "arrange.wrap", .label = "Wrap Text", .location = "Layout › Arrange", .shortcut = "",
     .params = R"~({"wrap": "inline|square|tight|through|topAndBottom|behindText|inFrontOfText"})~",
     .available = checks::movable_object_selected, .run = handlers::arrange_wrap,
     .changes_document = true},
    {.id = "arrange.wrapText", .label = "Wrap Text Sides", .location = "Layout › Arrange",
     .shortcut = "",
     .params =
         R"~({"side": "bothSides|left|right|largest"}  (the sides of the selected Square, )~"
         R"~(Tight or Through object text flows on; largest: the wider side, line by line))~",
     .available = checks::movable_object_selected, .run = handlers::arrange_wrap_text,
     .changes_document = true},
    {.id = "arrange.moveWithText", .label = "Move with Text",
     .location = "Layout › Arrange › Wrap Text", .shortcut = "",
     .params =
         R"~({"value": bool}  (true: Move with Text, the floating object's vertical position )~"
         R"~(follows its paragraph; false: Fix Position on Page. It stays where it is))~",
     .available = checks::floating_object_selected, .run = handlers::arrange_move_with_text,
     .changes_document = true},
    {.id = "arrange.position", .label = "Position", .location = "Layout › Arrange",
     .shortcut = "",
     .params =
         R"~({"preset"?: "topLeft|topCenter|topRight|middleLeft|middleCenter|middleRight|bottom)~"
         R"~(Left|bottomCenter|bottomRight", "x"?: pt, "y"?: pt})~",
     .available = checks::movable_object_selected, .run = handlers::arrange_position,
     .changes_document = true},
    {.id = "arrange.bringForward", .label = "Bring Forward", .location = "Layout › Arrange",
     .shortcut = "", .params = "{}", .available = checks::movable_object_selected,
     .run = handlers::arrange_bring_forward, .changes_document = true},
    {.id = "arrange.sendBackward", .label = "Send Backward", .location = "Layout › Arrange",
     .shortcut = "", .params = "{}", .available = checks::movable_object_selected,
     .run = handlers::arrange_send_backward, .changes_document = true},
    {.id = "arrange.align", .label = "Align", .location = "Layout › Arrange", .shortcut = "",
     .params = R"~({"value": "left|center|right"})~", .available = checks::movable_object_selected,
     .run = handlers::arrange_align, .changes_document = true},
    {.id = "arrange.selectionPane", .label = "Selection Pane", .location = "Layout › Arrange",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::arrange_selection_pane, .changes_document = false},
    {.id = "arrange.bounds", .label = "Move or Resize", .location = "Layout › Arrange",
     .shortcut = "",
     .params =
         R"~({"width"?: pt, "height"?: pt, "x"?: pt, "y"?: pt, "page"?: n, "to"?: Pos}  (x/y: )~"
         R"~(the top-left on page `page` (0-based, default its page); moving an inline object )~"
         R"~(by x/y floats it. to: an In Line with Text object moves to that text position and )~"
         R"~(stays inline, as a drag does))~",
     .available = checks::movable_object_selected, .run = handlers::arrange_bounds,
     .changes_document = true},
    {.id = "arrange.copyTo", .label = "Copy to", .location = "Layout › Arrange", .shortcut = "",
     .params =
         R"~({"x": pt, "y": pt, "page"?: n} | {"to": Pos}  (Ctrl+drag: a copy of the selected )~"
         R"~(object lands with its top-left there, or an In Line with Text one at the text )~"
         R"~(position `to`, and is selected; the original and the clipboard stay as they were))~",
     .available = checks::movable_object_selected, .run = handlers::arrange_copy_to,
     .changes_document = true},
    {.id = "arrange.nudge", .label = "Nudge", .location = "Layout › Arrange", .shortcut = "",
     .params = R"~({"dx"?: pt, "dy"?: pt})~", .available = checks::floating_object_selected,
     .run = handlers::arrange_nudge, .changes_document = true},
    {.id = "arrange.group", .label = "Group", .location = "Layout › Arrange", .shortcut = "",
     .params =
         "{}  (groups the selected pictures, shapes and text boxes: the selected one plus those "
         "added with select.addObject)",
     .available = checks::two_objects_picked, .run = handlers::arrange_group, .changes_document = true},
    {.id = "arrange.ungroup", .label = "Ungroup", .location = "Layout › Arrange", .shortcut = "",
     .params = "{}", .available = checks::group_selected, .run = handlers::arrange_ungroup,
     .changes_document = true},
    {.id = "select.addObject", .label = "Add Object to Selection",
     .location = "Home › Editing › Select", .shortcut = "",
     .params =
         R"~({"pos"?: Pos, "index"?: n, "objects"?: [Pos | n]}  (n: its Selection Pane index; )~"
         R"~(with no object selected yet, the first one becomes the selection))~",
     .available = always_available, .run = handlers::select_add_object, .changes_document = false},
    {.id = "select.objects", .label = "Select Objects", .location = "Home › Editing › Select",
     .shortcut = "", .params = R"~({"index"?: n})~", .available = always_available,
     .run = handlers::select_objects, .changes_document = false},
    {.id = "shape.outline", .label = "Shape Outline", .location = "Shape Format › Shape Styles",
     .shortcut = "",
     .params =
         R"~({"color": "RRGGBB" | null, "width"?: pt}  (a selected drawing canvas: its border))~",
     .available = checks::shape_or_canvas_selected, .run = handlers::shape_outline,
     .changes_document = true},
    {.id = "shape.effects", .label = "Shape Effects", .location = "Shape Format › Shape Styles",
     .shortcut = "",
     .params =
         R"~({"shadow"?: preset|{"preset"?, "color"?: "RRGGBB", "transparency"?: %, "blur"?: )~"
         R"~(pt, "distance"?: pt, "angle"?: deg}|null, "glow"?: pt|{"color"?: "RRGGBB", )~"
         R"~("size"?: pt, "transparency"?: %}|null, "softEdge"?: pt|null}  (shadow presets: )~"
         R"~(offsetBottomRight, offsetBottom, offsetBottomLeft, offsetRight, offsetCenter, )~"
         R"~(offsetLeft, offsetTopRight, offsetTop, offsetTopLeft; an omitted key is left as )~"
         R"~(it is; applies to every shape in the selection))~",
     .available = checks::shape_selected, .run = handlers::shape_effects, .changes_document = true},
    {.id = "shape.change", .label = "Change Shape", .location = "Shape Format › Insert Shapes",
     .shortcut = "", .params = R"~({"kind": string})~", .available = checks::shape_selected,
     .run = handlers::shape_change, .changes_document = true},
    {.id = "shape.textDirection", .label = "Text Direction", .location = "Shape Format › Text",
     .shortcut = "",
     .params =
         R"~({"dir": "horz|vert|vert270|wordArtVert"}  (horizontal, rotate all text 90°, )~"
         R"~(270°, stacked; the selected text box or the one the caret is in))~",
     .available = checks::text_box_selected, .run = handlers::shape_text_direction, .changes_document = true},
    {.id = "shape.alignText", .label = "Align Text", .location = "Shape Format › Text",
     .shortcut = "",
     .params =
         R"~({"anchor": "t|ctr|b"}  (top, middle, bottom of the box: for turned text, from the )~"
         R"~(side its lines start on))~",
     .available = checks::text_box_selected, .run = handlers::shape_align_text, .changes_document = true},
    {.id = "shape.link", .label = "Create Link", .location = "Shape Format › Text",
     .shortcut = "",
     .params =
         R"~({"target": Pos | n}  (the empty text box the selected box's text continues in: )~"
         R"~(its position, or its Selection Pane index))~",
     .available = checks::text_box_linkable, .run = handlers::shape_link, .changes_document = true},
    {.id = "shape.breakLink", .label = "Break Link", .location = "Shape Format › Text",
     .shortcut = "",
     .params =
         "{}  (the text stops at the end of the selected box; the boxes after it go back to "
         "their own text)",
     .available = checks::text_box_linked, .run = handlers::shape_break_link, .changes_document = true},
};

// Accepts a shape or a drawing canvas as the first selected object. A colour alone keeps the
// transparency the shape has, so making it opaque again needs "transparency": 0. Stops are placed
// in percent: stops at 0 and 100 with angle 90 run from the top edge to the bottom one. "angle"
// applies to a linear gradient and "focus" to the other types. The fill reaches every selected
// shape, text box and canvas, not just the one the check looked at.
constexpr CommandSpec SHAPE_FILL[] = {
    {.id = "shape.fill", .label = "Shape Fill", .location = "Shape Format › Shape Styles",
     .shortcut = "",
     .params =
         R"~({"color": "RRGGBB" | null, "transparency"?: %} | {"gradient": {"stops": [{"pos": )~"
         R"~(%, "color": "RRGGBB", "transparency"?: %}], "type"?: )~"
         R"~("linear|radial|rectangular|path", "angle"?: deg, "focus"?: [l, t, r, b], "tile"?: )~"
         R"~([l, t, r, b], "scaled"?: bool, "rotateWithShape"?: bool}}  (tile: percent insets of the )~"
         R"~(gradient's area; scaled: a linear angle scaled with the shape; a colour alone keeps the )~"
         R"~(shape's transparency; angle: linear only, 0 = left to right, 90 = top to bottom; focus: )~"
         R"~(percent insets of where a radial, rectangular or path gradient starts; applies to every )~"
         R"~(selected shape, text box and canvas background))~",
     .available = checks::shape_or_canvas_selected, .run = handlers::shape_fill,
     .changes_document = true},
};

constexpr CommandSpec SMART_ART_SPECS[] = {

    {.id = "insert.smartArt", .label = "SmartArt", .location = "Insert › Illustrations",
     .shortcut = "",
     .params =
         R"~({"layout"?: "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn", )~"
         R"~("items"?: [string | {"text": string, "level"?: 0-7}], "colors"?: )~"
         R"~("accent1…accent6|colorful", "width"?: pt, "height"?: pt} (no items: sample )~"
         R"~(items for the layout))~",
     .available = always_available, .run = handlers::insert_smart_art, .changes_document = true},
    {.id = "smartArt.items", .label = "Edit Items",
     .location = "SmartArt Design › Create Graphic", .shortcut = "",
     .params = R"~({"items": [string | {"text": string, "level"?: 0-7}]} (replaces the outline))~",
     .available = checks::smart_art_selected, .run = handlers::smart_art_items, .changes_document = true},
    {.id = "smartArt.textPane", .label = "Text Pane",
     .location = "SmartArt Design › Create Graphic", .shortcut = "",
     .params = R"~({"value"?: bool} (no value: show or hide the Text Pane))~",
     .available = always_available, .run = handlers::smart_art_text_pane,
     .changes_document = false},
    {.id = "smartArt.addShape", .label = "Add Shape",
     .location = "SmartArt Design › Create Graphic", .shortcut = "",
     .params =
         R"~({"after"?: item index (default: the last), "text"?: string, "below"?: bool (a )~"
         R"~(sub-item instead of the next item)})~",
     .available = checks::smart_art_selected, .run = handlers::smart_art_add_shape, .changes_document = true},
    {.id = "smartArt.promote", .label = "Promote", .location = "SmartArt Design › Create Graphic",
     .shortcut = "",
     .params =
         R"~({"index"?: item index (default: the last)} (the item and the items under it move )~"
         R"~(up a level))~",
     .available = checks::smart_art_selected, .run = handlers::smart_art_promote, .changes_document = true},
    {.id = "smartArt.demote", .label = "Demote", .location = "SmartArt Design › Create Graphic",
     .shortcut = "",
     .params =
         R"~({"index"?: item index (default: the last)} (the item and the items under it move )~"
         R"~(down a level))~",
     .available = checks::smart_art_selected, .run = handlers::smart_art_demote, .changes_document = true},
    {.id = "smartArt.layout", .label = "Change Layout", .location = "SmartArt Design › Layouts",
     .shortcut = "",
     .params = R"~({"layout": "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn"})~",
     .available = checks::smart_art_selected, .run = handlers::smart_art_layout, .changes_document = true},
    {.id = "smartArt.colors", .label = "Change Colors",
     .location = "SmartArt Design › SmartArt Styles", .shortcut = "",
     .params = R"~({"variant": "accent1|accent2|accent3|accent4|accent5|accent6|colorful"})~",
     .available = checks::smart_art_selected, .run = handlers::smart_art_colors, .changes_document = true},
    {.id = "smartArt.reset", .label = "Reset Graphic", .location = "SmartArt Design › Reset",
     .shortcut = "", .params = "{} (back to the default colours; the items and layout stay)",
     .available = checks::smart_art_selected, .run = handlers::smart_art_reset, .changes_document = true},
};

// insert.chart without parameters brings up the type picker, so a script should pass at least
// "type". The records after it need a selected chart that carries data this program edits. The
// list of types is repeated in insert.chart and chart.type, so a new type belongs in both. Values
// are matched to categories by position, which is why null is allowed for a value that is missing.
// title, legend and dataLabels switch their element on or off when called without a value.
constexpr CommandSpec CHART_SPECS[] = {

    {.id = "insert.chart", .label = "Chart", .location = "Insert › Illustrations", .shortcut = "",
     .params =
         R"~({"type"?: "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter", )~"
         R"~("data"?: {"categories": [string], "series": [{"name": string, "values": )~"
         R"~([number|null]}]}, "title"?: string, "legend"?: "right|left|top|bottom|none", )~"
         R"~("dataLabels"?: bool, "width"?: pt, "height"?: pt} (no params: the chart type )~"
         R"~(picker))~",
     .available = always_available, .run = handlers::insert_chart, .changes_document = true},
    {.id = "chart.type", .label = "Change Chart Type", .location = "Chart Design › Type",
     .shortcut = "",
     .params =
         R"~({"type": "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter"})~",
     .available = checks::chart_selected, .run = handlers::chart_type, .changes_document = true},
    {.id = "chart.editData", .label = "Edit Data", .location = "Chart Design › Data",
     .shortcut = "",
     .params =
         R"~({"data": {"categories"?: [string], "series"?: [{"name": string, "values": )~"
         R"~([number|null]}]}})~",
     .available = checks::chart_selected, .run = handlers::chart_edit_data, .changes_document = true},
    {.id = "chart.title", .label = "Chart Title",
     .location = "Chart Design › Chart Layouts › Add Chart Element", .shortcut = "",
     .params = R"~({"text"?: string|null} (no text: switch the title on or off))~",
     .available = checks::chart_selected, .run = handlers::chart_title, .changes_document = true},
    {.id = "chart.legend", .label = "Legend",
     .location = "Chart Design › Chart Layouts › Add Chart Element", .shortcut = "",
     .params = R"~({"pos"?: "right|left|top|bottom|none"} (no pos: switch the legend on or off))~",
     .available = checks::chart_selected, .run = handlers::chart_legend, .changes_document = true},
    {.id = "chart.dataLabels", .label = "Data Labels",
     .location = "Chart Design › Chart Layouts › Add Chart Element", .shortcut = "",
     .params = R"~({"on"?: bool} (no value: switch the data labels on or off))~",
     .available = checks::chart_selected, .run = handlers::chart_data_labels, .changes_document = true},
};

// Nothing here has a condition. select, pen, pencil and highlighter choose a tool and aren't
// marked as changes; stroke, erase, convertInk and the lasso's move, delete and recolour records
// are. The names are close: draw.eraser takes up the eraser, while draw.erase needs a page and a
// point and removes the ink there. The three lasso actions work on what draw.lasso selected from a
// loop of points, so that call comes first. Points are in page points, at most 5000 for one
// stroke.
constexpr CommandSpec DRAW_SPECS[] = {

    {.id = "draw.select", .label = "Select", .location = "Draw › Tools", .shortcut = "",
     .params = "{}", .available = always_available, .run = handlers::draw_select,
     .changes_document = false},
    {.id = "draw.lasso", .label = "Lasso Select", .location = "Draw › Tools", .shortcut = "",
     .params =
         R"~({"page"?: n, "points"?: [[x, y], …], "clear"?: bool}  (no points: use the )~"
         R"~(lasso; points: select the ink inside that loop; clear: drop the selection))~",
     .available = always_available, .run = handlers::draw_lasso, .changes_document = false},
    {.id = "draw.lassoMove", .label = "Move Selected Ink", .location = "Draw › Tools",
     .shortcut = "", .params = R"~({"dx": pt, "dy": pt})~", .available = always_available,
     .run = handlers::draw_lasso_move, .changes_document = true},
    {.id = "draw.lassoDelete", .label = "Delete Selected Ink", .location = "Draw › Tools",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::draw_lasso_delete, .changes_document = true},
    {.id = "draw.lassoColor", .label = "Recolor Selected Ink", .location = "Draw › Tools",
     .shortcut = "", .params = R"~({"color": "RRGGBB"})~", .available = always_available,
     .run = handlers::draw_lasso_color, .changes_document = true},
    {.id = "draw.eraser", .label = "Eraser", .location = "Draw › Tools", .shortcut = "",
     .params =
         R"~({"page"?: n, "x"?: pt, "y"?: pt}  (no point: use the eraser; a point: delete the )~"
         R"~(ink stroke there))~",
     .available = always_available, .run = handlers::draw_eraser, .changes_document = false},
    {.id = "draw.pen", .label = "Pen", .location = "Draw › Pens", .shortcut = "",
     .params = R"~({"color"?: "RRGGBB", "width"?: pt})~", .available = always_available,
     .run = handlers::draw_pen, .changes_document = false},
    {.id = "draw.pencil", .label = "Pencil", .location = "Draw › Pens", .shortcut = "",
     .params = R"~({"color"?: "RRGGBB", "width"?: pt})~", .available = always_available,
     .run = handlers::draw_pencil, .changes_document = false},
    {.id = "draw.highlighter", .label = "Highlighter", .location = "Draw › Pens", .shortcut = "",
     .params = R"~({"color"?: "RRGGBB", "width"?: pt})~", .available = always_available,
     .run = handlers::draw_highlighter, .changes_document = false},
    {.id = "draw.addPen", .label = "Add Pen", .location = "Draw › Pens", .shortcut = "",
     .params =
         R"~({"kind"?: "pen|pencil|highlighter", "color"?: "RRGGBB", "width"?: pt}  (adds the )~"
         R"~(pen to the gallery and picks it up))~",
     .available = always_available, .run = handlers::draw_add_pen, .changes_document = false},
    {.id = "draw.removePen", .label = "Remove Pen", .location = "Draw › Pens", .shortcut = "",
     .params = R"~({"index": n})~", .available = always_available, .run = handlers::draw_remove_pen,
     .changes_document = false},
    {.id = "draw.stroke", .label = "Draw Ink", .location = "Draw › Pens", .shortcut = "",
     .params =
         R"~({"page": n, "points": [[x, y], …] (page points, at most 5000), "tool"?: )~"
         R"~("pen|pencil|highlighter", "color"?: "RRGGBB", "width"?: pt})~",
     .available = always_available, .run = handlers::draw_stroke, .changes_document = true},
    {.id = "draw.erase", .label = "Erase Ink", .location = "Draw › Tools", .shortcut = "",
     .params = R"~({"page": n, "x": pt, "y": pt})~", .available = always_available,
     .run = handlers::draw_erase, .changes_document = true},
    {.id = "draw.inkToShape", .label = "Ink to Shape", .location = "Draw › Convert",
     .shortcut = "",
     .params =
         R"~({"value"?: bool}  (no value: convert the lasso-selected strokes, or turn Ink to )~"
         R"~(Shape on or off))~",
     .available = always_available, .run = handlers::draw_ink_to_shape, .changes_document = false},
    {.id = "draw.convertInk", .label = "Convert to Shapes", .location = "Draw › Convert",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::convert_ink, .changes_document = true},
    {.id = "draw.replay", .label = "Ink Replay", .location = "Draw › Replay", .shortcut = "",
     .params =
         R"~({"value"?: bool}  (starts or stops Ink Replay; returns the strokes in the order )~"
         R"~(they were drawn))~",
     .available = always_available, .run = handlers::draw_replay, .changes_document = false},
    {.id = "review.hideInk", .label = "Hide Ink", .location = "Review › Ink", .shortcut = "",
     .params = R"~({"value"?: bool})~", .available = always_available,
     .run = handlers::review_hide_ink, .changes_document = false},
};

// A canvas can't be inserted in a text box, and the other records need a selected canvas. The
// default 432 by 216 pt is 6 by 3 inches at 72 pt to the inch, and expanding adds 36 pt, half an
// inch, unless told otherwise. A new canvas stays selected, so the next picture, shape or text box
// goes inside it. fit and expand change the frame around the members, while scale changes both
// together. canvas.member without a change lists the members, which is how a caller learns the
// index to use.
constexpr CommandSpec CANVAS_SPECS[] = {

    {.id = "insert.canvas", .label = "Drawing Canvas", .location = "Insert › Illustrations",
     .shortcut = "",
     .params =
         R"~({"width"?: pt (default 432 = 6"), "height"?: pt (default 216 = 3"), "fill"?: )~"
         R"~("RRGGBB", "outline"?: "RRGGBB"}  (in line with text at the caret; it stays )~"
         R"~(selected, so the next Pictures, Shapes or Text Box goes inside it))~",
     .available = checks::canvas_allowed, .run = handlers::insert_canvas, .changes_document = true},
    {.id = "canvas.fit", .label = "Fit", .location = "Shape Format › Drawing Canvas",
     .shortcut = "",
     .params =
         "{}  (shrinks the selected canvas's frame to its drawing: the members move to its "
         "top-left corner)",
     .available = checks::canvas_selected, .run = handlers::canvas_fit, .changes_document = true},
    {.id = "canvas.expand", .label = "Expand", .location = "Shape Format › Drawing Canvas",
     .shortcut = "",
     .params =
         R"~({"by"?: pt (default 36)}  (grows the frame right and down; at least enough to )~"
         R"~(show every member))~",
     .available = checks::canvas_selected, .run = handlers::canvas_expand, .changes_document = true},
    {.id = "canvas.scale", .label = "Scale Drawing", .location = "Shape Format › Drawing Canvas",
     .shortcut = "",
     .params = R"~({"factor": number (0.1–10)}  (scales the frame and every member together))~",
     .available = checks::canvas_selected, .run = handlers::canvas_scale, .changes_document = true},
    {.id = "canvas.member", .label = "Canvas Member", .location = "Shape Format › Drawing Canvas",
     .shortcut = "",
     .params =
         R"~({"index": n, "x"?: pt, "y"?: pt, "width"?: pt, "height"?: pt, "delete"?: bool}  )~"
         R"~((moves, resizes or removes member `index` of the selected canvas; x/y from the )~"
         R"~(canvas's top-left; with no change, returns the members))~",
     .available = checks::canvas_selected, .run = handlers::canvas_member, .changes_document = true},
};

// In these parameters a key left out and null mean different things: left out keeps the effect as
// it is, null takes it back, for "fill" to the run's own colour. "none" is a third case and makes
// hollow text. The style ids are written out in both format.textEffects and wordArt.style, and
// insert.wordArt refers to the first, so a new style has to be added to both texts.
// format.textEffects is here and not in FORMAT_SPECS because its handler goes with the WordArt
// ones.
constexpr CommandSpec WORDART_SPECS[] = {

    {.id = "insert.wordArt", .label = "WordArt", .location = "Insert › Text", .shortcut = "",
     .params =
         R"~({"text"?: string, "style"?: WordArt style id (see format.textEffects), )~"
         R"~("transform"?: "textArchUp"|"textArchDown"|"textCircle"|"textWave1"|… (a )~"
         R"~(DrawingML preset text warp)})~",
     .available = always_available, .run = handlers::insert_word_art, .changes_document = true},
    {.id = "format.textEffects", .label = "Text Effects", .location = "Home › Font",
     .shortcut = "",
     .params =
         R"~({"style"?: "solid"|"outlined"|"hollow"|"gradient"|"shadowed"|"glowing"|"reflected")~"
         R"~(|"sunset", "clear"?: bool, "fill"?: "RRGGBB"|"none" (hollow)|{"color": "RRGGBB", )~"
         R"~("transparency"?: %}|{"gradient": ["RRGGBB", …], "angle"?: deg}|null (the run's )~"
         R"~(colour), "outline"?: "RRGGBB"|"none"|{"color"?: "RRGGBB"|null, "width"?: pt, )~"
         R"~("transparency"?: %}|null, "shadow"?: preset|{"color"?, "transparency"?, "blur"?, )~"
         R"~("distance"?, "angle"?}|null, "glow"?: pt|{"color"?, "size"?, )~"
         R"~("transparency"?}|null, "reflection"?: bool|"none"|{"transparency"?: %, "size"?: )~"
         R"~(%, "distance"?: pt}|null}  (an omitted key is left as it is; with a shape )~"
         R"~(selected or the caret in a text box, the box's whole text))~",
     .available = always_available, .run = handlers::format_text_effects, .changes_document = true},
    {.id = "wordArt.style", .label = "WordArt Styles",
     .location = "Shape Format › WordArt Styles", .shortcut = "",
     .params =
         R"~({"style": "solid"|"outlined"|"hollow"|"gradient"|"shadowed"|"glowing"|"reflected"|)~"
         R"~("sunset"})~",
     .available = always_available, .run = handlers::wordart_style, .changes_document = true},
    {.id = "wordArt.textFill", .label = "Text Fill", .location = "Shape Format › WordArt Styles",
     .shortcut = "",
     .params = R"~({"fill": "RRGGBB"|"none"|{"gradient": ["RRGGBB", …], "angle"?: deg}|null})~",
     .available = always_available, .run = handlers::wordart_text_fill, .changes_document = true},
    {.id = "wordArt.textOutline", .label = "Text Outline",
     .location = "Shape Format › WordArt Styles", .shortcut = "",
     .params = R"~({"color"?: "RRGGBB"|null, "width"?: pt} or {"outline": "none"|null})~",
     .available = always_available, .run = handlers::wordart_text_outline, .changes_document = true},
    {.id = "wordArt.transform", .label = "Transform", .location = "Shape Format › WordArt Styles",
     .shortcut = "",
     .params =
         R"~({"preset": "textArchUp"|"textArchDown"|"textCircle"|"textWave1"|"textSlantUp"|"tex)~"
         R"~(tSlantDown"|"textInflate"|"textDeflate"|"textChevron"|"textChevronInverted"|"textT)~"
         R"~(riangle"|"textTriangleInverted"|… (any DrawingML preset text warp)|"none", )~"
         R"~("adj"?: n (the preset's adjust value)})~",
     .available = always_available, .run = handlers::wordart_transform, .changes_document = true},
};

// An end can be given in three ways: a shape's position with an optional site, a point on the
// page, or null to unglue it. A point glues the end when a site is within 12 pt and otherwise
// leaves it free there, so one 10 pt from a site snaps and one 20 pt away doesn't. "start" and
// "end" are both optional, and one can be moved without naming the other.
constexpr CommandSpec CONNECTORS[] = {
    {.id = "shape.connect", .label = "Connect Shapes", .location = "Shape Format › Insert Shapes",
     .shortcut = "",
     .params = R"~({"start"?: end, "end"?: end}  end: {"path": [..], "off": n, "site"?: n} (glue to that )~"
               R"~(body shape's connection site; nearest one when omitted) | {"x": pt, "y": pt, "page"?: n} )~"
               R"~((drag the end there: it glues to a shape's site within 12 pt, else stays free there) | )~"
               R"~(null (unglue))~",
     .available = checks::connector_selected, .run = handlers::shape_connect, .changes_document = true},
};

// Holds commands from many modules, so the ids have many prefixes; none of them has a condition.
// review.compare and review.combine run the same handler with the same parameters, so a change to
// one description belongs in the other too. The handlers of review/tools.hpp are registered here.
// building_blocks isn't, as it takes a gallery besides the usual two arguments; quickParts and
// autoText are the commands for it. file.protect can start protection, but stopping it needs
// review.restrict. search returns at most 50 matches, so a full answer may not be the complete
// one.
constexpr CommandSpec TOOLS_SPECS[] = {

    {.id = "edit.repeat", .label = "Repeat", .location = "Quick Access Toolbar", .shortcut = "F4",
     .params = "{}", .available = always_available, .run = tools::repeat,
     .changes_document = false},
    {.id = "tools.recordMacro", .label = "Record Macro", .location = "View › Macros",
     .shortcut = "", .params = R"~({"name"?: string} (call again to stop))~",
     .available = always_available, .run = tools::record_macro, .changes_document = false},
    {.id = "tools.macros", .label = "Macros", .location = "View › Macros", .shortcut = "Alt+F8",
     .params =
         R"~({"run"?: name, "define"?: {"name": string, "steps": [{"command", "params"}]}, )~"
         R"~("delete"?: name})~",
     .available = always_available, .run = tools::macros, .changes_document = false},
    {.id = "tools.autocorrect", .label = "AutoCorrect Options",
     .location = "File › Options › Proofing", .shortcut = "",
     .params =
         R"~({"enabled"?: bool (all of AutoCorrect), "replaceText"|"twoInitialCaps"|"capSentenc)~"
         R"~(es"|"capCells"|"capDays"|"capsLock"|"smartQuotes"|"fractions"|"ordinals"|"dashes"|)~"
         R"~("links"|"bullets"|"numbering"|"borderLines"?: bool, "boldItalic"?: bool (*bold* )~"
         R"~(and _italic_ with real formatting; default false), "tabIndent"?: bool (Set left- )~"
         R"~(and first-indent with tabs and backspaces; default false), "headingStyles"?: bool )~"
         R"~((Built-in Heading styles; default false), "doubleSpacePeriod"?: bool (Add a )~"
         R"~(period with double-space; default false), "autoAddFirstLetter"|"autoAddInitialCaps)~"
         R"~("?: bool (Automatically add words to the exception lists when an automatic )~"
         R"~(capital is undone; default true), "add"?: {"from": string, "to": string} (adds or )~"
         R"~(replaces an entry), "delete"?: string (an entry's "from", built in or added), )~"
         R"~("addException"?: string, "deleteException"?: string, "addInitialCapsException"?: )~"
         R"~(string (keeps TWo INitial CApitals, like "IDs"), "deleteInitialCapsException"?: )~"
         R"~(string} → options, entries and exceptions)~",
     .available = always_available, .run = autocorrect::options_command,
     .changes_document = false},
    {.id = "tools.customizeKeyboard", .label = "Customize Keyboard", .location = "File › Options",
     .shortcut = "",
     .params =
         R"~({"command"?: id (its keys), "key"?: "Mod+Shift+K" (the command it runs), )~"
         R"~("assign"?: {"command": id, "key": string}, "remove"?: {"command": id, "key": )~"
         R"~(string}, "reset"?: true (built-in keys only)} → {custom: {assigned: {key: id}, )~"
         R"~(removed: [key]}, …}; no params opens the dialog)~",
     .available = always_available, .run = handlers::customize_keyboard, .changes_document = false},
    {.id = "tools.customizeRibbon", .label = "Customize Ribbon", .location = "File › Options",
     .shortcut = "",
     .params =
         R"~({"hide"?: tab, "show"?: tab, "newTab"?: {"name"?, "after"?: tab}, "newGroup"?: )~"
         R"~({"tab", "name"?}, "add"?: {"tab", "group", "command", "after"?: id}, "remove"?: )~"
         R"~({"tab", "group"?, "command"?}, "rename"?: {"tab", "group"?, "to"}, "move"?: )~"
         R"~({"tab", "group"?, "command"?, "by": int}, "qatAdd"?: id, "qatRemove"?: id, )~"
         R"~("qatMove"?: {"command", "by": int}, "reset"?: true | "ribbon" | "qat", "layout"?: )~"
         R"~(object} → {tabs: [{name, custom?, hidden?, groups?: [{name, commands}]}], qat: )~"
         R"~([id]}; only custom tabs and groups can be renamed or removed (built-in tabs can )~"
         R"~(be hidden and moved); no params opens the dialog)~",
     .available = always_available, .run = handlers::customize_ribbon, .changes_document = false},
    {.id = "tools.search", .label = "Search", .location = "Title Bar", .shortcut = "",
     .params =
         R"~({"query"?: string} → {matches: [{id, label, location, shortcut}]} (every word )~"
         R"~(of the query in the label, location or id; at most 50); no query opens the Search )~"
         R"~(box)~",
     .available = always_available, .run = tools::search, .changes_document = false},
    {.id = "review.compare", .label = "Compare", .location = "Review › Compare", .shortcut = "",
     .params =
         R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: )~"
         R"~(string (original document; default: this one), "author"?: string (label changes )~"
         R"~(with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default )~"
         R"~(true: differences count), "level"?: "word|character", "showIn"?: )~"
         R"~("original|revised|new" (revised/new: an untitled document), )~"
         R"~("moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: )~"
         R"~(bool (accepted; not honoured yet except tables, always compared)})~",
     .available = always_available, .run = tools::compare, .changes_document = true},
    {.id = "review.combine", .label = "Combine", .location = "Review › Compare", .shortcut = "",
     .params =
         R"~({"path"?: string (revised document), "text"?: string (revised text), "original"?: )~"
         R"~(string (original document; default: this one), "author"?: string (label changes )~"
         R"~(with), "caseChanges"?: bool, "whiteSpace"?: bool, "formatting"?: bool (default )~"
         R"~(true: differences count), "level"?: "word|character", "showIn"?: )~"
         R"~("original|revised|new" (revised/new: an untitled document), )~"
         R"~("moves"|"comments"|"tables"|"headersFooters"|"footnotes"|"textBoxes"|"fields"?: )~"
         R"~(bool (accepted; not honoured yet except tables, always compared)})~",
     .available = always_available, .run = tools::compare, .changes_document = true},
    {.id = "file.accessibility", .label = "Check Accessibility",
     .location = "Review › Accessibility", .shortcut = "", .params = "{}",
     .available = always_available, .run = accessibility::check_command, .changes_document = false},
    {.id = "file.inspect", .label = "Inspect Document", .location = "File › Info", .shortcut = "",
     .params =
         R"~({"remove"?: ["comments", "revisions", "properties", "hidden", "headers"]} → )~"
         R"~({found: {comments, revisions, properties, hiddenText, hiddenCount, hidden: )~"
         R"~([{story: "body|header|footer|footnote|endnote|comment|textBox", part?, text}] (at )~"
         R"~(most 1000), truncated, unsupported: [{story, object: "table|opaque", ..}] (hidden )~"
         R"~(text not inspected: table styles, verbatim objects), headers}, removed, residual: )~"
         R"~([..] (hidden text a removal couldn't reach), removedNotes: [{kind, part, text}] )~"
         R"~((notes whose hidden reference was removed)}; whole hidden paragraphs go with )~"
         R"~(their marks; the removals are refused while the document tracks changes)~",
     .available = always_available, .run = tools::inspect, .changes_document = true},
    {.id = "file.protect", .label = "Protect Document", .location = "File › Info", .shortcut = "",
     .params =
         R"~({"mode": "none|readOnly|comments|trackedChanges"} (starting enforcement; "none" )~"
         R"~(doesn't stop a protected document — use review.restrict {"stop": true}))~",
     .available = always_available, .run = protect::file_protect, .changes_document = true},
    {.id = "file.versions", .label = "Version History", .location = "File › Info", .shortcut = "",
     .params = R"~({"save"?: label, "restore"?: index})~", .available = always_available,
     .run = tools::versions, .changes_document = false},
    {.id = "file.recover", .label = "Recover Unsaved Documents", .location = "File › Info",
     .shortcut = "",
     .params =
         R"~({"restore"?: recoveryId, "discard"?: recoveryId, "refresh"?: true}; desktop only; )~"
         R"~(returns {enabled,busy,documents,error}; restore loads asynchronously without a )~"
         R"~(file path)~",
     .available = always_available, .run = tools::recover, .changes_document = false},
    {.id = "file.newFromTemplate", .label = "New from Template", .location = "File › New",
     .shortcut = "",
     .params =
         R"~({"path": string} → a new, untitled document from the template, attached to it)~",
     .available = always_available, .run = tools::new_from_template, .changes_document = false},
    {.id = "file.saveTemplate", .label = "Save as Template", .location = "File › Save As",
     .shortcut = "", .params = R"~({"path": string})~", .available = always_available,
     .run = tools::save_template, .changes_document = false},
    {.id = "file.autosave", .label = "AutoSave", .location = "Quick Access Toolbar", .shortcut = "",
     .params = "{}", .available = always_available, .run = tools::autosave,
     .changes_document = false},
    {.id = "file.compatibility", .label = "Check Compatibility", .location = "File › Info",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = tools::compatibility, .changes_document = false},
    {.id = "file.share", .label = "Share", .location = "File", .shortcut = "", .params = "{}",
     .available = always_available, .run = tools::share, .changes_document = false},
    {.id = "insert.quickParts", .label = "Quick Parts", .location = "Insert › Text",
     .shortcut = "",
     .params =
         R"~({"save"?: name (from the selection), "in"?: "document" (save into the document's )~"
         R"~(own building blocks, kept in its file; else this session's), "insert"?: name, )~"
         R"~("delete"?: name} → {"parts": names (this session's, then the document's Quick )~"
         R"~(Parts), "document": the document's Quick Parts})~",
     .available = always_available, .run = tools::quick_parts, .changes_document = true},
    {.id = "insert.autoText", .label = "AutoText", .location = "Insert › Text › Quick Parts",
     .shortcut = "",
     .params =
         R"~({"save"?: name, "in"?: "document", "insert"?: name, "delete"?: name} → )~"
         R"~({"parts": names, "document": the document's AutoText})~",
     .available = always_available, .run = tools::auto_text, .changes_document = true},
    {.id = "insert.docProperty", .label = "Document Property",
     .location = "Insert › Text › Quick Parts", .shortcut = "",
     .params = R"~({"name": "Title|Author|Subject|Keywords|Comments|Category"})~",
     .available = always_available, .run = tools::doc_property, .changes_document = true},
    {.id = "insert.signatureLine", .label = "Signature Line", .location = "Insert › Text",
     .shortcut = "", .params = R"~({"signer"?: string, "title"?: string})~",
     .available = always_available, .run = tools::signature_line, .changes_document = true},
    {.id = "insert.object", .label = "Object", .location = "Insert › Text", .shortcut = "",
     .params = R"~({"path": string})~", .available = always_available,
     .run = tools::insert_object, .changes_document = true},
    {.id = "insert.spreadsheet", .label = "Spreadsheet Table", .location = "Insert › Tables",
     .shortcut = "", .params = R"~({"csv"?: string})~", .available = always_available,
     .run = tools::insert_spreadsheet, .changes_document = true},
    {.id = "layout.linkToPrevious", .label = "Link to Previous",
     .location = "Header & Footer › Navigation", .shortcut = "",
     .params = R"~({"footer"?: bool})~", .available = always_available,
     .run = insert::link_to_previous, .changes_document = true},
    {.id = "hf.next", .label = "Next Section", .location = "Header & Footer › Navigation",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = insert::next_part, .changes_document = false},
    {.id = "hf.previous", .label = "Previous Section", .location = "Header & Footer › Navigation",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = insert::previous_part, .changes_document = false},
    {.id = "hf.position", .label = "Header/Footer Position",
     .location = "Header & Footer › Position", .shortcut = "",
     .params = R"~({"header"?: pt, "footer"?: pt})~", .available = always_available,
     .run = insert::position, .changes_document = true},
    {.id = "table.cellMargins", .label = "Cell Margins", .location = "Table Layout › Alignment",
     .shortcut = "", .params = R"~({"top"?, "left"?, "bottom"?, "right"? (pt)})~",
     .available = always_available, .run = handlers::table_cell_margins, .changes_document = true},
    {.id = "table.borderPainter", .label = "Border Painter", .location = "Table Design › Borders",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = handlers::table_border_painter, .changes_document = true},
    {.id = "para.setNumberingValue", .label = "Set Numbering Value",
     .location = "Home › Paragraph › Numbering", .shortcut = "", .params = R"~({"value": n})~",
     .available = always_available, .run = tools::set_numbering_value, .changes_document = true},
    {.id = "para.defineBullet", .label = "Define New Bullet",
     .location = "Home › Paragraph › Bullets", .shortcut = "",
     .params = R"~({"char": string})~", .available = always_available,
     .run = tools::define_bullet, .changes_document = true},
    {.id = "para.defineNumber", .label = "Define New Number Format",
     .location = "Home › Paragraph › Numbering", .shortcut = "",
     .params = R"~({"format": "decimal|upperRoman|lowerLetter…", "text"?: "%1.", "start"?: n})~",
     .available = always_available, .run = tools::define_number, .changes_document = true},
    {.id = "review.language", .label = "Language", .location = "Review › Language",
     .shortcut = "",
     .params =
         R"~({"lang"?: "en-US|en-GB|pl-PL|fr-FR|…" (BCP 47; default en-US), "noProof"?: )~"
         R"~(bool, "detect"?: bool (detect language automatically, a preference), "default"?: )~"
         R"~(bool (also the document's default and the saved language for future blank )~"
         R"~(documents)})~",
     .available = always_available, .run = review::language, .changes_document = true},
    {.id = "review.showMarkup", .label = "Show Markup", .location = "Review › Tracking",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = review::show_markup, .changes_document = false},
    {.id = "review.editor", .label = "Editor", .location = "Home › Editor", .shortcut = "",
     .params = "{}", .available = always_available, .run = tools::editor,
     .changes_document = false},
    {.id = "select.similar", .label = "Select Text with Similar Formatting",
     .location = "Home › Editing › Select", .shortcut = "", .params = "{}",
     .available = always_available, .run = review::select_similar, .changes_document = false},
    {.id = "select.extend", .label = "Extend Selection", .location = "Editing › Selection",
     .shortcut = "F8", .params = "{}", .available = always_available,
     .run = tools::extend_selection, .changes_document = false},
    {.id = "design.effects", .label = "Effects", .location = "Design › Document Formatting",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = tools::design_effects, .changes_document = true},
    {.id = "view.immersive", .label = "Immersive Reader", .location = "View › Immersive",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = tools::immersive, .changes_document = false},
    {.id = "view.vertical", .label = "Vertical", .location = "View › Page Movement",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = tools::vertical, .changes_document = false},
    {.id = "view.sideToSide", .label = "Side to Side", .location = "View › Page Movement",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = tools::side_to_side, .changes_document = false},
};

// When "data" is given the bytes come from it and "path" only names the file. attachTemplate
// records the template and changes styles at once only if "update" asks for it; "linkStyles" is a
// separate setting that linkStyles can toggle later. styles.organizer lists what a file offers,
// and those names or ids are what styles.copyFrom expects. copyFrom reports "skipped" besides
// "added" and "replaced", so a caller can see that a style wasn't copied. tools.templates and
// organizer only report and aren't marked as changes.
constexpr CommandSpec TEMPLATES_SPECS[] = {

    {.id = "tools.templates", .label = "Templates and Add-ins", .location = "View › Templates",
     .shortcut = "",
     .params =
         R"~({} → {"template": path|null, "linkStyles": bool} (from the ribbon, the app )~"
         R"~(shows the dialog))~",
     .available = always_available, .run = templates::templates, .changes_document = false},
    {.id = "tools.attachTemplate", .label = "Attach Template",
     .location = "View › Templates › Templates and Add-ins", .shortcut = "",
     .params =
         R"~({"path": string, "linkStyles"?: bool, "update"?: bool (update the styles from it )~"
         R"~(now), "data"?: base64 (the template's bytes, for "update")})~",
     .available = always_available, .run = templates::attach_template, .changes_document = true},
    {.id = "tools.detachTemplate", .label = "Detach Template",
     .location = "View › Templates › Templates and Add-ins", .shortcut = "", .params = "{}",
     .available = always_available, .run = templates::detach_template, .changes_document = true},
    {.id = "tools.linkStyles", .label = "Automatically Update Document Styles",
     .location = "View › Templates › Templates and Add-ins", .shortcut = "",
     .params = R"~({"value"?: bool (default: toggle)})~", .available = always_available,
     .run = templates::link_styles, .changes_document = true},
    {.id = "tools.updateStyles", .label = "Update Styles from Template",
     .location = "View › Templates › Templates and Add-ins", .shortcut = "",
     .params =
         R"~({"path"?: string (default: the attached template), "data"?: base64 (the file's )~"
         R"~(bytes; `path` then only names it)} → {"added", "replaced"})~",
     .available = always_available, .run = templates::update_styles, .changes_document = true},
    {.id = "styles.organizer", .label = "Organizer", .location = "View › Templates › Organizer",
     .shortcut = "",
     .params =
         R"~({"path"?: string, "data"?: base64} → {"document": [style], "file"?: {"path", )~"
         R"~("styles": [style]}})~",
     .available = always_available, .run = templates::organizer, .changes_document = false},
    {.id = "styles.copyFrom", .label = "Copy Styles",
     .location = "View › Templates › Organizer", .shortcut = "",
     .params =
         R"~({"path": string, "data"?: base64, "styles": [name or id]} → {"added", )~"
         R"~("replaced", "skipped"})~",
     .available = always_available, .run = templates::copy_from, .changes_document = true},
    {.id = "styles.rename", .label = "Rename Style", .location = "View › Templates › Organizer",
     .shortcut = "",
     .params = R"~({"style": string (name or id; custom styles only), "name": string})~",
     .available = always_available, .run = templates::rename, .changes_document = true},
};

// Two unrelated commands whose modules, `user_templates` and `protect`, have no list function.
// listTemplates stops at 500 entries and says so in "truncated", so a caller must not take a full
// answer for the whole folder. review.restrict is the command that can end protection, either by
// "stop" or by the mode "none", with the password where one was set. "lockedStyles" describes the
// whole set: a style left out of it becomes unlocked.
constexpr CommandSpec USER_TEMPLATES_AND_RESTRICT[] = {
    {.id = "file.listTemplates", .label = "Personal Templates", .location = "File › New",
     .shortcut = "",
     .params =
         R"~({"dir"?: string (the user templates folder; default: the one saved in File › )~"
         R"~(Options)} → {"dir", "templates": [{"label" (the file name without its )~"
         R"~(extension), "title": string|null (dc:title), "path", "category" ("" at the top )~"
         R"~(level, else the subfolder's name), "modified": ISO-8601|null}] (.dotx and .dotm, )~"
         R"~(at most 500, by category then label), "truncated": bool}; a network folder is )~"
         R"~(refused)~",
     .available = always_available, .run = user_templates::list, .changes_document = false},
    {.id = "review.restrict", .label = "Restrict Editing", .location = "Review › Protect",
     .shortcut = "",
     .params =
         R"~({"mode"?: "none|readOnly|comments|trackedChanges|forms" (start enforcing; "none" )~"
         R"~(stops), "formatting"?: bool (limit formatting to unlocked styles), )~"
         R"~("lockedStyles"?: [style id or name] (the styles that can't be applied; every )~"
         R"~(other style is unlocked), "password"?: string (set when enforcing; required to )~"
         R"~(stop a password-protected document), "stop"?: bool, "exception"?: "add" (the )~"
         R"~(selection stays editable for everyone) | "remove" (exceptions touching the )~"
         R"~(selection) | "removeAll"} → state)~",
     .available = always_available, .run = protect::restrict, .changes_document = true},
};

// None of these is marked as a document change and none has a condition, so next, previous and
// stop can arrive while nothing is being read. Whether citations are skipped can be set when
// reading starts or by readAloud.skipCitations. A speed of 1 is normal and the range is 0.5 to 3.
// caret.pastCitation moves the caret but is registered here, since its handler is in `read_aloud`.
constexpr CommandSpec SPEECH_SPECS[] = {

    {.id = "review.readAloud", .label = "Read Aloud", .location = "Review › Speech",
     .shortcut = "Mod+Alt+Space", .params = R"~({"skipCitations"?: bool})~",
     .available = always_available, .run = read_aloud::read_aloud, .changes_document = false},
    {.id = "readAloud.playPause", .label = "Play/Pause", .location = "Review › Speech",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = read_aloud::play_pause, .changes_document = false},
    {.id = "readAloud.next", .label = "Next Sentence", .location = "Review › Speech",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = read_aloud::next, .changes_document = false},
    {.id = "readAloud.previous", .label = "Previous Sentence", .location = "Review › Speech",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = read_aloud::previous, .changes_document = false},
    {.id = "readAloud.stop", .label = "Stop Reading", .location = "Review › Speech",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = read_aloud::stop, .changes_document = false},
    {.id = "readAloud.speed", .label = "Reading Speed", .location = "Review › Speech",
     .shortcut = "", .params = R"~({"value": number (0.5…3, 1 = normal)})~",
     .available = always_available, .run = read_aloud::speed, .changes_document = false},
    {.id = "readAloud.skipCitations", .label = "Skip Citations and Bibliography",
     .location = "Review › Speech", .shortcut = "", .params = R"~({"value"?: bool})~",
     .available = always_available, .run = read_aloud::skip_citations, .changes_document = false},
    {.id = "readAloud.status", .label = "Read Aloud Status", .location = "Review › Speech",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = read_aloud::status, .changes_document = false},
    {.id = "caret.pastCitation", .label = "Move Past Citation", .location = "Zotero › Citations",
     .shortcut = "", .params = "{}", .available = always_available,
     .run = read_aloud::past_citation, .changes_document = false},
};

// The first records insert a control and share "title" and "tag". The later ones act on an
// existing control, found by its tag or title, for most of them also by a position, or else the
// one at the selection, so a tag worth finding again should be unique in the document. List items
// may be plain strings or pairs of a shown text and a value. Dates are passed as YYYY-MM-DD
// whatever "format" says, as that only sets how they are shown. designMode and control are the two
// not marked as changes.
constexpr CommandSpec CONTROLS_SPECS[] = {

    {.id = "developer.richText", .label = "Rich Text Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"title"?: string, "tag"?: string})~", .available = always_available,
     .run = controls::rich_text, .changes_document = true},
    {.id = "developer.plainText", .label = "Plain Text Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"title"?: string, "tag"?: string})~", .available = always_available,
     .run = controls::plain_text, .changes_document = true},
    {.id = "developer.picture", .label = "Picture Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"title"?: string, "tag"?: string})~", .available = always_available,
     .run = controls::picture, .changes_document = true},
    {.id = "developer.buildingBlock", .label = "Building Block Gallery Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"title"?: string, "tag"?: string})~", .available = always_available,
     .run = controls::building_block, .changes_document = true},
    {.id = "developer.checkBox", .label = "Check Box Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"title"?: string, "tag"?: string, "checked"?: bool})~",
     .available = always_available, .run = controls::check_box, .changes_document = true},
    {.id = "developer.comboBox", .label = "Combo Box Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params =
         R"~({"title"?: string, "tag"?: string, "items"?: [string | {"display": string, )~"
         R"~("value"?: string}]})~",
     .available = always_available, .run = controls::combo_box, .changes_document = true},
    {.id = "developer.dropDown", .label = "Drop-Down List Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params =
         R"~({"title"?: string, "tag"?: string, "items"?: [string | {"display": string, )~"
         R"~("value"?: string}]})~",
     .available = always_available, .run = controls::drop_down, .changes_document = true},
    {.id = "developer.datePicker", .label = "Date Picker Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params =
         R"~({"title"?: string, "tag"?: string, "format"?: "M/d/yyyy", "date"?: "YYYY-MM-DD"})~",
     .available = always_available, .run = controls::date_picker, .changes_document = true},
    {.id = "developer.repeatingSection", .label = "Repeating Section Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"title"?: string, "tag"?: string})~", .available = always_available,
     .run = controls::repeating_section, .changes_document = true},
    {.id = "developer.designMode", .label = "Design Mode", .location = "Developer › Controls",
     .shortcut = "", .params = R"~({"value"?: bool})~", .available = always_available,
     .run = controls::design_mode, .changes_document = false},
    {.id = "developer.properties", .label = "Properties", .location = "Developer › Controls",
     .shortcut = "",
     .params =
         R"~({"control"?: tag or title, "title"?: string, "tag"?: string, "lockDelete"?: bool, )~"
         R"~("lockEdit"?: bool, "temporary"?: bool, "multiLine"?: bool, "placeholder"?: )~"
         R"~(string, "items"?: [string | {"display", "value"}], "format"?: "M/d/yyyy", )~"
         R"~("checkedSymbol"?: char, "uncheckedSymbol"?: char})~",
     .available = always_available, .run = controls::properties, .changes_document = true},
    {.id = "developer.control", .label = "Content Control at Selection",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"control"?: tag or title, "at"?: pos})~", .available = always_available,
     .run = controls::control, .changes_document = false},
    {.id = "developer.toggleCheckBox", .label = "Toggle Check Box",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"control"?: tag or title, "at"?: pos, "value"?: bool})~",
     .available = always_available, .run = controls::toggle_check_box, .changes_document = true},
    {.id = "developer.chooseItem", .label = "Choose List Item",
     .location = "Developer › Controls", .shortcut = "",
     .params =
         R"~({"control"?: tag or title, "at"?: pos, "index"?: number, "value"?: string, )~"
         R"~("text"?: string})~",
     .available = always_available, .run = controls::choose_item, .changes_document = true},
    {.id = "developer.setDate", .label = "Set Date", .location = "Developer › Controls",
     .shortcut = "", .params = R"~({"control"?: tag or title, "at"?: pos, "date": "YYYY-MM-DD"})~",
     .available = always_available, .run = controls::set_date, .changes_document = true},
    {.id = "developer.removeControl", .label = "Remove Content Control",
     .location = "Developer › Controls", .shortcut = "",
     .params = R"~({"control"?: tag or title, "at"?: pos})~", .available = always_available,
     .run = controls::remove_control, .changes_document = true},
};

} // namespace

// Defined with its namespace in front, which works only because command_lists.hpp declares it: a
// definition without that declaration doesn't compile. The table itself has internal linkage, so
// this function is how other modules can reach it.
std::span<const CommandSpec> text::specs() {
    // The array turns into a span that carries its length, so a new record needs no count kept in
    // step. The records are static, so the span stays valid for the life of the program.
    return TEXT_SPECS;
}

// SELECT_COLUMN follows this list in the registry. A record added at the end here lands between
// select.collapse and select.column.
std::span<const CommandSpec> caret::specs() {
    return CARET_SPECS;
}

// PASTE_SPECIAL is joined on right after these. edit.repeat is found much later in the table, with
// the tools.
std::span<const CommandSpec> edit::specs() {
    return EDIT_SPECS;
}

// The font list follows, and only then PHONETIC, so the format.* ids aren't in one run in the
// finished table.
std::span<const CommandSpec> format::specs() {
    return FORMAT_SPECS;
}

// Stands between the format records and PHONETIC in the registry, keeping the commands of the Font
// group near each other.
std::span<const CommandSpec> font::specs() {
    return FONT_SPECS;
}

// The namespace also holds handlers these records point to, para::sort and para::tabs among them.
// LISTS_AND_INSPECTOR comes next in the registry and continues both the list and the style
// commands.
std::span<const CommandSpec> para::specs() {
    return PARA_SPECS;
}

// Joined on after LISTS_AND_INSPECTOR and before the outline records. view.outline, which asks for
// Outline view, is therefore listed ahead of the commands that depend on that view.
std::span<const CommandSpec> view::specs() {
    return VIEW_SPECS;
}

// outline.promote, demote, moveUp and moveDown are separate from the para.* commands with the same
// endings: other handlers, and no shortcut of their own.
std::span<const CommandSpec> outline::specs() {
    return OUTLINE_SPECS;
}

// Not every insert.* id is in this list. Equations, charts, SmartArt, canvases, WordArt,
// cross-references and Quick Parts are inserted by records kept with their own subject, so a
// search for an id should cover the whole file.
std::span<const CommandSpec> insert::specs() {
    return INSERT_SPECS;
}

// Follows the insert records directly, so insert.equation, the first here, continues their run of
// ids in the table.
std::span<const CommandSpec> equation::specs() {
    return EQUATION_SPECS;
}

// The ids of these records start with "layout.", after the ribbon tab, and not with the
// namespace's name. layout.linkToPrevious is in TOOLS_SPECS.
std::span<const CommandSpec> page::specs() {
    return PAGE_SPECS;
}

// The first of three neighbouring lists of table commands: TABLE_STYLES_AND_PENS and then
// table_mouse follow. They share the "table." prefix, so a new id has to be checked against all
// three, and against the table.* records in VIEW_SPECS and TOOLS_SPECS.
std::span<const CommandSpec> table::specs() {
    return TABLE_SPECS;
}

// Comes after TABLE_STYLES_AND_PENS. Joining these records to TABLE_SPECS would move them ahead of
// that list.
std::span<const CommandSpec> table_mouse::specs() {
    return TABLE_MOUSE_SPECS;
}

// Other review.* ids are registered elsewhere: hideInk with drawing, compare, language and editor
// with the tools, restrict with the user templates, and readAloud with speech.
std::span<const CommandSpec> review::specs() {
    return REVIEW_SPECS;
}

// Includes the document.* records for agents. OPTIONS_AND_OVERTYPE follows in the registry, so
// file.options isn't far from the other file commands, while versions, templates and protection
// are listed with the tools.
std::span<const CommandSpec> file::specs() {
    return FILE_SPECS;
}

// Placed between OPTIONS_AND_OVERTYPE and the references in the registry.
std::span<const CommandSpec> design::specs() {
    return DESIGN_SPECS;
}

// The references.* ids are in three places: here, in CITATIONS_SPECS and in INDEX, with the fields
// and mailings lists between the first and the second.
std::span<const CommandSpec> references::specs() {
    return REFERENCES_SPECS;
}

// Also registers view.fieldCodes, whose handler is in `fields` and not in the view module.
std::span<const CommandSpec> fields::specs() {
    return FIELDS_SPECS;
}

// Follows the fields in the registry, and insertField, addressBlock and greetingLine are listed in
// the order of their ribbon group.
std::span<const CommandSpec> mailings::specs() {
    return MAILINGS_SPECS;
}

// INDEX comes straight after this list, so the commands that share index::update_lists are close
// together in the table.
std::span<const CommandSpec> citations::specs() {
    return CITATIONS_SPECS;
}

// No id starts with the namespace's name: the list covers picture.*, arrange.*, shape.*,
// object.altText and two select.* commands. SHAPE_FILL is joined on next and shape.connect later,
// from CONNECTORS.
std::span<const CommandSpec> objects::specs() {
    return OBJECTS_SPECS;
}

// The namespace is written smart_art and the ids smartArt, so a search has to try both spellings.
std::span<const CommandSpec> smart_art::specs() {
    return SMART_ART_SPECS;
}

// Between SmartArt and drawing in the registry. insert.chart opens the list, followed by the
// commands for a chart that exists.
std::span<const CommandSpec> chart::specs() {
    return CHART_SPECS;
}

// Also holds review.hideInk, placed with the ink commands although its id and ribbon tab are those
// of reviewing.
std::span<const CommandSpec> draw::specs() {
    return DRAW_SPECS;
}

// Listed ahead of WordArt. insert.canvas comes first, as the other records need the canvas it
// leaves selected.
std::span<const CommandSpec> canvas::specs() {
    return CANVAS_SPECS;
}

// The namespace is all lower case while the ids use wordArt. CONNECTORS follows this list in the
// registry.
std::span<const CommandSpec> wordart::specs() {
    return WORDART_SPECS;
}

// Comes after CONNECTORS, towards the end of the table, so its insert.*, para.* and file.* records
// are far from the main lists of those prefixes.
std::span<const CommandSpec> tools::specs() {
    return TOOLS_SPECS;
}

// These are the document's template and styles. USER_TEMPLATES_AND_RESTRICT, joined on next, has
// the record that lists the user's own template files.
std::span<const CommandSpec> templates::specs() {
    return TEMPLATES_SPECS;
}

// Placed after USER_TEMPLATES_AND_RESTRICT and before the content controls. The functions behind
// the records are in `read_aloud`, not in `speech`.
std::span<const CommandSpec> speech::specs() {
    return SPEECH_SPECS;
}

// The last list in the registry: a record added at its end becomes the last of the whole table.
// The ids start with "developer.", after the ribbon tab.
std::span<const CommandSpec> controls::specs() {
    return CONTROLS_SPECS;
}

// Gathers the lists into one vector, in order, and hands it to a new Registry. Nothing is kept
// between calls, so each call copies the records again and returns a separate object. Ids aren't
// compared here, so a duplicate passes through this function unnoticed.
Registry registry() {
    // This order is the table order. List functions and bare arrays can stand side by side because
    // both become spans over static data. A list left out here still compiles, but its commands
    // don't exist for the registry. The namespaces must be written out, since the functions are
    // all called specs.
    const std::span<const CommandSpec> lists[] = {
        text::specs(), caret::specs(), SELECT_COLUMN, edit::specs(), PASTE_SPECIAL, format::specs(),
        font::specs(), PHONETIC, para::specs(), LISTS_AND_INSPECTOR, view::specs(), outline::specs(),
        insert::specs(), equation::specs(), page::specs(), table::specs(), TABLE_STYLES_AND_PENS,
        table_mouse::specs(), review::specs(), file::specs(), OPTIONS_AND_OVERTYPE, design::specs(),
        references::specs(), fields::specs(), mailings::specs(), citations::specs(), INDEX,
        objects::specs(), SHAPE_FILL, smart_art::specs(), chart::specs(), draw::specs(),
        canvas::specs(), wordart::specs(), CONNECTORS, tools::specs(), templates::specs(),
        USER_TEMPLATES_AND_RESTRICT, speech::specs(), controls::specs()
    };
    // Holds copies of the records, but the texts in them still refer to the literals, so no string
    // data is duplicated.
    std::vector<CommandSpec> records;
    // Appending at the end keeps both orders: the lists as given above and the records within each
    // one. With lists of 2 and 3 records the second list's first record lands at index 2.
    for (const auto& list : lists)
        records.insert(records.end(), list.begin(), list.end());
    // The vector is moved, not copied again; it must not be used after this point.
    return Registry(std::move(records));
}

} // namespace scribola_engine::cmd
