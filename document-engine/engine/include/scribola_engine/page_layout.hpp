#pragma once
// The page layout behind the session's layout hook: the laid-out pages and the
// paragraph cache as the session holds them, and the options the session's
// view settings stand for.
#include "scribola_engine/services.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::session {

struct PageLayout : DocLayout {
    scribola_layout::DocLayout doc;
};

struct PageLayoutCache : LayoutCache {
    scribola_layout::LayoutCache cache;
    void clear() override;
};

// The pages of a layout made by page layout; null for any other.
const scribola_layout::DocLayout* pages_of(const DocLayout& layout);

// The options page layout reads, from what the session passes.
scribola_layout::LayoutOptions page_layout_options(const LayoutOptions& options);

// Lays the document out with the cache when it is a page-layout cache, else
// with a fresh one.
std::shared_ptr<const DocLayout> lay_out_pages(const scribola_doc::Document& doc, LayoutCache& cache,
                                               const LayoutOptions& options);

} // namespace scribola_engine::session
