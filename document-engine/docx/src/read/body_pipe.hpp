#pragma once
// A long main part parsed on a second processor while this thread reads it:
// the parser thread inflates the text and builds each body child's tree, the
// reader takes them in document order. The parser runs at most a bounded
// stretch of text ahead, so the trees waiting never add much to what the
// read holds; a reader with one processor reads as it parses instead.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

class BodyPipe {
public:
    // Starts parsing `source` strictly at once, handing over the children of
    // the element at `path`; a child named `kept` is handed over and also
    // stays in the tree, as a copy. None when there is no second processor
    // to run it on or the system would not start the thread.
    static std::unique_ptr<BodyPipe> start(std::unique_ptr<xml::ByteSource> source,
                                           std::span<const std::string_view> path, std::string_view kept);
    // Stops the parser (it ends at its next piece of text) and waits for it.
    ~BodyPipe();

    // The next children parsed, in document order, in `out`; false once
    // every child has been handed over. The trees `out` holds when it is
    // called are given back to be freed on the parser's thread.
    bool next(std::vector<xml::El>& out);
    // The parse's outcome once `next` said false: the tree without the
    // children handed over, or the parser's error. A failure of the parser
    // thread itself (no memory) is thrown again here.
    DocxResult<xml::El> finish();

    struct State;

private:
    explicit BodyPipe(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace scribola_docx::read
