// The reader's entry on hand-made documents: the order of its checks, the
// story builder's characters and fields, the character budget; the
// encryption primitives, pictures and the summary information.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "core_base/bytes.hpp"
#include "internal.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_peer/rows.hpp"

namespace {

using namespace scribola_docbin;
using docbin_test::le16;
using docbin_test::le32;
using docbin_test::MiniDoc;
using Kind = DocbinError::Kind;
using scribola_doc::InlineObject;

std::vector<std::string> texts(const scribola_doc::Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            out.push_back(p->text);
    return out;
}

scribola_doc::Document read_ok(const std::string& bytes) {
    auto r = read_with_password(bytes, std::nullopt);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return r.ok() ? std::move(r).value() : scribola_doc::Document::new_();
}

TEST(Reader, FailuresInTheOrderOfTheChecks) {
    EXPECT_EQ(read_with_password("", std::nullopt).error().kind, Kind::NotCompoundFile);
    EXPECT_EQ(read_with_password("", std::nullopt)
                  .error()
                  .text()
                  .rfind("not a Word document (compound file): ", 0),
              0u);
    // A package renamed .doc is no compound file either.
    EXPECT_EQ(read_with_password(std::string("PK\x03\x04", 4) + std::string(100, 'x'), std::nullopt)
                  .error()
                  .kind,
              Kind::NotCompoundFile);
    auto none = read_with_password(docbin_test::cfb_with({{"Other", "x"}}), std::nullopt);
    EXPECT_EQ(none.error(), DocbinError::not_word("no WordDocument stream"));

    std::string word95 = docbin_test::fib();
    docbin_test::put16(word95, 0, 0xA5DC);
    EXPECT_EQ(
        read_with_password(docbin_test::cfb_with({{"WordDocument", word95}}), std::nullopt).error(),
        DocbinError::not_word("Word 6.0/95 format, only Word 97-2003 is supported"));

    // No table stream reads as empty, and then the Clx lies outside it.
    MiniDoc doc;
    doc.text = "Hello\r";
    auto no_table = read_with_password(
        docbin_test::cfb_with({{"WordDocument", doc.word_document()}}), std::nullopt);
    EXPECT_EQ(no_table.error(), DocbinError::malformed("Clx at 0+21 is outside the Table stream"));
    // The FIB names 1Table; only 0Table is there.
    std::string wd = doc.word_document();
    docbin_test::put16(wd, 10, 0x0200);
    auto other = read_with_password(
        docbin_test::cfb_with({{"WordDocument", wd}, {"0Table", doc.table()}}), std::nullopt);
    EXPECT_TRUE(other.ok());
    doc.words.emplace_back(67, 0);
    EXPECT_EQ(read_with_password(doc.bytes(), std::nullopt).error(),
              DocbinError::malformed("the FIB has no piece table (Clx)"));
}

// A WordDocument stream the file lists but whose sectors cannot be read
// counts as absent: the file is no Word document.
TEST(Reader, UnreadableTextStreamCountsAsAbsent) {
    MiniDoc doc;
    doc.text = "Hello\r";
    std::string wd = doc.word_document();
    wd.resize(8192, '\0'); // past the mini stream, in sectors of the FAT
    const std::string good = docbin_test::cfb_with({{"WordDocument", wd}, {"0Table", doc.table()}});
    ASSERT_TRUE(read_with_password(good, std::nullopt).ok());
    const std::size_t dir_at = (core_base::bytes::le32(good, 0x30) + 1) * 512;
    const std::size_t fat_at = (core_base::bytes::le32(good, 0x4C) + 1) * 512;
    std::size_t entry = 0; // the WordDocument stream's directory entry
    for (std::size_t e = 1; e * 128 < 512; ++e)
        if (core_base::bytes::le16(good, dir_at + e * 128) == 'W')
            entry = dir_at + e * 128;
    ASSERT_NE(entry, 0u);
    const std::uint32_t start = core_base::bytes::le32(good, entry + 0x74);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    for (const Case& c : std::vector<Case>{
             {"a FAT that loops", fat_at + start * 4, start},
             {"a chain past the file", fat_at + start * 4, 0x00FFFFFF},
             {"a chain that ends early", fat_at + start * 4, 0xFFFFFFFE},
         }) {
        std::string bad = good;
        docbin_test::put32(bad, c.at, c.value);
        auto r = read_with_password(bad, std::nullopt);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), DocbinError::not_word("no WordDocument stream")) << c.what << ": " << r.error().text();
        EXPECT_EQ(r.error().text(), "not a Word 97-2003 document: no WordDocument stream") << c.what;
    }
    // A size of about 1 TB is refused when the file is opened, and says so.
    std::string huge = good;
    docbin_test::put32(huge, entry + 0x78, 0xD4A51000); // 1,000,000,000,000 bytes
    docbin_test::put32(huge, entry + 0x7C, 0xE8);
    auto r = read_with_password(huge, std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "not a Word document (compound file): stream WordDocument is larger than the file");
}

