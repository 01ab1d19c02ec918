// The engine's files judged by pxlib, an independent Paradox library, through a small program
// of the tests: pxlib reads every field of what the engine wrote (texts in the intl850 code page
// come back as the same characters), and the engine reads every field of tables pxlib wrote.
// pxlib cannot read blob files, so blobs are judged by the engine's own round trip elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Format.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "storage/paradox/engine/ParadoxTable.h"
#include "storage/paradox/engine/ParadoxTableFile.h"
#include "storage/paradox/tests/ParadoxTestTables.h"

namespace orbenta {
namespace {

using paradox_testing::EveryKindRows;
using paradox_testing::EveryKindTable;
using testing_support::ReadWholeFile;

struct TJudged {
    std::vector<std::string> Fields;
    int Keys = -1;
    std::vector<std::vector<std::string>> Records;
};

// pxlib's view of a table; its own complaints go to the failure message.
TJudged JudgeWithPxlib(const std::string& Path)
{
    const testing_support::TToolResult result = testing_support::RunToolCapture({OB_PXLIB_JUDGE, "dump", Path});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    TJudged judged;
    std::istringstream lines(result.Output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pxlib: ", 0) == 0) {
            ADD_FAILURE() << line;
        } else if (line.rfind("field ", 0) == 0) {
            judged.Fields.push_back(line.substr(6));
        } else if (line.rfind("keys ", 0) == 0) {
            judged.Keys = std::stoi(line.substr(5));
        } else if (line == "record") {
            judged.Records.emplace_back();
        } else if (!judged.Records.empty()) {
            judged.Records.back().push_back(line);
        }
    }
    return judged;
}

// The judge's form of a value of ours; timestamps as pxlib gives them, milliseconds from day 1
// of year 1; dates as days from there.
std::string JudgeForm(const TParadoxField& Field, const TParadoxValue& Value)
{
    if (IsParadoxBlobType(Field.Type)) return "blob";
    if (std::holds_alternative<std::monostate>(Value)) return "null";
    if (const auto* text = std::get_if<std::string>(&Value)) return "s:" + *text;
    if (const auto* i = std::get_if<int64_t>(&Value)) return Format("i:%d", static_cast<int>(*i));
    const double number = std::get<double>(Value);
    if (Field.Type == TParadoxFieldType::Date) return Format("i:%d", static_cast<int>(number + 693594));
    const double stored = Field.Type == TParadoxFieldType::Timestamp ? std::round((number + 693594.0) * 86400000.0) : number;
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", stored);
    return std::string("d:") + text;
}

class ParadoxPxlibTest : public ::testing::Test {
protected:
    std::string Folder() const { return temp.Path().string(); }
    testing_support::TTempFolder temp{"paradox-pxlib"};
};

TEST_F(ParadoxPxlibTest, PxlibReadsEveryFieldTheEngineWrote)
{
    const TParadoxTableDef def = EveryKindTable("every");
    WriteParadoxTable(Folder(), def);
    const auto rows = EveryKindRows();
    {
        TParadoxTable table;
        table.DatabasePath = Folder();
        table.TableName = "every";
        table.Open();
        // Enough rows for several data blocks and an index of more than one entry.
        for (int copy = 0; copy < 40; ++copy)
            for (auto row : rows) {
                row[0] = std::get<int64_t>(row[0]) * 100 + copy;
                table.Append();
                for (size_t i = 0; i < row.size(); ++i) table.SetValue(static_cast<int>(i), row[i]);
                table.Post();
            }
    }
    const TJudged judged = JudgeWithPxlib(Folder() + "/every.db");
    std::vector<std::string> fields;
    for (const TParadoxField& field : def.Fields)
        fields.push_back(Format("%s %d %d", field.Name, static_cast<int>(field.Type), ParadoxFieldBytes(field)));
    EXPECT_EQ(judged.Fields, fields);
    EXPECT_EQ(judged.Keys, 1);
    ASSERT_EQ(judged.Records.size(), 120u);

    // The primary index names each of the five data blocks.
    const testing_support::TToolResult index =
        testing_support::RunToolCapture({OB_PXLIB_JUDGE, "index", Folder() + "/every.db", Folder() + "/every.px"});
    EXPECT_EQ(index.ExitCode, 0) << index.Output;
    EXPECT_EQ(index.Output.substr(0, index.Output.find('\n')), "index 5") << index.Output;

    // pxlib walks the blocks in file order, which is key order.
    TParadoxTable table;
    table.DatabasePath = Folder();
    table.TableName = "every";
    table.Open();
    size_t r = 0;
    for (table.First(); !table.Eof(); table.Next(), ++r) {
        SCOPED_TRACE(r);
        std::vector<std::string> expected;
        for (int f = 0; f < table.FieldCount(); ++f) expected.push_back(JudgeForm(table.Field(f), table.GetValue(f)));
        EXPECT_EQ(judged.Records.at(r), expected);
    }
    // The intl850 text is kept in its code page: "ü" is 0x81 there.
    EXPECT_NE(ReadWholeFile(Folder() + "/every.db").find("M\x81ller \x92r\x9B \xA4o\xA4o \xE1"), std::string::npos);
}

TEST_F(ParadoxPxlibTest, TheEngineReadsEveryFieldPxlibWrote)
{
    // pxlib's field types: alpha, short, long, number, logical, date, timestamp.
    const std::string spec =
        "table 0 850\n"
        "field Name 1 30\nfield Count 3 2\nfield Total 4 4\nfield Amount 6 8\nfield Flag 9 1\nfield Born 2 4\nfield Stamp 21 8\n"
        "record\ns:Gr\xC3\xBC\xC3\x9F" "e \xC3\x85ngstr\xC3\xB6m\ni:-12\ni:123456\nd:-0.125\ni:1\ni:730000\nd:63000000000000\n"
        "record\nnull\nnull\nnull\nnull\nnull\nnull\nnull\n"
        "record\ns:plain\ni:32767\ni:-2000000000\nd:1e+300\ni:0\ni:1\nd:86400000\n";
    const std::string path = Folder() + "/frompx.db";
    const testing_support::TToolResult written = testing_support::RunToolCapture({OB_PXLIB_JUDGE, "write", path}, spec);
    ASSERT_EQ(written.ExitCode, 0) << written.Output;

    TParadoxTable table;
    table.DatabasePath = Folder();
    table.TableName = "frompx";
    table.Open();
    ASSERT_EQ(table.RecordCount(), 3);
    const std::vector<std::vector<TParadoxValue>> expected{
        {std::string("Gr\xC3\xBC\xC3\x9F" "e \xC3\x85ngstr\xC3\xB6m"), int64_t{-12}, int64_t{123456}, -0.125, int64_t{1},
         730000.0 - 693594.0, 63000000000000.0 / 86400000.0 - 693594.0},
        {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
        {std::string("plain"), int64_t{32767}, int64_t{-2000000000}, 1e300, int64_t{0}, 1.0 - 693594.0, 1.0 - 693594.0},
    };
    size_t r = 0;
    for (table.First(); !table.Eof(); table.Next(), ++r) {
        SCOPED_TRACE(r);
        for (int f = 0; f < table.FieldCount(); ++f) {
            SCOPED_TRACE(table.Field(f).Name);
            EXPECT_EQ(table.GetValue(f), expected.at(r).at(static_cast<size_t>(f)));
        }
    }
    // The engine adds to pxlib's table, and pxlib reads the row.
    table.Append();
    table.SetValue("Name", std::string("added \xC3\xA9"));
    table.SetValue("Total", int64_t{5});
    table.Post();
    const TJudged judged = JudgeWithPxlib(path);
    ASSERT_EQ(judged.Records.size(), 4u);
    EXPECT_EQ(judged.Records[3], (std::vector<std::string>{"s:added \xC3\xA9", "null", "i:5", "null", "null", "null", "null"}));
}

TEST_F(ParadoxPxlibTest, AnIndexOfManyBlocksIsATreePxlibTakes)
{
    // One record per data block and long keys: the entries need several index blocks under a root.
    TParadoxTableDef def{"wide", 1, {{"Key", TParadoxFieldType::Alpha, 250}}};
    for (int i = 0; i < 15; ++i) def.Fields.push_back({Format("Fill%d", i), TParadoxFieldType::Alpha, 255});
    TParadoxTableImage image;
    image.HeaderBytes = NewParadoxDataHeader(def);
    image.Header = ParseParadoxDataHeader(image.HeaderBytes, "wide.db");
    const int rows = 300;
    for (int i = 0; i < rows; ++i) {
        std::string record;
        for (const TParadoxField& field : def.Fields)
            record += EncodeParadoxField(field, std::string(Format("%s %0.4d", field.Name, i)), 850);
        image.Records.push_back(record);
    }
    WriteParadoxTableFiles(Folder() + "/wide.db", Folder() + "/wide.px", image);
    const std::string indexFile = ReadWholeFile(Folder() + "/wide.px");
    EXPECT_EQ(indexFile[0x20], 2) << "two levels";
    EXPECT_EQ(indexFile[0x1E], 1) << "the root first";

    const testing_support::TToolResult index =
        testing_support::RunToolCapture({OB_PXLIB_JUDGE, "index", Folder() + "/wide.db", Folder() + "/wide.px"});
    EXPECT_EQ(index.ExitCode, 0) << index.Output;
    // An entry per data block, and the root's three over the three blocks of leaves.
    EXPECT_EQ(index.Output.substr(0, index.Output.find('\n')), Format("index %d", rows + 3)) << index.Output;
    const TJudged judged = JudgeWithPxlib(Folder() + "/wide.db");
    ASSERT_EQ(judged.Records.size(), static_cast<size_t>(rows));
    EXPECT_EQ(judged.Records[299][0], "s:Key 0299");

    TParadoxTable table;
    table.DatabasePath = Folder();
    table.TableName = "wide";
    table.Open();
    EXPECT_EQ(table.RecordCount(), rows);
    EXPECT_TRUE(table.FindKey({std::string("Key 0150")}));
    EXPECT_EQ(table.RecNo(), 151);
}

}  // namespace
}  // namespace orbenta
