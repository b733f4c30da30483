/*
 * Checks how packages are opened, looked up and written back, with small packages built in memory
 * instead of files on disk. The zip tests write an archive through a helper, patch names or header
 * bytes where a case needs something the writer would not produce, and hand the result to the
 * opener. Lookup, content type and relationship tests skip the zip and build a package straight
 * from a map of names to texts. Several expected values pin limits and exact error texts, so
 * changing a limit or a message in the library means changing it here too.
 */
#include <gtest/gtest.h>

#include "core_zip/zip.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"
#include "test_peer/warnings.hpp"

namespace {

namespace package = scribola_docx::package;

// Entries go in by the order given, which the duplicate-name case relies on. The checks are EXPECT
// because ASSERT returns without a value and cannot stand in a function that returns one.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
    core_zip::Writer w;
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(w.add(name, data));
    // A zip ends with its central directory, so the writer is finished before its bytes are taken.
    EXPECT_TRUE(w.finish());
    return w.take();
}

std::string text_of(const std::vector<std::uint8_t>* v) {
    return v ? std::string(v->begin(), v->end()) : "<none>";
}

package::Package pkg_of(std::map<std::string, std::string> parts) {
    std::map<std::string, std::vector<std::uint8_t>> m;
    for (auto& [k, v] : parts)
        m[k] = std::vector<std::uint8_t>(v.begin(), v.end());
    return package::Package::from_parts(std::move(m));
}

// Renames entries after writing, for names the writer refuses.
std::string rename_entry(std::string zip, const std::string& from, const std::string& to) {
    // Both names must have the same length: the name lengths and offsets stored in the headers
    // then still hold. The CRC covers the entry's data and not its name, so it stays right as
    // well.
    EXPECT_EQ(from.size(), to.size());
    // A name stands in the local header and again in the central directory, so the loop replaces
    // each occurrence. Stepping past the replacement keeps it from being searched again.
    for (std::size_t at = 0; (at = zip.find(from, at)) != std::string::npos; at += from.size())
        zip.replace(at, from.size(), to);
    return zip;
}

TEST(OpenZip, PartsLimitsAndUnreadableEntries) {
    // Leading slashes go; the later of two equal names wins; directories are skipped.
    std::string zip = rename_entry(zip_of({{"xword/document.xml", "first"}, {"word/document.xml", "second"},
                                           {"dir_", ""}}),
                                   "xword/", "/word/");
    zip = rename_entry(zip, "dir_", "dir/");
    auto pkg = package::open_zip(zip);
    ASSERT_TRUE(pkg) << pkg.error().text();
    // Three entries leave one part: "/word/document.xml" loses its slash and meets the entry of
    // the same name, and "dir/" holds no part.
    ASSERT_EQ(pkg->parts.size(), 1u);
    EXPECT_EQ(text_of(pkg->parts.begin()->second.get()), "second");

    // A bad CRC costs only that part, with a warning.
    std::string bad = zip_of({{"a.xml", "aaaa"}, {"b.xml", "bbbb"}});
    // The first central directory record belongs to a.xml, and its CRC-32 starts 16 bytes in.
    // Flipping one bit there leaves the data whole but makes the checksum disagree.
    bad[bad.find("PK\x01\x02") + 16] ^= 1;
    // Warnings left by earlier opens are taken out first, so the count of one below belongs to
    // this open.
    test_peer::take_warnings();
    auto partial = package::open_zip(bad);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->parts.size(), 1u);
    auto warnings = test_peer::take_warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "docx: zip entry a.xml unreadable: invalid Zip archive: Invalid checksum");
    EXPECT_EQ(package::find_part_ci(*partial, "a.xml"), nullptr);

    EXPECT_EQ(package::open_zip("not a zip").error().text(),
              "not a valid zip package: invalid Zip archive: Could not find EOCD");
}