// A Table or Data stream the file lists but whose sectors cannot be read
// counts as absent: the other Table stream is tried, and a document without
// its Data stream still gives its text.
TEST(Reader, UnreadableTableOrDataStreamCountsAsAbsent) {
    MiniDoc doc;
    doc.text = "Hello\r";
    std::string table = doc.table();
    table.resize(8192, '\0'); // past the mini stream, in sectors of the FAT
    const std::string data(8192, '\0');
    // The file with the chain of the stream whose name starts with `first`
    // looping on its first sector.
    auto looping = [](std::string bytes, char first) {
        const std::size_t dir_at = (core_base::bytes::le32(bytes, 0x30) + 1) * 512;
        const std::size_t fat_at = (core_base::bytes::le32(bytes, 0x4C) + 1) * 512;
        for (std::size_t e = 1; e * 128 < 512; ++e)
            if (core_base::bytes::le16(bytes, dir_at + e * 128) == first) {
                const std::uint32_t start = core_base::bytes::le32(bytes, dir_at + e * 128 + 0x74);
                docbin_test::put32(bytes, fat_at + start * 4, start);
                return bytes;
            }
        ADD_FAILURE() << "no stream starting with " << first;
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> streams;
        char broken;
        std::optional<DocbinError> want; // none: the text reads
    };
    for (const Case& c : std::vector<Case>{
             {"a Data stream that loops", {{"WordDocument", doc.word_document()}, {"0Table", doc.table()}, {"Data", data}},
              'D', std::nullopt},
             {"the named Table stream loops, the other one is there",
              {{"WordDocument", doc.word_document()}, {"0Table", table}, {"1Table", doc.table()}}, '0', std::nullopt},
             {"the only Table stream loops", {{"WordDocument", doc.word_document()}, {"0Table", table}}, '0',
              DocbinError::malformed("Clx at 0+21 is outside the Table stream")},
         }) {
        const std::string good = docbin_test::cfb_with(c.streams);
        ASSERT_EQ(texts(read_ok(good)), std::vector<std::string>{"Hello"}) << c.what;
        auto r = read_with_password(looping(good, c.broken), std::nullopt);
        if (!c.want) {
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
            EXPECT_EQ(texts(r.value()), std::vector<std::string>{"Hello"}) << c.what;
        } else {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error(), *c.want) << c.what << ": " << r.error().text();
        }
    }
}

TEST(Reader, EncryptionFlagsAndPasswords) {
    MiniDoc doc;
    doc.text = "Hello\r";
    std::string wd = doc.word_document();
    docbin_test::put16(wd, 10, 0x0100);
    const std::string bytes = docbin_test::cfb_with(
        {{"WordDocument", wd}, {"0Table", std::string("\x05\x00\x02\x00", 4)}});
    EXPECT_TRUE(is_encrypted(bytes));
    EXPECT_EQ(read_with_password(bytes, std::nullopt).error().text(),
              "this document is protected with a password");
    EXPECT_EQ(read_with_password(bytes, "pw").error(),
              DocbinError::encrypted("unknown encryption version 5.2"));
    // A 67-byte stream is never encrypted: it is read, and fails as an ordinary one.
    const std::string short_wd = docbin_test::cfb_with({{"WordDocument", wd.substr(0, 67)}});
    EXPECT_FALSE(is_encrypted(short_wd));
    EXPECT_EQ(read_with_password(short_wd, std::nullopt).error().kind, Kind::NotWordDocument);
    EXPECT_FALSE(is_encrypted("not a compound file"));
    // A password for a plain document is not used.
    EXPECT_EQ(texts(read_with_password(doc.bytes(), "unused").value()),
              std::vector<std::string>{"Hello"});
}

// The document as a password-protected file: RC4 CryptoAPI with a 128-bit
// key, each stream encrypted block by block from its first byte, the FIB's
// head and the encryption header then stored as they are.
std::string cryptoapi_file(MiniDoc doc, std::string_view password) {
    std::string salt(16, '\0');
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<char>(i * 17 + 3);
    crypt::Key key;
    key.kind = crypt::Key::Kind::CryptoApi;
    key.material = crypt::sha1(salt + crypt::utf16le(password).bytes());
    key.key_len = 16;
    const std::string verifier = "sixteen  bytes !";
    std::string check = verifier + crypt::sha1(verifier).bytes();
    crypt::Rc4(crypt::block_key(key, 0).bytes())
        .apply(reinterpret_cast<unsigned char*>(check.data()), check.size());
    std::string header(32, '\0');
    docbin_test::put32(header, 8, 0x6801);
    docbin_test::put32(header, 12, 0x8004);
    docbin_test::put32(header, 16, 128);
    const std::string head = le16(4) + le16(2) + le32(0x04) + le32(32) + header + le32(16) +
                             salt + check.substr(0, 16) + le32(20) + check.substr(16);
    doc.words.emplace_back(66, static_cast<std::uint32_t>(head.size()));
    std::string wd = doc.word_document();
    docbin_test::put16(wd, 10, 0x0100);
    std::string table = head + doc.table();
    auto encrypt = [&key](std::string& s, std::size_t clear) {
        const std::string kept = s.substr(0, clear);
        for (std::size_t at = 0; at < s.size(); at += 512)
            crypt::Rc4(crypt::block_key(key, static_cast<std::uint32_t>(at / 512)).bytes())
                .apply(reinterpret_cast<unsigned char*>(s.data() + at),
                       std::min<std::size_t>(512, s.size() - at));
        s.replace(0, clear, kept);
    };
    encrypt(wd, 68);
    encrypt(table, head.size());
    return docbin_test::cfb_with({{"WordDocument", wd}, {"0Table", table}});
}

