// The helpers host and modules share: image kinds, connection states, capability queries and the
// capability scan, instance captions, and the image record's defaults and text limits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/interfaces/tests/MxStubs.h"

namespace orbenta {
namespace {

using MxTest::TStubDeviceInfo;
using MxTest::TStubDeviceInstance;
using MxTest::TStubInformConfig;
using MxTest::TStubModule;

// Categories 0 to 7 have names. 0x81 and 0x83 answer like 1 and 3, so the top bit makes no
// difference to them; 0xFF without that bit is 0x7F, still no kind, and gives empty texts just as
// 8 does.
TEST(MxIntfTest, ImageKindNamesAndCodes)
{
    struct Row {
        uint8_t category;
        const char* name;
        const char* code;
    };
    // TMJ shares the code "pan" with Pan, so a code does not lead back to a single kind. Intra,
    // Occlusal and Document have a name but an empty code, which differs from an unknown category,
    // where both are empty.
    const Row rows[] = {
        {0, "Intra", ""},     {1, "Pan", "pan"},   {2, "Ceph", "ceph"}, {3, "TMJ", "pan"},
        {4, "Tomo", "tomo"},  {5, "Occlusal", ""}, {6, "Color", "col"}, {7, "Document", ""},
        {0x81, "Pan", "pan"}, {0x83, "TMJ", "pan"}, {8, "", ""},        {0xFF, "", ""},
    };
    for (const Row& row : rows) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(row.category));
        EXPECT_EQ(row.name, ImageKindName(row.category));
        EXPECT_EQ(row.code, ImageKindCode(row.category));
    }
}

// Not the inverse of ImageKindName followed by ImageKindCode: TMJ and Color have codes by category
// but give an empty text by name. "Pano" shows that the whole name has to match, not just its
// beginning.
TEST(MxIntfTest, ImageKindCodeFromNameIgnoresCaseAndKnowsThreeNames)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Pan", "pan"}, {"PAN", "pan"}, {"ceph", "ceph"}, {"Tomo", "tomo"},
        {"TMJ", ""},    {"Color", ""},  {"Intra", ""},    {"", ""},        {"Pano", ""},
    };
    for (const auto& [name, code] : rows) EXPECT_EQ(code, ImageKindCodeFromName(name)) << name;
}

// States 0 to 4 have names; the numbers beyond them, here 5 and 255, come back as decimal text
// instead of an empty one.
TEST(MxIntfTest, ConnectionStateNames)
{
    const char* names[] = {"Closed", "Closing", "Opening", "Opened", "Error", "5", "255"};
    const uint8_t states[] = {0, 1, 2, 3, 4, 5, 255};
    for (size_t i = 0; i < std::size(states); ++i) EXPECT_EQ(names[i], ConnectionStateName(states[i]));
}

// A connection that has exactly one capability (Code), with outputs Forced true and Default
// true where the query has them.
class TOneCapability : public TStubDeviceInfo<TOneCapability, IXRayDeviceInfo> {
public:
    explicit TOneCapability(uint8_t Code, std::string ID = {}) : code_(Code), id_(std::move(ID)) {}
    std::string GetDeviceID() override { return id_; }
    // Codes 1, 2 and 9 have two outputs besides the result and so go through Answer; the other
    // queries return the bare comparison.
    bool GetAutoAcquireSupport(bool& F, bool& D) override { return Answer(1, F, D); }
    bool GetMultiImageSupport(bool& F, bool& D) override { return Answer(2, F, D); }
    bool SupportsXrayCommand() override { return code_ == 3; }
    bool GetCapability4() override { return code_ == 4; }
    bool SupportsPortSelection() override { return code_ == 5; }
    bool SupportsSensorSelection() override { return code_ == 6; }
    bool SupportsQuickXray() override { return code_ == 7; }
    bool SupportsMultiXray() override { return code_ == 8; }
    bool GetAutoSaveSupport(bool& F, bool& D) override { return Answer(9, F, D); }
    bool GetCapability10() override { return code_ == 10; }
    bool GetCapability11() override { return code_ == 11; }
    bool GetExposureSoundSupport() override { return code_ == 12; }

private:
    // Writes both outputs even when the answer is false, so what the caller had in them is lost.
    // With code_ 9, Answer(9) gives true three times and Answer(1) gives false three times.
    bool Answer(uint8_t Code, bool& Forced, bool& Default)
    {
        Forced = Default = (code_ == Code);
        return code_ == Code;
    }
    uint8_t code_;
    std::string id_;
};

