#pragma once
// Documents to and from files: the open road (a file or its bytes into a
// document, the reader chosen by extension and checked against the content),
// the save road (a document into the bytes of the format its extension names,
// stored through the safe save), the safe save itself and the small file
// operations the commands use around them. Every path is checked against the
// calling thread's automation roots first; every failure is one line of text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/document.hpp"

namespace scribola_geom::region {
struct Region;
}
namespace scribola_engine::session {
using Region = scribola_geom::region::Region;
}

namespace scribola_engine::io {

template <class T> using FileResult = core_base::Result<T, std::string>;

// Documents up to this size are read (accepted exactly).
inline constexpr std::uint64_t DOCUMENT_CAP = 2147483648ULL;

// The extension of the name's last component, ASCII lower-cased; empty without a ".".
std::string lower_extension(std::string_view name);

// An opened document; `encrypted` when the bytes were a password-protected file.
struct Opened {
    scribola_doc::Document document;
    bool encrypted = false;
};

// ---- the open road ----
FileResult<std::vector<std::uint8_t>> read_document(const std::string& path);
FileResult<scribola_doc::Document> open_path(const std::string& path);
FileResult<Opened> open_path_in(const std::string& path, std::optional<std::string_view> password,
                                const session::Region& region);
FileResult<scribola_doc::Document> open_bytes(std::string_view name, std::string_view bytes);
FileResult<Opened> open_bytes_in(std::string_view name, std::string_view bytes,
                                 std::optional<std::string_view> password,
                                 const session::Region& region);
bool looks_like_word_xml(std::string_view bytes);
bool looks_like_html(std::string_view bytes);
// Inline pictures of the body no wider than the narrowest text width: every
// side-format import ends with this.
void fit_pictures_to_text_width(scribola_doc::Document& doc);

// The pictures of one HTML file opened from disk: read only from inside the
// file's own folder, each file under a cap and all of them under one budget,
// a picture referenced again served from the cache.
struct ResourceLoader {
    std::optional<std::string> base; // the folder, resolved; none when it did not resolve
    std::uint64_t per_file_cap = 268435456;
    std::uint64_t budget = 1073741824; // left for this open
    std::vector<std::pair<std::string, scribola_doc::Bytes>> cache; // at most 64 entries
};
// The bytes of the picture a reference of the page names, or nothing.
std::optional<scribola_doc::Bytes> load_html_resource(ResourceLoader& loader, std::string_view reference);

// What the kind dispatcher made of some bytes: a document, a failure text, or
// the answer that no reader knows the kind.
struct KindImport {
    enum class Outcome : std::uint8_t { Read, Failed, UnknownKind };
    Outcome outcome = Outcome::UnknownKind;
    std::optional<scribola_doc::Document> document;
    std::string failure;
};
KindImport import_by_kind(std::string_view kind, std::string_view bytes,
                          const scribola_doc::section::SectionProps& defaults);

// ---- the save road ----
struct ExportOptions {
    bool markup = false;
    bool markup_comments = false; // false whenever markup is
    bool wordml2003 = false;
    std::uint8_t numerals = 0; // scribola_layout::NumeralMode
    bool with_comments() const { return markup && markup_comments; }
};

FileResult<void> save_path_with(const std::string& path, const scribola_doc::Document& doc,
                                std::optional<std::string_view> password,
                                const ExportOptions& options);
FileResult<std::string> save_bytes_with(std::string_view name, const scribola_doc::Document& doc,
                                        std::optional<std::string_view> password,
                                        const ExportOptions& options);
FileResult<std::string> save_bytes_opts(std::string_view name, const scribola_doc::Document& doc,
                                        const ExportOptions& options);
FileResult<void> write_file(const std::string& path, std::string_view bytes);

// ---- file utilities ----
// The size of a regular file (links followed); "{}: not a file" for anything else.
FileResult<std::uint64_t> regular_file_size(const std::string& path);
struct DirEntry {
    std::string name;
    std::string path;
    bool is_dir = false;
    std::uint64_t size = 0;
    std::optional<std::uint64_t> modified; // seconds since 1970
    bool operator==(const DirEntry&) const = default;
};
struct Listing {
    std::vector<DirEntry> entries;
    bool more = false;
};

FileResult<std::vector<std::uint8_t>> read_file_capped(const std::string& path, std::uint64_t cap,
                                                       std::string_view what);
FileResult<std::vector<std::uint8_t>> read_file_head(const std::string& path, std::size_t count);
bool is_empty_file(const std::string& path);
std::optional<std::string> package_title(const std::string& path, std::uint64_t largest_file,
                                         std::uint64_t largest_part);
FileResult<Listing> list_dir(const std::string& folder, std::size_t largest);
FileResult<void> rename_file(const std::string& from, const std::string& to);
bool is_case_only_rename(const std::string& from, const std::string& to);
// Two paths compared step by step ("a//b/" is "a/b"; empty and "." steps drop out).
bool same_path(std::string_view a, std::string_view b);
// Paths in order step by step, each step by its bytes; absolute ones first.
bool path_less(std::string_view a, std::string_view b);
// The full Unicode lower case, character by character.
std::string unicode_lower(std::string_view s);
// A path written as a network share: it starts with two characters each of
// which is "/" or "\".
bool is_network_path(std::string_view path);
// U+0000-U+001F and U+007F-U+009F.
constexpr bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool has_control_character(std::string_view text);
// The characters of the text that are no control characters, at most `limit` of them.
std::string without_control_characters(std::string_view text, std::size_t limit);

} // namespace scribola_engine::io

namespace scribola_engine::io::safe_save {

// An error's finished explanation for the user.
struct Guided {
    std::string message;
    const std::string& text() const { return message; }
};

// An I/O error that carries a finished explanation: it keeps the kind (error
// code) of the error it explains, so callers that test the kind keep working,
// and its text is the message unchanged.
class GuidedError : public std::system_error {
public:
    GuidedError(std::error_code code, Guided g) : std::system_error(code), guided_(std::move(g)) {}
    const char* what() const noexcept override { return guided_.message.c_str(); }
    const Guided& guided() const { return guided_; }

private:
    Guided guided_;
};

// The temporary file was refused while the document file exists, untouched.
inline constexpr std::string_view TEMP_REFUSED =
    "This folder doesn't let Scribola create the temporary file a safe save needs, so the "
    "existing file was left unchanged.";
// The folder refuses any new file.
inline constexpr std::string_view FOLDER_REFUSED = "Scribola can't create files in this folder.";

// "{error}. {explanation} Use Save As to save the document in another folder, or
// change the folder's permissions so that you may create files in it, then save again."
GuidedError guided(const std::system_error& error, std::string_view explanation);

// Why a safe save failed: the system's kind and the text to show.
struct SaveError {
    std::error_code code;
    std::string text;
    bool guided = false;
};

// Stores the bytes at the destination so that an existing file there is only
// ever replaced by a complete, flushed new one. A destination that is a
// symbolic link keeps the link: the file it points at is replaced.
// A file that does not exist yet gets `new_file_bits` (reduced by the
// file-creation mask), 0666 when not given.
core_base::Result<void, SaveError> write(const std::string& destination, std::string_view bytes,
                                         std::optional<std::uint32_t> new_file_bits = std::nullopt);

} // namespace scribola_engine::io::safe_save
