/*
 * Compares numbers and keeps object members in insertion order, found by linear search. Setting
 * and indexing look for the key first and append only if it is absent, whereas push appends
 * unchecked. Duplicate keys can therefore exist, and lookups return the first.
 */
#include "json/value.hpp"

namespace json {

bool operator==(const Number& a, const Number& b) {
    // Kinds must match, so integer 1 and float 1.0 differ.
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Number::Kind::PosInt:
        return a.u_ == b.u_;
    case Number::Kind::NegInt:
        return a.i_ == b.i_;
    case Number::Kind::Float:
        return a.f_ == b.f_;
    }
    return false;
}

Object::Object(std::initializer_list<Member> members) {
    members_.reserve(members.size());
    // Going through set means a repeated key keeps its first position but takes the last value.
    for (const auto& m : members)
        set(m.first, m.second);
}

const Value* Object::find(std::string_view key) const {
    for (const auto& m : members_)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

Value* Object::find(std::string_view key) {
    for (auto& m : members_)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

Value& Object::set(std::string key, Value v) {
    if (Value* existing = find(key)) {
        *existing = std::move(v);
        return *existing;
    }
    return push(std::move(key), std::move(v));
}

Value& Object::push(std::string key, Value v) {
    members_.emplace_back(std::move(key), std::move(v));
    // The reference holds only until the members are next moved, as by another push.
    return members_.back().second;
}

Value& Object::operator[](std::string_view key) {
    if (Value* existing = find(key))
        return *existing;
    return push(std::string(key), Value());
}

bool Object::erase(std::string_view key) {
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (it->first == key) {
            // Removes just the first match; a later duplicate then becomes the one find returns.
            members_.erase(it);
            return true;
        }
    }
    return false;
}

bool operator==(const Object& a, const Object& b) {
    // Order counts: {"a":1,"b":2} differs from {"b":2,"a":1}.
    return a.members_ == b.members_;
}

const Value* Value::get(std::string_view key) const {
    const Object* o = as_object();
    return o ? o->find(key) : nullptr;
}

const Value* Value::get(std::size_t index) const {
    const Array* a = as_array();
    return a && index < a->size() ? &(*a)[index] : nullptr;
}

} // namespace json
