// The account signature: kept in the cache as handed over, and placed at
// the start of a new message.
#include "core_mail/signature.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core_mail/cache.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

// The steps share one cache and build on each other. The last step breaks the database, so a check
// that needs a working one has to come before it.
TEST(Signature, SavedAsHandedOverAndRemovedWhenBlank) {
    test_peer::TempDir dir("sevo-signature");
    auto opened = cache::open(dir.path());
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const cache::Cache& c = *opened;

    // An account with nothing saved is a success holding no value, not an error.
    EXPECT_EQ(signature::load(c, "a1").value(), std::nullopt);
    ASSERT_TRUE(signature::save(c, "a1", "<p>Jana</p>").ok());
    // The second save for a1 replaces the first, and the spaces and newline around the text must
    // come back unchanged.
    ASSERT_TRUE(signature::save(c, "a1", "  <p>Jana N.</p>\n").ok());
    ASSERT_TRUE(signature::save(c, "a2", "<b>Petr</b>").ok());
    EXPECT_EQ(signature::load(c, "a1").value(), "  <p>Jana N.</p>\n");
    EXPECT_EQ(signature::load_shown(c, "a2").value(), "<b>Petr</b>");

    // Blank in the Unicode sense too (a no-break space, an ideographic space).
    ASSERT_TRUE(signature::save(c, "a1", " \n\u00a0\u3000\t").ok());
    // Saving a blank text succeeds and leaves a1 as if it had never been saved, while a2 keeps its
    // own signature.
    EXPECT_EQ(signature::load(c, "a1").value(), std::nullopt);
    EXPECT_EQ(signature::load(c, "a2").value(), "<b>Petr</b>");

    // A database failure is the local-copy error, shown as its text.
    std::string drop = "sqlite3 " + (dir.path() / "durad.db").string() + " 'DROP TABLE signatures'";
    // The table is dropped by a separate sqlite3 process while the cache stays open, so the test
    // needs that command on the path.
    ASSERT_EQ(std::system(drop.c_str()), 0);
    auto failed = signature::load(c, "a2");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, Error::Kind::LocalCopy);
    EXPECT_EQ(signature::load_shown(c, "a2").error(), failed.error().text());
    EXPECT_FALSE(signature::save(c, "a2", "<b>x</b>").ok());
}

TEST(Signature, StartOfANewMessage) {
    using O = std::optional<std::string>;
    // With a signature, the result is an empty paragraph, the signature untrimmed, then the rest
    // if there is one. With a blank or absent signature the rest comes back alone, without the
    // empty paragraph, and no rest stays no value rather than an empty string.
    struct Case {
        O signature, rest, result;
    } cases[] = {
        {"<p>Jana</p>", "<blockquote>q</blockquote>", "<p><br></p><p>Jana</p><blockquote>q</blockquote>"},
        {"<p>Jana</p>", std::nullopt, "<p><br></p><p>Jana</p>"},
        {"  <i>J</i>", std::nullopt, "<p><br></p>  <i>J</i>"},
        {" \n ", "<p>r</p>", "<p>r</p>"},
        {std::nullopt, "<p>r</p>", "<p>r</p>"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(signature::start(c.signature, c.rest), c.result) << c.signature.value_or("-");
    }
}

} // namespace
