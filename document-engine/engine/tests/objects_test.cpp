// Inserting tables, pictures, shapes and text boxes; the object selection and
// the picture commands that act on it.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "scribola_engine/file_access.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "jsonkit/write.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Session;
using support::J;

namespace objects_test {

// The placeholder an object takes up in its paragraph's text. It is three bytes long and offsets
// count bytes, so an object at offset 1 ends at 4 and a second one right after it ends at 7. The
// offsets throughout these tests rest on that width.
const std::string OBJ = "\xEF\xBF\xBC";

// The checksum that closes each PNG chunk, computed bit by bit without a lookup table. The
// register starts with all bits set and is inverted at the end; both steps are part of the
// format's CRC.
std::uint32_t crc32(std::string_view b) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char x : b) {
        c ^= x;
        // Eight shifts per byte, lowest bit first. `0u - (c & 1u)` is a mask: a low bit of 1 gives
        // 0xFFFFFFFF and the polynomial is mixed in, a low bit of 0 gives 0 and only the shift
        // remains.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Appends the value with its highest byte first, the order PNG wants: 400 (0x190) becomes 00 00 01
// 90. The WMF helpers below use the opposite order.
void be32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data, so the two are taken from different strings.
void chunk(std::string& out, std::string_view type, std::string_view data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body.append(data);
    out += body;
    be32(out, crc32(body));
}

// A grey PNG of the size: one IDAT of stored (uncompressed) deflate blocks.
std::string png(std::uint32_t w, std::uint32_t h) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // The length 5 must be given: the literal holds zero bytes, and a plain C string would end
    // after the first byte and leave the header four bytes short.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit greyscale
    chunk(out, "IHDR", ihdr);
    std::string raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Each row starts with a filter byte, 0 for "no filter", followed by one byte per pixel.
        // The raw data is therefore h × (w + 1) bytes: 6 for a 2 × 2 picture, 960800 for 1200 ×
        // 800.
        raw.push_back('\0');
        raw.append(w, '\x80');
    }
    // The two-byte zlib header that must stand before the deflate blocks; the checksum of the raw
    // data closes the stream after them.
    std::string z = "\x78\x01";
    std::size_t at = 0;
    // The body runs at least once, so even empty raw data yields one final block and a complete
    // stream.
    do {
        // A stored block keeps its length in 16 bits, so longer data has to be split. The 960800
        // bytes of a 1200 × 800 picture become 14 full blocks and a last one of 43310 bytes.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The lowest bit marks the last block; the two type bits above it stay 0, which means
        // "stored". A reader would go on looking for blocks if the last one were not marked.
        z.push_back(at + n == raw.size() ? '\x01' : '\x00');
        // The length goes in low byte first, then its bitwise complement in the same order, which
        // a decoder compares with the length.
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 over the raw rows, not over the stored blocks. `a` starts at 1 and `b` sums the
    // successive values of `a`, both modulo 65521, so each fits in 16 bits.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // `b` takes the upper half, and the sum is written high byte first, unlike the block lengths
    // above.
    be32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}

// Appends the low 16 bits of the value, low byte first, as metafiles store their numbers.
void le16(std::string& b, int v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A placeable WMF of 2 × 1 inches holding one drawing-mode record.
std::string wmf() {
    std::string out;
    le32(out, 0x9AC6CDD7u);
    le16(out, 0);
    // The bounding box as left, top, right, bottom. With the 1440 units per inch written next,
    // 2880 × 1440 units are 2 × 1 inches, or 144 × 72 pt, the size the picture test expects.
    le16(out, 0), le16(out, 0), le16(out, 2880), le16(out, 1440);
    le16(out, 1440);
    le32(out, 0);
    le16(out, 0);
    std::string body;
    // A record's size counts 16-bit words and includes the size field itself: two words of size,
    // one of function and one of parameter make 4.
    le32(body, 4), le16(body, 0x0102), le16(body, 1); // SETBKMODE transparent
    // The closing record has no parameter, so it is 3 words long.
    le32(body, 3), le16(body, 0);                     // end of file
    // The standard metafile header: its type, its own length of 9 words, and the version.
    le16(out, 1), le16(out, 9), le16(out, 0x300);
    // The total size in words, without the placeable header in front: 9 for this header plus 14
    // bytes of records / 2 gives 16. It needs the finished body, which is why the records are
    // built first.
    le32(out, static_cast<std::uint32_t>(9 + body.size() / 2));
    le16(out, 0);
    // The size in words of the largest record, here the 4-word drawing-mode record. It has to grow
    // if a longer record is added.
    le32(out, 4);
    le16(out, 0);
    return out + body;
}

// Uses the engine's own encoder, so the picture tests depend on it; the Base64 test checks it
// against fixed strings.
std::string b64(std::string_view bytes) {
    return cmd::insert::base64_encode(bytes);
}

// Builds a JSON object with one string member. The value goes through the JSON writer and is
// quoted and escaped there; `key` and `rest` are pasted in as they are, so `rest` must already be
// valid members without braces. For example, key `data`, value `ab` and rest `"width": 1` give
// `{"data": "ab", "width": 1}`.
std::string args_with(std::string_view key, const std::string& value, std::string rest = "") {
    std::string out = "{\"" + std::string(key) + "\": " + jsonkit::to_string(jsonkit::Value(value));
    if (!rest.empty())
        out += ", " + rest;
    return out + "}";
}

// `p` must be the offset where the object's placeholder begins, not the one after it. The result
// refers to the object inside the session's document and is no copy.
const InlineObject& object_at(const Session& s, const Pos& p) {
    const auto* o = s.document.para_at(p)->object_at(p.off);
    EXPECT_NE(o, nullptr);
    return *o;
}

cmd::CmdResult run(Session& s, std::string_view id, std::string_view args = "{}") {
    return s.run(id, J(args));
}

// "ab" with a picture (400 × 300 pt) at 1 and a shape (100 × 100 pt) right after it.
Document picture_and_shape() {
    Document d = Document::from_text("ab");
    InlineObject::Image img;
    // Three bytes that are no picture, on purpose: the size test relies on this media being
    // unreadable when it asks for the original size.
    img.media = d.add_media(std::vector<std::uint8_t>{1, 2, 3}, "png");
    img.w = 400;
    img.h = 300;
    InlineObject::Shape sh;
    sh.w = 100;
    sh.h = 100;
    EXPECT_TRUE(d.insert_object(Pos::body(0, 1), img, {}).ok());
    // Offset 4 is just past the picture's placeholder (1 + 3). The paragraph then reads: `a` at 0,
    // picture at 1, shape at 4, `b` at 7.
    EXPECT_TRUE(d.insert_object(Pos::body(0, 4), sh, {}).ok());
    return d;
}

// A temporary folder removed with the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // `mkdtemp` overwrites the six X characters in place with a unique ending, so the template
        // has to be a writable string of its own.
        std::string t = (std::filesystem::temp_directory_path() / "objects-test-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    // Removing the tree deletes symbolic links themselves and does not follow them, so a link to a
    // device inside the folder leaves the device alone.
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(std::string_view name) const { return (path / name).string(); }
};

} // namespace objects_test

