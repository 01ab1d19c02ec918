#include "foundation/ui/ObjectSettingsFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPointer>

#include "foundation/settings/MemStorage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using ::testing::ElementsAre;

class TLinkSettings : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    ~TLinkSettings() override
    {
        if (Destroyed) ++*Destroyed;
    }
    void LoadFromStorage(ISettingsStorage& Storage) override
    {
        ExeFn = Storage.ReadString("Link", "ExeFn", "");
        Timeout = Storage.ReadInteger("Link", "Timeout", 30);
    }
    void SaveToStorage(ISettingsStorage& Storage) override
    {
        Storage.WriteString("Link", "ExeFn", ExeFn);
        Storage.WriteInteger("Link", "Timeout", Timeout);
    }

    std::string ExeFn;
    int32_t Timeout = 0;
    int* Destroyed = nullptr;
};

class TLinkObject : public TObjectSettingsObject {
public:
    using TObjectSettingsObject::TObjectSettingsObject;
};

// A frame as the configurable parts write them, with its two "controls" as plain values: widgets
// that show text load the system's fonts, which the sanitizer builds report as leaked.
class TLinkFrame : public TObjectSettingsFrame {
public:
    using TObjectSettingsFrame::TObjectSettingsFrame;

    std::string ExeFnEdit;
    int TimeoutEdit = -1;
    std::vector<std::string> Calls;

protected:
    void SettingsAssigned() override { Calls.push_back("assigned"); }
    void SettingsToControls() override
    {
        Calls.push_back("to controls");
        auto& settings = dynamic_cast<TLinkSettings&>(*Settings());
        ExeFnEdit = settings.ExeFn;
        TimeoutEdit = settings.Timeout;
    }
    void ControlsToSettings() override
    {
        Calls.push_back("to settings");
        auto& settings = dynamic_cast<TLinkSettings&>(*Settings());
        settings.ExeFn = ExeFnEdit;
        settings.Timeout = TimeoutEdit;
    }
};

class TRecordingList : public TSettingsObjectFactoryList {
public:
    using TSettingsObjectFactoryList::TSettingsObjectFactoryList;
    void SettingsCreated(TSettingsObjectFactory* Factory, TObjectSettings*) override
    {
        Events.push_back("settings " + Factory->Name());
    }
    void FrameCreated(TSettingsObjectFactory* Factory, TObjectSettingsFrame* Frame) override
    {
        Events.push_back("frame " + Factory->Name() + (Frame->Settings() ? " with settings" : ""));
    }
    std::vector<std::string> Events;
};

class ObjectSettingsFrameTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }
};

TEST_F(ObjectSettingsFrameTest, CreateFrameGivesAFrameWithDefaultSettings)
{
    TRecordingList list("Links");
    TSettingsObjectFactory* factory = list.Register("viewer", "3D viewer", ObjectClassOf<TLinkObject>,
                                                    SettingsClassOf<TLinkSettings>, FrameClassOf<TLinkFrame>);
    QWidget owner;
    QPointer<TObjectSettingsFrame> frame = factory->CreateFrame(&owner);
    ASSERT_TRUE(frame);
    EXPECT_EQ(&owner, frame->parentWidget());
    EXPECT_TRUE(frame->SettingsOwned());
    EXPECT_EQ(factory, frame->Settings()->Factory());
    EXPECT_THAT(list.Events, ElementsAre("settings viewer", "frame viewer with settings"));
    EXPECT_THAT(static_cast<TLinkFrame*>(frame.data())->Calls, ElementsAre("assigned"));
}

TEST_F(ObjectSettingsFrameTest, AFactoryWithoutFrameClassGivesNoFrame)
{
    TRecordingList list("Links");
    TSettingsObjectFactory* factory =
        list.Register("plain", "Plain", ObjectClassOf<TLinkObject>, SettingsClassOf<TLinkSettings>, nullptr);
    QWidget owner;
    EXPECT_EQ(nullptr, factory->CreateFrame(&owner));
    EXPECT_TRUE(list.Events.empty());
    EXPECT_TRUE(owner.children().isEmpty());
}

