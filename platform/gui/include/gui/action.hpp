#pragma once
// Actions are unit types known by name; key bindings map keystrokes, in a
// key context, to actions.
#include "gui/input.hpp"

#include <core_base/result.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace gui {

class Action {
public:
    virtual ~Action() = default;
    virtual std::string_view name() const = 0;
    virtual std::type_index type() const = 0;
    virtual std::unique_ptr<Action> boxed_clone() const = 0;
    bool equals(const Action &other) const { return type() == other.type(); }
};

// Derive unit actions from this: `struct Send : gui::ActionBase<Send> { ... }`,
// or use UI_ACTION below.
template <class Derived> class ActionBase : public Action {
public:
    std::string_view name() const override { return Derived::action_name; }
    std::type_index type() const override { return typeid(Derived); }
    std::unique_ptr<Action> boxed_clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived &>(*this));
    }
};

// Declares a unit action type with its registered name and an optional doc text.
#define UI_ACTION(Type, Name, Doc)                                                                 \
    struct Type : gui::ActionBase<Type> {                                                         \
        static constexpr const char *action_name = Name;                                           \
        static constexpr const char *action_doc = Doc;                                             \
    }

struct ActionError {
    std::string message;
    std::string text() const { return message; }
};

// Actions known by name, for building them from texts (key maps, menus).
// An entry is a name, a doc text and a maker: no action of the program carries
// data, a schema, aliases or a deprecation, so `build` takes the name alone.
class ActionRegistry {
public:
    template <class A> void add() { add(A::action_name, A::action_doc, &make_action<A>); }
    // Out of line: the map's insertion would otherwise be compiled again in
    // every unit that includes this header.
    void add(const char *name, const char *doc, std::unique_ptr<Action> (*make)());
    core_base::Result<std::unique_ptr<Action>, ActionError> build(std::string_view name) const;
    std::optional<std::string> doc(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    struct Entry {
        const char *doc = nullptr;
        std::unique_ptr<Action> (*make)() = nullptr;
    };
    template <class A> static std::unique_ptr<Action> make_action() { return std::make_unique<A>(); }
    std::map<std::string, Entry, std::less<>> entries_;
};

// "ctrl-shift-left", "cmd-enter", "secondary-k", "alt-f4", "shift-tab".
core_base::Result<Keystroke, ActionError> parse_keystroke(std::string_view text);
// Space-separated chords: "ctrl-k ctrl-s".
core_base::Result<std::vector<Keystroke>, ActionError> parse_keystrokes(std::string_view text);

// The keystroke of a key pressed with `held` down, matched by the keyboard
// layout: `key` is what the key types with the held Shift (a key name such
// as "enter" for keys that type nothing), `letter` tells whether it is a
// letter, and `unshifted` is what the same key types without Shift. Shift
// used to type a character other than a letter is no modifier: on a US
// layout Ctrl+Shift+8 is "ctrl-*" (and then "ctrl-shift-8"), on a Czech one
// Ctrl+Shift on the "+" key is "ctrl-1".
Keystroke layout_keystroke(Modifiers held, std::string key, bool letter, std::string unshifted);

struct KeyBinding {
    std::vector<Keystroke> keystrokes;
    std::unique_ptr<Action> action;
    std::optional<std::string> context; // one identifier; nothing = everywhere

    KeyBinding(std::string_view keystrokes_text, std::unique_ptr<Action> action,
               std::optional<std::string> context = std::nullopt);
    template <class A>
    static KeyBinding make(std::string_view keys,
                           std::optional<std::string> context = std::nullopt) {
        return KeyBinding(keys, std::make_unique<A>(), std::move(context));
    }
    KeyBinding(const KeyBinding &o);
    KeyBinding(KeyBinding &&) = default;
};

class Keymap {
public:
    void add(std::vector<KeyBinding> bindings);
    void clear() { bindings_.clear(); }
    const std::vector<KeyBinding> &bindings() const { return bindings_; }

    struct Match {
        const Action *action = nullptr; // a complete match
        bool pending = false;           // a prefix of a longer chord
    };
    // `contexts` holds the key contexts along the focus path, outermost first;
    // each entry lists the identifiers one element declares.
    Match match(const std::vector<Keystroke> &typed,
                const std::vector<std::vector<std::string>> &contexts) const;
    // Keystrokes bound to this action (for tooltips and menus), the best first.
    std::vector<Keystroke> keystrokes_for(const Action &action) const;
    // The same where the focus is, with `contexts` as `match` takes them:
    // keystrokes that a binding there takes for another action are left out.
    std::vector<Keystroke> keystrokes_for(const Action &action,
                                          const std::vector<std::vector<std::string>> &contexts) const;

private:
    Match match_pass(const std::vector<Keystroke> &typed,
                     const std::function<std::optional<int>(const KeyBinding &)> &depth_of,
                     bool unshifted) const;
    std::vector<KeyBinding> bindings_;
};

} // namespace gui
