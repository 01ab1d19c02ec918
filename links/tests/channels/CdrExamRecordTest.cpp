// The exam record of the emulated exam items, built byte by byte as a practice program sends it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "links/channels/CdrExamRecord.h"

namespace orbenta {
namespace {

// Last name, first name and patient ID padded with blanks to 40, 40 and 20 bytes, then the further
// field of 9 bytes.
std::string CdrRecord(const std::string& Last, const std::string& First, const std::string& Id,
                      const std::string& Further = "000000001")
{
    auto padded = [](std::string Text, size_t Size) {
        Text.resize(Size, ' ');
        return Text;
    };
    return padded(Last, 40) + padded(First, 40) + padded(Id, 20) + padded(Further, 9);
}

TEST(CdrExamRecordTest, ARecordOfAtLeast109BytesBecomesANewpatText)
{
    const std::string record = CdrRecord("Berg", "Anna", "K12");
    ASSERT_EQ(109u, record.size());
    const std::optional<TCdrExamRecord> exam = ReadCdrExamRecord(record + "tail");
    ASSERT_TRUE(exam);
    EXPECT_EQ("Berg", exam->LastName);
    EXPECT_EQ("Anna", exam->FirstName);
    EXPECT_EQ("K12", exam->PatientID);
    EXPECT_EQ("%OBCMD%=newpat|100~K12|101~Anna|102~Berg", CdrExamLinkText(*exam));
    EXPECT_EQ("dde: CDR newexam: K12: 'Anna', 'Berg', 000000001", CdrExamLogLine("newexam", *exam));

    EXPECT_FALSE(ReadCdrExamRecord(record.substr(0, 108)));
    EXPECT_FALSE(ReadCdrExamRecord(""));
    EXPECT_EQ("dde: CDR: bad record size. Must>=109, Is=108.", CdrBadRecordLogLine(108));
    // A field ends at a zero byte, as the sender's text did.
    const std::optional<TCdrExamRecord> zero = ReadCdrExamRecord(CdrRecord(std::string("Lund\0xx", 7), "Bo", "K13"));
    ASSERT_TRUE(zero);
    EXPECT_EQ("Lund", zero->LastName);
}

// A name that would end its value or start a line of its own never reaches the dispatcher: it
// could carry a command or a field (a role, say) of its own.
TEST(CdrExamRecordTest, NamesThatWouldCarryFieldsOrLinesOfTheirOwnAreRefused)
{
    for (const std::string last : {"Berg|40~ExtAdmin", "Berg~x", "Berg\r%OBCMD%=quit", "Berg\nx", "Berg\tx"}) {
        SCOPED_TRACE(last);
        const std::optional<TCdrExamRecord> exam = ReadCdrExamRecord(CdrRecord(last, "Anna", "K12"));
        ASSERT_TRUE(exam);
        EXPECT_EQ(std::nullopt, CdrExamLinkText(*exam));
    }
    const std::optional<TCdrExamRecord> id = ReadCdrExamRecord(CdrRecord("Berg", "Anna", "K1|2"));
    ASSERT_TRUE(id);
    EXPECT_EQ(std::nullopt, CdrExamLinkText(*id));
}

}  // namespace
}  // namespace orbenta
