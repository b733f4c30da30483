// The block tree: block lists, paragraphs and runs, tables, rows and cells,
// their content-control marks, note separators, part kinds and story names.
#include "scribola_engine/json/blocks.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "block_codecs.hpp"
#include "describe.hpp"
#include "object_hooks.hpp"
#include "para_props_codec.hpp"
#include "scribola_doc/block_arena.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/controls.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/primitives.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/table_props.hpp"
#include "tag_first.hpp"

namespace doc = scribola_doc;
using doc::Blocks;
using doc::Paragraph;
using doc::Run;
using doc::table::Cell;
using doc::table::Row;
using doc::table::Table;

namespace {
// A block as read: the model's block has no empty state to read into.
struct BlockCases {
    std::variant<Paragraph, Table> v;
};
} // namespace

namespace {
// A paragraph's runs as this form writes them ("len", then "props" when not
// empty) are read straight into the list; any other list (and any error) is
// read again by the runs' own reader, which gives its value and error texts.
struct RunListCodec {
    // The properties of a run: their own reader takes the object form
    // straight from the text.
    static bool plain_props(jsonkit::Reader& r, Run& run) {
        return jsonkit::Codec<doc::props::CharProps>::read(r, run.props);
    }
    static bool plain_run(jsonkit::Reader& r, Run& run) {
        if (r.skip_ws() != '{' || !r.enter())
            return false;
        r.bump();
        bool first = true;
        if (jsonkit::map_has_next_key(r, first) != jsonkit::Next::Item ||
            !jsonkit::read_key_if(r, "len") || !jsonkit::parse_colon(r) ||
            !jsonkit::read_unsigned(r, UINT64_MAX, jsonkit::kUsize, run.len))
            return false;
        const jsonkit::Next n = jsonkit::map_has_next_key(r, first);
        if (n == jsonkit::Next::Item) {
            if (!jsonkit::read_key_if(r, "props") || !jsonkit::parse_colon(r) ||
                !plain_props(r, run) || jsonkit::map_has_next_key(r, first) != jsonkit::Next::End)
                return false;
        } else if (n != jsonkit::Next::End) {
            return false;
        }
        r.leave();
        return jsonkit::end_map(r);
    }
    // The runs are read into room on the stack for as many as most
    // paragraphs have, then moved into a list of their exact length: growing
    // the paragraph's own list cost an allocation per doubling. Runs beyond
    // that room gather in a list of their own.
    static constexpr std::size_t kNearRuns = 4;
    struct NearRuns {
        alignas(Run) unsigned char room[kNearRuns * sizeof(Run)];
        std::size_t count = 0;
        NearRuns() = default;
        NearRuns(const NearRuns&) = delete;
        NearRuns& operator=(const NearRuns&) = delete;
        ~NearRuns() { std::destroy_n(at(0), count); }
        Run* at(std::size_t i) { return std::launder(reinterpret_cast<Run*>(room)) + i; }
        Run* add() {
            Run* run = ::new (static_cast<void*>(room + count * sizeof(Run))) Run();
            ++count;
            return run;
        }
    };
    static bool plain_runs(jsonkit::Reader& r, std::vector<Run>& out) {
        if (r.skip_ws() != '[' || !r.enter())
            return false;
        r.bump();
        NearRuns near;
        std::vector<Run> far;
        bool first = true;
        for (;;) {
            const jsonkit::Next n = jsonkit::seq_has_next(r, first);
            if (n == jsonkit::Next::Failed)
                return false;
            if (n == jsonkit::Next::End)
                break;
            Run* run = near.count < kNearRuns ? near.add() : &far.emplace_back();
            if (!plain_run(r, *run))
                return false;
        }
        r.leave();
        if (!jsonkit::end_seq(r))
            return false;
        std::vector<Run> made;
        made.reserve(near.count + far.size());
        for (std::size_t i = 0; i < near.count; ++i)
            made.emplace_back(std::move(*near.at(i)));
        for (Run& run : far)
            made.emplace_back(std::move(run));
        out.swap(made);
        return true;
    }
    static bool read(jsonkit::Reader& r, std::vector<Run>& out) {
        if (!r.failed()) {
            scribola_engine::json::tag_first::Mark start(r);
            if (plain_runs(r, out))
                return true;
            start.restore(r);
        }
        return jsonkit::Codec<std::vector<Run>>::read(r, out);
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::vector<Run>& out) {
        return jsonkit::Codec<std::vector<Run>>::read(t, v, out);
    }
};
} // namespace