// The configuration dialog's round: show the stored values, edit, save, create the object.
TEST_F(ObjectSettingsFrameTest, ShowsEditsAndSavesTheSettings)
{
    TSettingsObjectFactoryList list("Links");
    list.Register("viewer", "3D viewer", ObjectClassOf<TLinkObject>, SettingsClassOf<TLinkSettings>,
                  FrameClassOf<TLinkFrame>);
    auto storage = MakeIntf<TMemStorage>();
    storage->WriteString("Link", "ExeFn", "/opt/viewer/bin/view3d");

    std::unique_ptr<TObjectSettingsFrame> owned(list.FindByName("VIEWER")->CreateFrame(nullptr));
    auto* frame = static_cast<TLinkFrame*>(owned.get());
    frame->LoadFromStorage(*storage);
    EXPECT_EQ("/opt/viewer/bin/view3d", frame->ExeFnEdit);
    EXPECT_EQ(30, frame->TimeoutEdit);  // missing values show their defaults

    frame->TimeoutEdit = 90;
    frame->SaveToStorage(*storage);
    EXPECT_THAT(frame->Calls, ElementsAre("assigned", "to controls", "to settings"));
    EXPECT_EQ(90, storage->ReadInteger("Link", "Timeout", 0));

    auto object = list.FindByName("viewer")->CreateFromStorage(*storage);
    EXPECT_EQ(90, dynamic_cast<TLinkSettings&>(*object->Settings()).Timeout);
    EXPECT_EQ("3D viewer", object->GetSettingsName());
}

TEST_F(ObjectSettingsFrameTest, WithoutSettingsLoadAndSaveDoNothing)
{
    TLinkFrame frame(nullptr);
    auto storage = MakeIntf<TMemStorage>();
    storage->WriteString("Link", "ExeFn", "x");
    frame.LoadFromStorage(*storage);
    frame.SaveToStorage(*storage);
    frame.SetSettings(nullptr, true);
    EXPECT_TRUE(frame.Calls.empty());
    EXPECT_EQ("", frame.ExeFnEdit);
    EXPECT_EQ("x", storage->ReadString("Link", "ExeFn", ""));
}

TEST_F(ObjectSettingsFrameTest, SetSettingsFreesOnlyOwnedSettings)
{
    int destroyed = 0;
    auto borrowed = TObjectSettings::Create<TLinkSettings>(nullptr);
    borrowed->Destroyed = &destroyed;
    {
        TLinkFrame frame(nullptr);
        auto owned = TObjectSettings::Create<TLinkSettings>(nullptr);
        owned->Destroyed = &destroyed;
        frame.SetSettings(owned.release(), true);
        frame.SetSettings(borrowed.get(), false);
        EXPECT_EQ(1, destroyed);
        frame.SetSettings(borrowed.get(), false);  // the same again: nothing freed
        frame.ReleaseSettings();
        EXPECT_EQ(nullptr, frame.Settings());

        auto last = TObjectSettings::Create<TLinkSettings>(nullptr);
        last->Destroyed = &destroyed;
        frame.SetSettings(last.release(), true);
        EXPECT_THAT(frame.Calls, ElementsAre("assigned", "assigned", "assigned", "assigned"));
    }
    EXPECT_EQ(2, destroyed);  // the frame freed its owned settings; the borrowed ones live on
}

// A frame class whose construction of settings fails leaves nothing behind in the owner.
class TFailingSettings : public TLinkSettings {
public:
    using TLinkSettings::TLinkSettings;
    void LoadFromStorage(ISettingsStorage& Storage) override
    {
        if (++loads_ > 1) throw Exception("defaults unavailable");
        TLinkSettings::LoadFromStorage(Storage);
    }

private:
    int loads_ = 0;
};

TEST_F(ObjectSettingsFrameTest, AFailedCreateFrameLeavesNoFrame)
{
    TSettingsObjectFactoryList list("Links");
    TSettingsObjectFactory* factory = list.Register("bad", "Bad", ObjectClassOf<TLinkObject>,
                                                    SettingsClassOf<TFailingSettings>, FrameClassOf<TLinkFrame>);
    QWidget owner;
    EXPECT_THROW(factory->CreateFrame(&owner), Exception);
    EXPECT_TRUE(owner.findChildren<TObjectSettingsFrame*>().isEmpty());
}

}  // namespace
}  // namespace orbenta
