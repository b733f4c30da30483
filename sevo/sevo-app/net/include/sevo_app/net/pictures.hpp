#pragma once
// Where the server serves its pictures, and which pictures of the signed-in
// user's record have not been asked for yet. Each picture is fetched once
// by its address; a new team picture comes with a new version in its
// address, the other pictures keep theirs.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sevo_app::net {

struct Me;

std::string person_photo_url(const std::string& server, std::int64_t person);
std::string space_picture_url(const std::string& server, std::int64_t space);
std::string team_picture_url(const std::string& server, std::int64_t team, std::int64_t version);
// The branding logo; the version comes from the server and is percent-encoded.
std::string branding_logo_url(const std::string& server, std::string_view version);
// The preview of a listed file that is a picture.
std::string file_preview_url(const std::string& server, std::int64_t file);
// Whether a file's name marks a picture: png, jpg, jpeg, gif, bmp or webp
// after the last ".", in any case. With `whole_name` on, a name without "."
// is taken whole in its place (a file named "png" is a picture); off, such
// a name is no picture. Every view that tells pictures from other files by
// name asks this.
bool previewable_file(std::string_view name, bool whole_name = false);

// The space pictures, then the team pictures, of every organisation of
// `me` in order, whose address is not in `asked`; each address once. No
// record, no addresses.
std::vector<std::string> missing_pictures(const Me* me, const std::string& server,
                                          const std::unordered_set<std::string>& asked);

// Whether `url` has the scheme, host and port of `server`: only such an
// address is fetched with the user's token.
bool server_address(std::string_view url, std::string_view server);

} // namespace sevo_app::net