namespace {
// A paragraph's text is decoded, when it holds escapes, in the reader's
// scratch space, which keeps its room from string to string, and then
// copied once at its length: decoded straight into the paragraph's own
// string, a long text grew by doubling as its pieces came. Values and
// error texts are the plain string reader's.
struct ParagraphTextCodec {
    static bool read(jsonkit::Reader& r, std::string& out) {
        std::string_view s;
        if (!jsonkit::read_str(r, s))
            return false;
        out.assign(s);
        return true;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::string& out) {
        return jsonkit::Codec<std::string>::read(t, v, out);
    }
};
} // namespace

template <> struct jsonkit::Record<Run> {
    static constexpr std::string_view name = "Run";
    static constexpr auto fields =
        std::make_tuple(required<jsonkit::Usize>("len", &Run::len),
                        defaulted("props", &Run::props).write(Written::OmitWhenDefault));
};

template <> struct jsonkit::Record<Paragraph> {
    static constexpr std::string_view name = "Paragraph";
    static constexpr auto fields = std::make_tuple(
        required<ParagraphTextCodec>("text", &Paragraph::text),
        required<RunListCodec>("runs", &Paragraph::runs),
        defaulted<scribola_engine::json::ClearedParaPropsCodec>("props", &Paragraph::props)
            .write(Written::OmitWhenDefault),
        defaulted("mark", &Paragraph::mark).write(Written::OmitWhenDefault),
        defaulted<scribola_engine::json::ObjectListCodec>("objects", &Paragraph::objects)
            .write(Written::OmitWhenEmpty),
        defaulted("section", &Paragraph::section));
};

template <> struct jsonkit::Record<doc::ControlWrap> {
    static constexpr std::string_view name = "ControlWrap";
    static constexpr auto fields = std::make_tuple(defaulted("open", &doc::ControlWrap::open),
                                                   defaulted("close", &doc::ControlWrap::close));
};

namespace {
// Absent properties of a table, row or cell read as an empty object does:
// the form's defaults (a table look with header row, banded rows and first
// column, a cell spanning 0 columns) are not the model's.
template <class P> P read_from_empty_object() {
    static const P empty = [] {
        jsonkit::Value none = jsonkit::Object{};
        jsonkit::Tree t{jsonkit::Tree::Mode::Content, {}};
        P p{};
        jsonkit::Codec<P>::read(t, none, p);
        return p;
    }();
    return empty;
}
} // namespace

template <> struct jsonkit::Record<Table> {
    static constexpr std::string_view name = "Table";
    static constexpr auto fields = std::make_tuple(
        defaulted("props", &Table::props, &read_from_empty_object<doc::table::TableProps>),
        required("grid", &Table::grid), required("rows", &Table::rows),
        defaulted("controls", &Table::controls).write(Written::OmitWhenDefault));
};

template <> struct jsonkit::Record<Row> {
    static constexpr std::string_view name = "Row";
    static constexpr auto fields = std::make_tuple(
        defaulted("props", &Row::props, &read_from_empty_object<doc::table::RowProps>),
        required("cells", &Row::cells),
        defaulted("controls", &Row::controls).write(Written::OmitWhenDefault));
};

template <> struct jsonkit::Record<Cell> {
    static constexpr std::string_view name = "Cell";
    static constexpr auto fields = std::make_tuple(
        defaulted("props", &Cell::props, &read_from_empty_object<doc::table::CellProps>),
        required("blocks", &Cell::blocks),
        defaulted("controls", &Cell::controls).write(Written::OmitWhenDefault));
};

