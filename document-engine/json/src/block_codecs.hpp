#pragma once
// How a list of blocks is read and written as a member of another record (a
// cell's "blocks", a separator, a part). Blocks are held in the model's
// shared list, not a std::vector, so the list has a codec of its own; every
// unit that describes a record holding one includes this header, so that
// all of them read and write it by the same code (defined in blocks.cpp).
#include "jsonkit/record.hpp"
#include "scribola_doc/block.hpp"
#include "scribola_engine/json/form.hpp"

template <> struct jsonkit::Codec<scribola_doc::Blocks> {
    static bool read(Reader& r, scribola_doc::Blocks& out);
    static bool read(Tree& t, const Value& v, scribola_doc::Blocks& out);
};

namespace scribola_doc {
class BlockArena;
}

namespace scribola_engine::json {
// While one lives on this thread, the blocks read from text are made in the
// arena of the outermost one: a document's body, parts and cells share it,
// and a list read alone has one of its own.
class BlockArenaScope {
public:
    BlockArenaScope();
    ~BlockArenaScope();
    BlockArenaScope(const BlockArenaScope&) = delete;
    BlockArenaScope& operator=(const BlockArenaScope&) = delete;

private:
    scribola_doc::BlockArena* own_ = nullptr;
};

template <class F, class> struct Out;
template <> struct Out<scribola_doc::Blocks, void> {
    static bool text(PrettyWriter& w, const scribola_doc::Blocks& blocks, bool);
    static jsonkit::Value value(const scribola_doc::Blocks& blocks);
};
} // namespace scribola_engine::json
