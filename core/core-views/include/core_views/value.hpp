#pragma once
// Values of server-defined cards. A value is a JSON literal or a binding: a
// reference to data held elsewhere (a field of an asset, a field of a record
// of some kind, or a metric series over a time window). In JSON a binding is
// the object {"@": text} with the binding's text form.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "jsonkit/value.hpp"

namespace core_views::value {

class Binding {
public:
    // "<uuid>" or "<uuid>.<field>"
    struct Asset {
        std::string id;
        std::optional<std::string> field;
        friend bool operator==(const Asset&, const Asset&) = default;
    };
    // "<kind>:<id>" or "<kind>:<id>.<field>"
    struct Entity {
        std::string kind;
        std::string id;
        std::optional<std::string> field;
        friend bool operator==(const Entity&, const Entity&) = default;
    };
    // "metric:<name>/<window>"
    struct Metric {
        std::string name;
        std::string window;
        friend bool operator==(const Metric&, const Metric&) = default;
    };
    using Variant = std::variant<Asset, Entity, Metric>;

    Binding(Asset a) : v_(std::move(a)) {}
    Binding(Entity e) : v_(std::move(e)) {}
    Binding(Metric m) : v_(std::move(m)) {}

    // Reads the text form (without the "@"); the error names the whole text.
    static core_base::Result<Binding, std::string> from_str(std::string_view text);
    // The text form (without the "@"); from_str of it gives this binding back.
    std::string fmt() const;

    const Variant& variant() const { return v_; }
    const Asset* asset() const { return std::get_if<Asset>(&v_); }
    const Entity* entity() const { return std::get_if<Entity>(&v_); }
    const Metric* metric() const { return std::get_if<Metric>(&v_); }

    friend bool operator==(const Binding&, const Binding&) = default;

private:
    Variant v_;
};

class Value {
public:
    enum class Kind : std::uint8_t { Null, Bool, Number, Text, List, Binding };
    using List = std::vector<Value>;

    Value() = default; // Null
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(jsonkit::Number n) : v_(n) {}
    // Plain C++ numbers, so that Value(3) is a number and not `true`.
    Value(int n) : v_(jsonkit::Number::from_i64(n)) {}
    Value(long n) : v_(jsonkit::Number::from_i64(n)) {}
    Value(long long n) : v_(jsonkit::Number::from_i64(n)) {}
    Value(unsigned n) : v_(jsonkit::Number::from_u64(n)) {}
    Value(unsigned long n) : v_(jsonkit::Number::from_u64(n)) {}
    Value(unsigned long long n) : v_(jsonkit::Number::from_u64(n)) {}
    Value(double d) : v_(jsonkit::Number::from_f64(d)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(List items) : v_(std::move(items)) {}
    Value(value::Binding b) : v_(std::move(b)) {}

    // Reads a card value from its JSON form; the error is a display text.
    static core_base::Result<Value, std::string> from_json(const jsonkit::Value& v);
    // The JSON form: literals as they are, a binding as {"@": text}.
    jsonkit::Value to_json() const;

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    const bool* as_bool() const { return std::get_if<bool>(&v_); }
    const jsonkit::Number* as_number() const { return std::get_if<jsonkit::Number>(&v_); }
    const std::string* as_text() const { return std::get_if<std::string>(&v_); }
    const List* as_list() const { return std::get_if<List>(&v_); }
    const value::Binding* as_binding() const { return std::get_if<value::Binding>(&v_); }

    // Out of line: the comparison visits every alternative down to bindings.
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, jsonkit::Number, std::string, List, value::Binding> v_;
};

} // namespace core_views::value