template <> struct jsonkit::Union<BlockCases> {
    static constexpr std::string_view name = "Block";
    static constexpr std::string_view tag = "kind";
    static constexpr std::array<std::string_view, 2> names{"para", "table"};
    static auto& get(BlockCases& b) { return b.v; }
};

template <> struct jsonkit::Enum<doc::PartKind> {
    static constexpr std::array<std::string_view, 6> names = {"header",  "footer",  "footnote",
                                                              "endnote", "comment", "textBox"};
};

template <> struct jsonkit::Record<doc::NoteSeparators> {
    using S = doc::NoteSeparators;
    static constexpr std::string_view name = "NoteSeparators";
    static constexpr auto fields = std::make_tuple(
        defaulted("separator", &S::separator).write(Written::NullWhenAbsent),
        defaulted("continuationSeparator", &S::continuation_separator)
            .write(Written::NullWhenAbsent),
        defaulted("continuationNotice", &S::continuation_notice).write(Written::NullWhenAbsent));
};

JSON_READERS(BlockCases);
JSON_READERS(std::vector<BlockCases>);

// --- block lists --------------------------------------------------------------------

namespace {
// A block as a list reads it: made in its shared home, so that a paragraph
// is not moved again once read.
struct ReadBlock {
    std::shared_ptr<doc::Block> b;
};

// The arena of the outermost scope on this thread.
thread_local doc::BlockArena* t_arena = nullptr;

bool adopt_cases(BlockCases& c, ReadBlock& out) {
    auto made = [&out](auto&& x) {
        out.b = t_arena ? t_arena->adopt(std::move(x)) : std::make_shared<doc::Block>(std::move(x));
    };
    if (Paragraph* p = std::get_if<Paragraph>(&c.v))
        made(std::move(*p));
    else
        made(std::move(std::get<Table>(c.v)));
    return true;
}

// Blocks as this form writes them, the tag first, are read straight from
// the text into their block; any other block (and any error) is read again
// the buffered way, which gives its value and error texts.
struct ReadBlockCodec {
    // The paragraph or table is made empty in the block and filled there.
    template <class X> static bool in_place(jsonkit::Reader& r, ReadBlock& out) {
        std::shared_ptr<doc::Block> b;
        if (!t_arena)
            b = std::make_shared<doc::Block>(std::in_place_type<X>);
        else if constexpr (std::is_same_v<X, Paragraph>)
            b = t_arena->new_paragraph();
        else
            b = t_arena->new_table();
        void* x = std::get_if<X>(&b->v);
        namespace tf = scribola_engine::json::tag_first;
        if (!tf::members(jsonkit::Readers<X>::table, jsonkit::Union<BlockCases>::tag, r, x,
                         tf::fresh_fields<X>()))
            return false;
        out.b = std::move(b);
        return true;
    }
    static bool read(jsonkit::Reader& r, ReadBlock& out) {
        namespace tf = scribola_engine::json::tag_first;
        if (!r.failed()) {
            tf::Mark start(r);
            if (tf::open(r, jsonkit::Union<BlockCases>::tag)) {
                const auto& names = jsonkit::Union<BlockCases>::names;
                const int index = tf::case_name(r, names.data(), names.size());
                if ((index == 0 && in_place<Paragraph>(r, out)) ||
                    (index == 1 && in_place<Table>(r, out)))
                    return true;
            }
            start.restore(r);
        }
        BlockCases c;
        return jsonkit::Codec<BlockCases>::read(r, c) && adopt_cases(c, out);
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, ReadBlock& out) {
        BlockCases c;
        return jsonkit::Codec<BlockCases>::read(t, v, c) && adopt_cases(c, out);
    }
};

void adopt_blocks(std::vector<BlockCases>& read, Blocks& out) {
    std::vector<doc::BlockRef> blocks;
    blocks.reserve(read.size());
    for (BlockCases& b : read) {
        if (Paragraph* p = std::get_if<Paragraph>(&b.v))
            blocks.push_back(doc::para_block(std::move(*p)));
        else
            blocks.push_back(doc::table_block(std::move(std::get<Table>(b.v))));
    }
    out = Blocks(std::move(blocks));
}
} // namespace

