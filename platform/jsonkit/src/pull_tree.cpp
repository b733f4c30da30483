// The pull reader's trees: any value read whole into a jsonkit::Value, its
// containers placed in one arena.
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arena.hpp"
#include "pull_internal.hpp"

namespace jsonkit {

using namespace internal;

namespace {

// Values read but not yet placed in their container, kept on the reader's
// stack the way the reader's nesting keeps them: the elements of every open
// array and the values of every open object. Growing the stack relocates
// the values without copying their containers out of the arena.
class ValueStack {
public:
    // A tree is read per buffered value, many per document: the stack's room
    // is handed from one to the next on the same thread instead of being
    // allocated and grown again each time. A stack made while another is
    // in use (none is today) starts empty.
    ValueStack() {
        Spare& s = spare();
        data_ = std::exchange(s.data, nullptr);
        cap_ = std::exchange(s.cap, 0);
    }
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() {
        pop_to(0);
        Spare& s = spare();
        // A stack grown by one very deep or wide value is not kept.
        if (cap_ <= kKeep && cap_ > s.cap) {
            ::operator delete(s.data);
            s.data = std::exchange(data_, nullptr);
            s.cap = cap_;
        }
        ::operator delete(data_);
    }
    std::size_t size() const { return size_; }
    Value& operator[](std::size_t i) { return data_[i]; }
    template <class... A> Value& push(A&&... args) {
        if (size_ == cap_)
            grow();
        return *::new (static_cast<void*>(data_ + size_++)) Value(std::forward<A>(args)...);
    }
    // Drops the values above n, which were relocated and own nothing.
    void forget_to(std::size_t n) { size_ = n; }
    void pop_to(std::size_t n) {
        while (size_ > n)
            data_[--size_].~Value();
    }

private:
    void grow() {
        const std::size_t n = cap_ ? 2 * cap_ : 64;
        auto* fresh = static_cast<Value*>(::operator new(n * sizeof(Value)));
        for (std::size_t i = 0; i < size_; ++i)
            detail::TreeAccess::relocate(fresh + i, data_[i]);
        ::operator delete(data_);
        data_ = fresh;
        cap_ = n;
    }
    struct Spare {
        Value* data = nullptr;
        std::size_t cap = 0;
        ~Spare() { ::operator delete(data); }
    };
    static Spare& spare() {
        thread_local Spare s;
        return s;
    }
    static constexpr std::size_t kKeep = 4096;
    Value* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Builds trees. Each container is read onto the stacks and, once closed,
// placed in the arena at its exact size; the outermost container owns the
// arena (see detail::Buffer).
class TreeParser {
public:
    // The keys' list, like the value stack, is handed on from tree to tree.
    TreeParser(Reader& r, bool keep_duplicates)
        : r_(r), keep_duplicates_(keep_duplicates), keys_(std::move(spare_keys())) {
        keys_.clear();
    }
    TreeParser(const TreeParser&) = delete;
    TreeParser& operator=(const TreeParser&) = delete;
    ~TreeParser() {
        values_.pop_to(0);
        if (arena_)
            detail::release_arena(arena_);
        keys_.clear();
        if (keys_.capacity() <= 1024 && keys_.capacity() > spare_keys().capacity())
            spare_keys() = std::move(keys_);
    }

    bool parse(Value& out) {
        if (!value())
            return false;
        out.~Value();
        detail::TreeAccess::relocate(&out, values_[0]);
        values_.forget_to(0);
        return true;
    }

private:
    // Reads one value onto the value stack.
    bool value() {
        int c = r_.skip_ws();
        switch (c) {
        case -1:
            return r_.fail_peek(msg::eof_value);
        case 'n':
            r_.bump();
            if (!parse_ident(r_, "ull"))
                return false;
            values_.push();
            return true;
        case 't':
            r_.bump();
            if (!parse_ident(r_, "rue"))
                return false;
            values_.push(true);
            return true;
        case 'f':
            r_.bump();
            if (!parse_ident(r_, "alse"))
                return false;
            values_.push(false);
            return true;
        case '"': {
            r_.bump();
            std::string_view s;
            if (!parse_str(r_, s))
                return false;
            values_.push(std::string(s));
            return true;
        }
        case '[':
            return array();
        case '{':
            return object();
        default:
            if (c == '-' || is_digit(c)) {
                Number n;
                if (!parse_number(r_, n))
                    return false;
                values_.push(n);
                return true;
            }
            return r_.fail_peek(msg::expected_value);
        }
    }

