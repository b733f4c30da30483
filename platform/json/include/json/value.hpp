#pragma once
// The project's JSON value tree. Objects keep their keys in insertion order;
// numbers keep what they were read as: non-negative integer (u64), negative
// integer (i64) or floating point (f64), so that 64-bit integers round-trip
// exactly.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;

class Number {
public:
    enum class Kind : std::uint8_t { PosInt, NegInt, Float };

    constexpr Number() = default;
    static constexpr Number from_u64(std::uint64_t v) { Number n; n.kind_ = Kind::PosInt; n.u_ = v; return n; }
    // Non-negative values become PosInt, as when they are read from text.
    static constexpr Number from_i64(std::int64_t v) {
        if (v >= 0) return from_u64(static_cast<std::uint64_t>(v));
        Number n; n.kind_ = Kind::NegInt; n.i_ = v; return n;
    }
    static constexpr Number from_f64(double v) { Number n; n.kind_ = Kind::Float; n.f_ = v; return n; }

    constexpr Kind kind() const { return kind_; }
    constexpr bool is_u64() const { return kind_ == Kind::PosInt; }
    constexpr bool is_i64() const { return kind_ == Kind::NegInt || (kind_ == Kind::PosInt && u_ <= INT64_MAX); }
    constexpr bool is_f64() const { return kind_ == Kind::Float; }
    constexpr bool is_integer() const { return kind_ != Kind::Float; }

    // The raw value of each kind (only meaningful for that kind).
    constexpr std::uint64_t u64() const { return u_; }
    constexpr std::int64_t i64() const { return kind_ == Kind::PosInt ? static_cast<std::int64_t>(u_) : i_; }
    constexpr double f64() const { return kind_ == Kind::PosInt ? static_cast<double>(u_)
                                          : kind_ == Kind::NegInt ? static_cast<double>(i_) : f_; }

    friend bool operator==(const Number& a, const Number& b);

private:
    Kind kind_ = Kind::PosInt;
    union {
        std::uint64_t u_ = 0;
        std::int64_t i_;
        double f_;
    };
};

// An object: members in insertion order. Lookups are linear, which is faster
// than hashing for the small objects that records are.
class Object {
public:
    using Member = std::pair<std::string, Value>;
    using iterator = std::vector<Member>::iterator;
    using const_iterator = std::vector<Member>::const_iterator;

    Object() = default;
    Object(std::initializer_list<Member> members);

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Replaces the value of an existing key in place, else appends.
    Value& set(std::string key, Value v);
    // Appends without looking for the key (the caller knows it is new).
    Value& push(std::string key, Value v);
    // The value of the key, appending null when the key is new.
    Value& operator[](std::string_view key);
    bool erase(std::string_view key);

    // Defined below Value, which must be complete first.
    std::size_t size() const;
    bool empty() const;
    void reserve(std::size_t n);
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    const Member& at(std::size_t i) const;

    friend bool operator==(const Object& a, const Object& b); // same members in the same order

private:
    std::vector<Member> members_;
};

using Array = std::vector<Value>;

enum class Type : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int n) : v_(Number::from_i64(n)) {}
    Value(long n) : v_(Number::from_i64(n)) {}
    Value(long long n) : v_(Number::from_i64(n)) {}
    Value(unsigned n) : v_(Number::from_u64(n)) {}
    Value(unsigned long n) : v_(Number::from_u64(n)) {}
    Value(unsigned long long n) : v_(Number::from_u64(n)) {}
    Value(double d) : v_(Number::from_f64(d)) {}
    Value(float d) : v_(Number::from_f64(d)) {}
    Value(Number n) : v_(n) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_number() const { return type() == Type::Number; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }

    // Checked accessors: nullptr when the value is of another type.
    const bool* as_bool() const { return std::get_if<bool>(&v_); }
    const Number* as_number() const { return std::get_if<Number>(&v_); }
    const std::string* as_string() const { return std::get_if<std::string>(&v_); }
    const Array* as_array() const { return std::get_if<Array>(&v_); }
    const Object* as_object() const { return std::get_if<Object>(&v_); }
    std::string* as_string() { return std::get_if<std::string>(&v_); }
    Array* as_array() { return std::get_if<Array>(&v_); }
    Object* as_object() { return std::get_if<Object>(&v_); }

    // Unchecked accessors for code that tested the type first.
    bool get_bool() const { return std::get<bool>(v_); }
    const Number& get_number() const { return std::get<Number>(v_); }
    const std::string& get_string() const { return std::get<std::string>(v_); }
    const Array& get_array() const { return std::get<Array>(v_); }
    const Object& get_object() const { return std::get<Object>(v_); }
    Array& get_array() { return std::get<Array>(v_); }
    Object& get_object() { return std::get<Object>(v_); }

    // Member of an object, element of an array: nullptr when absent or when
    // the value is not an object or array.
    const Value* get(std::string_view key) const;
    const Value* get(std::size_t index) const;

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

private:
    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> v_;
};

inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline void Object::reserve(std::size_t n) { members_.reserve(n); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline const Object::Member& Object::at(std::size_t i) const { return members_[i]; }

} // namespace json
