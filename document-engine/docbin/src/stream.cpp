// A stream read where it lies in the compound file, run by run.
#include <algorithm>

#include "internal.hpp"

namespace scribola_docbin::bin {

// The view is made in index(), after the string has reached its final place in own_, so it points
// at this object's buffer.
Stream::Stream(std::string owned) : own_(std::move(owned)) {
    index();
}

// Nothing is copied: the bytes behind the view must outlive this stream, or last until own() takes
// a copy.
Stream::Stream(std::string_view whole) {
    if (!whole.empty())
        runs_.push_back(whole);
    index();
}

Stream::Stream(std::vector<std::string_view> runs) : runs_(std::move(runs)) {
    runs_.erase(
        std::remove_if(runs_.begin(), runs_.end(), [](std::string_view r) { return r.empty(); }),
        runs_.end());
    index();
}

// The owned buffer's view moves with it (a short string's bytes live inside
// the object), so the runs are made again.
Stream::Stream(Stream&& o) noexcept {
    *this = std::move(o);
}

Stream& Stream::operator=(Stream&& o) noexcept {
    if (this == &o)
        return *this;
    // Must be tested before own_ moves, because the move can change o.own_.data().
    const bool owned = !o.runs_.empty() && o.runs_.front().data() == o.own_.data();
    own_ = std::move(o.own_);
    runs_ = std::move(o.runs_);
    if (owned)
        runs_ = {std::string_view(own_)};
    starts_ = std::move(o.starts_);
    size_ = o.size_;
    // One past the last run means no run is remembered, so run_of() searches afresh.
    last_ = runs_.size();
    // The source is left as an empty stream, with no views into bytes it gave up.
    o.own_.clear();
    o.runs_.clear();
    o.starts_.clear();
    o.size_ = 0;
    o.last_ = 0;
    return *this;
}

// starts_ gets one entry more than runs_, the last being the total size, so starts_[r + 1] is the
// end of run r. Runs of 512 and 100 bytes give 0, 512, 612.
void Stream::index() {
    if (runs_.empty() && !own_.empty())
        runs_.push_back(own_);
    starts_.clear();
    size_ = 0;
    for (auto r : runs_) {
        starts_.push_back(size_);
        size_ += r.size();
    }
    starts_.push_back(size_);
    last_ = runs_.size();
}

// Needs off < size_; callers check first. Although const, it updates last_.
std::size_t Stream::run_of(std::uint64_t off) const {
    // Reads mostly go forward through one run: that run is tried first.
    if (last_ + 1 < starts_.size() && off >= starts_[last_] && off < starts_[last_ + 1])
        return last_;
    // The first start above off belongs to the next run: with starts 0, 512, 612, offset 512 finds
    // 612 at index 2, hence run 1.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), off);
    last_ = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return last_;
}

std::uint8_t Stream::u8(std::uint64_t off) const {
    if (off >= size_)
        return 0;
    const std::size_t r = run_of(off);
    return static_cast<std::uint8_t>(runs_[r][static_cast<std::size_t>(off - starts_[r])]);
}

std::uint16_t Stream::u16(std::uint64_t off) const {
    if (!fits(off, 2))
        return 0;
    const std::size_t r = run_of(off);
    if (off + 2 <= starts_[r + 1])
        return bin::u16(runs_[r], off - starts_[r]);
    // The value straddles two runs, so it is joined bytewise, low byte first.
    return static_cast<std::uint16_t>(u8(off) | (u8(off + 1) << 8));
}

std::uint32_t Stream::u32(std::uint64_t off) const {
    if (!fits(off, 4))
        return 0;
    const std::size_t r = run_of(off);
    if (off + 4 <= starts_[r + 1])
        return bin::u32(runs_[r], off - starts_[r]);
    return std::uint32_t(u16(off)) | (std::uint32_t(u16(off + 2)) << 16);
}

// The view points into a run when the range lies in one, else into scratch, so it holds only while
// scratch is unchanged. A range past the end is cut short.
std::string_view Stream::slice(std::uint64_t off, std::uint64_t n, std::string& scratch) const {
    if (off >= size_)
        return {};
    n = std::min<std::uint64_t>(n, size_ - off);
    const std::size_t r = run_of(off);
    if (off + n <= starts_[r + 1])
        return runs_[r].substr(static_cast<std::size_t>(off - starts_[r]),
                               static_cast<std::size_t>(n));
    scratch = copy(off, n);
    return scratch;
}

// Without a scratch buffer, a page split across runs yields an empty view.
std::string_view Stream::page(std::uint64_t off) const {
    if (off % 512 != 0 || !fits(off, 512))
        return {};
    const std::size_t r = run_of(off);
    if (off + 512 > starts_[r + 1])
        return {};
    return runs_[r].substr(static_cast<std::size_t>(off - starts_[r]), 512);
}

std::string Stream::copy(std::uint64_t off, std::uint64_t n) const {
    std::string out;
    if (off >= size_)
        return out;
    n = std::min<std::uint64_t>(n, size_ - off);
    out.reserve(static_cast<std::size_t>(n));
    while (n > 0) {
        const std::size_t r = run_of(off);
        // At least 1, since off lies inside run r, so the loop ends. With runs of 512 and 100,
        // copy(500, 50) takes 12 bytes, then 38.
        const std::uint64_t in_run = std::min<std::uint64_t>(n, starts_[r + 1] - off);
        out.append(runs_[r].substr(static_cast<std::size_t>(off - starts_[r]),
                                   static_cast<std::size_t>(in_run)));
        off += in_run;
        n -= in_run;
    }
    return out;
}

std::string& Stream::own() {
    const bool owned = runs_.size() == 1 && runs_.front().data() == own_.data() &&
                       runs_.front().size() == own_.size();
    if (!owned && size_ > 0) {
        // The copy is finished before the assignment replaces the runs it reads from.
        std::string whole = copy(0, size_);
        *this = Stream(std::move(whole));
    }
    // The caller changes the bytes in place, never their number.
    return own_;
}

} // namespace scribola_docbin::bin