TEST(OpenZip, SizeLimits) {
    // A declared size past 256 MiB fails the whole open; the texts name the part whole.
    const std::string big = "word/media/" + std::string(55, 'b') + ".png";
    std::string zip = zip_of({{big, "x"}});
    std::size_t central = zip.find("PK\x01\x02");
    // 256 MiB is 268,435,456 bytes, so this is one byte past it, while the entry really holds a
    // single byte.
    std::uint32_t declared = 268'435'457;
    // The uncompressed size sits 24 bytes into the central record, low byte first: 268,435,457 is
    // 0x10000001 and goes in as 01 00 00 10.
    for (int i = 0; i < 4; ++i)
        zip[central + 24 + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    EXPECT_EQ(package::open_zip(zip).error().text(), "limit exceeded: part " + big + " declares 268435457 bytes");

    // A bomb: what comes out counts, whatever was declared.
    std::string bomb(package::MAX_PART + 1, '\0');
    const std::string bomb_name = "word/" + std::string(61, 'm') + ".xml";
    std::string bomb_zip = zip_of({{bomb_name, bomb}});
    // The text of zeros is no longer needed once zipped; clearing and shrinking asks for its
    // memory back before the open decompresses the part again.
    bomb.clear();
    bomb.shrink_to_fit();
    std::size_t c = bomb_zip.find("PK\x01\x02");
    // The declared size becomes 10 bytes (0A 00 00 00), which passes a check of declared sizes, so
    // the refusal has to come from counting the bytes as they are decompressed.
    for (int i = 0; i < 4; ++i)
        bomb_zip[c + 24 + i] = i == 0 ? 10 : 0;
    EXPECT_EQ(package::open_zip(bomb_zip).error().text(),
              "limit exceeded: part " + bomb_name + " decompresses past the size limit");

    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 20001; ++i)
        many.emplace_back("p" + std::to_string(i), "");
    EXPECT_EQ(package::open_zip(zip_of(many)).error().text(), "limit exceeded: 20001 zip entries");
    // Without the last entry 20,000 remain, and that number still opens: the limit itself is
    // allowed.
    many.pop_back();
    EXPECT_TRUE(package::open_zip(zip_of(many)));
}

TEST(Package, FindPartIgnoringCase) {
    // The last two names differ in case alone. In byte order "Word/a.xml" sorts before
    // "word/A.xml", and the lookup with "WORD/A.XML" is expected to give the former.
    auto pkg = pkg_of({{"word/document.xml", "d"}, {"Word/a.xml", "1"}, {"word/A.xml", "2"}});
    for (const char* q : {"/word/document.xml", "//word/document.xml", "WORD/Document.XML"})
        EXPECT_EQ(text_of(package::find_part_ci(pkg, q)), "d") << q;
    EXPECT_EQ(text_of(package::find_part_ci(pkg, "WORD/A.XML")), "1");
    EXPECT_EQ(package::find_part_ci(pkg, "word/missing.xml"), nullptr);
}

