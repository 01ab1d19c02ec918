// The input form's device rebuild without a window: the capability answers over several
// connections (the scan keeps Forced and Default from one query to the next), the option rules,
// the brightness offset handed to the module and its delayed sending, and which tooth entries a
// module category keeps.
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/inform/BrightnessOffset.h"
#include "acquisition/inform/InformOptions.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "viewer/status/ToothStatusHost.h"

namespace orbenta {
namespace {

using MxTest::TStubDeviceInfo;
using MxTest::TStubInformConfig;
using MxTest::TStubModule;

// What one connection answers; the queries with outputs set Forced and Default as given.
struct TAnswers {
    std::string ID = "A";
    bool Sound = false, Sensor = false, Port = false;
    bool Multi = false, MultiForced = false, MultiDefault = false;
    bool Save = false, SaveForced = false, SaveDefault = false;
    bool Acquire = false, AcquireForced = false, AcquireDefault = false;
    bool Quick = false, MultiXray = false;
};

class TAnsweringConnection : public TStubDeviceInfo<TAnsweringConnection, IXRayDeviceInfo> {
public:
    explicit TAnsweringConnection(TAnswers Answers) : a_(std::move(Answers)) {}
    std::string GetDeviceID() override { return a_.ID; }
    bool GetExposureSoundSupport() override { return a_.Sound; }
    bool SupportsSensorSelection() override { return a_.Sensor; }
    bool SupportsPortSelection() override { return a_.Port; }
    bool GetMultiImageSupport(bool& F, bool& D) override { return Out(a_.Multi, a_.MultiForced, a_.MultiDefault, F, D); }
    bool GetAutoSaveSupport(bool& F, bool& D) override { return Out(a_.Save, a_.SaveForced, a_.SaveDefault, F, D); }
    bool GetAutoAcquireSupport(bool& F, bool& D) override
    {
        return Out(a_.Acquire, a_.AcquireForced, a_.AcquireDefault, F, D);
    }
    bool SupportsQuickXray() override { return a_.Quick; }
    bool SupportsMultiXray() override { return a_.MultiXray; }

private:
    static bool Out(bool Result, bool Forced, bool Default, bool& F, bool& D)
    {
        F = Forced;
        D = Default;
        return Result;
    }
    TAnswers a_;
};

// A connection of the newer kind that tells whether a selected tooth starts an acquisition.
class TToothSelectingConnection : public TStubDeviceInfo<TToothSelectingConnection, IXRayDeviceInfoEx> {
public:
    TToothSelectingConnection(bool Answer, bool Value) : answer_(Answer), value_(Value) {}
    std::string GetDeviceID() override { return "T"; }
    bool GetAcquireOnToothSelect(bool& Value) override
    {
        Value = value_;
        return answer_;
    }

private:
    bool answer_, value_;
};

class TOptionsModuleOf : public TStubModule<TOptionsModuleOf, IXRayModule> {
public:
    explicit TOptionsModuleOf(std::vector<IntfPtr<IXRayDeviceInfo>> Connections) : connections_(std::move(Connections)) {}
    int32_t GetDeviceInfoCount() override { return int32_t(connections_.size()); }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t Index) override { return connections_.at(size_t(Index)); }

private:
    std::vector<IntfPtr<IXRayDeviceInfo>> connections_;
};

TInformCapabilities Scan(const std::vector<TAnswers>& Answers, const std::vector<std::string>& Listed = {})
{
    std::vector<IntfPtr<IXRayDeviceInfo>> connections;
    for (const TAnswers& answers : Answers) connections.emplace_back(new TAnsweringConnection(answers));
    IntfPtr<IXRayModule> module(new TOptionsModuleOf(connections));
    TStubInformConfig config(Listed);
    return ScanInformCapabilities(module.get(), Listed.empty() ? nullptr : &config);
}

TEST(InformOptionsTest, TheRebuildsCapabilityScanOverSeveralConnections)
{
    TAnswers silent, sounding;
    silent.ID = "A";
    sounding.ID = "B";
    sounding.Sound = true;
    // Capability 12 starts without Forced: the last connection's answer stands.
    EXPECT_TRUE(Scan({silent, sounding}).ExposureSound);
    EXPECT_FALSE(Scan({sounding, silent}).ExposureSound);
    // Only listed connections count.
    EXPECT_FALSE(Scan({silent, sounding}, {"A"}).ExposureSound);

    // Sensor and port selection start with Forced: the first connection that supports them ends
    // the scan.
    TAnswers selecting = silent;
    selecting.Sensor = selecting.Port = true;
    for (const auto& order : {std::vector<TAnswers>{selecting, sounding}, std::vector<TAnswers>{sounding, selecting}}) {
        const TInformCapabilities caps = Scan(order);
        EXPECT_TRUE(caps.SensorSelection);
        EXPECT_TRUE(caps.PortSelection);
    }

    // Multi image starts true: a connection that answers false with Forced ends it at false; the
    // Forced and Default of the answer are what the option rules see.
    TAnswers noList = silent, list = sounding;
    noList.MultiForced = true;
    list.Multi = true;
    list.MultiDefault = true;
    const TInformCapabilities forcedOff = Scan({noList, list});
    EXPECT_FALSE(forcedOff.MultiImage.Result);
    EXPECT_TRUE(forcedOff.MultiImage.Forced);
    const TInformCapabilities lastWins = Scan({list, silent});
    EXPECT_FALSE(lastWins.MultiImage.Result);

    // Auto save with Default; auto acquire starts true and keeps true with a connection that
    // supports it.
    TAnswers saving = silent;
    saving.Save = true;
    saving.SaveDefault = true;
    saving.Acquire = true;
    const TInformCapabilities caps = Scan({saving});
    EXPECT_TRUE(caps.AutoSave.Result);
    EXPECT_FALSE(caps.AutoSave.Forced);
    EXPECT_TRUE(caps.AutoSave.Default);
    EXPECT_TRUE(caps.AutoAcquire.Result);
    // The query's outputs stand even when its answer changes nothing.
    EXPECT_FALSE(caps.AutoAcquire.Default);

    // Quick and multiple X-rays inherit the Forced that auto acquire left: with it the first
    // supporting connection decides, without it the last.
    TAnswers quickForcing = silent, plain = sounding;
    quickForcing.Acquire = false;
    quickForcing.AcquireForced = true;
    quickForcing.Quick = true;
    quickForcing.MultiXray = true;
    EXPECT_TRUE(Scan({quickForcing, plain}).QuickXray);
    EXPECT_TRUE(Scan({quickForcing, plain}).MultiXray);
    TAnswers quickPlain = silent;
    quickPlain.Quick = true;
    EXPECT_FALSE(Scan({quickPlain, plain}).QuickXray);

    // No module: nothing supported, and a selected tooth still acquires.
    const TInformCapabilities none = ScanInformCapabilities(nullptr, nullptr);
    EXPECT_FALSE(none.MultiImage.Result);
    EXPECT_FALSE(none.AutoAcquire.Result);
    EXPECT_TRUE(none.AcquireOnToothSelection);
}

TEST(InformOptionsTest, TheAcquireOnToothSelectionFlag)
{
    const struct {
        bool Answer, Value, Flag;
    } rows[] = {{true, true, true}, {true, false, false}, {false, false, true}};
    for (const auto& row : rows) {
        IntfPtr<IXRayModule> module(
            new TOptionsModuleOf({IntfPtr<IXRayDeviceInfo>(new TToothSelectingConnection(row.Answer, row.Value))}));
        EXPECT_EQ(row.Flag, ScanInformCapabilities(module.get(), nullptr).AcquireOnToothSelection)
            << row.Answer << row.Value;
    }
    // A connection without the query acquires when a tooth is selected.
    EXPECT_TRUE(Scan({TAnswers{}}).AcquireOnToothSelection);
}

TEST(InformOptionsTest, TheOptionRules)
{
    const struct Row {
        const char* What;
        int Rule;  // 0 multi image, 1 auto save, 2 auto acquire
        uint8_t State;
        TCapabilityAnswer Answer;
        int ListCount;
        bool WasVisible;
        uint8_t NewState;
        bool Visible, Checked;
    } rows[] = {
        {"multi: unsupported with an empty list hides and turns off", 0, 1, {false, false, false}, 0, true, 2, false, false},
        {"multi: entries in the list keep it on", 0, 2, {false, false, false}, 2, true, 1, true, true},
        {"multi: forced on hides the item", 0, 0, {true, true, false}, 0, true, 1, false, true},
        {"multi: unset takes the default", 0, 0, {true, false, true}, 0, true, 1, true, true},
        {"multi: unset without the default is off", 0, 0, {true, false, false}, 0, true, 2, true, false},
        {"multi: a set state stays", 0, 2, {true, false, true}, 0, true, 2, true, false},
        {"save: unset with the default becomes on", 1, 0, {true, false, true}, 0, false, 1, true, true},
        {"save: forced hides and turns on", 1, 2, {true, true, false}, 0, false, 1, false, true},
        {"save: unsupported hides and turns off", 1, 1, {false, false, true}, 0, true, 2, false, false},
        {"acquire: supported keeps a hidden item hidden", 2, 0, {true, false, true}, 0, false, 1, false, true},
        {"acquire: supported keeps a shown item shown", 2, 1, {true, false, false}, 0, true, 1, true, true},
        {"acquire: forced hides and turns on", 2, 2, {true, true, false}, 0, true, 1, false, true},
        {"acquire: unsupported hides and turns off", 2, 1, {false, false, false}, 0, true, 2, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        uint8_t state = row.State;
        const TOptionLook look = row.Rule == 0   ? MultiImageOption(state, row.Answer, row.ListCount)
                                 : row.Rule == 1 ? AutoSaveOption(state, row.Answer)
                                                 : AutoAcquireOption(state, row.Answer, row.WasVisible);
        EXPECT_EQ(row.NewState, state);
        EXPECT_EQ(row.Visible, look.Visible);
        EXPECT_EQ(row.Checked, look.Checked);
    }
}

TEST(InformOptionsTest, TheBrightnessOffsetInForce)
{
    TToothStatusRec own;
    own.BrightnessOffset = 12;
    own.BrightnessOffsetDefault = false;
    TToothStatusRec standard;
    standard.BrightnessOffset = 12;
    EXPECT_EQ(-25, AppliedBrightnessOffset(true, -25, &own));
    EXPECT_EQ(12, AppliedBrightnessOffset(false, -25, &own));
    EXPECT_EQ(0, AppliedBrightnessOffset(false, -25, &standard));
    EXPECT_EQ(0, AppliedBrightnessOffset(false, -25, nullptr));
    EXPECT_EQ("(-25%)", BrightnessOffsetLabel(-25));
    EXPECT_EQ("(0%)", BrightnessOffsetLabel(0));
}

class TFakeTimer : public IBrightnessOffsetTimer {
public:
    void Start() override
    {
        active = true;
        ++starts;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    bool active = false;
    int starts = 0;
};

TEST(InformOptionsTest, TheFirstMoveOfTheBarDecidesWhenTheOffsetIsSent)
{
    TFakeTimer timer;
    TBrightnessOffsetSender sender(timer);
    std::vector<std::string> sent;
    std::vector<int32_t> applied;
    sender.Send = [&](const std::string& Message) { sent.push_back(Message); };
    sender.Apply = [&] { applied.push_back(sender.Offset()); };

    // The label follows every move at once; the moves within the delay do not start it again.
    EXPECT_EQ("(-10%)", sender.PositionChanged(10));
    EXPECT_EQ("(-25%)", sender.PositionChanged(25));
    EXPECT_EQ(1, timer.starts);
    EXPECT_TRUE(sent.empty());
    // When it fires, the bar's position of that moment goes out once.
    sender.TimerElapsed(25);
    EXPECT_FALSE(timer.active);
    EXPECT_EQ(std::vector<std::string>{"BrOffset=-25"}, sent);
    EXPECT_EQ(std::vector<int32_t>{-25}, applied);
    // A later move starts the delay anew.
    EXPECT_EQ("(40%)", sender.PositionChanged(-40));
    EXPECT_EQ(2, timer.starts);
    sender.TimerElapsed(-40);
    EXPECT_EQ("BrOffset=40", sent.back());
}

TEST(InformOptionsTest, TheEntriesAModuleCategoryKeeps)
{
    using C = TXrayDeviceCategory;
    const struct {
        std::string Code;
        C Category;
        bool Fits;
    } rows[] = {
        {"PAN", C::dtIntraOral, false}, {"bwR1", C::dtIntraOral, true}, {"36", C::dtIntraOral, true},
        {"BWL", C::dtIntraOral, true},  {"bwr1", C::dtIntraOral, false}, {"", C::dtIntraOral, false},
        {"-1", C::dtIntraOral, false},  {"36", C::dtPan, false},         {"PAN", C::dtPan, true},
        {"pan", C::dtPan, false},       {"CEPH", C::dtCeph, true},       {"PAN", C::dtCeph, false},
        {"TOMO", C::dtTomo, true},      {"OCCLL", C::dtOcclusal, true},  {"OCCLU", C::dtOcclusal, true},
        {"36", C::dtOcclusal, false},   {"36", C::dtTmj, true},          {"PAN", C::dtTmj, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.Fits, ToothFitsCategory(row.Code, row.Category)) << row.Code << " " << int(row.Category);
}

TEST(InformOptionsTest, TheCategoryAnXrayOfAnEntryAsksFor)
{
    using C = TXrayDeviceCategory;
    const struct {
        uint8_t Source;
        std::string Code;
        C Category;
    } rows[] = {
        {4, "36", C::dtPan},        {5, "PAN", C::dtCeph},     {6, "", C::dtTomo},       {7, "PAN", C::dtOcclusal},
        {0, "PAN", C::dtPan},       {0, "CEPH", C::dtCeph},    {0, "OCCLU", C::dtOcclusal}, {0, "OCCLL", C::dtOcclusal},
        {0, "TOMO", C::dtTomo},     {0, "PAS", C::dtIntraOral}, {0, "36", C::dtIntraOral}, {2, "PAN", C::dtIntraOral},
    };
    for (const auto& row : rows) {
        TToothStatusRec entry;
        entry.AcquisitionSource = row.Source;
        entry.Code = row.Code;
        EXPECT_EQ(row.Category, CategoryOfToothEntry(entry)) << int(row.Source) << " " << row.Code;
    }
}

}  // namespace
}  // namespace orbenta