scribola_engine::json::BlockArenaScope::BlockArenaScope() {
    if (!t_arena) {
        own_ = new doc::BlockArena;
        t_arena = own_;
    }
}

scribola_engine::json::BlockArenaScope::~BlockArenaScope() {
    if (own_) {
        t_arena = nullptr;
        delete own_;
    }
}

namespace {
// A list of blocks read from text as the handles the list keeps: the
// vector the walker makes at its final size becomes the list's chunk.
bool read_block_ref(jsonkit::Reader& r, void* at) {
    ReadBlock b;
    if (!ReadBlockCodec::read(r, b))
        return false;
    *static_cast<doc::BlockRef*>(at) = doc::BlockRef(std::move(b.b));
    return true;
}
bool tree_block_ref(jsonkit::Tree& t, const jsonkit::Value& v, void* at) {
    ReadBlock b;
    if (!ReadBlockCodec::read(t, v, b))
        return false;
    *static_cast<doc::BlockRef*>(at) = doc::BlockRef(std::move(b.b));
    return true;
}
// The handles read become the list itself: a list of one block (most
// cells') keeps its handle in itself, a longer one the vector as its chunk.
bool adopt_block_refs(void* list, const jsonkit::ListChunk* chunks, std::size_t n) {
    Blocks& out = *static_cast<Blocks*>(list);
    if (n == 1 && chunks[0].count == 1) {
        auto* only = static_cast<doc::BlockRef*>(chunks[0].data);
        out.clear();
        out.push_back(std::move(*only));
        std::destroy_at(only);
        return true;
    }
    std::vector<doc::BlockRef> read;
    const bool relocated = jsonkit::detail::list_adopt<doc::BlockRef>(&read, chunks, n);
    out = Blocks(std::move(read));
    return relocated;
}
constexpr jsonkit::ListTable kBlockRefs{
    sizeof(doc::BlockRef),
    [](void* at) { ::new (at) doc::BlockRef(std::shared_ptr<doc::Block>()); },
    &jsonkit::detail::list_destroy<doc::BlockRef>,
    &adopt_block_refs,
    &read_block_ref,
    &tree_block_ref};
} // namespace

bool jsonkit::Codec<Blocks>::read(Reader& r, Blocks& out) {
    const scribola_engine::json::BlockArenaScope arena;
    Blocks read;
    if (!jsonkit::detail::read_list(kBlockRefs, r, &read))
        return false;
    out = std::move(read);
    return true;
}

bool jsonkit::Codec<Blocks>::read(Tree& t, const Value& v, Blocks& out) {
    std::vector<BlockCases> read;
    if (!Codec<std::vector<BlockCases>>::read(t, v, read))
        return false;
    adopt_blocks(read, out);
    return true;
}

namespace scribola_engine::json {

namespace {
// Every line of a record, into the cache ahead of its use.
void prefetch_lines(const void* p, std::size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(c + at);
}
// A paragraph's text and runs live in heap blocks of their own; a table's
// first row likewise. At most the first few lines of each: the rest is
// reached while the first is written.
void prefetch_parts(const doc::Block& b) {
    constexpr std::size_t kLines = 8 * 64;
    if (const Paragraph* p = b.para()) {
        __builtin_prefetch(p->text.data());
        prefetch_lines(p->runs.data(), std::min(p->runs.size() * sizeof(Run), kLines));
    } else if (!b.table()->rows.empty()) {
        prefetch_lines(b.table()->rows.data(), sizeof(Row));
    }
}
// The first block a cell holds (most hold one), if any.
const doc::Block* first_block(const Cell& c) {
    return c.blocks.empty() ? nullptr : c.blocks.front().get();
}
} // namespace

// A row's cells in order. A cell's paragraph is a heap record of its own,
// with its text and runs in others: while a cell is written, the first
// block of the cell after next is fetched, and the parts of the next
// cell's first block (fetched one cell earlier) that it points to.
template <> struct Out<std::vector<Cell>> : ListValue<Cell> {
    static bool text(PrettyWriter& w, const std::vector<Cell>& cells, bool) {
        if (!w.begin_array())
            return false;
        const std::size_t n = cells.size();
        for (std::size_t i = 0; i < n && i < 2; ++i)
            if (const doc::Block* b = first_block(cells[i]))
                prefetch_lines(b, sizeof(doc::Block));
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 1 < n)
                if (const doc::Block* b = first_block(cells[i + 1]))
                    prefetch_parts(*b);
            if (i + 2 < n)
                if (const doc::Block* b = first_block(cells[i + 2]))
                    prefetch_lines(b, sizeof(doc::Block));
            if (i + 3 < n)
                prefetch_lines(&cells[i + 3], sizeof(Cell));
            w.begin_array_element();
            if (!write_text(w, cells[i]))
                return false;
        }
        return w.end_array();
    }
};