// Offers the extended interface, through which code 13 is asked. Output and result carry the same
// flag, so a connection built with false denies the capability in both.
class TToothSelectConnection : public TStubDeviceInfo<TToothSelectConnection, IXRayDeviceInfoEx> {
public:
    explicit TToothSelectConnection(bool Acquire) : acquire_(Acquire) {}
    bool GetAcquireOnToothSelect(bool& Value) override
    {
        Value = acquire_;
        return acquire_;
    }

private:
    bool acquire_;
};

TEST(MxIntfTest, DeviceCapabilityAsksTheQueryOfItsCode)
{
    // Each connection has one capability; asked for every code, only its own answers true.
    for (uint8_t has = 1; has <= 12; ++has) {
        IntfPtr<IXRayDeviceInfo> connection(new TOneCapability(has));
        for (uint8_t code = 1; code <= 12; ++code) {
            // Set afresh for each query, because the queries without outputs do not write them and
            // a value from the round before would remain.
            bool forced = false, deflt = false;
            EXPECT_EQ(code == has, DeviceCapability(code, connection.get(), forced, deflt))
                << "connection with " << int(has) << ", code " << int(code);
        }
    }
    // The loop above looks only at the result; code 9 also has outputs, and these have to reach
    // the caller.
    IntfPtr<IXRayDeviceInfo> autoSave(new TOneCapability(9));
    bool forced = false, deflt = false;
    EXPECT_TRUE(DeviceCapability(9, autoSave.get(), forced, deflt));
    EXPECT_TRUE(forced);
    EXPECT_TRUE(deflt);
}

// Codes 0, 14 and 255 lie outside 1 to 13: the result is false and the outputs are not written,
// which shows only because they are preset to true. A null connection is answered with false too.
TEST(MxIntfTest, DeviceCapabilityOutsideTheCodesAndTheToothSelectQuery)
{
    IntfPtr<IXRayDeviceInfo> plain(new TOneCapability(1));
    for (uint8_t code : {0, 14, 255}) {
        bool forced = true, deflt = true;
        EXPECT_FALSE(DeviceCapability(code, plain.get(), forced, deflt)) << int(code);
        EXPECT_TRUE(forced);
        EXPECT_TRUE(deflt);
    }
    bool forced = false, deflt = false;
    // Without the extended interface the connection acquires on tooth selection.
    EXPECT_TRUE(DeviceCapability(13, plain.get(), forced, deflt));
    IntfPtr<IXRayDeviceInfo> no(new TToothSelectConnection(false));
    IntfPtr<IXRayDeviceInfo> yes(new TToothSelectConnection(true));
    // These two do offer the extended interface, so their own answer counts and not the default of
    // true.
    EXPECT_FALSE(DeviceCapability(13, no.get(), forced, deflt));
    EXPECT_TRUE(DeviceCapability(13, yes.get(), forced, deflt));
    EXPECT_FALSE(DeviceCapability(3, nullptr, forced, deflt));
}

// A module with the given connections in the given order. Count and access are overridden
// together, since the scan needs both to agree.
class TModuleOf : public TStubModule<TModuleOf, IXRayModule> {
public:
    explicit TModuleOf(std::vector<IntfPtr<IXRayDeviceInfo>> Connections) : connections_(std::move(Connections)) {}
    int32_t GetDeviceInfoCount() override { return int32_t(connections_.size()); }
    // at() throws for an index outside the list, and a negative one becomes a huge size_t and
    // throws as well, so a scan that runs too far fails the test instead of reading beyond the
    // vector.
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t Index) override { return connections_.at(size_t(Index)); }

private:
    std::vector<IntfPtr<IXRayDeviceInfo>> connections_;
};

