// Body paragraphs laid out ahead on helper threads. The pass works out, before
// its page loop, the key each plain body paragraph will be asked for under
// (the section's one column width, the list label its counters give, the
// pass's view); helpers lay those out, and the cache takes a helper's layout
// on a miss with exactly that key. The pass lays out a paragraph no helper has
// started itself, and waits for one a helper is laying out: laying it out
// again would take as long and hold a long paragraph's layout twice at once.
#include "ahead.hpp"

#include "core_base/thread.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/page.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_layout {

namespace {

// Below this many paragraphs to lay out, starting threads costs more than it saves.
constexpr std::size_t ahead_min_paragraphs = 20;
// The first paragraphs whose keys tell whether the cache is warm.
constexpr std::size_t ahead_sample = 32;

float ahead_finite(float v, float d) { return std::isfinite(v) ? v : d; }

// The width every paragraph of the section is laid out at when its columns
// all have one width (as the page loop measures a column); none otherwise.
std::optional<float> section_width(const scribola_doc::section::SectionProps &s) {
    const auto cols = s.column_boxes();
    if (cols.empty()) {
        const float w = ahead_finite(s.page_w, 0) - ahead_finite(s.margin_left, 0) -
                        ahead_finite(s.margin_right, 0) - ahead_finite(s.gutter, 0);
        return std::max(ahead_finite(w, 18.0f), 18.0f);
    }
    const float w = std::max(ahead_finite(cols.front().second, 18.0f), 18.0f);
    for (const auto &c : cols)
        if (std::max(ahead_finite(c.second, 18.0f), 18.0f) != w) return std::nullopt;
    return w;
}

} // namespace

// Other objects bring keys that placement decides (page fields, notes,
// measured boxes) or read more of the document than its text and formatting.
bool markers_only(const scribola_doc::para::Paragraph &p) {
    using IO = scribola_doc::para::InlineObject;
    return std::all_of(p.objects.begin(), p.objects.end(), [](const IO &o) {
        return o.is<IO::BookmarkStart>() || o.is<IO::BookmarkEnd>() || o.is<IO::CommentStart>() ||
               o.is<IO::CommentEnd>() || o.is<IO::PermStart>() || o.is<IO::PermEnd>();
    });
}

Ahead::Ahead(LayoutCache &cache, std::vector<Job> jobs,
             std::unordered_map<const scribola_doc::para::Paragraph *, std::size_t> index, unsigned helpers)
    : cache_(cache), jobs_(std::move(jobs)), states_(new std::atomic<std::uint8_t>[jobs_.size()]()),
      index_(std::move(index)) {
    for (std::size_t i = 0; i < jobs_.size(); ++i) states_[i].store(Waiting, std::memory_order_relaxed);
    cache_.ahead = this;
    for (unsigned t = 0; t < helpers; ++t) {
        auto started = core_base::thread::try_spawn("layout-ahead", [this] { work(); });
        if (!started) break; // fewer helpers; the pass lays out the rest itself
        threads_.push_back(std::move(*started));
    }
}

Ahead::~Ahead() {
    stop_.store(true, std::memory_order_relaxed);
    for (auto &t : threads_) t.join();
    if (cache_.ahead == this) cache_.ahead = nullptr;
}

void Ahead::work() {
    while (!stop_.load(std::memory_order_relaxed)) {
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= jobs_.size()) return;
        std::uint8_t expected = Waiting;
        if (!states_[i].compare_exchange_strong(expected, Working, std::memory_order_acq_rel)) continue;
        auto &job = jobs_[i];
        std::uint8_t done = Done;
        try {
            job.laid = std::make_shared<const para::ParaLayout>(para::layout_para(*job.p, job.in));
        } catch (...) {
            done = Failed; // the pass lays it out itself and meets the fault there
        }
        states_[i].store(done, std::memory_order_release);
        states_[i].notify_all();
    }
}