// A table's rows in order; each row's cells are a heap block of their own,
// whose first ones are fetched while the row before is written.
template <> struct Out<std::vector<Row>> : ListValue<Row> {
    static bool text(PrettyWriter& w, const std::vector<Row>& rows, bool) {
        if (!w.begin_array())
            return false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i + 1 < rows.size())
                prefetch_lines(rows[i + 1].cells.data(),
                               std::min<std::size_t>(rows[i + 1].cells.size(), 3) * sizeof(Cell));
            w.begin_array_element();
            if (!write_text(w, rows[i]))
                return false;
        }
        return w.end_array();
    }
};

bool Out<Blocks, void>::text(PrettyWriter& w, const Blocks& blocks, bool) {
    if (!w.begin_array())
        return false;
    // Each block is a heap record of its own, several cache lines long, with
    // more in heap blocks it points to: while a block is written, the one
    // after next is fetched whole, and the parts of the next one (fetched
    // one block earlier) that it points to. A list of one block (most
    // cells') is fetched ahead by the list of cells it is in; its lines are
    // asked for once more below, all at once, as it is written.
    auto it = blocks.begin(), end = blocks.end(), after = it;
    for (int i = 0; i < 2 && after != end && blocks.size() > 1; ++i) {
        prefetch_lines(after->get(), sizeof(doc::Block));
        ++after;
    }
    while (it != end) {
        const doc::BlockRef& b = *it;
        if (++it != end)
            prefetch_parts(**it);
        if (after != end) {
            prefetch_lines(after->get(), sizeof(doc::Block));
            ++after;
        }
        w.begin_array_element();
        if (!w.begin_object())
            return false;
        w.write_plain_key("kind");
        bool ok = false;
        if (const Paragraph* p = b->para()) {
            w.string("para");
            ok = write_members_text(w, *p);
        } else {
            w.string("table");
            ok = write_members_text(w, *b->table());
        }
        if (!ok || !w.end_object())
            return false;
    }
    return w.end_array();
}

jsonkit::Value Out<Blocks, void>::value(const Blocks& blocks) {
    jsonkit::Array a;
    a.reserve(blocks.size());
    for (const doc::BlockRef& b : blocks) {
        jsonkit::Object o;
        if (const Paragraph* p = b->para()) {
            o.push("kind", jsonkit::Value("para"));
            members_to_value(o, *p);
        } else {
            o.push("kind", jsonkit::Value("table"));
            members_to_value(o, *b->table());
        }
        a.push_back(std::move(o));
    }
    return a;
}

} // namespace scribola_engine::json

ENGINE_JSON_DESCRIBED(Blocks);
ENGINE_JSON_DESCRIBED(std::optional<Blocks>);
ENGINE_JSON_DESCRIBED(Run);
ENGINE_JSON_DESCRIBED(std::vector<Run>);
ENGINE_JSON_DESCRIBED(Paragraph);
ENGINE_JSON_DESCRIBED(doc::ControlWrap);
ENGINE_JSON_DESCRIBED(Cell);
ENGINE_JSON_DESCRIBED(std::vector<Cell>);
ENGINE_JSON_DESCRIBED(Row);
ENGINE_JSON_DESCRIBED(std::vector<Row>);
ENGINE_JSON_DESCRIBED(Table);
ENGINE_JSON_DESCRIBED(doc::PartKind);
ENGINE_JSON_DESCRIBED(doc::NoteSeparators);

