/*
 * Builds Word packages in memory from strings and hands them to the reader, so a test can state
 * its input as markup and look at the document that comes back. The string helpers nest: run-level
 * markup goes into a body, document_xml wraps the body, and read_body or read_parts adds the
 * package relationships, zips everything and reads it. Text is pasted in without escaping, so
 * callers pass markup that is already escaped, which also lets them plant entities or broken tags.
 * texts and para then look into the result.
 */
#pragma once
// Building small packages for the reader's tests and looking at what it read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core_zip/zip.hpp"
#include "scribola_docx/read.hpp"

namespace read_support {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

constexpr const char* W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash because rels_xml and the other helpers append only the last segment, as in REL +
// "styles".
constexpr const char* REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Entries are written in the order given, and tests that patch the archive by entry position
// depend on that. The checks are EXPECT and not ASSERT because a fatal gtest assertion can only
// stand in a function returning void.
inline std::string package_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    core_zip::Writer w;
    for (const auto& [name, data] : entries)
        EXPECT_TRUE(w.add(name, data));
    EXPECT_TRUE(w.finish());
    return w.take();
}

// The target lands inside an attribute value as it stands, so a caller can pass character
// references such as "&#10;" and have the parser turn them into real control characters.
inline std::string package_rels(const std::string& target = "word/document.xml") {
    return std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"") +
           REL + "officeDocument\" Target=\"" + target + "\"/></Relationships>";
}

// Only the prefixes w and r are declared here; a body that uses another one, such as mc or m, has
// to declare it itself.
inline std::string document_xml(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"") +
           W_NS + "\" xmlns:r=\"" + R_NS + "\"><w:body>" + body + "</w:body></w:document>";
}

inline scribola_docx::DocxResult<Document> read_body(const std::string& body, const std::string& doc_rels = "") {
    std::vector<std::pair<std::string, std::string>> parts = {{"_rels/.rels", package_rels()},
                                                              {"word/document.xml", document_xml(body)}};
    // With no relationships given the part is left out altogether, not written empty.
    if (!doc_rels.empty())
        parts.emplace_back("word/_rels/document.xml.rels", doc_rels);
    return scribola_docx::read::read(package_zip(parts));
}

inline scribola_docx::DocxResult<Document> read_parts(std::vector<std::pair<std::string, std::string>> parts) {
    // Added here, so the caller's list must not carry "_rels/.rels" itself, and its main part has
    // to be named word/document.xml.
    parts.emplace_back("_rels/.rels", package_rels());
    return scribola_docx::read::read(package_zip(parts));
}

// A relationships part: (id, type's last segment or a whole type, target) each.
inline std::string rels_xml(const std::vector<std::vector<std::string>>& rels) {
    std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : rels) {
        // A colon marks a whole type: "styles" becomes REL + "styles", while a full URL is used as
        // given.
        std::string type = r[1].find(':') == std::string::npos ? REL + r[1] : r[1];
        out += "<Relationship Id=\"" + r[0] + "\" Type=\"" + type + "\" Target=\"" + r[2] + "\"";
        // Rows need at least three strings; a fourth, such as "External", becomes the target mode.
        if (r.size() > 3)
            out += " TargetMode=\"" + r[3] + "\"";
        out += "/>";
    }
    return out + "</Relationships>";
}

// A complex field character in a run of its own.
inline std::string fld(const std::string& type, const std::string& rpr = "") {
    // The optional rpr is a whole w:rPr element and comes first in the run, where the format
    // expects it.
    return "<w:r>" + rpr + "<w:fldChar w:fldCharType=\"" + type + "\"/></w:r>";
}
inline std::string instr(const std::string& text, const std::string& rpr = "") {
    return "<w:r>" + rpr + "<w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}
inline std::string run(const std::string& text, const std::string& rpr = "") {
    return "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Looks at top-level paragraphs only. Tables are skipped, so an index into this list can differ
// from the index into the body.
inline std::vector<std::string> texts(const Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.body)
        if (const Paragraph* p = b->para())
            out.push_back(p->plain_text());
    return out;
}

// The block at i must exist and be a paragraph, since the pointer is followed unchecked. The
// reference points into d, so d has to outlive it.
inline const Paragraph& para(const Document& d, std::size_t i) { return *d.body[i]->para(); }

} // namespace read_support
