#pragma once
// A fetched message's raw bytes as the engine's records: the list entry
// (made from the header and the start of the body) and the full message.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/imap_reader.hpp"
#include "core_mail/records.hpp"

namespace core_mail::imap {

mail::Summary summary_of(const std::string& id, const std::vector<std::string>& flag_texts,
                         const std::string& received_at, std::uint64_t size, std::string_view raw,
                         const std::string& folder);

// With `pictures` given, the pictures that have a content id are put there
// by that id in base64 on one line (as a data address carries them), read in
// the same pass.
// A message that came in part says so in its `partial`: one whose stream
// was `cut` inside it, or one shorter than its `size` whose structure was
// left open (a multipart whose closing delimiter never came). A size alone
// is not taken for a cut, as some servers only estimate it.
core_base::Result<mail::Message, Error> message_of(const std::string& id, const std::vector<std::string>& flag_texts,
                                                   const std::string& received_at, std::uint64_t size,
                                                   std::string_view raw, const std::string& folder,
                                                   std::map<std::string, std::string>* pictures = nullptr,
                                                   bool cut = false);

// The positions (in the order of the message's attachments) of the
// attachments whose contents a message that came in part lost, as
// `message_of` tells them.
std::vector<std::uint64_t> cut_attachments(std::string_view raw, std::uint64_t size, bool cut);

// The bytes of the message's attachment at this position (in the order of
// the message's attachments): decoded contents, an attached message's own
// raw text, nothing for a container. Nothing when the message cannot be
// read or has fewer attachments.
std::optional<std::string> attachment_at(std::string_view raw, std::uint64_t position);

// The list entries of a UID FETCH of headers and text starts, in the order
// of the answers; an answer without a UID is skipped.
std::vector<mail::Summary> entries_of(const std::vector<Response>& fetched, std::uint32_t validity,
                                      const std::string& folder);

} // namespace core_mail::imap