using namespace objects_test;

TEST(InsertObjects, Base64BothAlphabetsBlanksAndSniffing) {
    struct Case {
        const char* text;
        // No value means the text must be refused; an empty string means it is accepted and
        // decodes to no bytes. A single `a` is the second case: its 6 bits don't fill a byte.
        std::optional<std::string> bytes;
    };
    // `-_-_` and `+/+/` are the same digits, 62 63 62 63, in the two alphabets and must give the
    // same three bytes. A form feed does not count as a blank here, so `QQ\f==` is refused
    // although spaces and line feeds pass.
    const std::vector<Case> cases = {
        {"aGVsbG8=", "hello"},      {"aGVs bG8\n", "hello"}, // blanks anywhere, no closing "="
        {"a=GVsbG8", "hello"},                               // "=" is skipped wherever it stands
        {"-_-_", "\xfb\xff\xbf"},   {"+/+/", "\xfb\xff\xbf"}, {"a", ""}, {"", ""},
        {"aGV*bG8=", std::nullopt}, {"!", std::nullopt}, {"QQ\f==", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = cmd::insert::base64_decode(c.text);
        // Has to stop the test on a mismatch, because the comparison below reads the expected
        // bytes whenever decoding succeeded.
        ASSERT_EQ(got.has_value(), c.bytes.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(std::string(got->begin(), got->end()), *c.bytes) << c.text;
        }
    }
    EXPECT_EQ(b64(""), "");
    EXPECT_EQ(b64("hell"), "aGVsbA==");

    // Signatures with zero bytes need an explicit length, or the string would end at the first
    // zero. `BM` alone is too short for a bitmap and falls back to `png`, as does plain text: the
    // extension is a guess and no proof that the bytes are a picture.
    const std::vector<std::pair<std::string, std::string>> sniff = {
        {std::string("BM\0\0", 4), "bmp"}, {"GIF8", "gif"},      {std::string("II*\0", 4), "tiff"},
        {std::string("MM\0*", 4), "tiff"}, {"RIFFxxxx", "webp"}, {"\x89PNG", "png"},
        {"\xFF\xD8\xFF\xE0", "jpeg"},      {"BM", "png"},        {"text", "png"}};
    for (const auto& [bytes, ext] : sniff)
        EXPECT_EQ(cmd::insert::sniff_ext(bytes), ext) << bytes;
}

// The steps share one session, so each block index counts the tables put in by the steps before.
// After the first insertion `bc` is block 2, after the second it is block 3.
TEST(InsertObjects, TableSizesPlacesAndStyles) {
    Session s(Document::from_text("abc"));
    script::run(s,
                {
                    // Inside the text: the paragraph splits and the table goes between.
                    {.id = "caret.set", .args = R"({"pos": {"block": 0, "off": 1}})", .sel = "0:1"},
                    {.id = "insert.table",
                     .args = R"({"rows": 1, "cols": 2})",
                     .doc = "a | T[ ; ] | bc",
                     .sel = "1.0.0.0:0",
                     .result = R"({"table":[1]})"},
                    // At offset 0: before the paragraph.
                    {.id = "caret.set", .args = R"({"pos": {"block": 2, "off": 0}})", .sel = "2:0"},
                    {.id = "insert.table",
                     .args = R"({"rows": 0, "cols": 0})",
                     .doc = "a | T[ ; ] | T[] | bc",
                     .sel = "2.0.0.0:0"},
                    // At the end of a non-empty paragraph: an empty paragraph follows the table.
                    {.id = "caret.set", .args = R"({"pos": {"block": 3, "off": 2}})", .sel = "3:2"},
                    {.id = "insert.table",
                     .args = R"({"rows": 1, "cols": 1, "style": "table grid"})",
                     .doc = "a | T[ ; ] | T[] | bc | T[] | ",
                     .sel = "4.0.0.0:0"},
                    {.id = "insert.table",
                     .args = R"({"style": "No Such Style"})",
                     .error = "bad parameters: no table style `No Such Style`"},
                });
    // Block 4 is the table made with `table grid`. The name is matched in any case, and the table
    // keeps the style's id, not the name as it was typed.
    const auto* t = s.document.body[4]->table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->props.style, s.document.styles->find("Table Grid")->id);

    struct Size {
        const char* args;
        std::size_t rows, cols;
    };
    // Large sizes are cut to 1000 rows and 63 columns. A negative row count gives the default 2,
    // whereas the 0 in the steps above gave one row, and arguments that are no object give the
    // default 2 × 2 table.
    for (const Size& c : std::vector<Size>{{R"({"rows": 5000, "cols": 100})", 1000, 63},
                                           {R"({"rows": -3, "cols": 2.7})", 2, 2},
                                           {"[1, 2]", 2, 2}}) {
        // Each size gets a fresh empty document, so the table is block 0 at every turn.
        Session t2(Document::from_text(""));
        ASSERT_TRUE(run(t2, "insert.table", c.args).ok()) << c.args;
        const auto* tb = t2.document.body[0]->table();
        ASSERT_NE(tb, nullptr);
        EXPECT_EQ(tb->rows.size(), c.rows) << c.args;
        EXPECT_EQ(tb->rows[0].cells.size(), c.cols) << c.args;
    }
}

