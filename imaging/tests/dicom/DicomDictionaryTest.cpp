#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "imaging/dicom/DicomDictionary.h"
#include "imaging/dicom/DicomVr.h"
#include "platform/rtl/Format.h"

namespace orbenta {
namespace {

TEST(DicomDictionary, TableShape)
{
    InitDicomDictionary();
    const auto table = DicomDictionaryEntries();
    ASSERT_EQ(table.size(), 1445u);

    const std::map<uint16_t, int> expected = {
        {0x0000, 24}, {0x0002, 10}, {0x0004, 19}, {0x0008, 92},  {0x0010, 32}, {0x0012, 10}, {0x0018, 309},
        {0x0019, 10}, {0x0020, 32}, {0x0021, 23}, {0x0028, 71},  {0x0032, 26}, {0x0038, 22}, {0x0040, 148},
        {0x0045, 12}, {0x0050, 16}, {0x0054, 78}, {0x0060, 7},   {0x0070, 2},  {0x0088, 8},  {0x2000, 15},
        {0x2010, 18}, {0x2020, 8},  {0x2030, 3},  {0x2040, 8},   {0x2050, 3},  {0x2100, 11}, {0x2110, 5},
        {0x2120, 3},  {0x2130, 9},  {0x3002, 17}, {0x3004, 22},  {0x3006, 44}, {0x300A, 224}, {0x300C, 25},
        {0x300E, 4},  {0x4008, 28}, {0x5000, 26}, {0x6000, 18},  {0x7FE0, 2},  {0xFFFC, 1},
    };
    std::map<uint16_t, int> counts;
    int groupLengths = 0;
    int privateEntries = 0;
    for (const TDictionaryEntry& entry : table) {
        ++counts[static_cast<uint16_t>(entry.Tag >> 16)];
        if ((entry.Tag & 0xFFFF) == 0) {
            ++groupLengths;
            EXPECT_EQ(entry.VR, DicomVr::UL) << Format("%.8x", entry.Tag);
        }
        if ((entry.Tag >> 16) & 1) ++privateEntries;
        for (uint16_t absent : {DicomVr::UC, DicomVr::UR, DicomVr::OD, DicomVr::OF, DicomVr::OL, DicomVr::UN})
            EXPECT_NE(entry.VR, absent) << Format("%.8x", entry.Tag);
    }
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(groupLengths, 25);
    EXPECT_EQ(privateEntries, 45);
    EXPECT_EQ(DicomFindDictionaryEntry(0x52009229), nullptr);
    EXPECT_EQ(DicomFindDictionaryEntry(0x00289110), nullptr);
    ASSERT_NE(DicomFindDictionaryEntry(0xFFFCFFFC), nullptr);
    EXPECT_EQ(DicomFindDictionaryEntry(0xFFFCFFFC)->VR, DicomVr::OB);
}

TEST(DicomDictionary, ImplicitVrLookup)
{
    const struct {
        uint32_t tag;
        uint16_t vr;
    } cases[] = {
        {0x00280000, DicomVr::UL}, {0x00291010, DicomVr::UN}, {0xFFFEE00D, DicomVr::UN}, {0xFFFEE000, DicomVr::UN},
        {0x7FE00010, DicomVr::OW}, {0x00280106, DicomVr::US}, {0x00101010, DicomVr::AS}, {0x00020010, DicomVr::UI},
        {0x00080021, DicomVr::DA}, {0x00080023, DicomVr::DA}, {0x00080031, DicomVr::TM}, {0x00080033, DicomVr::TM},
        {0x00181164, DicomVr::DS}, {0x00280002, DicomVr::US}, {0x00280004, DicomVr::CS}, {0x00280008, DicomVr::IS},
        {0x00280010, DicomVr::US}, {0x00280011, DicomVr::US}, {0x00280030, DicomVr::DS}, {0x00280100, DicomVr::US},
        {0x00280101, DicomVr::US}, {0x00280102, DicomVr::US}, {0x00280120, DicomVr::US}, {0x00281101, DicomVr::US},
        {0x00281201, DicomVr::OW}, {0x00281223, DicomVr::OW}, {0x00283002, DicomVr::US}, {0x00283006, DicomVr::OW},
        {0x60003000, DicomVr::OW}, {0x50003000, DicomVr::OW}, {0x5000200C, DicomVr::OW}, {0x00080024, DicomVr::DA},
        {0x00080025, DicomVr::DA},
        // Not in the table: kept as bytes (UN) rather than failing the whole read.
        {0x52009229, DicomVr::UN}, {0x00289110, DicomVr::UN}, {0x60023000, DicomVr::UN}, {0x0070EEEE, DicomVr::UN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DicomVrToStr(DicomImplicitVr(c.tag)), DicomVrToStr(c.vr)) << Format("%.8x", c.tag);
}

// dcmtk's data dictionary is an independent statement of PS3.6: every public attribute of our
// table must be known to it with the same VR (or, for its pseudo VRs, the one we chose).
TEST(DicomDictionary, AgreesWithDcmtkDictionary)
{
    std::vector<std::string> files;
    for (const auto& folder : std::filesystem::directory_iterator("/usr/share")) {
        if (folder.path().filename().string().rfind("libdcmtk", 0) != 0) continue;
        for (const char* name : {"dicom.dic", "acrnema.dic"})
            if (std::filesystem::exists(folder.path() / name)) files.push_back((folder.path() / name).string());
    }
    ASSERT_FALSE(files.empty()) << "dcmtk's dictionary not found; run scripts/install-deps.sh";

    // "(gggg,eeee)" or a repeating group "(6000-60FF,eeee)", then VR.
    const std::regex line(R"(^\(([0-9A-Fa-f]{4})(?:-[0-9A-Fa-f]{4})?,([0-9A-Fa-f]{4})\)\t(\w\w)\t)");
    std::map<uint32_t, std::string> oracle;
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string text;
        std::smatch match;
        while (std::getline(in, text)) {
            if (!std::regex_search(text, match, line)) continue;
            const uint32_t tag = static_cast<uint32_t>(std::stoul(match[1].str() + match[2].str(), nullptr, 16));
            oracle.emplace(tag, match[3].str());
        }
    }
    const std::map<std::string, std::set<std::string>> pseudo = {
        {"xs", {"US", "SS"}}, {"ox", {"OB", "OW"}}, {"px", {"OB", "OW"}}, {"lt", {"US", "SS", "OW"}}, {"up", {"UL"}},
    };
    int compared = 0;
    for (const TDictionaryEntry& entry : DicomDictionaryEntries()) {
        if (((entry.Tag >> 16) & 1) || (entry.Tag & 0xFFFF) == 0) continue;  // private, group lengths
        SCOPED_TRACE(Format("%.8x %s", entry.Tag, entry.Keyword));
        auto found = oracle.find(entry.Tag);
        ASSERT_NE(found, oracle.end());
        const std::string ours = DicomVrToStr(entry.VR);
        auto choices = pseudo.find(found->second);
        if (choices != pseudo.end())
            EXPECT_TRUE(choices->second.count(ours)) << ours << " vs " << found->second;
        else
            EXPECT_EQ(ours, found->second);
        ++compared;
    }
    EXPECT_EQ(compared, 1445 - 25 - 45);
}

}  // namespace
}  // namespace orbenta
