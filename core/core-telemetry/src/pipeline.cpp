/*
 * Routes log events and spans from call sites through a filter to a pipeline's layers. An emit
 * call picks the thread's scoped pipeline or else the global one, asks its filter about the level,
 * target and enclosing spans, and hands accepted events to each layer in turn. Spans follow the
 * same path, but their values can also set a level of their own, which then governs what is logged
 * inside them. The answer for a call site may be kept under a generation number, so changes to the
 * pipelines, the filter or the first narrowing span move that number on. Each thread tracks its
 * own current span.
 */
#include "core_telemetry/pipeline.hpp"

#include "render.hpp"

namespace core_telemetry::log::detail {
// Starts with nothing enabled; widen_hint moves it down as filters come into force. A lower number
// means more verbose.
std::atomic<std::uint8_t> g_most_verbose{filter::OFF};
std::atomic<std::uint64_t> g_generation{1};
} // namespace core_telemetry::log::detail

namespace core_telemetry::pipeline {

namespace {

constexpr std::uint8_t NARROWED_NONE = 255;

// Does not own its target: install_global holds the pipeline for the life of the process, so
// readers need no reference count.
std::atomic<Pipeline*> g_global{nullptr};
thread_local std::shared_ptr<Pipeline> t_scoped;
thread_local std::shared_ptr<log::SpanData> t_current;

// A logging site's decision depends on its level and target alone while no
// pipeline is in force on a single thread and no span narrows the filter;
// only then do sites keep it.
std::atomic<std::size_t> g_scoped{0};
// Number of live spans with a level of their own. set_narrowed and the SpanData destructor must
// stay in balance, or sites would stop keeping decisions or keep them wrongly.
std::atomic<std::size_t> g_narrowing{0};

// Sites drop the decisions they keep.
void new_generation() {
    log::detail::g_generation.fetch_add(1);
}

// Exchanging the old level for the new one counts a span once however often its level changes: 255
// to 2 adds one, 2 to 3 changes nothing, 3 to 255 takes one off.
void set_narrowed(log::SpanData& span, std::uint8_t level) {
    std::uint8_t old = span.narrowed.exchange(level);
    bool was = old != NARROWED_NONE, is = level != NARROWED_NONE;
    if (is && !was) {
        // Just the step from zero needs a new generation: while the count is above zero no
        // decision is kept, and those kept earlier already belong to an older generation.
        if (g_narrowing.fetch_add(1) == 0)
            new_generation();
    } else if (was && !is) {
        g_narrowing.fetch_sub(1);
    }
}

// A scoped pipeline hides the global one on its thread. The result is borrowed, and null when
// neither exists.
const Pipeline* current_pipeline() {
    if (t_scoped)
        return t_scoped.get();
    return g_global.load(std::memory_order_acquire);
}

std::uint8_t narrowed_level(const filter::Filter& f, const log::SpanData& span) {
    auto level = f.span_level({span.name, span.target, &span.values});
    return level ? *level : NARROWED_NONE;
}

// The innermost span with its own level decides alone, and the target is then ignored. With a
// child at 3 inside a parent at 1, an event of level 2 is refused, although the parent would admit
// it.
bool decide(const filter::Filter& f, log::Level level, std::string_view target,
            const log::SpanData* span) {
    for (const log::SpanData* s = span; s; s = s->parent.get()) {
        std::uint8_t narrowed = s->narrowed.load(std::memory_order_relaxed);
        if (narrowed != NARROWED_NONE)
            return static_cast<std::uint8_t>(level) >= narrowed;
    }
    return f.enabled(level, target);
}

// Merges values as text, keeping names unique: a known name keeps its place and takes the new
// text, so a=1 followed by a=2, b=3 gives a=2, b=3.
void add_values(std::vector<std::pair<std::string, std::string>>& into, log::FieldList values) {
    for (const auto& field : values) {
        std::string text = render::text(field.value);
        bool replaced = false;
        for (auto& [name, old] : into)
            if (name == field.name) {
                old = text;
                replaced = true;
            }
        if (!replaced)
            into.emplace_back(std::string(field.name), std::move(text));
    }
}

} // namespace

// Lowers the hint and never raises it: from 4, a threshold of 2 gives 2, and a later 3 leaves it
// at 2. A failed exchange reloads `now`, so a lower value set by another thread meanwhile is not
// overwritten.
void widen_hint(filter::Threshold most_verbose) {
    auto& hint = log::detail::g_most_verbose;
    std::uint8_t now = hint.load();
    while (most_verbose < now && !hint.compare_exchange_weak(now, most_verbose)) {
    }
}

Pipeline::Pipeline(std::shared_ptr<filter::Reloadable> filter,
                   std::vector<std::unique_ptr<Layer>> layers)
    : filter_(std::move(filter)), layers_(std::move(layers)) {}

bool Pipeline::enabled(log::Level level, std::string_view target, const log::SpanData* span) const {
    return filter_->read([&](const filter::Filter& f) { return decide(f, level, target, span); });
}

bool Pipeline::enabled(log::CallSite& site, log::Level level, std::string_view target,
                       const log::SpanData* span) const {
    return filter_->read([&](const filter::Filter& f) {
        // Read under the filter's lock, which a reload holds while it moves to
        // the next generation; read before the counts, which move first.
        std::uint64_t generation = log::detail::g_generation.load();
        // Suppose generation 7 was read and a scoped pipeline then arrives: it raises its count
        // before moving to 8, so this answer is either not kept or filed under the outdated 7.
        bool keep = g_scoped.load() == 0 && g_narrowing.load() == 0;
        bool on = decide(f, level, target, span);
        if (keep)
            site.keep(generation, level, on);
        return on;
    });
}

void Pipeline::event(const Event& e) const {
    for (const auto& layer : layers_)
        layer->on_event(e);
}

std::shared_ptr<log::SpanData> Pipeline::new_span(const log::Site& site, std::string_view name,
                                                  log::FieldList values,
                                                  std::shared_ptr<log::SpanData> parent) const {
    static std::atomic<std::uint64_t> next_id{1};
    // The span is filled in before the decision because the filter matches on its name, target and
    // values.
    auto span = std::make_shared<log::SpanData>();
    span->level = site.level;
    span->target = std::string(site.target);
    span->name = std::string(name);
    span->parent = std::move(parent);
    add_values(span->values, values);
    bool on = filter_->read([&](const filter::Filter& f) {
        std::uint8_t narrowed = narrowed_level(f, *span);
        set_narrowed(*span, narrowed);
        // A span with its own level is accepted outright; otherwise its ancestors and then the
        // filter decide.
        return narrowed != NARROWED_NONE || decide(f, site.level, site.target, span->parent.get());
    });
    // A refused span has no level of its own here, so dropping it leaves the narrowing count
    // alone.
    if (!on)
        return nullptr;
    // Relaxed order is enough, since the counter only has to hand out distinct numbers.
    span->id = next_id.fetch_add(1, std::memory_order_relaxed);
    for (const auto& layer : layers_)
        layer->on_new_span(*span, values);
    return span;
}

void Pipeline::record(log::SpanData& span, log::FieldList values) const {
    {
        std::unique_lock lock(span.mu);
        add_values(span.values, values);
    }
    // New values may make the filter match differently, so the level is worked out again. The
    // filter's lock is taken before the span's.
    filter_->read([&](const filter::Filter& f) {
        std::shared_lock lock(span.mu);
        set_narrowed(span, narrowed_level(f, span));
        return 0;
    });
    // The span's lock is free by now, as it must be: a layer such as the journal's locks it again
    // in on_record.
    for (const auto& layer : layers_)
        layer->on_record(span, values);
}

// The first call wins and later ones return false. The pointer must not be null, because its
// filter is read here.
bool install_global(std::shared_ptr<Pipeline> p) {
    static std::mutex mu;
    // The installed pipeline lives until the process ends, so that events
    // emitted during exit still have somewhere to go.
    static std::shared_ptr<Pipeline>* keep = nullptr;
    std::lock_guard lock(mu);
    if (keep)
        return false;
    keep = new std::shared_ptr<Pipeline>(std::move(p));
    // The hint is widened before the pipeline is published, so threads that find the pipeline also
    // find a hint that covers its filter.
    widen_hint((*keep)->filter()->read([](const filter::Filter& f) { return f.most_verbose(); }));
    g_global.store(keep->get(), std::memory_order_release);
    new_generation();
    return true;
}

bool global_installed() {
    return g_global.load(std::memory_order_acquire) != nullptr;
}

// Counts itself before moving the generation, the order that Pipeline::enabled relies on. Scopes
// nest, each holding the pipeline it replaced, and have to end on their own thread in reverse
// order.
ScopedDefault::ScopedDefault(std::shared_ptr<Pipeline> p) : previous_(std::move(t_scoped)) {
    g_scoped.fetch_add(1);
    new_generation();
    widen_hint(p->filter()->read([](const filter::Filter& f) { return f.most_verbose(); }));
    t_scoped = std::move(p);
}

ScopedDefault::~ScopedDefault() {
    t_scoped = std::move(previous_);
    g_scoped.fetch_sub(1);
}

} // namespace core_telemetry::pipeline

