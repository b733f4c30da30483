// Whole messages fetched from the server, the files kept for drafts, and the
// attachments read out of a stored message or a kept file.
#include <algorithm>
#include <charconv>
#include <utility>

#include "core_base/uuid.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/message.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

constexpr const char* kWholeMessage = "(UID FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[])";

// The message as far as it came, from an answer whose stream ended (or went
// silent) inside its body: the answer is read with its literal as long as
// what came, and the message says that it came in part.
std::optional<Fetched> cut_short(Conn::CutShort cut, std::uint32_t uid, const std::string& tag) {
    const std::size_t open = cut.head.rfind('{');
    if (open == std::string::npos)
        return std::nullopt;
    // A server that sent less than it announced and then ended its answer
    // left the end of the answer inside what came.
    const std::string done = ")\r\n" + tag + " ";
    if (const std::size_t at = cut.got.rfind(done);
        at != std::string::npos && cut.got.find('\n', at + done.size()) == cut.got.size() - 1)
        cut.got.resize(at);
    std::string whole = cut.head.substr(0, open) + "{" + std::to_string(cut.got.size()) + "}\r\n";
    whole += cut.got;
    whole += ")\r\n";
    auto r = take_response(std::move(whole));
    if (!r || !is_fetch(*r) || fetch_uid(*r) != uid)
        return std::nullopt;
    Value* body = fetch_item(*r, "BODY[]");
    if (!body || body->type != Value::Type::String)
        return std::nullopt;
    Fetched out;
    out.flags = flags(*r);
    out.received = received(*r);
    if (const Value* v = fetch_item(*r, "RFC822.SIZE"))
        out.size = number(*v).value_or(0);
    out.size = std::max<std::uint64_t>(out.size, cut.wanted);
    out.raw = std::move(body->text);
    out.cut = true;
    return out;
}

Task<core_base::Result<Fetched, Error>> fetch_message(Conn& c, const std::string& folder, std::uint32_t validity,
                                                      std::uint32_t uid) {
    auto selected = co_await c.select(folder);
    if (!selected)
        co_return std::move(selected).take_err();
    if (*selected != validity)
        co_return core_base::err(Error::no_such_message());
    const Conn::Within limit(c, limits().transfer);
    std::vector<std::uint32_t> asked{uid};
    c.keep_cut = true;
    c.cut_short.reset();
    const std::string tag = "A" + std::to_string(c.tags + 1);
    auto answers = co_await fetch_uids(c, std::move(asked), kWholeMessage);
    c.keep_cut = false;
    if (!answers) {
        // What came of a message cut short is shown as such; the connection,
        // broken under it, goes.
        if (auto cut = std::exchange(c.cut_short, std::nullopt))
            if (auto partly = cut_short(std::move(*cut), uid, tag))
                co_return std::move(*partly);
        co_return std::move(answers).take_err();
    }
    for (Response& r : *answers) {
        Value* body = fetch_item(r, "BODY[]");
        if (!body || body->type != Value::Type::String)
            co_return core_base::err(Error::no_such_message());
        Fetched out;
        out.flags = flags(r);
        out.received = received(r);
        if (const Value* v = fetch_item(r, "RFC822.SIZE"))
            out.size = number(*v).value_or(0);
        out.raw = std::move(body->text);
        co_return out;
    }
    co_return core_base::err(Error::no_such_message());
}

struct StoredPart {
    std::string folder;
    std::uint32_t validity = 0;
    std::uint32_t uid = 0;
    std::uint64_t position = 0;
};

// "{message id}#{position}": the id split at its last "#".
std::optional<StoredPart> stored_part(const std::string& blob_id) {
    std::size_t hash = blob_id.rfind('#');
    if (hash == std::string::npos || hash + 1 == blob_id.size())
        return std::nullopt;
    // Decimal digits after at most one "+"; a position past 64 bits names
    // nothing, rather than the last attachment a saturated value would.
    std::string_view digits = std::string_view(blob_id).substr(hash + 1);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    std::uint64_t position = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, ec] = std::from_chars(digits.data(), end, position);
    if (digits.empty() || ec != std::errc{} || stop != end)
        return std::nullopt;
    auto id = parse_id(std::string_view(blob_id).substr(0, hash));
    if (!id)
        return std::nullopt;
    return StoredPart{std::get<2>(*id), std::get<0>(*id), std::get<1>(*id), position};
}

std::optional<std::string> uploaded(Inner& in, const std::string& blob_id) {
    std::lock_guard lock(in.uploads_mu);
    auto found = in.uploads.find(blob_id);
    if (found == in.uploads.end())
        return std::nullopt;
    return found->second.second;
}

} // namespace

core_base::Result<std::string, Error> Imap::blob(const std::string& blob_id) const {
    if (auto bytes = uploaded(*inner_, blob_id))
        return std::move(*bytes);
    auto part = stored_part(blob_id);
    if (!part)
        return core_base::err(Error::no_such_message());
    // Every failure of the fetch drops the connection, "no such message"
    // too: the folder may have been made anew under the session.
    auto fetched = net::wait(inner_->strand, take_conn<Fetched>([p = *part](Conn& c) {
                                 return fetch_message(c, p.folder, p.validity, p.uid);
                             }));
    if (!fetched)
        return std::move(fetched).take_err();
    // An attachment whose contents the server cut short is not handed on
    // as if it were whole.
    const auto cut = cut_attachments(fetched->raw, fetched->size, fetched->cut);
    if (std::find(cut.begin(), cut.end(), part->position) != cut.end())
        return core_base::err(Error::server("the attachment did not come whole"));
    auto bytes = attachment_at(fetched->raw, part->position);
    if (!bytes)
        return core_base::err(Error::no_such_message());
    return std::move(*bytes);
}

std::string Imap::upload(std::string media_type, std::string bytes) const {
    std::string blob_id = "upload:" + core_base::uuid::v7();
    std::lock_guard lock(inner_->uploads_mu);
    inner_->uploads.insert_or_assign(blob_id, std::pair{std::move(media_type), std::move(bytes)});
    return blob_id;
}

std::size_t testing::kept_uploads(const Imap& imap) {
    std::lock_guard lock(imap.inner_->uploads_mu);
    return imap.inner_->uploads.size();
}

void Imap::forget(const std::vector<std::string>& blob_ids) const {
    std::lock_guard lock(inner_->uploads_mu);
    for (const std::string& blob_id : blob_ids) {
        auto found = inner_->uploads.find(blob_id);
        if (found == inner_->uploads.end())
            continue;
        net::wipe(found->second.second);
        inner_->uploads.erase(found);
    }
}

core_base::Result<Fetched, Error> Imap::fetch(const std::string& folder, std::uint32_t validity,
                                              std::uint32_t uid) const {
    return net::wait(inner_->strand, take_conn<Fetched>([=](Conn& c) {
                         return fetch_message(c, folder, validity, uid);
                     }));
}

} // namespace core_mail::imap
