// Script resources read by their byte order mark.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installers/common/ResourceText.h"
#include "platform/rtl/Convert.h"

namespace orbenta {
namespace {

TEST(ResourceTextTest, ByteOrderMarks)
{
    using namespace std::string_literals;
    struct TMarkCase {
        const char* Name;
        std::string Bytes;
        std::string Text;
    };
    // The s suffix keeps the zero bytes; without it a literal would end at its first NUL, and the
    // first UTF-16 case would hold only FF FE and one letter. The UTF-32 little-endian mark FF FE
    // 00 00 starts like the UTF-16 one, so the longer mark has to win to give the empty text.
    const std::vector<TMarkCase> cases = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" "CREATE TABLE \xC3\xA4;", "CREATE TABLE \xC3\xA4;"},
        {"UTF-16 little-endian", "\xFF\xFE" "S\0Q\0L\0\xE4\0"s, "SQL\xC3\xA4"},
        {"UTF-16 big-endian", "\xFE\xFF" "\0S\0Q\0L\x20\xAC"s, "SQL\xE2\x82\xAC"},
        {"UTF-16 little-endian, odd last byte", "\xFF\xFE" "A\0B"s, "A"},
        {"UTF-32 little-endian", "\xFF\xFE\0\0" "A\0\0\0"s, ""},
        {"UTF-32 big-endian", "\0\0\xFE\xFF" "\0\0\0A"s, ""},
        // Without a mark the text is in the ANSI code page, here Windows-1252.
        {"no mark", "SELECT '\xE4';", "SELECT '\xC3\xA4';"},
        {"one byte", "\xFF", "\xC3\xBF"},
        {"empty", "", ""},
        {"mark only", "\xEF\xBB\xBF", ""},
    };
    // Kept and put back after the loop, so that code page 1252 does not leak into later tests.
    const int codePage = AnsiCodePage();
    ASSERT_TRUE(SetAnsiCodePage(1252));
    for (const TMarkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ResourceBytesToText(c.Bytes), c.Text);
    }
    SetAnsiCodePage(codePage);
}

TEST(ResourceTextTest, ReadsTheStreamToItsEnd)
{
    // Three mark bytes and 100000 letters; only the letters may come back.
    std::string bytes = "\xEF\xBB\xBF" + std::string(100000, 'x');
    TStringStream stream(bytes);
    EXPECT_EQ(ReadResourceText(stream), std::string(100000, 'x'));
}

}  // namespace
}  // namespace orbenta