TEST(InsertObjects, PicturesFromDataSizedToTheText) {
    Session s(Document::from_text("ab"));
    s.selection = session::Selection::caret(Pos::body(0, 1));
    // A 2 × 2 picture asked 1 pt wide is 4 pt square; one asked 1000 pt wide
    // shrinks to the content width (612 − 2 × 72) with its proportions.
    auto r =
        run(s, "insert.picture", args_with("data", b64(png(2, 2)), R"("width": 1, "alt": "dot")"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(jsonkit::to_string(r.value()), R"({"media":"image1.png","width":4.0,"height":4.0})");
    const auto* img = object_at(s, Pos::body(0, 1)).as<InlineObject::Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->alt, "dot");
    // The caret ends up behind the new picture: offset 1 plus the three bytes of the placeholder.
    EXPECT_EQ(script::selection(s), "0:4");

    r = run(s, "insert.picture", args_with("data", b64(png(4, 2)), R"("width": 1000)"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(jsonkit::to_string(r.value()),
              R"({"media":"image2.png","width":468.0,"height":234.0})");

    // A metafile goes through its own size; text is refused.
    r = run(s, "insert.picture", args_with("data", b64(wmf())));
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The size comes from the metafile's header: 2880 / 1440 × 72 = 144 and 1440 / 1440 × 72 = 72.
    // The number in the media name runs on across file types, so this is image3 and not image1.
    EXPECT_EQ(jsonkit::to_string(r.value()),
              R"({"media":"image3.wmf","width":144.0,"height":72.0})");

    // `data` is looked at before `path`: the bad base64 is reported and the path beside it is not
    // used. The last step gives no width, so the 2 pixels count at 96 per inch: 2 × 72 / 96 = 1.5
    // pt, below the 4 pt floor that a requested width meets. The `args_with` strings are
    // temporaries that live until this whole call ends, which keeps their `c_str()` pointers valid
    // while the steps run.
    script::run(s, {
                       {.id = "insert.picture",
                        .args = args_with("data", b64("just some text")).c_str(),
                        .error = "not a supported image (PNG, JPEG, GIF, WebP, BMP, WMF, EMF)"},
                       {.id = "insert.picture",
                        .args = R"({"data": "ab!c", "path": "/dev/null"})",
                        .error = "bad parameters: bad base64 data"},
                       // Same bytes, same media entry.
                       {.id = "insert.picture",
                        .args = args_with("data", b64(png(2, 2))).c_str(),
                        .result = R"({"media":"image1.png","width":1.5,"height":1.5})"},
                   });
    // No data: the host is asked to open its picture dialog.
    const std::string before = script::render(s.document);
    // A `data` that is no string counts as absent, so this asks for the dialog instead of
    // reporting an error.
    ASSERT_TRUE(run(s, "insert.picture", R"({"data": 5})").ok());
    EXPECT_EQ(s.ui_requests.back(), J(R"({"open": "insertPicture"})"));
    EXPECT_EQ(script::render(s.document), before);
}

TEST(InsertObjects, PicturePathsOnlyWhereAllowedAndOnlyRegularFiles) {
    TempDir dir;
    const std::string good = dir.file("good.png");
    std::ofstream(good, std::ios::binary) << png(2, 2);
    const std::string fifo = dir.file("fifo");
    // Opening a pipe for reading blocks until someone writes to it. The file type has to be
    // checked without such an open, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.file("big.png");
    { std::ofstream(big, std::ios::binary) << png(2, 2); }
    // One byte over the cap of 200 × 1024 × 1024 = 209715200 bytes. The file begins with a valid
    // picture, so only its size can be the reason for refusing it.
    std::filesystem::resize_file(big, 209715201); // sparse: no real bytes
    const std::string exact = dir.file("exact.png");
    { std::ofstream(exact, std::ios::binary) << "text"; }
    // Exactly at the cap. The content is text, so the refusal must come from the picture check and
    // not from the size check, which shows that the limit itself is still allowed.
    std::filesystem::resize_file(exact, 209715200);
    const std::string link = dir.file("zero-link");
    // The link has an ordinary name but leads to an endless device, so the type check must look at
    // the target.
    std::filesystem::create_symlink("/dev/zero", link);

    Session s(Document::from_text("x"));
    const auto at = [](const std::string& p) { return args_with("path", p); };
    // Off by default: arguments from elsewhere never reach a file.
    auto r = run(s, "insert.picture", at(good));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "bad parameters: `path` can't be used here");
    // The replacement command obeys the same switch as the insertion; a check in only one of them
    // would leave a second way to the file.
    r = run(s, "picture.change", at(good));
    ASSERT_FALSE(r.ok());

    s.allow_host_paths = true;
    struct Case {
        std::string path, error;
    };
    const std::vector<Case> refused = {
        {fifo, fifo + ": not a file"},
        {"/dev/zero", "/dev/zero: not a file"},
        {link, link + ": not a file"},
        {dir.path.string(), dir.path.string() + ": not a file"},
        {big, "image is larger than 200 MB"},
        {dir.file("missing.png"), dir.file("missing.png") + ": No such file or directory"},
        // At the cap the file is read (and then found to be no picture).
        {exact, "not a supported image"},
    };
    for (const auto& c : refused) {
        TEST_ROW(refused, c);
        r = run(s, "insert.picture", at(c.path));
        ASSERT_FALSE(r.ok()) << c.path;
        // Only the beginning is compared, since the message for an unsupported picture goes on
        // with the list of formats.
        EXPECT_EQ(r.error().text().substr(0, c.error.size()), c.error) << c.path;
    }
    // None of the refused files left anything in the document, so the next picture is again image1
    // and the only object to select.
    EXPECT_EQ(script::render(s.document), "x");
    r = run(s, "insert.picture", at(good));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(jsonkit::to_string(r.value()), R"({"media":"image1.png","width":1.5,"height":1.5})");

    // A replacement is read whole up to the file reader's 2 GiB: a picture
    // file over the new picture's cap replaces the picture.
    ASSERT_TRUE(run(s, "select.objects", R"({"index": 0})").ok());
    // The zeros that pad the file come after the PNG's closing chunk, so the picture still decodes
    // despite its size.
    r = run(s, "picture.change", at(big));
    EXPECT_TRUE(r.ok()) << r.error().text();
}

// An automation confined to a folder reads no picture from outside it, by
// either road that takes a picture file.
TEST(InsertObjects, PictureFilesStayInsideTheReadRoot) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "granted");
    std::filesystem::create_directories(dir.path / "elsewhere");
    const std::string inside = (dir.path / "granted" / "in.png").string();
    const std::string outside = (dir.path / "elsewhere" / "out.png").string();
    std::ofstream(inside, std::ios::binary) << png(2, 2);
    std::ofstream(outside, std::ios::binary) << png(2, 2);
    auto roots = file_access::resolved_roots((dir.path / "granted").string(), std::nullopt);
    ASSERT_TRUE(roots.ok()) << roots.error();
    // The confinement belongs to this object and has to stay in scope for all the commands below.
    file_access::ScopedRoots confined(std::make_shared<const file_access::AutomationRoots>(roots.value()));
    Session s(Document::from_text("x"));
    // With paths switched on, the refusals below can only come from the read root and not from the
    // general ban on paths.
    s.allow_host_paths = true;
    EXPECT_FALSE(run(s, "insert.picture", args_with("path", outside)).ok());
    // The refused file must not leave its bytes behind in the media store either.
    EXPECT_TRUE(s.document.media.empty());
    ASSERT_TRUE(run(s, "insert.picture", args_with("path", inside)).ok());
    ASSERT_TRUE(run(s, "select.objects", R"({"index": 0})").ok());
    EXPECT_FALSE(run(s, "picture.change", args_with("path", outside)).ok());
    // Still only the picture from the granted folder: the refused replacement added no media.
    EXPECT_EQ(s.document.media.size(), 1u);
}

