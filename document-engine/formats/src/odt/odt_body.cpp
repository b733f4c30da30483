// The ODT body converter: office:text events (or a header's or footer's)
// into side-format blocks, one event at a time. Paragraphs take their kind,
// alignment, spacing and base formatting from their style chain; lists,
// tables, frames, notes and text boxes (each read as a story of its own),
// text sections and tracked changes keep their state on stacks, and every
// stack and count is bounded. Notes, text boxes and the text of drawn
// shapes are read rather than passed over: their text is the user's, and a
// document saved again would lose it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core_base/text.hpp"
#include "scribola_doc/numbering.hpp"
#include "odt/odt_reader.hpp"

namespace scribola_formats::odt {

namespace text = core_base::text;
using model::FBlock;
using model::Fmt;
using model::Para;
using model::ParaKind;

namespace {

constexpr std::size_t MAX_ELEMENT_DEPTH = 512;
constexpr std::size_t MAX_TABLES = 8;
constexpr std::size_t MAX_CELLS = 63;
constexpr std::size_t MAX_ROWS = 32'767;
constexpr std::size_t MAX_LISTS = 64;
constexpr std::size_t MAX_MARKS = 64;
constexpr std::size_t MAX_BREAKS = 9'999;
constexpr std::uint32_t MAX_REGIONS = 10'000;
constexpr std::size_t MAX_INFO_CHARS = 256;
// Notes and text boxes inside one another, at most, and in one body (each
// becomes a part of the document).
constexpr std::size_t MAX_STORIES = 4;
constexpr std::size_t MAX_STORY_COUNT = 100'000;
constexpr std::size_t MAX_FIELD_CHARS = 64;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool any_of_names(std::string_view n, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

bool skipped_element(std::string_view q, std::string_view local) {
    if (any_of_names(local, {"note-citation", "annotation", "forms", "sequence-decls",
                             "variable-decls", "user-field-decls", "index-title-template",
                             "table-of-content-source"}))
        return true;
    return has_prefix(q, "draw") &&
           any_of_names(local, {"rect", "line", "path", "circle", "polygon", "ellipse", "caption",
                                "measure", "polyline", "connector", "regular-polygon"});
}


bool has_revision(const Para &p) {
    if (p.ins || p.del)
        return true;
    for (const auto &i : p.inlines)
        if (auto *t = std::get_if<model::Text>(&i); t && (t->fmt.ins || t->fmt.del))
            return true;
    return false;
}

std::uint32_t capped(std::optional<std::string_view> v, std::uint32_t cap) {
    std::uint32_t n = 1;
    if (v)
        if (auto x = parse_int(*v); x && *x > 0)
            n = std::min(*x, cap);
    return n;
}

// Appends at most enough characters to bring `field` to the cap.
void append_capped_to(std::string &field, std::string_view t, std::size_t cap) {
    std::size_t have = text::utf8_count(field);
    if (have >= cap)
        return;
    field += text::utf8_first(t, cap - have);
}

void append_capped(std::string &field, std::string_view t) { append_capped_to(field, t, MAX_INFO_CHARS); }

} // namespace

std::optional<std::pair<ParaKind, std::uint8_t>> kind_by_name(std::string_view raw) {
    const std::string lower = text::ascii_lower(raw);
    std::string n;
    n.reserve(lower.size());
    for (std::size_t at = 0; at < lower.size();) {
        if (lower.compare(at, 4, "_20_") == 0) {
            n += ' ';
            at += 4;
        } else {
            n += lower[at++];
        }
    }
    if (n.rfind("heading ", 0) == 0) {
        if (auto l = parse_u8(std::string_view(n).substr(8)))
            return std::pair{ParaKind::Heading, static_cast<std::uint8_t>(std::clamp<int>(*l, 1, 6))};
        return std::nullopt;
    }
    if (n == "title")
        return std::pair{ParaKind::Title, std::uint8_t{0}};
    if (n == "quotations" || n == "quote")
        return std::pair{ParaKind::Quote, std::uint8_t{0}};
    if (n == "code" || n == "source text" || n == "preformatted text")
        return std::pair{ParaKind::Code, std::uint8_t{0}};
    return std::nullopt;
}

model::RevMark Region::mark() const {
    return {std::string(text::trim_white_space(creator)), std::string(text::trim_white_space(date)),
            ordinal};
}

model::FTable TableB::finish() {
    model::FTable t;
    t.rows = std::move(rows);
    // The format's tables draw the lines their cells give, and no others.
    t.borderless = true;
    bool all = !widths.empty();
    for (float w : widths)
        all = all && w > 0;
    // Columns that give only their shares of the table share out its width.
    float shares = 0;
    for (float r : rel_widths)
        shares = r > 0 && shares >= 0 ? shares + r : -1;
    if (!all && width && shares > 0 && rel_widths.size() == widths.size()) {
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = *width * rel_widths[i] / shares;
        all = true;
    }
    if (all)
        t.widths = std::move(widths);
    return t;
}

Conv::Conv(const Styles &styles, std::optional<SectionProps> initial, PictureLoader *loader)
    : styles_(styles), loader_(loader) {
    SectionProps base = initial ? std::move(*initial) : SectionProps{};
    page_style_ = base;
    pending_ = std::move(base);
    containers_.emplace_back();
}

Fmt Conv::cur_fmt() const { return spans_.empty() ? Fmt{} : spans_.back(); }

std::vector<FBlock> &Conv::blocks() {
    if (containers_.empty())
        containers_.emplace_back();
    return containers_.back();
}

const model::RevMark *Conv::active_mark() const {
    const Marks &m = deletion_ ? deletion_->marks : body_marks_;
    return m.empty() ? nullptr : &m.back().second;
}

void Conv::ensure_para() {
    if (!para_)
        start_para(std::nullopt, false, 0);
}

void Conv::push_text(std::string_view t) {
    Fmt f = cur_fmt();
    if (auto *m = active_mark())
        f.ins = *m;
    if (!para_) {
        if (std::all_of(t.begin(), t.end(), is_ws))
            return;
        start_para(std::nullopt, false, 0);
    }
    trailing_space_ = false;
    para_->push_text(t, f);
}

// ---- dispatch ---------------------------------------------------------------------

void Conv::feed(const Ev &ev) {
    if (ev.kind == Ev::Kind::Start) {
        const bool deep = depth_ >= MAX_ELEMENT_DEPTH;
        ++depth_;
        if (deep)
            return;
    } else if (ev.kind == Ev::Kind::End) {
        if (depth_ > MAX_ELEMENT_DEPTH) {
            --depth_;
            return;
        }
        if (depth_ > 0)
            --depth_;
    }
    if (ev.kind == Ev::Kind::Start && ev.name == "office:text") {
        in_text_ = true;
    } else if (ev.kind == Ev::Kind::End && ev.name == "office:text") {
        end_deletion();
        in_tracked_ = false;
        open_region_.reset();
        info_open_ = false;
        end_para();
        in_text_ = false;
        return;
    }
    if (skip_) {
        if (ev.kind == Ev::Kind::Start)
            ++skip_;
        else if (ev.kind == Ev::Kind::End)
            --skip_;
        return;
    }
    if (!in_text_)
        return;
    if (info_open_) {
        if (ev.kind == Ev::Kind::Start) {
            std::string_view l = local_name(ev.name);
            info_field_ = l == "date"      ? InfoField::Date
                          : l == "creator" ? InfoField::Creator
                                           : InfoField::None;
        } else if (ev.kind == Ev::Kind::End) {
            info_field_ = InfoField::None;
            if (depth_ < info_depth_)
                info_open_ = false;
        } else if (open_region_ && info_field_ != InfoField::None) {
            Region &r = open_region_->second;
            append_capped(info_field_ == InfoField::Date ? r.date : r.creator, ev.text);
        }
        return;
    }
    if (ev.kind == Ev::Kind::Text) {
        if (!in_tracked_ || deletion_)
            text(ev.text);
        return;
    }
    std::string_view local = local_name(ev.name);
    if (in_tracked_) {
        if (ev.kind == Ev::Kind::Start) {
            if (!deletion_) {
                tracked_start(local, ev);
                return;
            }
            if (local == "change-start" || local == "change-end") {
                change_mark(local == "change-start", ev);
                return;
            }
            if (any_of_names(local, {"change", "deletion", "insertion", "format-change",
                                     "changed-region", "tracked-changes"})) {
                skip();
                return;
            }
            if (local == "change-info") {
                if (open_region_) {
                    info_open_ = true;
                    info_depth_ = depth_;
                    info_field_ = InfoField::None;
                } else {
                    skip();
                }
                return;
            }
        } else {
            if (local == "tracked-changes") {
                end_deletion();
                in_tracked_ = false;
                open_region_.reset();
                return;
            }
            if (local == "changed-region") {
                end_deletion();
                if (open_region_) {
                    auto r = std::move(*open_region_);
                    open_region_.reset();
                    if (r.second.kind != Region::Kind::None && !regions_.count(r.first))
                        regions_.emplace(std::move(r.first), std::move(r.second));
                }
                return;
            }
            if (local == "deletion") {
                end_deletion();
                return;
            }
            if (!deletion_)
                return;
        }
    }
    if (ev.kind == Ev::Kind::Start)
        start(ev);
    else
        end(ev);
}

// Paragraphs, spans, links, spaces, breaks, bookmarks and the page fields. Whether the element is one of them.
bool Conv::text_start(const Ev &ev, std::string_view local) {
    const auto a = ev.attrs;
    if (local == "p" || local == "h") {
        if (in_caption_)
            return true;
        auto style = attr(a, "text:style-name");
        std::uint8_t level = 1;
        if (local == "h")
            if (auto v = attr(a, "text:outline-level"))
                level = parse_u8(*v).value_or(1);
        // A heading that names no style takes the one of its outline level:
        // the file's heading of that level, else the office suite's.
        std::string outline;
        if (local == "h" && !style) {
            const int n = std::clamp<int>(level, 1, 6);
            outline = "Heading_20_" + std::to_string(n);
            if (!styles_.styles.count(outline))
                outline = outline_style_name(n);
            if (styles_.styles.count(outline))
                style = outline;
        }
        start_para(style, local == "h", level);
    } else if (local == "span") {
        auto style = attr(a, "text:style-name");
        spans_.push_back(style ? span_fmt(styles_.styles, *style, cur_fmt()) : cur_fmt());
    } else if (local == "a") {
        Fmt f = cur_fmt();
        if (auto h = attr(a, "xlink:href"); h && !h->empty())
            f.link = std::string(*h);
        if (auto style = attr(a, "text:style-name"))
            f = span_fmt(styles_.styles, *style, f);
        spans_.push_back(std::move(f));
    } else if (local == "s") {
        std::size_t n = 1;
        if (auto c = attr(a, "text:c"))
            if (auto x = parse_u64(*c); x && *x > 0)
                n = static_cast<std::size_t>(std::min<std::uint64_t>(*x, 1000));
        push_text(std::string(n, ' '));
    } else if (local == "tab") {
        push_text("\t");
    } else if (local == "line-break") {
        push_text("\n");
    } else if (local == "bookmark" || local == "bookmark-start") {
        if (auto n = attr(a, "text:name")) {
            ensure_para();
            para_->inlines.push_back(model::Anchor{std::string(*n)});
        }
    } else if (local == "placeholder") {
        if (!in_caption_ && !field_)
            placeholder_.emplace();
    } else if (local == "page-number" || local == "page-count") {
        // A live field, so that a header's page number counts the pages
        // rather than repeat the number the file last showed.
        if (in_caption_ || field_)
            return true;
        Fmt f = cur_fmt();
        if (auto *m = active_mark())
            f.ins = *m;
        field_ = model::Field{page_field_instr(local == "page-number" ? "PAGE" : "NUMPAGES", a), {}, std::move(f)};
    } else {
        return false;
    }
    return true;
}

// Lists and their items. Whether the element is one of them.
bool Conv::list_start(const Ev &ev, std::string_view local) {
    const auto a = ev.attrs;
    if (local == "list") {
        end_para();
        if (lists_.lists.size() >= MAX_LISTS) {
            skip();
            return true;
        }
        auto style = attr(a, "text:style-name");
        ListEntry entry{style ? std::optional<std::string>(*style) : std::nullopt, false, false, 0, std::nullopt};
        if (!lists_.lists.empty()) {
            entry.id = lists_.lists.back().id;
        } else {
            // A list numbers from its start unless it names the list it
            // continues, or continues the numbering of the list before it,
            // which it does only where that list is of its own style (a
            // bulleted list between two numbered ones starts the second
            // anew). A list of another style than the one it names starts
            // again: its counters are its own style's (so a restarted copy
            // of a list is written).
            const auto continues = attr(a, "text:continue-list");
            const auto numbering = attr(a, "text:continue-numbering");
            if (continues)
                if (auto it = list_ids_.find(std::string(*continues));
                    it != list_ids_.end() && it->second.second == entry.style)
                    entry.id = it->second.first;
            if (!entry.id && numbering && *numbering == "true" && entry.style && last_list_ &&
                last_list_->second == entry.style)
                entry.id = last_list_->first;
            if (!entry.id)
                entry.id = ++lists_made_;
            if (auto own = attr(a, "xml:id"); own && list_ids_.size() < MAX_LISTS * 64)
                list_ids_[std::string(*own)] = {entry.id, entry.style};
            last_list_.emplace(entry.id, entry.style);
        }
        lists_.lists.push_back(std::move(entry));
        lists_.has_para.push_back(false);
    } else if (local == "list-item" || local == "list-header") {
        if (!lists_.lists.empty()) {
            lists_.lists.back().in_item = true;
            lists_.lists.back().in_header = local == "list-header";
            lists_.has_para.back() = false;
        }
        // An item of an outermost list that gives a start value begins the
        // list anew from that number; the lists that continue this one go on
        // from the new start.
        if (lists_.lists.size() == 1 && local == "list-item")
            if (auto v = attr(a, "text:start-value"))
                if (auto n = parse_int(*v); n && *n <= 32767) {
                    ListEntry &entry = lists_.lists.back();
                    const std::uint32_t old = entry.id, made = ++lists_made_;
                    for (auto &[name, known] : list_ids_)
                        if (known.first == old)
                            known.first = made;
                    if (last_list_ && last_list_->first == old)
                        last_list_->first = made;
                    entry.id = made;
                    entry.restart = static_cast<std::uint32_t>(*n);
                }
    } else {
        return false;
    }
    return true;
}

// Tables, their columns, rows and cells. Whether the element is one of them.
bool Conv::table_part_start(const Ev &ev, std::string_view local) {
    const auto a = ev.attrs;
    if (local == "table" && has_prefix(ev.name, "table")) {
        table_start(ev);
    } else if (local == "table-column") {
        float w = 0, rel = 0;
        if (auto s = attr(a, "table:style-name")) {
            w = chain_column_width(styles_.styles, *s).value_or(0);
            rel = chain_rel_column_width(styles_.styles, *s).value_or(0);
        }
        std::uint64_t repeat = 1;
        if (auto v = attr(a, "table:number-columns-repeated"))
            if (auto n = parse_u64(*v); n && *n >= 2)
                repeat = *n;
        if (!tables_.empty()) {
            auto &widths = tables_.back().widths;
            std::uint64_t room = MAX_CELLS - std::min(widths.size(), MAX_CELLS);
            widths.insert(widths.end(), static_cast<std::size_t>(std::min(repeat, room)), w);
            tables_.back().rel_widths.resize(widths.size(), rel);
        }
    } else if (local == "table-row") {
        if (!tables_.empty()) {
            tables_.back().row.clear();
            tables_.back().pending_covered = 0;
            // The row's style may keep it whole on one page, and its cells
            // carry that for the row: read as the other cell looks are, or a
            // row the file keeps together would break across two pages.
            const auto s = attr(ev.attrs, "table:style-name");
            const auto it = s ? styles_.styles.find(std::string(*s)) : styles_.styles.end();
            tables_.back().row_kept = it != styles_.styles.end() && it->second.keep_together.value_or(false);
        }
    } else if (local == "table-cell") {
        cell_start(ev);
    } else if (local == "covered-table-cell") {
        if (tables_.empty())
            return true;
        TableB &t = tables_.back();
        if (t.pending_covered > 0) {
            --t.pending_covered;
        } else if (t.row.size() < MAX_CELLS) {
            model::Cell c;
            c.covered = true;
            t.row.push_back(std::move(c));
        }
    } else {
        return false;
    }
    return true;
}

// Frames and what they hold (a text box, a picture, a formula, a caption), drawn shapes and notes. Whether the element is one of them.
bool Conv::frame_part_start(const Ev &ev, std::string_view local) {
    const auto a = ev.attrs;
    if (local == "frame") {
        frame_ = frame_of(ev);
    } else if (local == "text-box") {
        // The frame's own text, read as a story while the frame waits.
        if (!frame_ || in_caption_ || stories_.size() >= MAX_STORIES ||
            stories_read_ >= MAX_STORY_COUNT) {
            skip();
            return true;
        }
        // A frame that grows with its text gives the least height here.
        if (auto v = attr(a, "fo:min-height")) {
            frame_->min_height = true;
            const std::optional<float> least = parse_len(*v);
            frame_->least_height = least && *least >= 1;
            if (!frame_->height)
                frame_->height = least;
        }
        begin_story(Story::Kind::TextBox, false);
    } else if (local == "custom-shape") {
        // A drawn shape: only the text it holds is kept, in a box of its size.
        if (in_caption_ || stories_.size() >= MAX_STORIES ||
            stories_read_ >= MAX_STORY_COUNT) {
            skip();
            return true;
        }
        frame_ = frame_of(ev);
        frame_->shape = true;
        begin_story(Story::Kind::Shape, false);
    } else if (local == "note") {
        if (in_caption_ || note_open() || stories_.size() >= MAX_STORIES ||
            stories_read_ >= MAX_STORY_COUNT) {
            skip();
            return true;
        }
        auto cls = attr(a, "text:note-class");
        begin_story(Story::Kind::Note, cls && *cls == "endnote");
    } else if (local == "image") {
        auto href = attr(a, "xlink:href");
        // A picture of a kind that cannot be shown (a metafile) gives way to
        // the frame's next image, the replacement the office suite writes
        // after it.
        if (!href || !frame_ || (frame_->picture && model::sniff_image(**frame_->picture)) || frame_->formula)
            return true;
        if (auto outside = outside_package(*href)) {
            frame_->link = std::move(*outside);
            return true;
        }
        if (!loader_)
            return true;
        if (auto bytes = loader_->load_picture(strip_dot_slash(*href)))
            frame_->picture = std::move(*bytes);
    } else if (local == "object") {
        auto href = attr(a, "xlink:href");
        if (!href || !frame_ || frame_->formula || !loader_)
            return true;
        std::string_view ref = strip_dot_slash(*href);
        while (!ref.empty() && ref.back() == '/')
            ref.remove_suffix(1);
        frame_->formula = loader_->formula(std::string(ref) + "/content.xml");
    } else if (local == "title" || local == "desc") {
        if (frame_)
            in_caption_ = true;
    } else {
        return false;
    }
    return true;
}

// Tracked changes: the deletions a change mark stands for, the marks and the list of changes. Whether the element is one of them.
bool Conv::change_start(const Ev &ev, std::string_view local) {
    const auto a = ev.attrs;
    if (local == "change") {
        auto id = attr(a, "text:change-id");
        if (!id)
            return true;
        auto it = regions_.find(std::string(*id));
        if (it == regions_.end() || it->second.kind != Region::Kind::Deletion)
            return true;
        Region r = std::move(it->second);
        regions_.erase(it);
        insert_deleted(std::move(r.blocks), r.mark());
    } else if (local == "change-start" || local == "change-end") {
        change_mark(local == "change-start", ev);
    } else if (local == "tracked-changes") {
        if (para_ || !tables_.empty() || !cells_.empty() || frame_) {
            skip();
            return true;
        }
        in_tracked_ = true;
        auto v = attr(a, "text:track-changes");
        track_changes_ = !(v && *v == "false");
    } else {
        return false;
    }
    return true;
}

// A section of the text with columns of its own starts a section of the
// document, continuous with the one before.
void Conv::section_start(const Ev &ev) {
    const auto a = ev.attrs;
    end_para();
    if (section_open_ || !top_level())
        return;
    auto style = attr(a, "text:style-name");
    auto own = style ? chain_columns(styles_.styles, *style) : std::nullopt;
    if (own)
        set_column_widths(*own, chain_column_parts(styles_.styles, *style),
                          page_style_.page_w - page_style_.margin_left - page_style_.margin_right -
                              page_style_.gutter);
    auto cols = changed_columns(std::move(own), pending_.columns);
    if (!cols)
        return;
    SectionProps p = page_style_;
    p.columns = std::move(*cols);
    p.page_num_start.reset();
    p.start = scribola_doc::section::SectionStart::Continuous;
    section_columns_ = p.columns;
    apply_section(std::move(p));
    section_open_ = true;
    section_depth_ = depth_;
}

void Conv::start(const Ev &ev) {
    const std::string_view local = local_name(ev.name);
    if (text_start(ev, local) || list_start(ev, local) || table_part_start(ev, local) ||
        frame_part_start(ev, local) || change_start(ev, local))
        return;
    if (local == "section" && has_prefix(ev.name, "text"))
        section_start(ev);
    else if (skipped_element(ev.name, local))
        skip();
}

void Conv::end(const Ev &ev) {
    const std::string_view local = local_name(ev.name);
    if (local == "p" || local == "h") {
        if (!in_caption_)
            end_para();
    } else if (local == "span" || local == "a") {
        if (spans_.size() > (para_ ? 1u : 0u))
            spans_.pop_back();
    } else if (local == "list") {
        end_para();
        if (!lists_.lists.empty()) {
            lists_.lists.pop_back();
            lists_.has_para.pop_back();
        }
    } else if (local == "list-item" || local == "list-header") {
        end_para();
        if (!lists_.lists.empty())
            lists_.lists.back().in_item = lists_.lists.back().in_header = false;
    } else if (local == "section" && has_prefix(ev.name, "text")) {
        if (!section_open_ || depth_ + 1 != section_depth_)
            return;
        end_para();
        section_open_ = false;
        section_columns_.reset();
        SectionProps p = page_style_;
        p.page_num_start.reset();
        p.start = scribola_doc::section::SectionStart::Continuous;
        apply_section(std::move(p));
    } else if (local == "table" && has_prefix(ev.name, "table")) {
        table_end();
    } else if (local == "table-row") {
        if (tables_.empty())
            return;
        TableB &t = tables_.back();
        auto row = std::move(t.row);
        t.row.clear();
        if (!row.empty() && t.rows.size() < MAX_ROWS)
            t.rows.push_back(std::move(row));
    } else if (local == "table-header-rows") {
        if (!tables_.empty())
            for (auto &row : tables_.back().rows)
                for (auto &c : row)
                    c.header = true;
    } else if (local == "table-cell") {
        cell_end();
    } else if (local == "title" || local == "desc") {
        in_caption_ = false;
    } else if (local == "placeholder") {
        if (!placeholder_)
            return;
        // The file writes the prompt between angle brackets, which mark it
        // as a placeholder on screen and are no part of what it shows.
        std::string shown = std::move(*placeholder_);
        placeholder_.reset();
        if (shown.size() >= 2 && shown.front() == '<' && shown.back() == '>')
            shown = shown.substr(1, shown.size() - 2);
        ensure_para();
        text(shown);
    } else if (local == "page-number" || local == "page-count") {
        if (!field_)
            return;
        model::Field f = std::move(*field_);
        field_.reset();
        ensure_para();
        trailing_space_ = false;
        para_->inlines.push_back(std::move(f));
    } else if ((local == "note" || local == "text-box" || local == "custom-shape") && !stories_.empty() &&
               stories_.back().depth == depth_ + 1) {
        Story story;
        std::vector<FBlock> blocks = end_story(story);
        std::optional<model::Inline> item;
        if (story.kind == Story::Kind::Note) {
            item = model::Note{std::move(blocks), story.endnote, true};
        } else if (story.kind == Story::Kind::TextBox) {
            if (frame_)
                frame_->box = std::move(blocks);
            return;
        } else if (frame_) {
            Frame f = std::move(*frame_);
            frame_.reset();
            item = box_item(std::move(f), std::move(blocks));
        }
        if (!item)
            return;
        ensure_para();
        trailing_space_ = false;
        para_->inlines.push_back(std::move(*item));
    } else if (local == "frame") {
        if (!frame_)
            return;
        Frame f = std::move(*frame_);
        frame_.reset();
        std::optional<model::Inline> item;
        if (f.box) {
            // The box's blocks are taken out before the frame is handed on:
            // moving both in one call would leave them to the order in which
            // the arguments are made.
            std::vector<FBlock> blocks = std::move(*f.box);
            f.box.reset();
            item = box_item(std::move(f), std::move(blocks));
        }
        else if (f.formula)
            item = std::move(*f.formula);
        else if (f.picture) {
            if (auto p = frame_picture(f.width, f.height, f.alt, std::move(*f.picture)))
                item = std::move(*p);
        } else if (!f.link.empty() && f.width && f.height) {
            // A linked picture keeps its link and, never fetched, its size.
            model::Picture linked;
            linked.alt = std::string(core_base::text::trim_white_space(f.alt));
            linked.width = *f.width;
            linked.height = *f.height;
            linked.link = std::move(f.link);
            item = std::move(linked);
        }
        if (!item)
            return;
        // A picture anchored anywhere but in the line floats where its
        // frame's style places it, the text going round it as that says.
        if (auto *pic = std::get_if<model::Picture>(&*item); pic && f.floating) {
            const model::TextBox place = frame_box(f);
            pic->floating = model::FloatPlace{place.x,       place.y,       place.h_rel, place.v_rel,
                                              place.h_align, place.v_align, place.on_page, place.wrap};
        }
        ensure_para();
        para_->inlines.push_back(std::move(*item));
    }
}

void Conv::text(std::string_view t) {
    if (field_) {
        append_capped_to(field_->result, t, MAX_FIELD_CHARS);
        return;
    }
    if (placeholder_) {
        append_capped_to(*placeholder_, t, MAX_INFO_CHARS);
        return;
    }
    if (in_caption_) {
        if (frame_)
            frame_->alt += t;
        return;
    }
    if (!para_)
        return;
    std::string out;
    out.reserve(t.size());
    bool lead = false;
    std::size_t i = 0;
    if (i < t.size() && is_ws(t[i])) {
        while (i < t.size() && is_ws(t[i]))
            ++i;
        lead = true;
    }
    if (lead) {
        // Only a space of the text itself takes in the white space after
        // it: the spaces, tabs and line breaks the file writes as elements
        // are characters of their own, and the space after one of them is
        // the file's (a tab followed by a space keeps the space).
        bool drop = para_->inlines.empty();
        if (!drop)
            if (auto *last = std::get_if<model::Text>(&para_->inlines.back()))
                drop = last->text.empty() || (trailing_space_ && last->text.back() == ' ');
        if (!drop)
            out += ' ';
    }
    while (i < t.size()) {
        if (is_ws(t[i])) {
            while (i < t.size() && is_ws(t[i]))
                ++i;
            out += ' ';
        } else {
            out += t[i++];
        }
    }
    if (out.empty())
        return;
    push_text(out);
    trailing_space_ = out.back() == ' ';
}

// ---- paragraphs, lists and sections ----------------------------------------------------

void Conv::start_para(std::optional<std::string_view> style, bool heading, std::uint8_t level) {
    end_para();
    Para p;
    // The indents the paragraph's own (automatic) styles give.
    Para direct;
    Fmt base;
    std::optional<std::vector<scribola_doc::props::TabStop>> tabs;
    bool page_break = false;
    std::optional<bool> keep;
    ParaKind kind = ParaKind::Normal;
    std::uint8_t kind_level = 0;
    // The kind comes from a style of the kind's name.
    bool named_kind = false;
    // Whether the paragraph stands in a box its styles draw round it.
    bool boxed = false;
    // Whether it breaks its words at hyphenation points: its nearest style
    // that says, else the default paragraph style.
    std::optional<bool> hyphenate;
    // A list item's list style: the nearest of its styles that the file
    // names for use, not one of its automatic ones.
    std::optional<std::string> named;
    if (style) {
        auto chain = style_chain(styles_.styles, *style);
        if (!lists_.lists.empty())
            for (const auto &[n, s] : chain)
                if (!s->automatic) {
                    named = s->display_name ? *s->display_name : std::string(n);
                    break;
                }
        for (const auto &[n, s] : chain)
            if (s->hyphenate) {
                hyphenate = s->hyphenate;
                break;
            }
        std::size_t pos = chain.size();
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const StyleInfo &s = *chain[i].second;
            auto k = kind_by_name(chain[i].first);
            if (!k)
                k = kind_by_name(s.display_name ? std::string_view(*s.display_name)
                                                : chain[i].first);
            if (k) {
                kind = k->first;
                kind_level = k->second;
                named_kind = true;
                pos = i;
                break;
            }
            // A style that makes its paragraphs headings by their outline
            // level alone keeps its own look, which no style of the kind
            // stands in for.
            if (s.outline_level && *s.outline_level >= 1 && *s.outline_level <= 10) {
                kind = ParaKind::Heading;
                kind_level = static_cast<std::uint8_t>(std::min<int>(*s.outline_level, 6));
                break;
            }
        }
        // A heading element in a style of another kind (a title of the
        // outline's first level) is a heading in that style's own look: the
        // whole chain gives it, as no heading style of the file stands in.
        if (heading && named_kind && kind != ParaKind::Heading) {
            kind = ParaKind::Normal;
            kind_level = 0;
            named_kind = false;
            pos = chain.size();
        }
        bool rule = false;
        std::optional<scribola_doc::props::Border> rule_line;
        std::optional<model::Borders> box;
        for (const auto &[n, s] : chain) {
            if (!box && s->para_box)
                box = s->para_box;
            if (!p.align && s->align)
                p.align = s->align;
            if (!p.shading && s->para_background)
                p.shading = s->para_background;
            rule = rule || s->border_bottom;
            if (!rule_line)
                rule_line = s->bottom_line;
        }
        // A horizontal line is drawn with the file's own line, which sets
        // how much room it takes below the paragraph. The rest of the box is
        // kept for a paragraph that turns out to hold text: it stands ruled
        // above and below as any boxed paragraph.
        if (rule && rule_line) {
            p.borders = box.value_or(model::Borders{});
            p.borders->bottom = rule_line;
        } else if (box && (box->top || box->left || box->bottom || box->right)) {
            p.borders = box;
            boxed = true;
        }
        // Whether the paragraph starts a page: its nearest style that says,
        // a named style as much as the paragraph's own. Only the body's own
        // paragraphs start pages: one in a table's cell, a frame or a note
        // does not.
        if (top_level())
            for (const auto &[n, s] : chain)
                if (s->break_before) {
                    page_break = *s->break_before;
                    break;
                }
        for (std::size_t i = pos; i-- > 0;) {
            const StyleInfo &s = *chain[i].second;
            if (chain[i].first == "Standard" && !s.automatic)
                continue;
            lay_char_props(base, s);
        }
        // A code paragraph is in its engine style's face unless its own
        // style names a fixed-pitch face, which stays.
        if (kind == ParaKind::Code && !base.font)
            for (std::size_t i = pos; i < chain.size(); ++i)
                if (const auto &f = chain[i].second->font; f && model::is_mono(*f)) {
                    base.font = f;
                    base.code = true;
                    break;
                }
        // A note's text is in the size its style's chain gives, the default
        // paragraph style's included, where no nearer style gives one: the
        // document's note style has a smaller size of its own.
        if (note_open() && kind == ParaKind::Normal && !base.size) {
            for (std::size_t i = 0; i < chain.size() && !base.size; ++i)
                base.size = chain[i].second->size;
            if (!base.size)
                base.size = styles_.defaults.size;
        }
        for (std::size_t i = 0; i < pos && !keep; ++i) {
            const StyleInfo &s = *chain[i].second;
            if (chain[i].first == "Standard" && !s.automatic)
                continue;
            keep = s.keep_with_next;
        }
        for (const auto &[n, s] : chain)
            if (s->contextual_spacing) {
                p.contextual_spacing = s->contextual_spacing;
                break;
            }
        // Whether the paragraph's lines stay on one page: its nearest style
        // that says.
        for (const auto &[n, s] : chain)
            if (s->keep_together) {
                p.keep_lines = s->keep_together;
                break;
            }
        // The letter dropped into the first lines: its nearest style that
        // says, in the face of the letter's own text style.
        for (const auto &[n, s] : chain)
            if (s->drop_cap) {
                if (s->drop_cap->lines >= 2) {
                    p.drop_cap = *s->drop_cap;
                    if (s->drop_cap_style)
                        p.drop_cap->font = span_fmt(styles_.styles, *s->drop_cap_style, model::Fmt{}).font;
                }
                break;
            }
        // Whether a page may leave a line of the paragraph alone: its
        // nearest style that says.
        if (const auto counts = line_counts(styles_, chain); counts.own) {
            p.widow_control = counts.control();
            if (counts.control()) {
                p.orphans = counts.orphans;
                p.widows = counts.widows;
            }
        }
        for (const auto &[n, s] : chain)
            if (s->tabs) {
                tabs = *s->tabs;
                break;
            }
        // Spacing from the nearest style that gives it, up to the style of
        // the paragraph's kind (whose look the document's style of that kind
        // takes) and not from the default paragraph style, which every
        // paragraph starts from.
        // The default paragraph style's indents are the paragraph's own:
        // the document's defaults carry none.
        for (std::size_t i = 0; i < pos; ++i) {
            const StyleInfo &s = *chain[i].second;
            if (s.automatic) {
                StyleInfo sides;
                sides.margin_left = s.margin_left, sides.margin_right = s.margin_right;
                sides.text_indent = s.text_indent;
                fill_para_props(direct, sides);
            }
            if (chain[i].first == "Standard" && !s.automatic) {
                StyleInfo sides;
                sides.margin_left = s.margin_left, sides.margin_right = s.margin_right;
                sides.text_indent = s.text_indent;
                fill_para_props(p, sides);
                continue;
            }
            fill_para_props(p, s);
        }
        if (kind == ParaKind::Normal && !leads_to_standard(styles_.styles, chain))
            fill_without_standard(base, p, styles_);
        if (kind == ParaKind::Normal && rule)
            kind = ParaKind::Rule;
    }
    // A table's style gives its cells' paragraphs a spacing of its own where
    // they have none; the file's tables carry no paragraph properties, so a
    // cell's paragraph keeps the default paragraph style's spacing.
    if (!tables_.empty() && kind == ParaKind::Normal) {
        if (auto it = styles_.styles.find("Standard"); it != styles_.styles.end() && !it->second.automatic)
            fill_para_props(p, it->second);
        fill_para_props(p, styles_.defaults);
    }
    if (styles_.hyphenates && !hyphenate.value_or(styles_.defaults.hyphenate.value_or(false)))
        p.suppress_hyphens = true;
    // A heading whose styles name no heading of the file's keeps the look
    // its styles and its text give.
    bare_heading_ = (heading && (kind != ParaKind::Heading || !named_kind)) || (kind == ParaKind::Heading && !named_kind);
    if (heading) {
        if (bare_heading_)
            bare_headings_.insert(static_cast<std::uint8_t>(std::clamp<int>(level, 1, 6)));
        kind = ParaKind::Heading;
        kind_level = static_cast<std::uint8_t>(std::clamp<int>(level, 1, 6));
    } else if (kind == ParaKind::Heading && !named_kind) {
        bare_headings_.insert(kind_level);
    }
    // The stops stand from the paragraph's left margin, the document's from
    // the text's edge.
    if (tabs && !tabs->empty()) {
        const float shift = tabs_relative_ ? p.indent_left.value_or(0.0f) : 0.0f;
        for (auto &t : *tabs)
            t.pos += shift;
        p.tabs = std::move(tabs);
    }
    p.kind = kind;
    p.level = kind_level;
    p.keep_next = keep.value_or(false);
    if (style)
        if (auto ms = master_section(*style))
            if (apply_section(std::move(*ms)))
                page_break = false;
    p.page_break_before = page_break;
    const bool in_item = !lists_.lists.empty() && lists_.lists.back().in_item;
    // An item's second and later paragraphs show no label and do not count:
    // each stays a paragraph of its own, with its own style, its lines
    // starting where the item's text starts. Joined to the first paragraph
    // they would lose their look and, once saved, their formatting. A list
    // header's paragraphs are all such: the format gives a header no label.
    const bool later = in_item && (lists_.has_para.back() || lists_.lists.back().in_header);
    // A heading outside the lists takes the label of its level of the
    // document's outline style, where that level is numbered; the numbered
    // headings count on through the whole document as one list.
    const std::size_t outline_at = std::clamp<std::size_t>(level, 1, 10) - 1;
    const bool outlined = heading && !in_item && styles_.outline && outline_at < styles_.outline->size() &&
                          (*styles_.outline)[outline_at].format != scribola_doc::section::NumFormat::None;
    if (in_item || outlined) {
        model::ListInfo li;
        if (outlined) {
            li.level = static_cast<std::uint8_t>(std::min<std::size_t>(outline_at, 8));
            li.ordered = true;
            li.levels = styles_.outline;
            if (!outline_list_)
                outline_list_ = ++lists_made_;
            li.list = outline_list_;
        } else {
            const std::size_t open = lists_.lists.size();
            li.level = static_cast<std::uint8_t>(std::min<std::size_t>(open - 1, 8));
            for (auto it = lists_.lists.rbegin(); it != lists_.lists.rend(); ++it) {
                if (!it->style)
                    continue;
                if (auto ls = styles_.list_styles.find(*it->style); ls != styles_.list_styles.end())
                    li.ordered = ls->second[std::min<std::size_t>(open - 1, 9)];
                if (auto defs = styles_.list_defs.find(*it->style); defs != styles_.list_defs.end())
                    li.levels = defs->second;
                break;
            }
            li.list = lists_.lists.back().id;
            li.restart = std::exchange(lists_.lists.front().restart, std::nullopt);
        }
        // The level's indents and the paragraph's: the older form of list
        // puts the label and the text in from the paragraph's indents; the
        // newer one takes the level's, unless the paragraph's own formatting
        // gives others (its styles' do not count).
        const model::ListLevelDef *def = li.levels && li.level < li.levels->size() ? &(*li.levels)[li.level] : nullptr;
        if (def && def->from_paragraph) {
            const float left = p.indent_left.value_or(0.0f), first = p.indent_first.value_or(0.0f);
            const float label = def->hanging.value_or(0.0f), before = def->indent.value_or(0.0f) - label;
            p.indent_left = left + before + label;
            // The first line's text follows its label by the label's room,
            // wherever the paragraph's first-line indent puts the label; a
            // paragraph without a label keeps its own first-line indent from
            // the text's place.
            if (!later) {
                p.indent_first = first - label;
                if (const float text_at = left + first + before + label; std::abs(text_at - *p.indent_left) > 0.01f) {
                    auto &stops = p.tabs.emplace(p.tabs.value_or(std::vector<scribola_doc::props::TabStop>{}));
                    scribola_doc::props::TabStop stop;
                    stop.pos = text_at;
                    stops.insert(std::upper_bound(stops.begin(), stops.end(), stop,
                                                  [](const auto &a, const auto &b) { return a.pos < b.pos; }),
                                 stop);
                }
            }
        } else if (later) {
            // Without a label the level does not place the paragraph: it
            // gives the level's text place as its own left indent, its first
            // line starting there.
            float text_at = 0.0f;
            if (def && def->indent) {
                text_at = *def->indent;
            } else {
                using scribola_doc::numbering::ListKind;
                const bool bullet = def ? def->format == scribola_doc::section::NumFormat::Bullet : !li.ordered;
                text_at = scribola_doc::numbering::levels_for(bullet ? ListKind::Bullet : ListKind::Numbered)
                              .at(li.level)
                              .indent;
            }
            p.indent_left = direct.indent_left.value_or(text_at);
            p.indent_first = direct.indent_first.value_or(0.0f);
            p.indent_right = direct.indent_right;
        } else if (def) {
            p.indent_left = direct.indent_left;
            p.indent_first = direct.indent_first;
            p.indent_right = direct.indent_right;
        }
        if (!later) {
            p.list = li;
            p.list_style = std::move(named);
        }
        // A list item keeps the space between items that its style gives:
        // the format leaves it out only where the style says so.
        if (!p.contextual_spacing)
            p.contextual_spacing = false;
        if (in_item)
            lists_.has_para.back() = true;
    }
    // The format's box stands at the paragraph's indents and its text
    // inside the lines and the room they leave; the document's lines stand
    // out from the text by that room.
    if (boxed)
        model::set_text_inside_box(p);
    spans_.push_back(std::move(base));
    para_ = std::move(p);
}

void Conv::end_para() {
    if (!para_)
        return;
    Para p = std::move(*para_);
    para_.reset();
    if (!spans_.empty()) {
        // A paragraph without text is as tall as its style's text.
        if (p.inlines.empty() && (p.kind == ParaKind::Normal || p.kind == ParaKind::Rule) &&
            !(spans_.back() == Fmt{}))
            p.mark = spans_.back();
        spans_.pop_back();
    }
    if (!p.ins)
        if (auto *m = active_mark())
            p.ins = *m;
    push_para(std::move(p));
}

void Conv::push_para(Para p) {
    if (!deletion_ && !has_revision(p) && trailing_space_ && p.kind != ParaKind::Code &&
        !p.inlines.empty())
        if (auto *t = std::get_if<model::Text>(&p.inlines.back());
            t && !t->text.empty() && t->text.back() == ' ') {
            t->text.pop_back();
            if (t->text.empty())
                p.inlines.pop_back();
        }
    trailing_space_ = false;
    if (p.kind == ParaKind::Rule)
        for (const auto &i : p.inlines) {
            auto *t = std::get_if<model::Text>(&i);
            if (!t || !t->text.empty()) {
                p.kind = ParaKind::Normal;
                model::set_text_inside_box(p);
                break;
            }
        }
    blocks().emplace_back(std::move(p));
}

bool Conv::top_level() const { return containers_.size() == 1 && tables_.empty() && !frame_; }

std::optional<SectionProps> Conv::master_section(std::string_view style) {
    if (!top_level())
        return std::nullopt;
    std::optional<std::string_view> name;
    std::optional<PageNumber> number;
    for (const auto &[n, s] : style_chain(styles_.styles, style)) {
        if (!name && s->master_page)
            name = *s->master_page;
        if (!number && s->page_number.kind != PageNumber::Kind::Absent)
            number = s->page_number;
    }
    if (!name || name->empty())
        return std::nullopt;
    auto it = styles_.masters.find(std::string(*name));
    if (it == styles_.masters.end())
        return std::nullopt;
    page_style_ = it->second;
    SectionProps p = it->second;
    if (section_open_ && section_columns_)
        p.columns = *section_columns_;
    if (number && number->kind == PageNumber::Kind::Number)
        p.page_num_start = number->value;
    else
        p.page_num_start.reset();
    p.start = scribola_doc::section::SectionStart::NextPage;
    return p;
}

bool Conv::apply_section(SectionProps props) {
    if (!top_level())
        return false;
    auto &body = containers_.front();
    // What the file places on the page before the section's first
    // paragraph stands on its first page.
    const bool nothing_yet = std::all_of(body.begin() + static_cast<std::ptrdiff_t>(std::min(after_break_, body.size())),
                                         body.end(), [](const FBlock &b) {
                                             return b.para() && model::only_placed_on_page(*b.para());
                                         });
    if (nothing_yet) {
        auto restart = pending_.page_num_start;
        pending_ = std::move(props);
        if (!pending_.page_num_start)
            pending_.page_num_start = restart;
        return breaks_ > 0;
    }
    if (breaks_ >= MAX_BREAKS)
        return false;
    const Para *last = body.back().para();
    if (!last || last->section)
        body.emplace_back(Para{});
    body.back().para()->section = std::move(pending_);
    pending_ = std::move(props);
    after_break_ = body.size();
    ++breaks_;
    return true;
}

// ---- tables --------------------------------------------------------------------------

void Conv::table_start(const Ev &ev) {
    end_para();
    bool break_before = false, new_section = false;
    if (auto s = attr(ev.attrs, "table:style-name")) {
        if (auto ms = master_section(*s))
            new_section = apply_section(std::move(*ms));
        if (auto it = styles_.styles.find(std::string(*s)); it != styles_.styles.end())
            break_before = it->second.break_before.value_or(false) && !new_section;
    }
    if (tables_.size() >= MAX_TABLES) {
        skip();
        return;
    }
    // The table's width: its own, or, at the top, the width between the
    // page's margins.
    std::optional<float> width;
    if (auto s = attr(ev.attrs, "table:style-name"))
        width = chain_find_table_width(*s);
    if (!width && tables_.empty() && cells_.empty() && !frame_open() && stories_.empty()) {
        const float w = page_style_.page_w - page_style_.margin_left - page_style_.margin_right - page_style_.gutter;
        if (std::isfinite(w) && w > 0)
            width = w;
    }
    // The border model and the alignment: the nearest style that says.
    std::optional<bool> collapsing;
    std::optional<model::Align> align;
    if (auto s = attr(ev.attrs, "table:style-name"))
        for (const auto &[name, info] : style_chain(styles_.styles, *s)) {
            if (!collapsing)
                collapsing = info->collapsing;
            if (!align)
                align = info->table_align;
        }
    tables_.emplace_back();
    tables_.back().break_before = break_before;
    tables_.back().collapsing = collapsing.value_or(styles_.collapsing);
    tables_.back().width = width;
    tables_.back().align = align;
}

std::optional<float> Conv::chain_find_table_width(std::string_view style) const {
    for (const auto &[name, s] : style_chain(styles_.styles, style))
        if (s->table_width)
            return s->table_width;
    return std::nullopt;
}

namespace {

// A table of separate cell borders counts each cell's own borders in its
// row, the bottom one as well as the top. Where a row's bottom border meets the next row's top
// border the document's tables count only the top one, so the cell keeps
// its bottom border's room below its text.
void keep_cell_borders(model::FTable &table) {
    const auto width_of = [](const std::optional<scribola_doc::props::Border> &side) {
        return side && side->visible() ? std::min(side->width, 12.0f) : 0.0f;
    };
    const auto counted = [&](const std::optional<model::Borders> &b, bool top) {
        return b ? width_of(top ? b->top : b->bottom) : 0.0f;
    };
    const auto padding_of = [&](const model::Cell &c) {
        return c.padding ? *c.padding : table.padding.value_or(std::array<float, 4>{});
    };
    const auto starts = [](const std::vector<model::Cell> &row) {
        std::vector<std::uint32_t> at;
        std::uint32_t column = 0;
        for (const auto &c : row) {
            at.push_back(column);
            column += std::max<std::uint32_t>(c.colspan, 1);
        }
        return at;
    };
    for (std::size_t r = 0; r + 1 < table.rows.size(); ++r) {
        auto &row = table.rows[r];
        const auto &next = table.rows[r + 1];
        const auto here = starts(row), below = starts(next);
        for (std::size_t i = 0; i < row.size(); ++i) {
            model::Cell &c = row[i];
            const float bottom = counted(c.borders, false);
            if (c.covered || bottom <= 0 || r + std::max<std::uint32_t>(c.rowspan, 1) >= table.rows.size())
                continue;
            const auto under = std::find(below.begin(), below.end(), here[i]);
            if (under == below.end() || counted(next[std::size_t(under - below.begin())].borders, true) <= 0)
                continue;
            std::array<float, 4> pad = padding_of(c);
            pad[2] += bottom;
            c.padding = pad;
        }
    }
}

} // namespace

void Conv::table_end() {
    end_para();
    if (tables_.empty())
        return;
    TableB t = std::move(tables_.back());
    tables_.pop_back();
    if (t.rows.empty())
        return;
    model::FTable table = t.finish();
    table.align = t.align;
    // A cell whose style gives no padding has none.
    if (!table.padding)
        table.padding = std::array<float, 4>{0, 0, 0, 0};
    if (!t.collapsing)
        keep_cell_borders(table);
    // The format stands a table's edge at the margin, so the first cell's
    // text stands its padding in from it (the document's tables measure
    // their place to that text).
    if (!table.rows.empty() && !table.rows.front().empty()) {
        const auto &first = table.rows.front().front();
        const auto pad = first.padding ? first.padding : table.padding;
        table.indent = pad ? (*pad)[1] : 0.0f;
    }
    if (t.break_before && !table.rows.empty() && !table.rows.front().empty())
        if (auto &first = table.rows.front().front().blocks; !first.empty())
            if (auto *p = first.front().para())
                p->page_break_before = true;
    blocks().emplace_back(std::move(table));
}

void Conv::cell_start(const Ev &ev) {
    end_para();
    model::Cell c;
    c.colspan = capped(attr(ev.attrs, "table:number-columns-spanned"), 63);
    c.rowspan = capped(attr(ev.attrs, "table:number-rows-spanned"), 1000);
    if (auto s = attr(ev.attrs, "table:style-name")) {
        c.shading = chain_cell_background(styles_.styles, *s);
        c.valign = chain_v_align(styles_.styles, *s);
        // The room the cell's style leaves round its text: without it the
        // rows would be shorter than the file lays them out.
        c.padding = chain_cell_padding(styles_.styles, *s);
        c.borders = chain_cell_borders(styles_.styles, *s);
    }
    if (!tables_.empty())
        tables_.back().pending_covered = c.colspan - 1;
    cells_.push_back(std::move(c));
    containers_.emplace_back();
    saved_lists_.push_back(std::move(lists_));
    lists_ = {};
}

void Conv::cell_end() {
    end_para();
    std::vector<FBlock> content;
    if (containers_.size() >= 2) {
        content = std::move(containers_.back());
        containers_.pop_back();
    }
    if (!saved_lists_.empty()) {
        lists_ = std::move(saved_lists_.back());
        saved_lists_.pop_back();
    } else {
        lists_ = {};
    }
    model::Cell c;
    if (!cells_.empty()) {
        c = std::move(cells_.back());
        cells_.pop_back();
    }
    if (!content.empty()) {
        if (auto *first = content.front().para(); first && !cell_space_start_)
            first->space_before = 0.0f;
        if (auto *last = content.back().para(); last && !cell_space_end_)
            last->space_after = 0.0f;
    }
    c.blocks = std::move(content);
    if (!tables_.empty() && tables_.back().row.size() < MAX_CELLS) {
        c.row_kept = tables_.back().row_kept;
        tables_.back().row.push_back(std::move(c));
    }
}

// ---- tracked changes -----------------------------------------------------------------------

void Conv::tracked_start(std::string_view local, const Ev &ev) {
    if (local == "changed-region") {
        if (open_region_ || regions_read_ >= MAX_REGIONS) {
            skip();
            return;
        }
        Region r;
        r.ordinal = regions_read_++;
        open_region_.emplace(std::string(attr(ev.attrs, "text:id").value_or("")), std::move(r));
    } else if (local == "insertion" || local == "deletion" || local == "format-change") {
        if (!open_region_ || open_region_->second.kind != Region::Kind::None) {
            skip();
            return;
        }
        Region &r = open_region_->second;
        r.kind = local == "insertion"  ? Region::Kind::Insertion
                 : local == "deletion" ? Region::Kind::Deletion
                                       : Region::Kind::Format;
        if (r.kind == Region::Kind::Deletion) {
            containers_.emplace_back();
            Deletion d;
            d.saved = std::move(lists_);
            lists_ = {};
            d.containers = containers_.size();
            d.tables = tables_.size();
            d.cells = cells_.size();
            d.saved_lists = saved_lists_.size();
            d.spans = spans_.size();
            deletion_ = std::move(d);
        }
    } else if (local == "change-info") {
        if (!open_region_) {
            skip();
            return;
        }
        info_open_ = true;
        info_depth_ = depth_;
        info_field_ = InfoField::None;
    } else {
        skip();
    }
}

void Conv::end_deletion() {
    if (!deletion_)
        return;
    end_para();
    Deletion d = std::move(*deletion_);
    deletion_.reset();
    std::vector<FBlock> out;
    const std::size_t from = d.containers - 1;
    for (std::size_t i = from; i < containers_.size(); ++i)
        for (auto &b : containers_[i])
            out.push_back(std::move(b));
    if (containers_.size() > from)
        containers_.resize(from);
    if (containers_.empty())
        containers_.emplace_back();
    if (tables_.size() > d.tables)
        tables_.resize(d.tables);
    if (cells_.size() > d.cells)
        cells_.resize(d.cells);
    if (saved_lists_.size() > d.saved_lists)
        saved_lists_.resize(d.saved_lists);
    if (spans_.size() > d.spans)
        spans_.resize(d.spans);
    lists_ = std::move(d.saved);
    frame_.reset();
    in_caption_ = false;
    if (open_region_)
        open_region_->second.blocks = std::move(out);
}

void Conv::change_mark(bool start, const Ev &ev) {
    auto id = attr(ev.attrs, "text:change-id");
    if (!id)
        return;
    Marks &list = marks();
    auto active = std::find_if(list.begin(), list.end(), [&](const auto &m) { return m.first == *id; });
    if (!start) {
        if (active != list.end())
            list.erase(active);
        return;
    }
    auto it = regions_.find(std::string(*id));
    if (it == regions_.end() || it->second.kind != Region::Kind::Insertion ||
        list.size() >= MAX_MARKS || active != list.end())
        return;
    list.emplace_back(std::string(*id), it->second.mark());
}

void Conv::insert_deleted(std::vector<FBlock> deleted, const model::RevMark &mark) {
    std::vector<Para> paras;
    for (auto &b : deleted) {
        Para *p = b.para();
        if (!p)
            continue;
        std::vector<model::Inline> kept;
        for (auto &i : p->inlines) {
            if (auto *t = std::get_if<model::Text>(&i)) {
                t->fmt.del = mark;
                kept.push_back(std::move(i));
            } else if (std::holds_alternative<model::Anchor>(i)) {
                kept.push_back(std::move(i));
            }
        }
        p->inlines = std::move(kept);
        paras.push_back(std::move(*p));
    }
    if (!para_) {
        for (auto &p : paras) {
            p.del = mark;
            push_para(std::move(p));
        }
        return;
    }
    if (paras.empty())
        return;
    if (paras.size() == 1) {
        append_inlines(*para_, std::move(paras.front().inlines));
        return;
    }
    append_inlines(*para_, std::move(paras.front().inlines));
    Para open = std::move(*para_);
    para_.reset();
    const auto list = open.list;
    const auto align = open.align;
    open.del = mark;
    if (paras.front().ins)
        open.ins = *paras.front().ins;
    else
        open.ins.reset();
    push_para(std::move(open));
    for (std::size_t i = 1; i + 1 < paras.size(); ++i) {
        paras[i].del = mark;
        push_para(std::move(paras[i]));
    }
    Para &last = paras.back();
    Para fresh;
    fresh.list = list;
    fresh.kind = last.kind;
    fresh.level = last.level;
    fresh.align = last.align ? last.align : align;
    append_inlines(fresh, std::move(last.inlines));
    para_ = std::move(fresh);
}

// ---- notes and text boxes -------------------------------------------------------------------

Conv::Frame Conv::frame_of(const Ev &ev) const {
    Frame f;
    const auto a = ev.attrs;
    if (auto v = attr(a, "svg:width"))
        f.width = parse_len(*v);
    if (auto v = attr(a, "svg:height"))
        f.height = parse_len(*v);
    if (auto v = attr(a, "svg:x"))
        f.x = parse_len(*v).value_or(0);
    if (auto v = attr(a, "svg:y"))
        f.y = parse_len(*v).value_or(0);
    auto anchor = attr(a, "text:anchor-type");
    f.floating = anchor && *anchor != "as-char";
    f.on_page = anchor && *anchor == "page";
    if (auto v = attr(a, "draw:style-name"))
        f.style = std::string(*v);
    return f;
}

bool Conv::note_open() const {
    return std::any_of(stories_.begin(), stories_.end(), [](const Story &s) { return s.kind == Story::Kind::Note; });
}

void Conv::begin_story(Story::Kind kind, bool endnote) {
    ++stories_read_;
    Story s;
    s.kind = kind;
    s.depth = depth_;
    s.endnote = endnote;
    s.para = std::move(para_);
    para_.reset();
    s.spans = std::move(spans_);
    spans_.clear();
    s.lists = std::move(lists_);
    lists_ = {};
    s.frame = std::move(frame_);
    frame_.reset();
    s.trailing_space = trailing_space_;
    trailing_space_ = false;
    containers_.emplace_back();
    stories_.push_back(std::move(s));
}

std::vector<FBlock> Conv::end_story(Story &out) {
    end_para();
    frame_.reset();
    out = std::move(stories_.back());
    stories_.pop_back();
    std::vector<FBlock> blocks;
    if (containers_.size() >= 2) {
        blocks = std::move(containers_.back());
        containers_.pop_back();
    }
    para_ = std::move(out.para);
    spans_ = std::move(out.spans);
    lists_ = std::move(out.lists);
    frame_ = std::move(out.frame);
    trailing_space_ = out.trailing_space;
    return blocks;
}

std::optional<model::Inline> Conv::box_item(Frame f, std::vector<FBlock> blocks) const {
    if (!model::shows_something(blocks))
        return std::nullopt;
    model::TextBox box = frame_box(f);
    box.blocks = std::move(blocks);
    return model::Inline(std::move(box));
}

model::TextBox Conv::frame_box(const Frame &f) const {
    model::TextBox box;
    box.width = f.width.value_or(0);
    box.height = f.height.value_or(0);
    box.floating = f.floating;
    box.on_page = f.on_page;
    box.x = f.x;
    box.y = f.y;
    // The look the frame's style gives, each setting from the nearest style
    // of its chain that has it.
    StyleInfo g;
    if (f.style)
        for (const auto &[name, s] : style_chain(styles_.styles, *f.style)) {
            auto take = [](auto &slot, const auto &v) {
                if (!slot && v)
                    slot = v;
            };
            take(g.filled, s->filled);
            take(g.fill_color, s->fill_color);
            take(g.stroked, s->stroked);
            take(g.stroke_color, s->stroke_color);
            take(g.stroke_width, s->stroke_width);
            take(g.padding, s->padding);
            take(g.margin_left, s->margin_left);
            take(g.margin_top, s->margin_top);
            take(g.margin_right, s->margin_right);
            take(g.margin_bottom, s->margin_bottom);
            take(g.auto_grow, s->auto_grow);
            take(g.wrap, s->wrap);
            take(g.h_pos, s->h_pos);
            take(g.h_rel, s->h_rel);
            take(g.v_pos, s->v_pos);
            take(g.v_rel, s->v_rel);
        }
    if (g.filled.value_or(g.fill_color.has_value()))
        box.fill = g.fill_color;
    if (g.stroked.value_or(false)) {
        box.stroke = g.stroke_color.value_or(model::Rgb{0, 0, 0});
        box.stroke_width = g.stroke_width.value_or(0.75f);
    }
    // A frame's text starts at its edge unless its style gives padding.
    if (g.padding || !f.shape) {
        const float pad = g.padding.value_or(0.0f);
        box.inset = std::array<float, 4>{pad, pad, pad, pad};
    }
    box.dist = {g.margin_left.value_or(0.0f), g.margin_top.value_or(0.0f), g.margin_right.value_or(0.0f),
                g.margin_bottom.value_or(0.0f)};
    // A floating frame whose styles say nothing of wrapping has the text
    // run on both of its sides, the format's own default; only "none" puts
    // it above and below.
    if (g.wrap)
        box.wrap = *g.wrap;
    else if (box.floating)
        box.wrap = scribola_doc::wrap::WrapMode::Square;
    // A text frame without a height of its own, or one its text box gives
    // a least height, grows with its text; a drawn shape only when its
    // style says so.
    box.grows = g.auto_grow.value_or(f.min_height || (!f.height && !f.shape));
    // A frame whose height its text alone gives is a frame of paragraphs;
    // one with a least height of its own is a box of that height, its
    // text a story of its own, as the office suite keeps it in a .docx.
    box.frame = !f.shape && !f.least_height;
    // Where the frame stands: against the page or its text area, the
    // paragraph or its line; aligned, or at its offset.
    using RF = scribola_doc::wrap::RelativeFrom;
    using FA = scribola_doc::wrap::FloatAlign;
    if (box.floating) {
        auto rel = [](const std::optional<std::string> &r, bool across) -> std::optional<RF> {
            if (!r)
                return std::nullopt;
            // The page's start and end margins are strips of their own that
            // a frame is aligned in, not the page. (A paragraph's are the
            // room its indents leave, which the column stands in for.)
            if (across && *r == "page-start-margin")
                return RF::LeftMargin;
            if (across && *r == "page-end-margin")
                return RF::RightMargin;
            if (*r == "page" || r->starts_with("page-start") || r->starts_with("page-end"))
                return RF::Page;
            if (*r == "page-content")
                return RF::Margin;
            if (r->starts_with("paragraph") || *r == "frame" || r->starts_with("frame-"))
                return across ? RF::Column : RF::Paragraph;
            if (*r == "char" || *r == "line" || *r == "baseline" || *r == "text")
                return across ? RF::Character : RF::Line;
            return std::nullopt;
        };
        auto pos = [](const std::optional<std::string> &p) -> std::optional<FA> {
            if (!p)
                return std::nullopt;
            if (*p == "left" || *p == "top")
                return FA::Start;
            if (*p == "center" || *p == "middle")
                return FA::Center;
            if (*p == "right" || *p == "bottom")
                return FA::End;
            if (*p == "inside")
                return FA::Inside;
            if (*p == "outside")
                return FA::Outside;
            return std::nullopt;
        };
        // A frame on the page stands against the page or its text area.
        auto fits = [&](std::optional<RF> r) {
            return r && (!box.on_page || *r == RF::Page || *r == RF::Margin || *r == RF::LeftMargin ||
                         *r == RF::RightMargin)
                       ? r
                       : std::nullopt;
        };
        box.h_rel = fits(rel(g.h_rel, true));
        box.v_rel = fits(rel(g.v_rel, false));
        box.h_align = pos(g.h_pos);
        box.v_align = pos(g.v_pos);
    }
    return box;
}

// ---- finishing -----------------------------------------------------------------------------

std::vector<FBlock> Conv::finish() {
    end_para();
    while (containers_.size() > 1) {
        auto top = std::move(containers_.back());
        containers_.pop_back();
        for (auto &b : top)
            containers_.back().push_back(std::move(b));
    }
    std::vector<FBlock> out = std::move(containers_.front());
    containers_.front().clear();
    for (auto &t : tables_)
        if (!t.rows.empty())
            out.emplace_back(t.finish());
    tables_.clear();
    body_size_at_finish_ = out.size();
    return out;
}

} // namespace scribola_formats::odt