TEST(Package, ContentTypes) {
    // Covers the matching rules in one table: an Override beats the Default of its extension, the
    // first of two equal Overrides wins, and an extension written with a dot matches nothing. The
    // element named Other still counts as a default for xml, so its attributes decide and not its
    // name.
    auto pkg = pkg_of({{"[Content_Types].xml",
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
                        "<Default Extension=\".gif\" ContentType=\"image/gif\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"main\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"second\"/>"
                        "<Override PartName=\"/noext\" ContentType=\"plain\"/>"
                        "<Other Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "</Types>"}});
    auto ct = package::read_content_types(pkg);
    EXPECT_EQ(package::content_type_of(ct, "/Word/Media/Image1.PNG").value_or(""), "image/png");
    EXPECT_EQ(package::content_type_of(ct, "word/document.xml").value_or(""), "main");
    EXPECT_EQ(package::content_type_of(ct, "noext").value_or(""), "plain");
    EXPECT_EQ(package::content_type_of(ct, "a.gif").value_or("none"), "none");
    EXPECT_EQ(package::content_type_of(ct, "x.xml").value_or(""), "application/xml");
}

TEST(Relationships, ResolveTargets) {
    // Eleven elements give nine relationships: the lower-case element name and the one without an
    // Id drop out, while a foreign prefix does no harm. Number 6 climbs past the root and stops
    // there, giving "a.xml". An internal target loses its fragment, an external one keeps it, and
    // "Externally" does not count as external.
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"1\" Type=\"t\" Target=\"media/image1.png\"/>"
        "<Relationship Id=\"2\" Target=\"../customXml/item1.xml\"/>"
        "<Relationship Id=\"3\" Target=\"/word/styles.xml\"/>"
        "<Relationship Id=\"4\" Target=\"./media//a.png\"/>"
        "<Relationship Id=\"5\" Target=\"media/image1.png#x\"/>"
        "<Relationship Id=\"6\" Target=\"../../a.xml\"/>"
        "<Relationship Id=\"7\" Target=\"http://x/#f\" TargetMode=\"EXTERNAL\"/>"
        "<Relationship Id=\"8\" Target=\"b.xml\" TargetMode=\"Externally\"/>"
        "<pr:Relationship xmlns:pr=\"urn:x\" Id=\"9\" Target=\"c.xml\"/>"
        "<relationship Id=\"10\" Target=\"d.xml\"/>"
        "<Relationship Target=\"noid.xml\"/>"
        "</Relationships>";
    // The stored name differs in case from the one derived from "word/document.xml", so the
    // relationships part must be found regardless of case.
    auto pkg = pkg_of({{"Word/_Rels/Document.xml.rels", rels},
                       {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Target=\"word/document.xml\"/></Relationships>"}});
    auto got = package::read_rels(pkg, "word/document.xml");
    std::vector<std::string> targets;
    for (const auto& r : got)
        targets.push_back(r.target + (r.external ? " (ext)" : ""));
    EXPECT_EQ(targets, (std::vector<std::string>{"word/media/image1.png", "customXml/item1.xml",
                                                 "word/styles.xml", "word/media/a.png",
                                                 "word/media/image1.png", "a.xml", "http://x/#f (ext)",
                                                 "word/b.xml", "word/c.xml"}));
    EXPECT_EQ(got[0].type, "t");
    // A missing Type gives an empty string and does not drop the relationship.
    EXPECT_EQ(got[1].type, "");
    // An empty source name stands for the package itself, whose relationships lie in "_rels/.rels"
    // and resolve from the root.
    auto top = package::read_rels(pkg, "");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].target, "word/document.xml");
    // The source's own directory is taken as the package names it.
    auto odd = pkg_of({{"a/../word/_rels/document.xml.rels",
                        "<Relationships><Relationship Id=\"r\" Target=\"x.xml\"/>"
                        "<Relationship Id=\"s\" Target=\"../y.xml\"/></Relationships>"}});
    auto from_odd = package::read_rels(odd, "a/../word/document.xml");
    ASSERT_EQ(from_odd.size(), 2u);
    EXPECT_EQ(from_odd[0].target, "a/../word/x.xml");
    // "../" takes one segment, "word", off the source's directory; the ".." already in that
    // directory stays as written.
    EXPECT_EQ(from_odd[1].target, "a/../y.xml");
    EXPECT_EQ(package::rels_part_name("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(package::rels_part_name(""), "_rels/.rels");
}

TEST(Relationships, AddAndWrite) {
    scribola_docx::write::PartRels table;
    // An equal type, target and external flag give back the existing id; a changed flag alone
    // makes a new relationship, so the table ends with two.
    EXPECT_EQ(package::add_relationship(table, "t", "a", false), "rId1");
    EXPECT_EQ(package::add_relationship(table, "t", "a", false), "rId1");
    EXPECT_EQ(package::add_relationship(table, "t", "a", true), "rId2");
    EXPECT_EQ(table.rels.size(), 2u);
    std::string out = package::write_rels({{"rId1", "t", "http://x?a&b", true}});
    EXPECT_EQ(out, std::string(scribola_docx::xml::XML_DECLARATION) +
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"t\" Target=\"http://x?a&amp;b\" TargetMode=\"External\"/>"
                       "</Relationships>");
    auto roots = scribola_docx::write::root_namespaces();
    ASSERT_EQ(roots.size(), 30u);
    EXPECT_EQ(roots.front().first, "xmlns:w");
    // The last entry is an attribute and not a namespace: it lists prefixes that a reader may
    // ignore, so callers must not treat the list as declarations throughout.
    EXPECT_EQ(roots.back(), (std::pair<std::string, std::string>{"mc:Ignorable", "w14 w15 wp14"}));
}

TEST(Relationships, KeptPartsRecord) {
    // Of these R lines two survive, rId1 and rId2. The first comes before its part's P line, "dup"
    // repeats an id, and the last two have five and seven fields where six are needed. A
    // lower-case "e" reads as internal, and a carriage return before the line feed is tolerated.
    std::string record = "R\tword/a.xml\trId0\tt\tx\tI\n"
                         "P\tword/a.xml\tct/a\n"
                         "P\tword/a.xml\tct/second\n"
                         "R\tword/a.xml\trId1\tt\tx.png\te\n"
                         "R\tword/a.xml\trId1\tt\tdup\tE\n"
                         "R\tword/a.xml\trId2\tt\thttp://x\tE\r\n"
                         "R\tword/a.xml\trId3\tt\tfive\n"
                         "R\tword/a.xml\trId4\tt\tseven\tE\tx\n";
    for (int i = 0; i < 1030; ++i)
        record += "R\tword/b.xml\tr" + std::to_string(i) + "\tt\tx\tI\n";
    // The P line goes in front of the first relationship of word/b.xml, since a relationship
    // counts only after its part is known.
    record.insert(record.find("R\tword/b.xml"), "P\tword/b.xml\tct/b\n");
    auto kept = package::parse_kept_parts(record);
    ASSERT_EQ(kept.size(), 2u);
    const auto& a = kept.at("word/a.xml");
    EXPECT_EQ(a.content_type, "ct/a");
    ASSERT_EQ(a.rels.size(), 2u);
    EXPECT_FALSE(a.rels[0].external);
    EXPECT_TRUE(a.rels[1].external);
    // 1,030 distinct ids went in, so the excess of six is dropped and the part itself is kept. The
    // number of parts is capped the same way below, 4,100 down to 4,096.
    EXPECT_EQ(kept.at("word/b.xml").rels.size(), 1024u);
    std::string parts;
    for (int i = 0; i < 4100; ++i)
        parts += "P\tp" + std::to_string(i) + "\tc\n";
    EXPECT_EQ(package::parse_kept_parts(parts).size(), 4096u);
}

TEST(Flavor, FromExtension) {
    using scribola_docx::Flavor;
    EXPECT_EQ(scribola_docx::flavor_from_ext("docx"), Flavor::Document);
    EXPECT_EQ(scribola_docx::flavor_from_ext("DocX"), Flavor::Document);
    EXPECT_EQ(scribola_docx::flavor_from_ext("dotm"), Flavor::MacroTemplate);
    // The extension is compared whole and without its dot; case is the one freedom, so a stray
    // space or a further letter gives no flavor.
    for (const char* no : {".docx", "docx ", "doc", "docxx", ""})
        EXPECT_FALSE(scribola_docx::flavor_from_ext(no)) << no;
    EXPECT_TRUE(scribola_docx::holds_macros(Flavor::MacroDocument));
    EXPECT_FALSE(scribola_docx::holds_macros(Flavor::Template));
}

} // namespace