// A replacement the probe refuses for a reason of no plain words (damaged,
// too large to decode) is "not a supported image"; a plain reason stands.
TEST(PictureCommands, ChangeNamesOnlyPlainRefusals) {
    Session s(Document::from_text("x"));
    ASSERT_TRUE(run(s, "insert.picture", args_with("data", b64(png(2, 2)))).ok());
    ASSERT_TRUE(run(s, "select.objects", R"({"index": 0})").ok());
    // The signature and half a header.
    const std::string huge = png(2, 2).substr(0, 20);
    // The 20 bytes are the 8-byte signature, the chunk's length and type, and the width; the
    // height is cut off. The data is thus recognised as PNG and fails only when its header is
    // read.
    auto r = run(s, "picture.change", args_with("data", b64(huge)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "not a supported image");
}

TEST(InsertObjects, ShapesAndTextBoxes) {
    struct Case {
        const char* args;
        scribola_doc::drawing::ShapeKind kind;
        float w, h;
        bool filled, floating, arrow_start, arrow_end;
    };
    using K = scribola_doc::drawing::ShapeKind;
    // The default line is 1 pt high, yet a connector may be given height 0 and keeps it. The text
    // box row shows both limits, 1 raised to 4 and 9000 cut to 2000. `fill` set to `none` leaves
    // the shape unfilled, while the unreadable stroke colour `zz` falls back to the default one.
    const std::vector<Case> cases = {
        {"{}", K::Rectangle, 108, 72, true, false, false, false},
        {R"({"kind": "line", "arrow": "end"})", K::Line, 108, 1, false, false, false, true},
        {R"({"kind": "straightConnector", "height": 0, "arrow": "both"})", K::StraightConnector,
         108, 0, false, true, true, true},
        {R"({"kind": "textBox", "width": 1, "height": 9000})", K::TextBox, 4, 2000, true, false,
         false, false},
        {R"({"kind": "heart", "fill": "none", "stroke": "zz"})", K::Heart, 108, 72, false, false,
         false, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text("ab"));
        // The selection runs backwards, from 2 to 1. The shape must go to the lower offset
        // whichever end holds the caret.
        s.selection = {Pos::body(0, 2), Pos::body(0, 1)};
        ASSERT_TRUE(run(s, "insert.shape", c.args).ok()) << c.args;
        // The shape goes at the selection's start and is selected; the text stays.
        EXPECT_EQ(s.document.body[0]->para()->text, "a" + OBJ + "b") << c.args;
        EXPECT_EQ(script::selection(s), "0:1-0:4") << c.args;
        const auto* sh = object_at(s, Pos::body(0, 1)).as<InlineObject::Shape>();
        ASSERT_NE(sh, nullptr);
        EXPECT_EQ(sh->kind, c.kind) << c.args;
        EXPECT_EQ(sh->w, c.w) << c.args;
        EXPECT_EQ(sh->h, c.h) << c.args;
        EXPECT_EQ(sh->fill.has_value(), c.filled) << c.args;
        EXPECT_EQ(sh->float_.wrap != scribola_doc::para::WrapMode::Inline, c.floating) << c.args;
        EXPECT_EQ(sh->extra.arrow_start, c.arrow_start) << c.args;
        EXPECT_EQ(sh->extra.arrow_end, c.arrow_end) << c.args;
        EXPECT_EQ(sh->stroke, scribola_doc::props::Rgb::parse("0E405A")) << c.args;
    }
    Session s(Document::from_text("ab"));
    s.selection = session::Selection::caret(Pos::body(0, 0));
    auto r = run(s, "insert.shape", R"({"arrow": "left"})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "bad parameters: `arrow`: none, start, end or both, not `left`");
    r = run(s, "insert.shape", R"({"kind": "blob"})");
    ASSERT_FALSE(r.ok());
    // An unknown kind is answered with the kinds that exist; finding one of them in the message is
    // enough here.
    EXPECT_NE(r.error().text().find("curvedConnector"), std::string::npos) << r.error().text();

    // A text box: its own story, the caret at the end of its text, and no
    // second text box inside it.
    r = run(s, "insert.textBox", R"({"text": "note", "width": 5})");
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The box's text lives in a part of its own. The command returns that part's id, which the
    // shape also stores as its `story`.
    const std::uint32_t id = static_cast<std::uint32_t>(r.value().get("story")->get_number().u64());
    EXPECT_EQ(s.document.parts.at(id).kind, scribola_doc::PartKind::TextBox);
    // The caret moves out of the body into the box's story, at offset 4, the length of `note`. The
    // refusal of the second box below depends on the caret being there.
    EXPECT_EQ(s.selection.focus, (Pos{StoryRef::part(id), Path{0}, 4}));
    const auto* box = object_at(s, Pos::body(0, 0)).as<InlineObject::Shape>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->story, id);
    // This command raises the width 5 to 18, a higher floor than the 4 that `insert.shape` applies
    // to the same kind.
    EXPECT_EQ(box->w, 18);
    EXPECT_EQ(box->stroke_width, 0.75f);
    r = run(s, "insert.textBox");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "not available: insert.textBox: text boxes can't go inside a text box");
    // One undo has to remove both the shape in the body and the part with its text; a part left
    // behind would belong to no shape.
    ASSERT_TRUE(run(s, "edit.undo").ok());
    EXPECT_EQ(script::render(s.document), "ab");
    EXPECT_TRUE(s.document.parts.empty());
}

