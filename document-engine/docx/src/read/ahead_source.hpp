#pragma once
// A long compressed part inflated on a second processor a few pieces ahead
// of the parser that reads it. Only text crosses between the two threads, in
// the order the source gives it, with its fault where the source met it.
#include <memory>

#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

// `source` pulled ahead on its own thread, or `source` itself when there is
// no second processor to run it on or the system would not start the thread.
std::unique_ptr<xml::ByteSource> pulled_ahead(std::unique_ptr<xml::ByteSource> source);

} // namespace scribola_docx::read
