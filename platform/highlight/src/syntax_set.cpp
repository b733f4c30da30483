// The set of grammar definitions: the embedded package, definitions added
// from JSON text, and the lookups.
#include <zlib.h>

#include <cstring>

#include "core_base/panic.hpp"
#include "core_base/text.hpp"
#include "embedded.hpp"
#include "internal.hpp"
#include "jsonkit/read.hpp"

namespace highlight {

namespace {

// Keeps a set of grammar definitions, unpacked from an embedded blob or added as JSON, and looks
// them up by token, name, scope or first line. Syntaxes and sources run in parallel, so one index
// means the same definition in both, and the caches of grammars and first-line patterns follow
// that index. The embedded index is inflated at once, but a grammar's own data only when tree()
// first asks for it. A builder gathers the definitions, and build() hands them over to a
// SyntaxSet.
std::optional<std::string> inflate_all(std::string_view in) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    std::string out;
    // A first guess that doubles when full: 1000 bytes in give 5024 of room, then 10048. The
    // constant keeps the size above zero for empty input, since doubling zero would never make
    // room.
    out.resize(in.size() * 4 + 1024);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int r = Z_OK;
    while (r == Z_OK) {
        if (z.total_out == out.size())
            out.resize(out.size() * 2);
        // Worked out anew each round, because the resize may have moved the buffer.
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        r = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    // Input that is cut short stops the loop with another code than Z_STREAM_END, and the part
    // already inflated is dropped.
    if (r != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// A null or non-array value gives an empty list, and elements that are not strings are skipped.
std::vector<std::string> strings_of(const jsonkit::Value* v) {
    std::vector<std::string> out;
    if (const jsonkit::Array* a = v ? v->as_array() : nullptr)
        for (const jsonkit::Value& e : *a)
            if (const std::string* s = e.as_string())
                out.push_back(*s);
    return out;
}

// A missing key and a value that is not a string both read as empty, so callers cannot tell them
// from an empty string.
std::string string_of(const jsonkit::Object& o, std::string_view key) {
    const jsonkit::Value* v = o.find(key);
    const std::string* s = v ? v->as_string() : nullptr;
    return s ? *s : std::string();
}

} // namespace

// Fills a syntax's lookup fields from an index entry or a grammar's own
// members.
struct SyntaxFields {
    static void fill(Syntax& s, const jsonkit::Object& o) {
        s.id_ = string_of(o, "name");
        s.display_name_ = string_of(o, "displayName");
        if (s.display_name_.empty())
            s.display_name_ = s.id_;
        s.scope_ = string_of(o, "scopeName");
        s.first_line_ = string_of(o, "firstLineMatch");
        // Stored without the leading dot (".cpp" becomes "cpp"), which is the form find_by_token
        // compares with.
        s.file_types_ = strings_of(o.find("fileTypes"));
        // File types are sometimes written with their dot.
        for (std::string& f : s.file_types_)
            if (!f.empty() && f[0] == '.')
                f.erase(0, 1);
        s.aliases_ = strings_of(o.find("aliases"));
    }
};

const jsonkit::Object* SetData::tree(std::size_t i) const {
    Source& src = *sources[i];
    if (!src.tried) {
        // Set before the work, so that a source that fails to inflate or parse gives null from
        // then on without another try.
        src.tried = true;
        if (auto text = inflate_all(src.compressed)) {
            auto parsed = jsonkit::parse(*text);
            if (parsed.ok() && parsed->is_object())
                src.tree = std::make_unique<jsonkit::Value>(std::move(parsed).value());
        }
    }
    return src.tree ? src.tree->as_object() : nullptr;
}

// The first syntax with the scope wins; the largest size_t stands for not found.
std::size_t SetData::find_scope(std::string_view scope) const {
    for (std::size_t i = 0; i < syntaxes.size(); ++i)
        if (syntaxes[i]->scope() == scope)
            return i;
    return static_cast<std::size_t>(-1);
}

// Compiles on first use and keeps the result. Growing the vector moves only the pointers, so
// references handed out earlier stay valid.
Grammar& SetData::grammar(std::size_t i) const {
    if (grammars.size() < syntaxes.size())
        grammars.resize(syntaxes.size());
    if (!grammars[i]) {
        grammars[i] = compile_grammar(*this, i);
        if (!grammars[i])
            grammars[i] = std::make_unique<Grammar>(); // unreadable: colours nothing
    }
    return *grammars[i];
}

std::string to_string(DefinitionError e) {
    switch (e) {
    case DefinitionError::NotJson: return "the definition is not a JSON object";
    case DefinitionError::NoScopeName: return "the definition has no scope name";
    case DefinitionError::NoPatterns: return "the definition has no patterns";
    }
    return "bad definition";
}

SyntaxSetBuilder::SyntaxSetBuilder() : data_(std::make_unique<SetData>()) {}
// Defaulted where SetData is a complete type, which the unique_ptr needs to delete one.
SyntaxSetBuilder::SyntaxSetBuilder(SyntaxSetBuilder&&) noexcept = default;
SyntaxSetBuilder& SyntaxSetBuilder::operator=(SyntaxSetBuilder&&) noexcept = default;
SyntaxSetBuilder::~SyntaxSetBuilder() = default;

// The blob holds a four-byte tag, a four-byte index size, the compressed index and then the
// grammars' data. Anything that does not fit this layout panics.
SyntaxSetBuilder SyntaxSetBuilder::builtin() {
    SyntaxSetBuilder b;
    const std::string_view blob = embedded::grammars();
    std::uint32_t index_size = 0;
    if (blob.size() < 8 || blob.substr(0, 4) != "SVHL")
        core_base::panic("the embedded grammar set is damaged");
    std::memcpy(&index_size, blob.data() + 4, 4);
    // The size check above keeps this subtraction from wrapping.
    if (blob.size() - 8 < index_size)
        core_base::panic("the embedded grammar set is damaged");
    auto index_text = inflate_all(blob.substr(8, index_size));
    if (!index_text)
        core_base::panic("the embedded grammar index does not inflate");
    auto index = jsonkit::parse(*index_text);
    if (!index.ok() || !index->is_array())
        core_base::panic("the embedded grammar index is not readable");
    // Offsets in the index count from here. With an index of 100 bytes the data starts at 108, so
    // an entry with at 20 and size 50 covers blob bytes 128 up to 178.
    const std::string_view data = blob.substr(8 + index_size);
    for (const jsonkit::Value& v : index->get_array()) {
        const jsonkit::Object* o = v.as_object();
        const jsonkit::Value* at = o ? o->find("at") : nullptr;
        const jsonkit::Value* size = o ? o->find("size") : nullptr;
        if (!at || !size || !at->is_number() || !size->is_number())
            core_base::panic("the embedded grammar index is not readable");
        const std::uint64_t from = at->get_number().u64();
        const std::uint64_t n = size->get_number().u64();
        // Compared by subtraction because from + n could overflow. With 1000 bytes of data, from
        // 900 and n 200 fail, as only 100 are left.
        if (from > data.size() || n > data.size() - from)
            core_base::panic("the embedded grammar index is not readable");
        auto syntax = std::make_unique<Syntax>();
        SyntaxFields::fill(*syntax, *o);
        auto src = std::make_unique<Source>();
        src->compressed = data.substr(from, n);
        b.data_->syntaxes.push_back(std::move(syntax));
        b.data_->sources.push_back(std::move(src));
    }
    return b;
}

// Every check comes before the first change to the set, so a refused definition leaves it as it
// was.
core_base::Result<void, DefinitionError> SyntaxSetBuilder::add(std::string_view json_text) {
    auto parsed = jsonkit::parse(json_text);
    if (!parsed.ok() || !parsed->is_object())
        return core_base::err(DefinitionError::NotJson);
    const jsonkit::Object& o = parsed->get_object();
    const jsonkit::Value* scope = o.find("scopeName");
    if (!scope || !scope->as_string() || scope->get_string().empty())
        return core_base::err(DefinitionError::NoScopeName);
    const jsonkit::Value* pats = o.find("patterns");
    if (!pats || !pats->is_array())
        return core_base::err(DefinitionError::NoPatterns);

    auto syntax = std::make_unique<Syntax>();
    // Must run before the move below, since o refers into the parsed value.
    SyntaxFields::fill(*syntax, o);
    auto src = std::make_unique<Source>();
    src->tree = std::make_unique<jsonkit::Value>(std::move(parsed).value());
    // The tree is already there, so tree() must not try to inflate this source.
    src->tried = true;
    const std::size_t same = data_->find_scope(syntax->scope());
    if (same != static_cast<std::size_t>(-1)) {
        // A definition with a known scope replaces the old one at its index, in both vectors, so
        // the other syntaxes keep their places.
        data_->syntaxes[same] = std::move(syntax);
        data_->sources[same] = std::move(src);
    } else {
        data_->syntaxes.push_back(std::move(syntax));
        data_->sources.push_back(std::move(src));
    }
    return {};
}

SyntaxSet SyntaxSetBuilder::build() && {
    SyntaxSet set;
    for (std::size_t i = 0; i < data_->syntaxes.size(); ++i) {
        // Indexes are final only now. The back pointer aims at the SetData on the heap, which
        // stays put when the owning SyntaxSet is moved.
        data_->syntaxes[i]->index_ = i;
        data_->syntaxes[i]->set_ = data_.get();
    }
    set.data_ = std::move(data_);
    // Leaves the builder with an empty set instead of a null pointer.
    data_ = std::make_unique<SetData>();
    return set;
}

SyntaxSet::SyntaxSet() : data_(std::make_unique<SetData>()) {}
SyntaxSet::SyntaxSet(SyntaxSet&&) noexcept = default;
SyntaxSet& SyntaxSet::operator=(SyntaxSet&&) noexcept = default;
SyntaxSet::~SyntaxSet() = default;

std::size_t SyntaxSet::size() const { return data_->syntaxes.size(); }
const Syntax& SyntaxSet::at(std::size_t i) const { return *data_->syntaxes.at(i); }

const Syntax* SyntaxSet::find_by_token(std::string_view token) const {
    if (token.empty())
        return nullptr;
    // Three full passes set the rank: a file type in any syntax beats an id, and an id beats an
    // alias. If the first syntax has the alias "h" and the fourth the file type "h", the fourth is
    // found. The comparison is exact, including case.
    for (const auto& s : data_->syntaxes)
        for (const std::string& f : s->file_types())
            if (f == token)
                return s.get();
    for (const auto& s : data_->syntaxes)
        if (s->id() == token)
            return s.get();
    for (const auto& s : data_->syntaxes)
        for (const std::string& a : s->aliases())
            if (a == token)
                return s.get();
    return nullptr;
}

const Syntax* SyntaxSet::find_by_name(std::string_view name) const {
    // An empty name finds nothing, even if a syntax has an empty name too.
    for (const auto& s : data_->syntaxes)
        if (!name.empty() && s->name() == name)
            return s.get();
    return nullptr;
}

const Syntax* SyntaxSet::find_by_scope(std::string_view scope) const {
    const std::size_t i = data_->find_scope(scope);
    return i == static_cast<std::size_t>(-1) ? nullptr : data_->syntaxes[i].get();
}

const Syntax* SyntaxSet::find_by_first_line(std::string_view text) const {
    std::string line(text.substr(0, text.find('\n')));
    if (line.size() > kMaxLineBytes || !core_base::text::utf8_valid(line))
        return nullptr;
    // Appended before the subject is made, because the string may reallocate and the subject
    // points into it.
    line += '\n';
    // The fresh serial keeps a cached Regex from answering with its memo of an earlier line.
    const Subject subject{line.data(), line.size(), next_subject_serial()};
    // Guards the pattern cache and the patterns themselves, since a search changes their memo.
    std::lock_guard lock(data_->mu);
    if (data_->first_lines.size() < data_->syntaxes.size())
        data_->first_lines.resize(data_->syntaxes.size());
    for (std::size_t i = 0; i < data_->syntaxes.size(); ++i) {
        const Syntax& s = *data_->syntaxes[i];
        if (s.first_line_.empty())
            continue;
        auto& re = data_->first_lines[i];
        if (!re)
            re = std::make_unique<Regex>(s.first_line_);
        // Position 0 is the true start of the text, so both \A and \G may hold. A search that
        // fails or runs over its limit counts as no match, and the next syntax is tried.
        if (re->search(subject, 0, true, true) == Found::Match)
            return &s;
    }
    return nullptr;
}

// Notices that do not inflate give an empty string rather than a panic.
std::string embedded_notices() { return inflate_all(embedded::notices()).value_or(std::string()); }

std::string_view own_powershell_grammar() { return embedded::powershell(); }

} // namespace highlight