TEST(Reader, EncryptedStreamsAreDecryptedOnTheReadersThread) {
    // A text stream of 8 MiB, which takes milliseconds to decrypt: the read
    // gives the plain document, and no thread is started while it reads,
    // watched from beside it the whole time for threads that were not there
    // before it began.
    MiniDoc doc;
    doc.text = "Secret text\r";
    doc.wd_size = std::size_t(8) << 20;
    const std::string bytes = cryptoapi_file(doc, "Tajn\xC3\xA9 heslo");
    EXPECT_TRUE(is_encrypted(bytes));
    EXPECT_EQ(read_with_password(bytes, "tajne heslo").error(), DocbinError::wrong_password());
    std::atomic<bool> watching{false}, done{false};
    std::set<std::string> started; // their ids
    std::thread watch([&] {
        const auto before = test_peer::threads_now();
        watching = true;
        while (!done.load())
            for (const auto& thread : test_peer::threads_now())
                if (!before.count(thread.first))
                    started.insert(thread.first);
    });
    while (!watching.load())
        std::this_thread::yield();
    for (int round = 0; round < 3; ++round) {
        auto r = read_with_password(bytes, "Tajn\xC3\xA9 heslo");
        EXPECT_TRUE(r.ok() && texts(r.value()) == std::vector<std::string>{"Secret text"})
            << (r.ok() ? "" : r.error().text());
    }
    done = true;
    watch.join();
    EXPECT_EQ(started.size(), 0u);
}

TEST(Reader, SpecialCharactersAndFields) {
    MiniDoc doc;
    doc.text = std::string("tab\tline\x0B"
                           "end\x1E"
                           "x\x1Fy\x80\x01\x03\r") +
               "\x13 PAGE \x14"
               "3\x15|\x13 hyperlink \"http://a.example/x\" \\l \"part\" \x14"
               "go\x15\r" +
               "\x13HYPERLINK \"http://b.example/#top\" \\l \"part\"\x14"
               "b\x15 \x13 OUTER \x13 INNER \x14"
               "i\x15 \x14"
               "o\x15 tail";
    const auto d = read_ok(doc.bytes());
    ASSERT_EQ(d.body.size(), 3u);
    const auto* p0 = d.body[0]->para();
    EXPECT_EQ(p0->text, "tab\tline\nend\xE2\x80\x91x\xC2\xADy\xE2\x82\xAC");
    const auto* p1 = d.body[1]->para();
    EXPECT_EQ(p1->text, "\xEF\xBF\xBC|go");
    ASSERT_EQ(p1->objects.size(), 1u);
    const auto* field = p1->objects[0].as<InlineObject::Field>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->instr, "PAGE");
    EXPECT_EQ(field->result, "3");
    EXPECT_EQ(p1->runs.back().props.link, "http://a.example/x#part");
    const auto* p2 = d.body[2]->para();
    // A story that ends inside a paragraph still gives it; nested fields belong to the outer one.
    EXPECT_EQ(p2->text, "b \xEF\xBF\xBC tail");
    EXPECT_EQ(p2->runs.front().props.link, "http://b.example/#top");
    const auto* outer = p2->objects[0].as<InlineObject::Field>();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->instr, "OUTER  INNER i");
    EXPECT_EQ(outer->result, "o");
}

// "HYPERLINK" followed by any white space, a no-break space too, is a link.
TEST(Reader, HyperlinkAfterANoBreakSpace) {
    MiniDoc doc;
    doc.text = "\x13HYPERLINK\xA0\"http://a.example/\"\x14x\x15\r";
    const auto d = read_ok(doc.bytes());
    ASSERT_EQ(d.body.size(), 1u);
    const auto* p = d.body[0]->para();
    EXPECT_EQ(p->text, "x");
    EXPECT_TRUE(p->objects.empty());
    EXPECT_EQ(p->runs.front().props.link, "http://a.example/");
}