TEST(InsertObjects, IconLibrary) {
    Session s(Document::from_text("ab"));
    // The listing: the category is matched trimmed and in any case.
    auto r = run(s, "insert.icon", R"({"category": " weather "})");
    ASSERT_TRUE(r.ok());
    const auto* icons = r.value().get("icons")->as_array();
    // These counts follow the built-in library: a new icon in this category, or one that matches
    // the query below, changes them.
    ASSERT_EQ(icons->size(), 7u);
    EXPECT_EQ(jsonkit::to_string((*icons)[0]),
              R"({"id":"sun","name":"Sun","category":"Weather","keywords":["sunny","bright","day","summer"]})");
    // Listing the icons also asks the host to open its icon dialog, in the same call that returns
    // the list.
    EXPECT_EQ(s.ui_requests.back(), J(R"({"open": "icons"})"));
    r = run(s, "insert.icon", R"({"query": "message"})");
    EXPECT_EQ(r.value().get("icons")->as_array()->size(), 3u);
    // The id is trimmed of any white space, not ASCII spaces alone.
    r = run(s, "insert.icon", R"({"id": "\u00A0sun\u3000"})");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(*r.value().get("icon")->as_string(), "sun");
    r = run(s, "insert.icon", R"({"category": "\u00A0weather\u00A0"})");
    EXPECT_EQ(r.value().get("icons")->as_array()->size(), 7u);
    // Takes the sun icon out again, so the star is the only picture the search below can find.
    ASSERT_TRUE(run(s, "edit.undo").ok());
    r = run(s, "insert.icon", R"({"id": "s\"un"})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "bad parameters: no icon \"s\\\"un\" (insert.icon without an id lists them)");
    // An icon goes in as a PNG picture of its size, named by its title.
    s.selection = session::Selection::caret(Pos::body(0, 1));
    r = run(s, "insert.icon", R"({"id": "star", "color": "C00000", "size": 36})");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(*r.value().get("icon")->as_string(), "star");
    const auto& para = *s.document.body[0]->para();
    const scribola_doc::InlineObject::Image* img = nullptr;
    for (const auto& o : para.objects)
        if (auto* i = o.as<scribola_doc::InlineObject::Image>())
            img = i;
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->alt, "Star");
    EXPECT_FLOAT_EQ(img->w, 36);
    EXPECT_FLOAT_EQ(img->h, 36);
    const auto& media = s.document.media.at(img->media);
    // The length is checked first because the next line reads four bytes straight from the data.
    ASSERT_TRUE(media && media->size() > 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(media->data()), 4), "\x89PNG");
}