namespace core_telemetry::filter {

void Reloadable::reload(Filter f) {
    // Read first, because the filter is moved from below.
    filter::Threshold t = f.most_verbose();
    {
        std::unique_lock lock(mu_);
        filter_ = std::move(f);
        // Moved on while the lock is still held, so an answer drawn from the old filter cannot be
        // filed under the new generation.
        pipeline::new_generation();
    }
    pipeline::widen_hint(t);
}

} // namespace core_telemetry::filter

namespace core_telemetry::log {

using pipeline::current_pipeline;
using pipeline::t_current;

// Gives back this span's share of the narrowing count, which would otherwise stop sites from
// keeping decisions for good.
SpanData::~SpanData() {
    if (narrowed.load() != pipeline::NARROWED_NONE)
        pipeline::g_narrowing.fetch_sub(1);
}

const char* name(Level level) {
    switch (level) {
    case Level::Trace:
        return "trace";
    case Level::Debug:
        return "debug";
    case Level::Info:
        return "info";
    case Level::Warn:
        return "warn";
    case Level::Error:
        return "error";
    }
    return "info";
}

namespace {
// Returns shared ownership, because a new span holds on to its parent. An explicit parent without
// a span gives a root.
std::shared_ptr<SpanData> chosen(Parent parent) {
    switch (parent.kind) {
    case Parent::Kind::Current:
        return t_current;
    case Parent::Kind::Explicit:
        return parent.span ? parent.span->data() : nullptr;
    case Parent::Kind::Root:
        return nullptr;
    }
    return nullptr;
}
} // namespace

bool enabled(Level level, std::string_view target) {
    const auto* p = current_pipeline();
    return p && p->enabled(level, target, t_current.get());
}

namespace {
// Same choice as `chosen`, but borrowed: an event needs the span just for the duration of the
// call, so the reference count is left alone.
const SpanData* parent_span(const Parent& parent) {
    switch (parent.kind) {
    case Parent::Kind::Current:
        return t_current.get();
    case Parent::Kind::Explicit:
        return parent.span ? parent.span->data().get() : nullptr;
    case Parent::Kind::Root:
        return nullptr;
    }
    return nullptr;
}
} // namespace

void emit(const Site& site, std::string_view message, FieldList fields, Parent parent) {
    const auto* p = current_pipeline();
    if (!p)
        return;
    const SpanData* span = parent_span(parent);
    if (!p->enabled(site.level, site.target, span))
        return;
    p->event({site.level, site.target, site.file, site.line, message, fields, span});
}

void emit(CallSite& call_site, const Site& site, std::string_view message, FieldList fields,
          Parent parent) {
    const auto* p = current_pipeline();
    if (!p)
        return;
    const SpanData* span = parent_span(parent);
    // A kept positive answer skips the filter and its lock; otherwise the pipeline decides and may
    // keep the result in the site.
    if (!call_site.known_on(site.level) && !p->enabled(call_site, site.level, site.target, span))
        return;
    p->event({site.level, site.target, site.file, site.line, message, fields, span});
}

// The result is an empty Span when there is no pipeline or the filter refuses; recording on it or
// entering it then does nothing.
Span new_span(const Site& site, std::string_view name, FieldList fields, Parent parent) {
    const auto* p = current_pipeline();
    if (!p)
        return Span();
    return Span(p->new_span(site, name, fields, chosen(parent)));
}

Span current_span() {
    return Span(t_current);
}

void Span::record(std::string_view name, Value value) const {
    record({Field{name, value}});
}

void Span::record(FieldList values) const {
    const auto* p = current_pipeline();
    if (p && data_)
        p->record(*data_, values);
}

Entered Span::enter() const {
    return Entered(data_);
}

// Entering A and then B makes B current with A saved, and ending B brings A back, so guards must
// end in reverse order on the same thread. An empty span leaves the current one in place.
Entered::Entered(std::shared_ptr<SpanData> span) : span_(std::move(span)) {
    if (span_) {
        previous_ = t_current;
        t_current = span_;
    }
}

Entered::~Entered() {
    if (span_)
        t_current = std::move(previous_);
}

} // namespace core_telemetry::log