// A field nested in another's result shows as its own result, never its
// instruction; a table of contents keeps its entries as paragraphs between
// a start and an end object, each entry a link with its page number a
// field; a field whose result runs past a paragraph end gives its
// instruction as an object and its result as text.
TEST(Reader, FieldsInResultsAndOverParagraphs) {
    MiniDoc doc;
    doc.text = std::string("\x13 REF a \x14x\x13 PAGE \x14" "7\x15y\x15\r") +
               "\x13 TOC \\o \"1-3\" \\h \x14\x13 HYPERLINK \\l \"_Toc1\" \x14One\t\x13 PAGEREF _Toc1 \\h \x14" "2\x15\x15\r" +
               "\x13 HYPERLINK \\l \"_Toc2\" \x14Two\t\x13 PAGEREF _Toc2 \\h \x14" "3\x15\x15\r\x15\r" +
               "\x13 QUOTE \x14" "a\rb\x15 end\r";
    const auto d = read_ok(doc.bytes());
    ASSERT_EQ(d.body.size(), 6u);
    const auto field_at = [&](std::size_t block, std::size_t n) {
        const auto* p = d.body[block]->para();
        return n < p->objects.size() ? &p->objects[n] : nullptr;
    };
    const auto* ref = field_at(0, 0)->as<InlineObject::Field>();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->instr, "REF a");
    EXPECT_EQ(ref->result, "x7y");
    const auto* first = d.body[1]->para();
    EXPECT_EQ(first->text, "\xEF\xBF\xBCOne\t\xEF\xBF\xBC");
    ASSERT_NE(field_at(1, 0)->as<InlineObject::FieldStart>(), nullptr);
    EXPECT_EQ(field_at(1, 0)->as<InlineObject::FieldStart>()->instr, "TOC \\o \"1-3\" \\h");
    EXPECT_EQ(field_at(1, 1)->as<InlineObject::Field>()->result, "2");
    EXPECT_EQ(first->runs[1].props.link, "#_Toc1");
    EXPECT_EQ(d.body[2]->para()->text, "Two\t\xEF\xBF\xBC");
    EXPECT_EQ(d.body[2]->para()->runs[0].props.link, "#_Toc2");
    ASSERT_NE(field_at(3, 0)->as<InlineObject::FieldEnd>(), nullptr);
    EXPECT_EQ(field_at(4, 0)->as<InlineObject::Field>()->instr, "QUOTE");
    EXPECT_EQ(d.body[4]->para()->text, "\xEF\xBF\xBC" "a");
    EXPECT_EQ(d.body[5]->para()->text, "b end");
}

TEST(Reader, UnreadablePicturesAreDroppedWithTenWarnings) {
    // Eleven picture characters without a picture location.
    MiniDoc doc;
    doc.text = std::string(11, '\x01') + "after\r";
    (void)test_peer::take_warnings();
    EXPECT_EQ(texts(read_ok(doc.bytes())), std::vector<std::string>{"after"});
    const auto warnings = test_peer::take_warnings();
    ASSERT_EQ(warnings.size(), 10u);
    EXPECT_EQ(
        warnings[3].message,
        "docbin: picture at CP 3 could not be read (or a picture cap was reached) and was dropped");
}

TEST(Reader, CharacterBudgetIsTwiceTheStream) {
    // Five pieces show the same 1000 bytes: a 2024-byte stream allows 4048 characters.
    MiniDoc doc;
    doc.text = std::string(1000, 'a');
    doc.repeat = 5;
    const auto d = read_ok(doc.bytes());
    EXPECT_EQ(texts(d), std::vector<std::string>{std::string(4048, 'a')});
}