    bool array() {
        if (!r_.enter())
            return false;
        r_.bump();
        ++depth_;
        const std::size_t base = values_.size();
        bool first = true;
        for (;;) {
            Next n = seq_has_next(r_, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            if (!value())
                return false;
        }
        --depth_;
        const std::size_t count = values_.size() - base;
        Value* data = nullptr;
        if (count) {
            data = place<Value>(count);
            for (std::size_t i = 0; i < count; ++i)
                detail::TreeAccess::relocate(data + i, values_[base + i]);
        }
        values_.forget_to(base);
        Array& a = detail::TreeAccess::array(values_.push(Array()));
        if (count)
            detail::TreeAccess::place(detail::TreeAccess::buffer(a), data, count, owner());
        r_.leave();
        return end_seq(r_);
    }

    bool object() {
        if (!r_.enter())
            return false;
        r_.bump();
        ++depth_;
        const std::size_t base = values_.size();
        const std::size_t key_base = keys_.size();
        std::unordered_map<std::string, std::size_t> index; // for large objects only
        bool first = true;
        for (;;) {
            Next n = map_has_next_key(r_, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            std::string_view key;
            if (!read_key(r_, key))
                return false;
            const std::size_t earlier = keep_duplicates_ ? kNone : find(key_base, key, index);
            if (earlier == kNone)
                keys_.emplace_back(key);
            if (!parse_colon(r_) || !value())
                return false;
            if (earlier != kNone) {
                // A repeated key keeps its first place and takes the later value.
                Value& slot = values_[base + earlier];
                slot.~Value();
                detail::TreeAccess::relocate(&slot, values_[values_.size() - 1]);
                values_.forget_to(values_.size() - 1);
            }
        }
        --depth_;
        const std::size_t count = values_.size() - base;
        Object::Member* data = nullptr;
        if (count) {
            data = place<Object::Member>(count);
            for (std::size_t i = 0; i < count; ++i) {
                auto* m = ::new (static_cast<void*>(data + i)) Object::Member(
                    std::piecewise_construct, std::forward_as_tuple(std::move(keys_[key_base + i])),
                    std::forward_as_tuple());
                m->second.~Value();
                detail::TreeAccess::relocate(&m->second, values_[base + i]);
            }
        }
        values_.forget_to(base);
        keys_.resize(key_base);
        Object& o = detail::TreeAccess::object(values_.push(Object()));
        if (count)
            detail::TreeAccess::place(detail::TreeAccess::buffer(o), data, count, owner());
        r_.leave();
        return end_map(r_);
    }

    // Storage for n elements in the arena; the outermost container's is
    // preceded by room for the arena's address.
    template <class T> T* place(std::size_t n) {
        if (!arena_)
            arena_ = detail::Arena::create();
        const std::size_t header = depth_ == 0 ? sizeof(detail::Arena*) : 0;
        return reinterpret_cast<T*>(static_cast<char*>(arena_->allocate(header + n * sizeof(T))) +
                                    header);
    }
    // The arena, handed to the outermost container when it is placed.
    detail::Arena* owner() {
        if (depth_ != 0)
            return nullptr;
        detail::Arena* a = arena_;
        arena_ = nullptr;
        return a;
    }

    // The position among the object's members already read of this key.
    // Large objects get an index so that reading stays linear.
    std::size_t find(std::size_t key_base, std::string_view key,
                     std::unordered_map<std::string, std::size_t>& index) {
        const std::size_t count = keys_.size() - key_base;
        if (count < kIndexFrom) {
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& k = keys_[key_base + i];
                if (k.size() == key.size() && (key.empty() || k[0] == key[0]) && k == key)
                    return i;
            }
            return kNone;
        }
        if (index.empty())
            for (std::size_t i = 0; i < count; ++i)
                index.emplace(keys_[key_base + i], i);
        auto it = index.find(std::string(key));
        if (it != index.end())
            return it->second;
        index.emplace(std::string(key), count);
        return kNone;
    }

    static std::vector<std::string>& spare_keys() {
        thread_local std::vector<std::string> keys;
        return keys;
    }

    static constexpr std::size_t kNone = ~std::size_t{0};
    static constexpr std::size_t kIndexFrom = 32;
    Reader& r_;
    bool keep_duplicates_;
    std::size_t depth_ = 0;
    detail::Arena* arena_ = nullptr;
    ValueStack values_;
    std::vector<std::string> keys_;
};

} // namespace

bool read_value(Reader& r, Value& out, bool keep_duplicates) {
    if (r.failed())
        return false;
    return TreeParser(r, keep_duplicates).parse(out);
}

} // namespace jsonkit
