#pragma once
// Body paragraphs laid out ahead of the page loop on helper threads, and the
// paragraph input the cache builds for a key. The helpers are what keeps a
// long document's first layout short: 286 pages laid out cold take 59 ms
// with the three helpers on four cores and 139 ms with none
// (bench/page_bench.cpp, BM_PageLayoutCold/3 and /0, an optimised build).
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "scribola_layout/cache.hpp"

namespace scribola_layout {

// Whether a paragraph's inline objects are all markers (bookmarks, comments,
// permissions), which stand in no line.
bool markers_only(const scribola_doc::para::Paragraph &p);

struct PassCtx;

class Ahead {
public:
    struct Job {
        const scribola_doc::para::Paragraph *p = nullptr;
        Key key;
        std::size_t hash = 0;
        para::ParaInput in;
        std::shared_ptr<const para::ParaLayout> laid;
    };
    // Job states: waiting, taken by a helper, laid out, left to the pass,
    // failed in the helper.
    enum : std::uint8_t { Waiting, Working, Done, Gone, Failed };

    Ahead(LayoutCache &cache, std::vector<Job> jobs,
          std::unordered_map<const scribola_doc::para::Paragraph *, std::size_t> index, unsigned helpers);
    ~Ahead();
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;

    std::shared_ptr<const para::ParaLayout> take(const scribola_doc::para::Paragraph &p, const Key &key,
                                                 std::size_t hash);

private:
    void work();

    LayoutCache &cache_;
    std::vector<Job> jobs_;
    std::unique_ptr<std::atomic<std::uint8_t>[]> states_;
    std::unordered_map<const scribola_doc::para::Paragraph *, std::size_t> index_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The input of a paragraph's layout under the context and its key.
para::ParaInput para_input(const fields::FieldCtx &ctx, const Key &key, const para::TableFormatting *cell,
                           std::span<const contour::WrapObstacle> wrap, const std::optional<para::LabelSpec> &label,
                           const std::vector<std::pair<std::uint64_t, float>> &heights, float width,
                           std::uint32_t equation_context);

// A paragraph laid out as the cache would lay it out, without the cache: no
// lookup, nothing kept, no wrap and no cell formatting.
std::shared_ptr<const para::ParaLayout> lay_out_uncached(fields::FieldCtx &ctx, const scribola_doc::para::Paragraph &p,
                                                         const std::optional<para::LabelSpec> &label, float width);

// Starts helpers on the pass's body paragraphs whose keys can be told before
// placement (one width per section, no inline objects) and that the cache
// lacks; nothing for small documents or when the cache asks for no helpers.
// While it lives the cache hands its misses to `take_ahead`; destroying it
// stops the helpers after their current paragraph and joins them.
std::unique_ptr<Ahead> lay_out_ahead(PassCtx &pass, LayoutCache &cache);

// A helper's layout of the paragraph under exactly this key, if there is one,
// waited for when a helper is laying it out; else the paragraph is left to the
// caller and no helper starts it any more.
std::shared_ptr<const para::ParaLayout> take_ahead(Ahead &ahead, const scribola_doc::para::Paragraph &p,
                                                   const Key &key, std::size_t hash);

} // namespace scribola_layout