namespace scribola_engine::json {

using hooks::checked_value;

Read<Blocks> read_blocks(jsonkit::Reader& r) {
    return scribola_engine::json::read<Blocks>(r);
}
Read<std::optional<Blocks>> read_opt_blocks(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<Blocks>>(r);
}
Read<Blocks> blocks_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Blocks>(node);
}
Read<Blocks> blocks_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<Blocks>(v);
}
Read<doc::BlockRef> block_from_buffer(const jsonkit::Value& node) {
    auto b = from_buffer<BlockCases>(node);
    if (!b)
        return core_base::err(std::move(b.error()));
    if (Paragraph* p = std::get_if<Paragraph>(&b->v))
        return doc::para_block(std::move(*p));
    return doc::table_block(std::move(std::get<Table>(b->v)));
}
Read<Paragraph> paragraph_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<Paragraph>(v);
}
Read<Table> table_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Table>(node);
}
Read<Row> row_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Row>(node);
}
Read<Cell> cell_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Cell>(node);
}
Read<std::vector<Run>> runs_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<Run>>(node);
}
Read<doc::PartKind> part_kind_from_buffer(const jsonkit::Value& node) {
    return from_buffer<doc::PartKind>(node);
}
Read<doc::PartKind> read_part_kind(jsonkit::Reader& r) {
    return scribola_engine::json::read<doc::PartKind>(r);
}
Read<doc::NoteSeparators> read_separators(jsonkit::Reader& r) {
    return scribola_engine::json::read<doc::NoteSeparators>(r);
}

Read<doc::StoryRef> story_ref_from_value(const jsonkit::Value& v) {
    static constexpr std::array<std::string_view, 2> names{"body", "part"};
    auto fail = [](std::string message) -> Read<doc::StoryRef> {
        return core_base::err(Error{std::move(message), 0, 0});
    };
    std::string_view name;
    const jsonkit::Value* payload = nullptr;
    if (const std::string* s = v.as_string()) {
        name = *s;
    } else if (const jsonkit::Object* o = v.as_object()) {
        if (o->size() != 1)
            return fail(jsonkit::invalid_value(jsonkit::describe(v, true), "map with a single key"));
        name = o->at(0).first;
        payload = &o->at(0).second;
    } else {
        return fail(jsonkit::invalid_type(jsonkit::describe(v, true), "string or map"));
    }
    if (name == "body") {
        if (payload && !payload->is_null())
            return fail(jsonkit::invalid_type(jsonkit::describe(*payload, true), "unit variant"));
        return doc::StoryRef::body();
    }
    if (name == "part") {
        if (!payload)
            return fail(jsonkit::invalid_type("unit variant", "newtype variant"));
        auto id = u32_from_value(*payload);
        if (!id)
            return core_base::err(std::move(id.error()));
        return doc::StoryRef::part(*id);
    }
    return fail(jsonkit::unknown_variant(name, names.data(), names.size()));
}

bool write_block(PrettyWriter& w, const Blocks& blocks) {
    return write_text(w, blocks);
}
bool write_separators(PrettyWriter& w, const doc::NoteSeparators& separators) {
    return write_text(w, separators);
}
core_base::Result<jsonkit::Value, std::string> blocks_to_value(const Blocks& blocks) {
    return checked_value(blocks);
}
core_base::Result<jsonkit::Value, std::string> paragraph_to_value(const Paragraph& para) {
    return checked_value(para);
}
core_base::Result<jsonkit::Value, std::string> table_to_value(const Table& table) {
    return checked_value(table);
}
jsonkit::Value story_ref_to_value(doc::StoryRef story) {
    if (story.is_body)
        return jsonkit::Value("body");
    jsonkit::Object o;
    o.push("part", jsonkit::Number::from_u64(story.id));
    return o;
}
jsonkit::Value part_kind_to_value(doc::PartKind kind) {
    return to_value(kind);
}

} // namespace scribola_engine::json