TEST(Reader, SummaryInformation) {
    auto prop = [](std::uint32_t type, std::string body) {
        return le32(type) + le32(static_cast<std::uint32_t>(body.size())) + body;
    };
    // Code page 1251, a VT_LPSTR title in Cyrillic, a revision text, a VT_LPWSTR author.
    std::vector<std::pair<std::uint32_t, std::string>> props = {
        {1, le32(2) + le16(1251) + le16(0)},
        {2, prop(30, "\xCF\xF0\xE8\xE2\xE5\xF2" + std::string(2, '\0'))},
        {4, le32(31) + le32(7) + std::string("J\0a\0n\0a\0 \0K\0\0\0", 14) + std::string(2, '\0')},
        {9, prop(30, std::string("12\0\0", 4))},
    };
    std::string body;
    std::string index;
    const std::size_t head = 8 + 8 * props.size();
    for (const auto& [id, v] : props) {
        index += le32(id) + le32(static_cast<std::uint32_t>(head + body.size()));
        body += v;
        while (body.size() % 4)
            body += '\0';
    }
    const std::string section = le32(static_cast<std::uint32_t>(head + body.size())) +
                                le32(static_cast<std::uint32_t>(props.size())) + index + body;
    std::string s = le16(0xFFFE) + le16(0) + std::string(20, '\0') + le32(1);
    s += std::string("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
    s += le32(48) + section;
    auto core = summary_from_stream(s);
    ASSERT_TRUE(core);
    EXPECT_EQ(core->title, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    EXPECT_EQ(core->creator, "Jana K");
    EXPECT_EQ(core->revision, 12u);
    // The same stream with the code page 932 gives an empty title.
    std::string s932 = s;
    const std::size_t cp_at = s.find(le32(2) + le16(1251));
    s932.replace(cp_at + 4, 2, le16(932));
    EXPECT_EQ(summary_from_stream(s932)->title, "");
    // Single-byte titles decode through the document model's tables, which
    // keep the bytes a code page leaves undefined as themselves or U+FFFD.
    const std::size_t title_at = s.find("\xCF\xF0\xE8\xE2\xE5\xF2");
    for (auto [cp, bytes, want] : std::vector<std::tuple<std::uint16_t, std::string, std::string>>{
             {1252, "\x80\x81\x9F\xE9\xA0\xFF", "\u20AC\u0081\u0178\u00E9\u00A0\u00FF"},
             {1253, "\xC1\xAA\xE1xyz", "\u0391\uFFFD\u03B1xyz"},
             {874, "\xA1\xDBwxyz", "\u0E01\uFFFDwxyz"}}) {
        std::string t = s;
        t.replace(cp_at + 4, 2, le16(cp));
        t.replace(title_at, 6, bytes);
        EXPECT_EQ(summary_from_stream(t)->title, want) << cp;
    }
    EXPECT_FALSE(summary_from_stream(s.substr(0, 40)));

    MiniDoc doc;
    doc.text = "x\r";
    doc.streams.emplace_back("\x05SummaryInformation", s);
    EXPECT_EQ(read_ok(doc.bytes()).core->creator, "Jana K");
    MiniDoc plain;
    plain.text = "x\r";
    EXPECT_EQ(*read_ok(plain.bytes()).core, *scribola_doc::Document::new_().core);
}

TEST(Crypt, Rc4AndDigests) {
    // The published RC4 test vector: key "Key", plaintext "Plaintext".
    std::string data = "Plaintext";
    crypt::Rc4 rc4("Key");
    rc4.apply(reinterpret_cast<unsigned char*>(data.data()), 4);
    rc4.apply(reinterpret_cast<unsigned char*>(data.data() + 4), data.size() - 4);
    EXPECT_EQ(data, std::string("\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3", 9));
    EXPECT_EQ(crypt::md5("").bytes(),
              std::string("\xd4\x1d\x8c\xd9\x8f\x00\xb2\x04\xe9\x80\x09\x98\xec\xf8\x42\x7e", 16));
    EXPECT_EQ(crypt::utf16le("a\xC5\xBE").bytes(), std::string("a\0\x7E\x01", 4));
    EXPECT_TRUE(crypt::same_bytes("abc", "abc"));
    EXPECT_FALSE(crypt::same_bytes("abc", "abd"));
}

TEST(Crypt, HeaderChecks) {
    auto capi = [](std::uint32_t flags, std::uint32_t header, std::uint32_t alg, std::uint32_t hash,
                   std::uint32_t bits, std::uint32_t salt = 16, std::uint32_t vhash = 20,
                   std::size_t total = 0) {
        std::string t = le16(4) + le16(2) + le32(flags) + le32(header);
        std::string h(header, '\0');
        docbin_test::put32(h, 8, alg);
        docbin_test::put32(h, 12, hash);
        docbin_test::put32(h, 16, bits);
        t += h;
        t += le32(salt) + std::string(16, '\0') + std::string(16, '\0') + le32(vhash) +
             std::string(20, '\0');
        return total ? t.substr(0, total) : t;
    };
    const struct {
        std::string table;
        DocbinError want;
    } cases[] = {
        {"\x01\x00", DocbinError::malformed("the encryption header is truncated")},
        {le16(1) + le16(1) + std::string(40, '\0'),
         DocbinError::malformed("the encryption header is truncated")},
        {le16(4) + le16(4) + std::string(100, '\0'),
         DocbinError::encrypted("unknown encryption version 4.4")},
        {capi(0x14, 32, 0, 0, 0),
         DocbinError::encrypted("the document uses an external encryption provider")},
        {capi(0x24, 32, 0, 0, 0),
         DocbinError::encrypted(
             "this Word 97-2003 file claims AES encryption, which is only defined for the newer "
             "encrypted-package format; it can't be opened")},
        {capi(0x00, 32, 0, 0, 0), DocbinError::encrypted("unknown encryption header")},
        {capi(0x04, 31, 0, 0, 0), DocbinError::malformed("the encryption header has a bad size")},
        {capi(0x04, 32, 0x660E, 0, 0), DocbinError::encrypted("encryption algorithm 0x660E")},
        {capi(0x04, 32, 0x6801, 0x8003, 0), DocbinError::encrypted("hash algorithm 0x8003")},
        {capi(0x04, 32, 0x6801, 0x8004, 44), DocbinError::encrypted("a 44-bit key")},
        {capi(0x04, 32, 0, 0, 0, 8), DocbinError::malformed("the encryption salt has a bad size")},
        {capi(0x04, 32, 0, 0, 0, 16, 16),
         DocbinError::encrypted("a verifier hash that is not SHA-1")},
        // The salt size is right, the stream ends inside the salt itself.
        {capi(0x04, 32, 0, 0, 0, 16, 20, 12 + 32 + 14),
         DocbinError::malformed("the encryption header is truncated")},
        {capi(0x04, 32, 0, 0, 0, 8, 20, 12 + 32 + 14),
         DocbinError::malformed("the encryption salt has a bad size")},
        {capi(0x04, 32, 0, 0, 0, 16, 20, 12 + 32 + 50),
         DocbinError::malformed("the encryption header is truncated")},
        {capi(0x04, 32, 0, 0, 0), DocbinError::wrong_password()},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = crypt::open_encryption(0, 0, c.table, "pw");
        ASSERT_FALSE(r.ok()) << c.want.text();
        EXPECT_EQ(r.error(), c.want);
    }
}

TEST(Crypt, KeysAndStreamDecryption) {
    // A 40-bit CryptoAPI key is padded to 16 bytes; block keys differ per block.
    crypt::Key key;
    key.kind = crypt::Key::Kind::CryptoApi;
    key.material = crypt::sha1("base");
    key.key_len = 5;
    EXPECT_EQ(crypt::block_key(key, 0).bytes().size(), 16u);
    EXPECT_EQ(crypt::block_key(key, 0).bytes().substr(5), std::string(11, '\0'));
    EXPECT_NE(crypt::block_key(key, 0).bytes(), crypt::block_key(key, 1).bytes());

    // Decrypting keeps the bytes before the start and continues no keystream
    // across blocks: for every kind of key, and for a short stream, one of a
    // few whole blocks and a part, and a long one (its last block a partial
    // one).
    crypt::Key rc4_key;
    rc4_key.kind = crypt::Key::Kind::Rc4;
    rc4_key.material = crypt::md5("truncated hash");
    crypt::Key wide = key;
    wide.key_len = 16;
    for (const crypt::Key* k : {&key, &wide, &rc4_key})
        for (const std::size_t size :
             {std::size_t(1100), std::size_t(4 * 512 * 2 + 100), std::size_t(3 << 20) + 77}) {
            std::string plain(size, '\0');
            for (std::size_t i = 0; i < size; ++i)
                plain[i] = static_cast<char>(i * 7 + i / 512);
            std::string s = plain;
            for (std::size_t at = 0; at < s.size(); at += 512) {
                crypt::Rc4 rc4(crypt::block_key(*k, static_cast<std::uint32_t>(at / 512)).bytes());
                rc4.apply(reinterpret_cast<unsigned char*>(s.data() + at),
                          std::min<std::size_t>(512, s.size() - at));
            }
            const std::string head = "FIB-HEAD";
            s.replace(0, head.size(), head);
            crypt::decrypt_stream(*k, s, head.size());
            EXPECT_EQ(s.substr(0, head.size()), head);
            EXPECT_TRUE(s.substr(head.size()) == plain.substr(head.size()))
                << size << " bytes, key length " << k->key_len;
        }

    // XOR obfuscation: the stored key and verifier select the password; a byte that is 0
    // or equal to the key byte is stored as it is. The key of a password is
    // the value lKey holds.
    const std::uint32_t lkey = crypt::xor_key("secret");
    EXPECT_EQ(lkey >> 16, crypt::xor_key16("secret"));
    EXPECT_EQ(lkey & 0xFFFF, crypt::xor_verifier("secret"));
    EXPECT_EQ(crypt::open_encryption(0x8000, lkey, "", "wrong").error(),
              DocbinError::wrong_password());
    EXPECT_EQ(crypt::open_encryption(0x8000, lkey, "", "").error(), DocbinError::wrong_password());
    auto x = crypt::open_encryption(0x8000, lkey, "", "secret");
    ASSERT_TRUE(x.ok());
    // Only the first 15 characters count.
    EXPECT_TRUE(crypt::open_encryption(0x8000, crypt::xor_key("abcdefghijklmno"), "", "abcdefghijklmnopqrst").ok());
    std::string stream = std::string("\0", 1) + "abcdefghijklmnopq";
    const std::string& a = x->material.bytes();
    stream[2] = a[2];
    const std::string before = stream;
    crypt::decrypt_stream(*x, stream, 0);
    EXPECT_EQ(stream[0], '\0');
    EXPECT_EQ(stream[2], a[2]);
    EXPECT_EQ(stream[1], static_cast<char>(before[1] ^ a[1]));
}

TEST(Crypt, InterleavedBlocksMatchOneCipherPerBlock) {
    // Blocks are decrypted eight at a time with their keys interleaved, and
    // the rest one by one: every count of whole blocks up to one past a full
    // group, with and without a short last block, must equal one cipher keyed
    // anew per block. So must a stream that lay in runs cutting groups apart
    // and ending inside blocks, taken into a buffer of its own as the reader
    // takes the text stream. A 56-bit key takes the key schedule that walks
    // a key of any length.
    crypt::Key rc4_key;
    rc4_key.kind = crypt::Key::Kind::Rc4;
    rc4_key.material = crypt::md5("truncated hash");
    crypt::Key capi;
    capi.kind = crypt::Key::Kind::CryptoApi;
    capi.material = crypt::sha1("base");
    crypt::Key capi40 = capi, capi56 = capi;
    capi40.key_len = 5;
    capi56.key_len = 7;
    // Block keys come from one digest block padded once when the material
    // and the block number leave room for the padding (51 bytes of material
    // at most), and from the digest's own padding past that.
    crypt::Key rc4_51 = rc4_key, rc4_52 = rc4_key, capi_51 = capi, capi_52 = capi;
    rc4_51.material = crypt::Secret(std::string(51, 'm'));
    rc4_52.material = crypt::Secret(std::string(52, 'm'));
    capi_51.material = crypt::Secret(std::string(51, 'c'));
    capi_52.material = crypt::Secret(std::string(52, 'c'));
    constexpr std::size_t HEAD = 68;
    for (const crypt::Key* k :
         {&rc4_key, &capi, &capi40, &capi56, &rc4_51, &rc4_52, &capi_51, &capi_52})
        for (std::size_t blocks = 0; blocks <= 9; ++blocks)
            for (const std::size_t tail : {std::size_t(0), std::size_t(100)}) {
                const std::size_t size = blocks * 512 + tail;
                if (size == 0)
                    continue;
                std::string plain(size, '\0');
                for (std::size_t i = 0; i < size; ++i)
                    plain[i] = static_cast<char>(i * 13 + i / 512);
                std::string stored = plain;
                for (std::size_t at = 0; at < size; at += 512) {
                    crypt::Rc4 rc4(
                        crypt::block_key(*k, static_cast<std::uint32_t>(at / 512)).bytes());
                    rc4.apply(reinterpret_cast<unsigned char*>(stored.data() + at),
                              std::min<std::size_t>(512, size - at));
                }
                // What the reader sees: the first bytes as they are stored.
                std::string want = plain;
                want.replace(0, std::min(HEAD, size), stored, 0, std::min(HEAD, size));
                const std::string what = std::to_string(size) + " bytes, key length " +
                                         std::to_string(k->key_len) + ", material " +
                                         std::to_string(k->material.bytes().size());

                std::string in_place = stored;
                crypt::decrypt_stream(*k, in_place, HEAD);
                EXPECT_TRUE(in_place == want) << "in place, " << what;

                std::vector<std::string_view> runs;
                for (std::size_t at = 0, cut = 0; at < size; ++cut) {
                    const std::size_t n = std::min<std::size_t>(cut % 2 ? 700 : 1024, size - at);
                    runs.push_back(std::string_view(stored).substr(at, n));
                    at += n;
                }
                bin::Stream in_runs{runs};
                crypt::decrypt_stream(*k, in_runs.own(), HEAD);
                ASSERT_EQ(in_runs.size(), size);
                EXPECT_TRUE(in_runs.copy(0, size) == want) << "in runs, " << what;
            }
}

TEST(Media, NamesBudgetAndSignatures) {
    media::Pictures store;
    EXPECT_EQ(media::register_picture(store, "png!", "png", false), "image1.png");
    EXPECT_EQ(media::register_picture(store, "emf!", "emf", false), "image2.emf");
    store.limit = 10;
    EXPECT_EQ(media::register_picture(store, "too big", "png", false), std::nullopt);
    EXPECT_EQ(media::register_picture(store, "ok", "png", false), "image3.png");
    EXPECT_EQ(store.remaining(), 0u);
    store.limit = 1000;
    (void)test_peer::take_warnings();
    for (int i = 0; i < 11; ++i)
        (void)media::register_picture(store, "p", "pict", true);
    EXPECT_EQ(store.format_warnings, 11u);
    const auto warnings = test_peer::take_warnings();
    ASSERT_EQ(warnings.size(), 10u);
    EXPECT_EQ(warnings[0].target, "scribola_docbin::media");
    EXPECT_EQ(warnings[0].message, "docbin: picture `image4.pict` is in a format Scribola can't "
                                   "draw (pict); it shows as a placeholder");

    const std::pair<std::string, std::optional<std::size_t>> starts[] = {
        {"\x89PNGrest", 0},
        {std::string(8, '\0') + "\xFF\xD8\xFF\xE0", 8},
        {std::string(22, 'x') + "GIF89a", 22},
        {std::string(32, 'x') + "BM", 32},
        {std::string(40, 'x'), std::nullopt},
    };
    for (const auto& [bytes, want] : starts)
        EXPECT_EQ(media::find_image_start(bytes), want);
    EXPECT_EQ(media::image_kind("\xFF\xD8\xFF"), "jpeg");
    EXPECT_EQ(media::image_kind("GIF8"), "gif");
    EXPECT_EQ(media::image_kind("xx"), "bmp");
}

TEST(OfficeArt, BlipsAndShapes) {
    auto rec = [](std::uint16_t ver_inst, std::uint16_t type, std::string data) {
        return le16(ver_inst) + le16(type) + le32(static_cast<std::uint32_t>(data.size())) + data;
    };
    const std::string png = "\x89PNG-bytes";
    // A PNG BLIP: 16-byte UID, tag, the picture.
    const std::string blip = rec(0x6E00, 0xF01E, std::string(16, 'u') + "\xFF" + png);
    auto pic = officeart::decode_blip({std::string_view(blip).substr(8), 0x6E0, 0xF01E}, 1000);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->bytes, png);
    EXPECT_EQ(pic->format, "png");
    EXPECT_FALSE(officeart::decode_blip({std::string_view(blip).substr(8), 0x6E0, 0xF01E}, 5));
    // A PICT stays as it is and is marked as not drawable.
    const std::string pict_head =
        le32(4) + std::string(24, '\0') + le32(4) + std::string("\x01\x00", 2);
    auto pict =
        officeart::decode_blip({std::string(16, 'u') + pict_head + "PICT", 0x542, 0xF01C}, 1000);
    ASSERT_TRUE(pict);
    EXPECT_EQ(pict->format, "pict");
    EXPECT_TRUE(pict->not_drawable);
    // A DIB with a header size of 11 gives nothing; a 24-bit one becomes a PNG.
    EXPECT_FALSE(officeart::decode_blip(
        {std::string(17, 'u') + le32(11) + std::string(40, '\0'), 0x7A8, 0xF01F}, 1000));
    std::string dib = le32(40) + le32(2) + le32(1) + le16(1) + le16(24) + le32(0) + le32(8) +
                      std::string(16, '\0');
    dib += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);
    auto bmp = officeart::decode_blip({std::string(17, 'u') + dib, 0x7A8, 0xF01F}, 100000);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->format, "png");
    EXPECT_FALSE(bmp->not_drawable);
    // A BLIP that is not embedded is read from the delay stream at foDelay.
    std::string fbse(36, '\0');
    docbin_test::put32(fbse, 20, static_cast<std::uint32_t>(blip.size()));
    docbin_test::put32(fbse, 28, 4);
    EXPECT_EQ(officeart::blip_data(fbse, bin::Stream("xxxx" + blip), 1000)->bytes, png);
    docbin_test::put32(fbse, 28, 4000);
    EXPECT_FALSE(officeart::blip_data(fbse, bin::Stream("xxxx" + blip), 1000));

    // Shape values: flips, crop clamped, the description.
    std::string opt =
        le16(0x0102) + le32(0x18000) + le16(0x0103) + le32(0xFFFF0000u) + le16(0x8381) + le32(6);
    opt += std::string("A\0b\0\0\0", 6);
    const std::string sp = rec(0x0C02, 0xF00A, le32(1025) + le32(0xC0)) + rec(0x0033, 0xF00B, opt);
    std::uint32_t budget = 100;
    const auto s = officeart::read_shape(sp, budget);
    EXPECT_EQ(s.spid, 1025u);
    EXPECT_EQ(s.shape_type, 0xC0);
    EXPECT_EQ(s.flags, 0xC0u);
    EXPECT_FLOAT_EQ(s.crop[0], 0.99f);
    EXPECT_FLOAT_EQ(s.crop[2], 0.0f);
    EXPECT_EQ(s.description, "Ab");
    // Groups nested deeper than 11 levels are left out.
    std::string nested = rec(0x000F, 0xF004, "");
    for (int k = 0; k < 13; ++k)
        nested = rec(0x000F, 0xF003, rec(0x000F, 0xF004, "") + nested);
    budget = 1000;
    auto g = officeart::read_group(std::string_view(nested).substr(8), 0, budget);
    ASSERT_TRUE(g);
    int depth = 0;
    for (const officeart::Node* n = &*g; !n->children.empty(); n = &n->children.back())
        ++depth;
    EXPECT_EQ(depth, 11);
    EXPECT_TRUE(officeart::read_drawing_group("1234567").main.empty());
}

} // namespace
