#pragma once
// The two ways a part is read, shared by the reader files: from JSON text in
// one pass, or from content buffered in a tree (a union's payload).
#include "sevo_app/net/read.hpp"
#include "jsonkit/readers.hpp"

namespace sevo_app::net::reading {

template <class T> Read<T> text(jsonkit::Reader& r) {
    return jsonkit::read<T>(r);
}
template <class T> Read<T> content(const jsonkit::Value& v) {
    return jsonkit::from_content<T>(v);
}

} // namespace sevo_app::net::reading

namespace sevo_app::net {
using reading::content;
using reading::text;
} // namespace sevo_app::net