TEST(ObjectSelection, FirstObjectChecksAndEdit) {
    Session s(picture_and_shape());
    // A caret between the picture and the shape takes the picture.
    s.selection = session::Selection::caret(Pos::body(0, 4));
    auto first = cmd::objects::selected_all(s, 5);
    // Offset 4 is both the end of the picture and the start of the shape. The object before the
    // caret wins, and it is a single result, not both.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].object.is<InlineObject::Image>());
    EXPECT_FALSE(cmd::objects::object_selection(s));
    // A range over both, then some text: both in order, but no object selection.
    s.selection = {Pos::body(0, 1), Pos::body(0, 8)};
    // The range 1 to 8 covers both placeholders and the letter `b`. An object selection needs the
    // range to be exactly one object, so this is none.
    EXPECT_EQ(cmd::objects::selected_all(s, 5).size(), 2u);
    EXPECT_FALSE(cmd::objects::object_selection(s));
    cmd::objects::select_object(s, Pos::body(0, 4));
    ASSERT_TRUE(cmd::objects::object_selection(s));
    EXPECT_EQ(cmd::objects::picked_objects(s).size(), 1u);
    // Added objects count once, and positions without an object not at all.
    s.added_objects = {Pos::body(0, 1), Pos::body(0, 4), Pos::body(0, 1), Pos::body(0, 7)};
    // The selected shape comes first, then the added objects in their order. Offset 4 repeats the
    // selection, the second 1 is a duplicate, and 7 is the letter `b`, so two remain.
    EXPECT_EQ(cmd::objects::picked_objects(s),
              (std::vector<Pos>{Pos::body(0, 4), Pos::body(0, 1)}));
    // The services count the same set, so command checks that go through them agree with the
    // direct call.
    EXPECT_EQ(s.services.picked_objects(s), 2u);
    EXPECT_EQ(cmd::objects::all_objects(s).size(), 2u);

    // The checks read the selection through the session's services.
    auto r = run(s, "picture.reset");
    // The selection is still the shape at 4, and a shape does not satisfy a command that needs a
    // picture.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "not available: picture.reset: select a picture first");
    // Offset 0 touches no object, as the picture begins only at 1.
    s.selection = session::Selection::caret(Pos::body(0, 0));
    r = run(s, "object.altText", R"({"text": "x"})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "not available: object.altText: select a picture or shape first");
}

TEST(PictureCommands, SizeKeepsProportionsWithinLimits) {
    struct Case {
        std::uint32_t at; // 1: the 400 × 300 picture, 4: the 100 × 100 shape
        const char* args;
        // The picture is reached from the offset before it. For the shape that offset is 4, where
        // the picture would be taken instead, so the caret goes behind the shape at 7.
        std::size_t caret() const { return at == 1 ? 1 : 7; }
        float w, h;
    };
    // One given side sets the other by the ratio: 200 × 300 / 400 = 150. Two given sides are both
    // taken as they are. A width of 16000 is cut to 4000 and the height follows to 3000; the
    // shape's 0.5 is raised to 1 on both sides.
    const std::vector<Case> cases = {
        {1, R"({"width": 200})", 200, 150},
        {1, R"({"width": 200, "lockAspect": false})", 200, 300},
        {1, R"({"height": 30, "width": 50})", 50, 30},
        {1, R"({"width": 16000})", 4000, 3000},
        {1, R"({"scale": 50})", 200, 150},
        {1, "{}", 400, 300},
        {4, R"({"height": 0.5})", 1, 1},
        {4, R"({"scale": 150})", 150, 150},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(picture_and_shape());
        s.selection = session::Selection::caret(Pos::body(0, c.caret()));
        auto r = run(s, "picture.size", c.args);
        ASSERT_TRUE(r.ok()) << c.args << ": " << r.error().text();
        InlineObject o = object_at(s, Pos::body(0, c.at));
        // Pictures and shapes keep their size in separate types, so the pair is read from
        // whichever one the object is.
        const auto [w, h] =
            o.as<InlineObject::Image>()
                ? std::pair{o.as<InlineObject::Image>()->w, o.as<InlineObject::Image>()->h}
                : std::pair{o.as<InlineObject::Shape>()->w, o.as<InlineObject::Shape>()->h};
        EXPECT_FLOAT_EQ(w, c.w) << c.args;
        EXPECT_FLOAT_EQ(h, c.h) << c.args;
        ASSERT_NE(r.value().get("object"), nullptr);
        EXPECT_TRUE(r.value().get("object")->is_object()) << c.args;
    }

    // A line too thin to keep its ratio inside the limits: each side on its own.
    Document d = Document::from_text("");
    InlineObject::Shape line;
    line.kind = scribola_doc::drawing::ShapeKind::Line;
    line.w = 400;
    line.h = 0.02f;
    ASSERT_TRUE(d.insert_object(Pos::body(0, 0), line, {}).ok());
    Session s(std::move(d));
    // At the full width of 4000 the ratio would give a height of 0.2, under the minimum of 1, and
    // a height of 1 would need a width of 20000. No size fits both, so the ratio is given up.
    ASSERT_TRUE(run(s, "picture.size", R"({"width": 10000})").ok());
    const auto* sh = object_at(s, Pos::body(0, 0)).as<InlineObject::Shape>();
    EXPECT_EQ(sh->w, 4000);
    EXPECT_EQ(sh->h, 1);

    // The original size: the picture's pixels at 96 per inch less its crop.
    Document pd = Document::from_text("");
    InlineObject::Image img;
    const std::string bytes = png(1200, 800);
    img.media = pd.add_media(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "png");
    img.w = 10;
    img.h = 10;
    // A tenth off the left and a tenth off the right leave 80 % of the width. 1200 pixels are 900
    // pt, so 720 remain; the uncropped height is 800 × 72 / 96 = 600.
    img.crop[0] = img.crop[2] = 0.1f;
    ASSERT_TRUE(pd.insert_object(Pos::body(0, 0), img, {}).ok());
    Session ps(std::move(pd));
    ASSERT_TRUE(run(ps, "picture.size", R"({"original": true})").ok());
    EXPECT_FLOAT_EQ(object_at(ps, Pos::body(0, 0)).as<InlineObject::Image>()->w, 720);
    EXPECT_FLOAT_EQ(object_at(ps, Pos::body(0, 0)).as<InlineObject::Image>()->h, 600);
    // The scale applies to the original size when both are given, so the result is 360 × 300.
    ASSERT_TRUE(run(ps, "picture.size", R"({"original": true, "scale": 50})").ok());
    EXPECT_FLOAT_EQ(object_at(ps, Pos::body(0, 0)).as<InlineObject::Image>()->w, 360);
    EXPECT_FLOAT_EQ(object_at(ps, Pos::body(0, 0)).as<InlineObject::Image>()->h, 300);

    Session bad(picture_and_shape()); // its picture bytes are no picture
    bad.selection = session::Selection::caret(Pos::body(0, 1));
    auto r = run(bad, "picture.size", R"({"original": true})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "not available: only a picture whose image can be read has an original size");
    // The two size commands are separate undo steps: one undo returns to the full original size
    // and not to the 10 pt the picture began with.
    ASSERT_TRUE(run(ps, "edit.undo").ok());
    EXPECT_FLOAT_EQ(object_at(ps, Pos::body(0, 0)).as<InlineObject::Image>()->w, 720);
}

TEST(PictureCommands, CropMovesAFloatingPictureByWhatItTrims) {
    struct Case {
        const char* args;
        bool floating, flip;
        // Fractions of the picture trimmed from its sides, with left at index 0 and right at index
        // 2.
        std::array<float, 4> crop;
        float x, w;
    };
    // In the first row left and right would trim 1.4 of the picture; left keeps 0.7 and right is
    // cut to 0.25, so 5 % stays visible. For a floating picture, trimming 0.25 of 200 pt on the
    // side seen at the left moves x from 10 to 60. When flipped, that side is the `right` crop,
    // and the `left` crop leaves x alone. An inline picture keeps its x in any case.
    const std::vector<Case> cases = {
        {R"({"left": 0.7, "right": 0.7})", false, false, {0.7f, 0, 0.25f, 0}, 10, 200},
        {R"({"left": 0.25, "width": 150})", true, false, {0.25f, 0, 0, 0}, 60, 150},
        {R"({"left": 0.25, "width": 150})", true, true, {0.25f, 0, 0, 0}, 10, 150},
        {R"({"right": 0.25, "width": 150})", true, true, {0, 0, 0.25f, 0}, 60, 150},
        {R"({"left": 0.25, "width": 150})", false, false, {0.25f, 0, 0, 0}, 10, 150},
        {R"({"width": 9000, "bottom": -1})", false, false, {0, 0, 0, 0}, 10, 4000},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::from_text("");
        InlineObject::Image img;
        // Only a name, with no bytes stored under it: the crop works from the fractions and the
        // size and needs no readable picture.
        img.media = "image1.png";
        img.w = 200;
        img.h = 100;
        img.float_.x = 10;
        img.float_.flip_h = c.flip;
        if (c.floating)
            img.float_.wrap = scribola_doc::para::WrapMode::Square;
        ASSERT_TRUE(d.insert_object(Pos::body(0, 0), img, {}).ok());
        Session s(std::move(d));
        ASSERT_TRUE(run(s, "picture.crop", c.args).ok()) << c.args;
        const auto* got = object_at(s, Pos::body(0, 0)).as<InlineObject::Image>();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(got->crop[i], c.crop[i]) << c.args << " side " << i;
        EXPECT_FLOAT_EQ(got->float_.x, c.x) << c.args;
        EXPECT_FLOAT_EQ(got->w, c.w) << c.args;
    }
}

TEST(PictureCommands, AltTextResetAndChange) {
    Session s(picture_and_shape());
    s.selection = session::Selection::caret(Pos::body(0, 1));
    // 12001 bytes, as the last letter takes two. The cut to 10000 falls among the one-byte
    // letters, so it comes out the same whether bytes or characters are counted.
    const std::string long_text = std::string(11999, 'a') + "\xC3\xA9";
    script::run(s, {
                       {.id = "picture.altText",
                        .args = R"({"text": 5})",
                        .error = "bad parameters: `text` (string) is required"},
                       {.id = "object.altText",
                        .args = R"({"text": 5})",
                        .error = "bad parameters: `text`, `title` or `decorative` is required"},
                       {.id = "object.altText", .args = R"({"text": "A cat", "title": "Cat"})"},
                       {.id = "object.altText", .args = R"({"decorative": true, "text": 5})"},
                   });
    const auto* img = object_at(s, Pos::body(0, 1)).as<InlineObject::Image>();
    // The last step above sent a number as `text` next to `decorative`. The number is ignored and
    // the earlier description stays.
    EXPECT_EQ(img->alt, "A cat"); // the picture's own description
    EXPECT_TRUE(img->float_.alt.text.empty());
    EXPECT_EQ(img->float_.alt.title, "Cat");
    EXPECT_TRUE(img->float_.alt.decorative);
    ASSERT_TRUE(run(s, "object.altText", args_with("text", long_text)).ok());
    EXPECT_EQ(object_at(s, Pos::body(0, 1)).as<InlineObject::Image>()->alt.size(), 10000u);

    // On a shape the description goes into its placement.
    s.selection = session::Selection::caret(Pos::body(0, 7));
    ASSERT_TRUE(run(s, "object.altText", R"({"text": "Box"})").ok());
    EXPECT_EQ(object_at(s, Pos::body(0, 4)).as<InlineObject::Shape>()->float_.alt.text, "Box");

    // Reset goes back to the picture before the first pixel edit and drops the crop.
    s.selection = session::Selection::caret(Pos::body(0, 1));
    // The name is copied before the picture is altered, since both the reset and the change below
    // are compared with it.
    const std::string original = img->media;
    {
        // Writes to the document directly instead of running a command, to imitate the state a
        // pixel edit leaves: new media on the picture and a crop.
        auto para = s.document.para_mut(StoryRef::body(), Path{0});
        auto* edited = (*para)->object_at_mut(1)->as<InlineObject::Image>();
        edited->media = "image9.png";
        edited->crop[1] = 0.3f;
    }
    // The map leads from the edited media's name to the name it came from; the reset looks up the
    // picture's current media here.
    s.picture_originals["image9.png"] = original;
    ASSERT_TRUE(run(s, "picture.reset").ok());
    img = object_at(s, Pos::body(0, 1)).as<InlineObject::Image>();
    EXPECT_EQ(img->media, original);
    EXPECT_EQ(img->crop[1], 0);

    // Change: data first; bad data; no picture; then the new media is its own original.
    script::run(s, {
                       {.id = "picture.change",
                        .args = "{}",
                        .error = "bad parameters: `path` or `data` required"},
                       {.id = "picture.change",
                        .args = R"({"data": "***"})",
                        .error = "bad parameters: bad base64"},
                       {.id = "picture.change",
                        .args = args_with("data", b64("plain text")).c_str(),
                        .error = "not a supported image"},
                       {.id = "picture.change",
                        .args = args_with("data", b64(png(3, 3)), R"("path": "/nowhere")").c_str()},
                   });
    img = object_at(s, Pos::body(0, 1)).as<InlineObject::Image>();
    // The last step gave both `data` and a path that leads nowhere. It succeeded with new media,
    // so the data was taken and the path not needed.
    EXPECT_NE(img->media, original);
    EXPECT_EQ(img->w, 400); // the size stays
    ASSERT_TRUE(run(s, "picture.reset").ok());
    // A reset after a change stays with the replacement. Getting the first picture back here would
    // mean the change had kept the old picture's original.
    EXPECT_NE(object_at(s, Pos::body(0, 1)).as<InlineObject::Image>()->media, original);
}
