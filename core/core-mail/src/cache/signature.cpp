// An account's signature kept in the cache and placed in a new message.
#include "core_mail/signature.hpp"

#include "cache/cache_rows.hpp"
#include "core_base/text.hpp"

namespace core_mail::signature {
namespace {

// An account's signature is saved as HTML, read back and placed ahead of the rest of a new
// message. blank settles for both save and start what counts as having no signature. load_shown is
// load with the error turned into its text.
bool blank(std::string_view html) { return core_base::text::trim_white_space(html).empty(); }

} // namespace

core_base::Result<void, Error> save(const cache::Cache& cache, std::string_view account, std::string_view html) {
    // Blank input removes the row, so a later load finds no signature instead of an empty one.
    if (blank(html)) return cache::run(cache, cache::statements::kDeleteSignature, {account});
    return cache::run(cache, cache::statements::kUpsertSignature, {account, html});
}

core_base::Result<std::optional<std::string>, Error> load(const cache::Cache& cache, std::string_view account) {
    auto rows = cache::texts(cache, cache::statements::kSelectSignature, {account});
    if (!rows) return core_base::err(std::move(rows.error()));
    // No row is a normal answer, kept apart from a failed read.
    if (rows->empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(rows->front()));
}

core_base::Result<std::optional<std::string>, std::string> load_shown(const cache::Cache& cache,
                                                                     std::string_view account) {
    auto loaded = load(cache, account);
    if (!loaded) return core_base::err(loaded.error().text());
    return std::move(*loaded);
}

std::optional<std::string> start(const std::optional<std::string>& signature, const std::optional<std::string>& rest) {
    // Without a signature rest goes back untouched, so a missing rest stays missing.
    if (!signature || blank(*signature)) return rest;
    return "<p><br></p>" + *signature + rest.value_or("");
}

} // namespace core_mail::signature