// Counts the connections the scan asks.
class TCountingConnection : public TStubDeviceInfo<TCountingConnection, IXRayDeviceInfo> {
public:
    // Connections of one scan share the counter by reference, so it has to outlive them.
    TCountingConnection(std::string ID, bool Quick, int& Asked) : id_(std::move(ID)), quick_(Quick), asked_(Asked) {}
    std::string GetDeviceID() override { return id_; }
    // This is the query of code 7; a scan for another code would leave the counter at 0.
    bool SupportsQuickXray() override
    {
        ++asked_;
        return quick_;
    }

private:
    std::string id_;
    bool quick_;
    int& asked_;
};

// Checks both the outcome of a scan and how many connections it asked, since the count alone shows
// whether it stopped early or passed over unlisted ones.
TEST(MxIntfTest, ScanModuleCapability)
{
    struct Row {
        const char* what;
        std::vector<bool> quick;          // connections "A", "B", "C"
        std::vector<std::string> listed;  // empty: no configuration
        // What forced holds before the scan. The quick X-ray query has no outputs, so this value
        // stays in force during the scan and decides whether the first true ends it.
        bool presetForced;
        bool result;
        int asked;
    };
    // Row 1: A says false, B says true and Forced ends the scan, so C is not asked: 2. Row 2:
    // without Forced, A's true is overwritten by the false of B and C: 3. Row 3: B would say true
    // but is not listed, so only A and C are asked: 2. Row 4: B alone is asked: 1.
    const Row rows[] = {
        {"any connection: the first true ends the scan", {false, true, true}, {}, true, true, 2},
        {"last change wins without Forced", {true, false, false}, {}, false, false, 3},
        {"unlisted connections are skipped", {false, true, false}, {"A", "C"}, true, false, 2},
        {"listed connection counts", {false, true, false}, {"B"}, true, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Declared before the connections, so that it is destroyed after them.
        int asked = 0;
        std::vector<IntfPtr<IXRayDeviceInfo>> connections;
        // One ID per entry of quick; a row with more than three connections needs more IDs here.
        const char* ids[] = {"A", "B", "C"};
        for (size_t i = 0; i < row.quick.size(); ++i)
            connections.emplace_back(new TCountingConnection(ids[i], row.quick[i], asked));
        IntfPtr<IXRayModule> module(new TModuleOf(connections));
        TStubInformConfig config(row.listed);
        bool result = false, forced = row.presetForced, deflt = false;
        // An empty list stands for a null configuration, which means no filter, and not for a
        // configuration that lists nothing.
        ScanModuleCapability(7, module.get(), row.listed.empty() ? nullptr : &config, result, forced, deflt);
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(row.asked, asked);
    }
    // Preset to true, so the check proves that a scan without a module clears the result and does
    // not just leave it.
    bool result = true, forced = true, deflt = false;
    ScanModuleCapability(7, nullptr, nullptr, result, forced, deflt);
    EXPECT_FALSE(result);
}

class TNamedConnection : public TStubDeviceInfo<TNamedConnection, IXRayDeviceInfo> {
public:
    std::string GetDescription() override { return "Sensor USB"; }
};

// Builds a new connection on each call, so the pointer returned has to be held while its
// description is read.
class TNamedInstance : public TStubDeviceInstance<TNamedInstance, IXrayDeviceInstance> {
public:
    explicit TNamedInstance(std::string Name) : name_(std::move(Name)) {}
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo() override { return IntfPtr<IXRayDeviceInfo>(new TNamedConnection); }
    std::string GetDisplayName() override { return name_; }

private:
    std::string name_;
};

// The connection's description comes first; the display name follows in parentheses only when it
// is not empty. A null instance has an empty caption.
TEST(MxIntfTest, DeviceInstanceCaption)
{
    EXPECT_EQ("", DeviceInstanceCaption(nullptr));
    IntfPtr<IXrayDeviceInstance> bare(new TNamedInstance(""));
    IntfPtr<IXrayDeviceInstance> named(new TNamedInstance("Room 2"));
    EXPECT_EQ("Sensor USB", DeviceInstanceCaption(bare.get()));
    EXPECT_EQ("Sensor USB (Room 2)", DeviceInstanceCaption(named.get()));
}

TEST(MxIntfTest, ImageRecordDefaults)
{
    TMxImageRecord record;
    // Fills the record with a pattern other than zero, so a field that MxInitImageRecord forgets
    // cannot pass as 0 by chance. The cast to void* marks the overwriting of the object's bytes as
    // intended.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    MxInitImageRecord(record);
    // The size tells a reader which fields the record has, so it must be set before the record is
    // handed on.
    EXPECT_EQ(int32_t(sizeof(TMxImageRecord)), record.Size);
    EXPECT_EQ(nullptr, record.Memory);
    EXPECT_FALSE(record.PixelSizeFromBitmap);
    EXPECT_EQ(1.0, record.DeviceFactor);
    EXPECT_EQ(0.0, record.AcquisitionTime);
    EXPECT_EQ(0.0, record.Shadow);
    EXPECT_EQ(1.0, record.Highlight);
    EXPECT_EQ(0.0, record.ParmC);
    EXPECT_EQ(0.0, record.Gamma);
    EXPECT_STREQ("", record.Notes);
}

// Size alone decides: up to and including MxImageRecordBaseSize the four display fields are read
// as defaults, and from one byte more they are taken from the record. PixelSizeX is kept even with
// size 0.
TEST(MxIntfTest, ImageRecordWithoutDisplayFieldsGetsTheirDefaults)
{
    struct Row {
        int32_t size;
        bool fromRecord;
    };
    const Row rows[] = {
        {0, false},
        {MxImageRecordBaseSize - 1, false},
        {MxImageRecordBaseSize, false},
        {MxImageRecordBaseSize + 1, true},
        {int32_t(sizeof(TMxImageRecord)), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        TMxImageRecord record;
        MxInitImageRecord(record);
        // Has to follow MxInitImageRecord, which sets the full size. The fields after it are
        // filled in every row, so only the size can make the reader pass over them.
        record.Size = row.size;
        record.PixelSizeX = 20;
        record.Shadow = 0.25;
        record.Highlight = 0.75;
        record.ParmC = 3;
        record.Gamma = 2.2;
        const TMxImageRecord read = MxReadImageRecord(record);
        EXPECT_EQ(20.0, read.PixelSizeX);
        EXPECT_EQ(row.fromRecord ? 0.25 : 0.0, read.Shadow);
        EXPECT_EQ(row.fromRecord ? 0.75 : 1.0, read.Highlight);
        EXPECT_EQ(row.fromRecord ? 3.0 : 0.0, read.ParmC);
        EXPECT_EQ(row.fromRecord ? 2.2 : 0.0, read.Gamma);
    }
}

TEST(MxIntfTest, RecordTextsKeepTheirLimits)
{
    TMxImageRecord record;
    MxInitImageRecord(record);
    // 16 two-byte characters: 15 bytes hold only 7 of them.
    MxSetText(record.ToothPosition, std::string(16, 'x'));
    EXPECT_EQ(std::string(15, 'x'), record.ToothPosition);
    // Each round adds one character of two bytes, 32 bytes in all. A plain cut at 15 would split
    // the eighth character, so the text ends after 14.
    std::string umlauts;
    for (int i = 0; i < 16; ++i) umlauts += "\xC3\xA4";
    MxSetText(record.ToothPosition, umlauts);
    EXPECT_EQ(umlauts.substr(0, 14), record.ToothPosition);
    // The limit goes with the field: 15 bytes for the tooth position, 30 for the device ID, 50 for
    // the notes and 100 for a button text.
    MxSetText(record.DeviceID, std::string(40, 'd'));
    EXPECT_EQ(30u, std::strlen(record.DeviceID));
    MxSetText(record.Notes, std::string(60, 'n'));
    EXPECT_EQ(50u, std::strlen(record.Notes));
    TButtonAppearance look;
    MxSetText(look.Text, std::string(120, 't'));
    EXPECT_EQ(100u, std::strlen(look.Text));
    // The style of a fresh appearance is 2, and setting the text does not change it.
    EXPECT_EQ(2, look.Style);

    // A module that filled a text to the brim is read with its terminator restored.
    std::memset(record.Notes, 'z', sizeof record.Notes);
    // Measuring record.Notes itself here would run past the field, as the fill left no terminator
    // in it.
    EXPECT_EQ(50u, std::strlen(MxReadImageRecord(record).Notes));
}

}  // namespace
}  // namespace orbenta
