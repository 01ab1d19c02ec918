#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>

#include "imaging/dicom/DicomDictionary.h"
#include "imaging/dicom/DicomVr.h"
#include "imaging/tests/DicomTestSupport.h"
#include "platform/rtl/Format.h"

namespace orbenta {
namespace {

// The table covers the standard's data dictionary; what it leaves out is answered by rule.
TEST(DicomDictionary, TableShape)
{
    InitDicomDictionary();
    const auto table = DicomDictionaryEntries();
    EXPECT_GT(table.size(), 4800u);
    for (const TDictionaryEntry& entry : table) {
        SCOPED_TRACE(Format("%.8x %s", entry.Tag, entry.Keyword));
        EXPECT_EQ((entry.Tag >> 16) & 1, 0u);  // no private entries
        EXPECT_EQ(entry.Mask, 0xFFFFFFFFu);
        for (uint16_t absent : {DicomVr::UN, DicomVrCode('O', 'V'), DicomVrCode('S', 'V'), DicomVrCode('U', 'V')})
            EXPECT_NE(entry.VR, absent);
    }
    for (const TDictionaryEntry& entry : DicomDictionaryRepeaters()) {
        SCOPED_TRACE(Format("%.8x %s", entry.Tag, entry.Keyword));
        EXPECT_TRUE(entry.Mask == 0xFF00FFFFu || entry.Mask == 0xFFFFFF00u);
        EXPECT_EQ(entry.Tag & ~entry.Mask, 0u);
    }
    ASSERT_NE(DicomFindDictionaryEntry(0xFFFCFFFC), nullptr);
    EXPECT_EQ(DicomFindDictionaryEntry(0xFFFCFFFC)->VR, DicomVr::OB);
}

TEST(DicomDictionary, ImplicitVrLookup)
{
    const struct {
        uint32_t tag;
        uint16_t vr;
    } cases[] = {
        // By rule: group lengths, private tags, items and delimiters.
        {0x00280000, DicomVr::UL}, {0x00291010, DicomVr::UN}, {0xFFFEE00D, DicomVr::UN}, {0xFFFEE000, DicomVr::UN},
        // One VR where the standard allows several: US for US or SS, OW for OB or OW.
        {0x7FE00010, DicomVr::OW}, {0x00280106, DicomVr::US}, {0x00280120, DicomVr::US}, {0x00281101, DicomVr::US},
        {0x00281201, DicomVr::OW}, {0x00281223, DicomVr::OW}, {0x00283002, DicomVr::US}, {0x00283006, DicomVr::OW},
        {0x00281200, DicomVr::OW}, {0x00041200, DicomVr::UL},
        // What the image loader reads.
        {0x00101010, DicomVr::AS}, {0x00020010, DicomVr::UI}, {0x00080021, DicomVr::DA}, {0x00080023, DicomVr::DA},
        {0x00080031, DicomVr::TM}, {0x00080033, DicomVr::TM}, {0x00181164, DicomVr::DS}, {0x00280002, DicomVr::US},
        {0x00280004, DicomVr::CS}, {0x00280006, DicomVr::US}, {0x00280008, DicomVr::IS}, {0x00280010, DicomVr::US},
        {0x00280011, DicomVr::US}, {0x00280030, DicomVr::DS}, {0x00280100, DicomVr::US}, {0x00280101, DicomVr::US},
        {0x00280102, DicomVr::US}, {0x00080024, DicomVr::DA}, {0x00080025, DicomVr::DA},
        // Sequences that were opaque bytes before the table was complete.
        {0x52009229, DicomVr::SQ}, {0x52009230, DicomVr::SQ}, {0x00289110, DicomVr::SQ}, {0x00081199, DicomVr::SQ},
        {0x00101002, DicomVr::SQ},
        // Newer VRs the reader holds.
        {0x00080120, DicomVr::UR}, {0x00400031, DicomVr::UT}, {0x0040A30A, DicomVr::DS},
        // Repeating groups and elements: every group of the range.
        {0x60003000, DicomVr::OW}, {0x60023000, DicomVr::OW}, {0x601E0010, DicomVr::US}, {0x60040050, DicomVr::SS},
        {0x50003000, DicomVr::OW}, {0x501E200C, DicomVr::OW}, {0x00203105, DicomVr::CS}, {0x7F020010, DicomVr::OW},
        // Not in the table: kept as bytes (UN) rather than failing the whole read.
        {0x0070EEEE, DicomVr::UN}, {0x60023001, DicomVr::UN}, {0x00720083, DicomVr::UN}, {0x7FE00001, DicomVr::UN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DicomVrToStr(DicomImplicitVr(c.tag)), DicomVrToStr(c.vr)) << Format("%.8x", c.tag);
}

// pydicom's dictionary is a second, independent copy of PS3.6 (the table is made from dcmtk's):
// every attribute it names must be in our table with its VR, or with our choice where the
// standard allows several.
TEST(DicomDictionary, AgreesWithPydicomDictionary)
{
    int code = -1;
    const std::string script =
        "import pydicom._dicom_dict as d\n"
        "for t, e in d.DicomDictionary.items():\n"
        "    print('%08X %s %s' % (t, e[0].replace(' ', '_'), e[4] or '-'))\n"
        "for t, e in d.RepeatersDictionary.items():\n"
        "    print('%s %s %s' % (t.upper(), e[0].replace(' ', '_'), e[4] or '-'))\n";
    const std::string output = dicomtest::RunCommand(
        Format("%s -c %s", dicomtest::ShellQuote(OB_PYTHON3), dicomtest::ShellQuote(script)), &code);
    ASSERT_EQ(code, 0) << "pydicom not found; run scripts/install-deps.sh\n" << output;

    const std::map<std::string, std::string> chosen = {
        {"US_or_SS", "US"}, {"OB_or_OW", "OW"}, {"US_or_OW", "OW"}, {"US_or_SS_or_OW", "OW"},
    };
    // VRs our table leaves to the UN rule.
    const std::set<std::string> leftOut = {"NONE", "UN", "OV", "SV", "UV"};
    int compared = 0;
    std::istringstream lines(output);
    std::string pattern, vr, keyword;
    while (lines >> pattern >> vr >> keyword) {
        if (keyword == "-" || leftOut.count(vr)) continue;  // the standard's blank retired rows
        if (chosen.count(vr)) vr = chosen.at(vr);
        // A repeating entry is checked at the first and the last group or element of its range.
        std::vector<std::string> tags;
        const size_t x = pattern.find('X');
        if (x == std::string::npos) {
            tags = {pattern};
        } else if (pattern.find("XX") == x && pattern.find('X', x + 2) == std::string::npos) {
            tags = {pattern.substr(0, x) + "00" + pattern.substr(x + 2), pattern.substr(0, x) + "1E" + pattern.substr(x + 2)};
        } else {
            continue;  // masks over single digits (retired compression tags) are not repeated here
        }
        for (const std::string& text : tags) {
            SCOPED_TRACE(text + " " + keyword);
            const auto tag = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
            if ((tag & 0xFFFF) == 0) continue;  // group lengths: answered by rule
            const TDictionaryEntry* entry = DicomFindDictionaryEntry(tag);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(DicomVrToStr(entry->VR), vr);
            ++compared;
        }
    }
    EXPECT_GT(compared, 4800);
}

}  // namespace
}  // namespace orbenta
