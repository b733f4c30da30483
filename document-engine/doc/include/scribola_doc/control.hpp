/*
 * Holds the value records that describe one content control. A `ContentControl` carries the
 * settings shared by all kinds, and its `ControlKind` holds one variant alternative with the
 * settings of that kind alone. No record here stores the extent of a region: `ControlWrap` keeps
 * only starts and a count of ends, and the region comes from pairing them. The closing namespace
 * block makes the three main types usable without the `control::` prefix.
 */
#pragma once
// Content controls: regions of a document with a purpose (text to type, a check
// box, a list to pick from ...), marked inline or at table level.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "scribola_doc/props.hpp"

namespace scribola_doc::control {

// The numbers matter: `editable()` tests for a value below 2, so 0 and 1 leave the content open
// while 2 and 3 close it. Reordering the entries would change which controls can be typed in.
enum class ControlLock : std::uint8_t {
    Unlocked = 0,
    SdtLocked = 1,
    ContentLocked = 2,
    SdtContentLocked = 3
};

struct ListItem {
    std::string display;
    std::string value;
    bool operator==(const ListItem &) const = default;
};

struct ControlKind {
    struct RichText {
        bool operator==(const RichText &) const = default;
    };
    struct Text {
        bool multi_line = false;
        bool operator==(const Text &) const = default;
    };
    struct CheckBox {
        bool checked = false;
        char32_t checked_char = 0x2612;
        std::string checked_font;
        char32_t unchecked_char = 0x2610;
        std::string unchecked_font;
        bool operator==(const CheckBox &) const = default;
    };
    struct ComboBox {
        std::vector<ListItem> items;
        // A string, not an index into `items`, so changing the list neither updates nor clears it.
        std::string last_value;
        bool operator==(const ComboBox &) const = default;
    };
    struct DropDown {
        std::vector<ListItem> items;
        std::string last_value;
        bool operator==(const DropDown &) const = default;
    };
    struct Date {
        // Held as text, so equality is by spelling: one day written in two ways compares unequal.
        std::string full_date, format, lid, calendar, store_as;
        bool operator==(const Date &) const = default;
    };
    struct Picture {
        bool operator==(const Picture &) const = default;
    };
    struct Gallery {
        bool list = false;
        std::string gallery, category;
        bool unique = false;
        bool operator==(const Gallery &) const = default;
    };
    struct RepeatingSection {
        std::string title;
        bool no_insert_delete = false;
        bool operator==(const RepeatingSection &) const = default;
    };
    struct RepeatingSectionItem {
        bool operator==(const RepeatingSectionItem &) const = default;
    };

    // A default-made kind is `RichText`, the first alternative. Equality checks the alternative
    // before its fields, so a `ComboBox` and a `DropDown` with the same items differ.
    std::variant<RichText, Text, CheckBox, ComboBox, DropDown, Date, Picture, Gallery,
                 RepeatingSection, RepeatingSectionItem>
        v;
    bool operator==(const ControlKind &) const = default;
};

// Its special members are compiled once, in the library.
struct ContentControl {
    ContentControl();
    ContentControl(const ContentControl &);
    ContentControl(ContentControl &&) noexcept;
    ContentControl &operator=(const ContentControl &);
    ContentControl &operator=(ContentControl &&) noexcept;
    ~ContentControl();
    // None is distinct from an id of 0.
    std::optional<std::int64_t> id;
    std::string tag;
    std::string title;
    ControlLock lock = ControlLock::Unlocked;
    std::string placeholder;
    bool showing_placeholder = false;
    bool temporary = false;
    ControlKind kind;
    std::string placeholder_text;
    bool block = false;
    std::string rpr_xml;
    std::optional<props::CharProps> run_props;
    std::vector<std::string> extra;
    std::string end_pr_xml;

    // Content stays editable under `unlocked` and `sdtLocked`.
    bool editable() const { return static_cast<int>(lock) < 2; }
    bool operator==(const ContentControl &) const;
};

// Controls that open just before a table, row or cell, and how many close just after it.
struct ControlWrap {
    std::vector<ContentControl> open;
    // Ends carry no id. A control over rows 1 to 3 has one `open` entry on row 1 and `close` = 1
    // on row 3; around a single row, both sit in the same wrap.
    std::uint32_t close = 0;
    bool operator==(const ControlWrap &) const = default;
};

} // namespace scribola_doc::control

namespace scribola_doc {
using control::ContentControl;
using control::ControlKind;
using control::ControlWrap;
} // namespace scribola_doc