std::shared_ptr<const para::ParaLayout> Ahead::take(const scribola_doc::para::Paragraph &p, const Key &key,
                                                    std::size_t hash) {
    const auto it = index_.find(&p);
    if (it == index_.end()) return nullptr;
    const std::size_t i = it->second;
    auto &job = jobs_[i];
    if (job.hash != hash || !(job.key == key)) return nullptr;
    std::uint8_t state = states_[i].load(std::memory_order_acquire);
    if (state == Waiting && states_[i].compare_exchange_strong(state, Gone, std::memory_order_acq_rel))
        return nullptr;
    // A helper finishes the paragraph it took (it stops only between them).
    if (state == Working) {
        states_[i].wait(Working, std::memory_order_acquire);
        state = states_[i].load(std::memory_order_acquire);
    }
    if (state != Done) return nullptr;
    states_[i].store(Gone, std::memory_order_relaxed);
    return std::move(job.laid);
}

std::shared_ptr<const para::ParaLayout> take_ahead(Ahead &ahead, const scribola_doc::para::Paragraph &p,
                                                   const Key &key, std::size_t hash) {
    return ahead.take(p, key, hash);
}

std::unique_ptr<Ahead> lay_out_ahead(PassCtx &pass, LayoutCache &cache) {
    if (!cache.helpers || cache.ahead || !pass.doc) return nullptr;
    auto &ctx = pass.fields;
    // The spelling and grammar checker is not shared with helpers.
    if (ctx.view.proofing) return nullptr;
    const unsigned cores = core_base::thread::usable_cores();
    const unsigned helpers = std::min<unsigned>({cache.helpers, 3u, cores > 1 ? cores - 1 : 0u});
    if (!helpers) return nullptr;
    const auto &doc = *pass.doc;
    const std::size_t n = doc.body.size();
    if (n < ahead_min_paragraphs) return nullptr;

    std::vector<Ahead::Job> jobs;
    std::unordered_map<const scribola_doc::para::Paragraph *, std::size_t> index;
    jobs.reserve(n);
    index.reserve(n);
    // The labels follow the pass's counters; after a table whose cells count
    // too they may drift, and then the keys differ and the pass lays them out.
    auto counters = ctx.counters;
    const para::Grid grid = ctx.grid;
    std::size_t first = 0, looked = 0, cached = 0;
    for (std::size_t s = 0; s < pass.sections.size() && first < n; ++s) {
        const auto &E = pass.sections[s].second;
        const std::size_t last = std::min(pass.sections[s].first, n - 1);
        const auto width = section_width(E);
        ctx.grid = para::Grid::of(doc, E);
        for (std::size_t b = first; b <= last; ++b) {
            const auto *p = std::get_if<scribola_doc::para::Paragraph>(&doc.body[b]->v);
            if (!p) continue;
            std::optional<para::LabelSpec> label;
            if (cache.traits(doc, *p).numbered) label = next_list_label(doc, counters, *p);
            if (!width || !markers_only(*p)) continue;
            Ahead::Job job;
            const std::uint32_t eq_before = ctx.equation_number;
            job.key = Key::of_para(ctx, *p, nullptr, {}, label, {}, *width);
            job.hash = KeyHash{}(job.key);
            const bool known = cache.paras.find(HashedKey{&job.key, job.hash}) != cache.paras.end();
            // A cache that already holds most of what the pass asks for (an
            // edit, a second pass) gains nothing worth working out every key.
            if (looked < ahead_sample) {
                cached += known ? 1 : 0;
                if (++looked == ahead_sample && cached * 2 >= ahead_sample) {
                    ctx.grid = grid;
                    return nullptr;
                }
            }
            if (known) continue;
            job.p = p;
            job.in = para_input(ctx, job.key, nullptr, {}, label, {}, *width, eq_before);
            job.in.fields = nullptr; // the pass's context stays the pass's
            if (index.emplace(p, jobs.size()).second) jobs.push_back(std::move(job));
        }
        first = last + 1;
    }
    ctx.grid = grid;
    if (jobs.size() < ahead_min_paragraphs) return nullptr;
    return std::make_unique<Ahead>(cache, std::move(jobs), std::move(index), helpers);
}

} // namespace scribola_layout
