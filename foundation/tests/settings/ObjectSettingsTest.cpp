/*
 * Checks how settings, the objects that use them and the factories that make both behave together,
 * through small test classes that record what happens to them. A list registers factories, a
 * factory creates settings and objects, and hooks on the list fire in between. Each object notes
 * its settings as text whenever they change, so a test can read the whole sequence afterwards.
 * Counters raised in destructors show who frees what. The last test stands apart and checks the
 * retry question against a recorder of message boxes.
 */
#include "foundation/settings/ObjectSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using ::testing::ElementsAre;

// The defaults live in the read calls of LoadFromStorage, not in the fields: before a load Host is
// empty and Port is 0, so seeing localhost:3050 proves that a load has run.
class TTestSettings : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    ~TTestSettings() override
    {
        // The pointer is null unless a test sets it to its own counter, and that counter must
        // outlive the settings.
        if (Destroyed) ++*Destroyed;
    }

    void LoadFromStorage(ISettingsStorage& Storage) override
    {
        // Counted before the reads, so a load that throws on Port still counts, and Host has
        // already taken its new value by then.
        ++Loads;
        Host = Storage.ReadString("Connection", "Host", "localhost");
        Port = Storage.ReadInteger("Connection", "Port", 3050);
    }
    void SaveToStorage(ISettingsStorage& Storage) override
    {
        Storage.WriteString("Connection", "Host", Host);
        Storage.WriteInteger("Connection", "Port", Port);
    }

    std::string Host;
    int32_t Port = 0;
    int Loads = 0;
    int* Destroyed = nullptr;
};

class TTestObject : public TObjectSettingsObject {
public:
    using TObjectSettingsObject::TObjectSettingsObject;

    void SettingsChanged() override
    {
        // The cast also covers missing settings: a null pointer stays null and gives "(none)". The
        // entry is a text copy, so later changes to the settings do not alter what was seen.
        const auto* settings = dynamic_cast<TTestSettings*>(Settings());
        Seen.push_back(settings ? settings->Host + ":" + std::to_string(settings->Port) : "(none)");
    }

    std::vector<std::string> Seen;
};

// Records the hooks in the order they fire.
class TRecordingList : public TSettingsObjectFactoryList {
public:
    using TSettingsObjectFactoryList::TSettingsObjectFactoryList;

    // Loads is written into the text at the moment the hook runs, which lets a test tell loads
    // before the hook from loads after it. The cast holds because the tests that use this list
    // register TTestSettings.
    void SettingsCreated(TSettingsObjectFactory* Factory, TObjectSettings* Settings) override
    {
        Events.push_back("settings " + Factory->Name() + " loads=" +
                         std::to_string(static_cast<TTestSettings*>(Settings)->Loads));
    }
    void FrameCreated(TSettingsObjectFactory* Factory, TObjectSettingsFrame*) override
    {
        Events.push_back("frame " + Factory->Name());
    }
    // The size of Seen tells how many times SettingsChanged had run before this hook: "seen=1"
    // means the object already had its settings.
    void ObjectCreated(TSettingsObjectFactory* Factory, TObjectSettingsObject* Object) override
    {
        Events.push_back("object " + Factory->Name() + " seen=" +
                         std::to_string(static_cast<TTestObject*>(Object)->Seen.size()));
    }

    std::vector<std::string> Events;
};

// Tells when a dependency is freed.
class TWatched : public TObject {
public:
    explicit TWatched(int& destroyed) : destroyed_(destroyed) {}
    ~TWatched() override { ++destroyed_; }

private:
    // Refers to the test's counter, so the counter has to be declared before anything that may own
    // a TWatched.
    int& destroyed_;
};

TEST(ObjectSettingsTest, SettingsStartWithTheirDefaults)
{
    auto settings = TObjectSettings::Create<TTestSettings>(nullptr);
    EXPECT_EQ("localhost", settings->Host);
    EXPECT_EQ(3050, settings->Port);
    // A virtual call in the base constructor would not reach the override in TTestSettings, so
    // this one load has to happen after construction. With no factory given, the display text
    // below is empty.
    EXPECT_EQ(1, settings->Loads);
    EXPECT_EQ("", settings->GetDisplayText());
}

TEST(ObjectSettingsTest, FactoryCreatesSettingsThroughTheHook)
{
    TRecordingList list("Connections");
    TSettingsObjectFactory* factory =
        list.Register("fb", "Firebird", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);
    EXPECT_EQ(&list, factory->List());

    std::unique_ptr<TObjectSettings> settings = factory->CreateSettings();
    auto* test = dynamic_cast<TTestSettings*>(settings.get());
    ASSERT_NE(nullptr, test);
    EXPECT_EQ(factory, settings->Factory());
    EXPECT_EQ("Firebird", settings->GetDisplayText());
    // Defaults once at construction, once more after the hook.
    EXPECT_THAT(list.Events, ElementsAre("settings fb loads=1"));
    // The event above was recorded at 1 and the count is now 2. Host and Port set by a
    // SettingsCreated hook would therefore be overwritten by the second load.
    EXPECT_EQ(2, test->Loads);
    EXPECT_EQ("localhost", test->Host);
}

TEST(ObjectSettingsTest, CreateObjectHandsOverDefaultsAndDependencies)
{
    TRecordingList list("Connections");
    list.Register("fb", "Firebird", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);
    std::unique_ptr<TObjectSettingsObject> object = list.FindByName("fb")->CreateObject();
    auto* test = dynamic_cast<TTestObject*>(object.get());
    ASSERT_NE(nullptr, test);
    EXPECT_TRUE(object->SettingsOwned());
    EXPECT_EQ(&list.Dependencies(), object->Dependencies());
    // One entry only: the object is told once about its settings, and they already hold the
    // defaults at that moment.
    EXPECT_THAT(test->Seen, ElementsAre("localhost:3050"));
    EXPECT_THAT(list.Events, ElementsAre("settings fb loads=1", "object fb seen=1"));
    // The settings name is the factory's caption, not the name "fb" it is found by.
    EXPECT_EQ("Firebird", object->GetSettingsName());
    // Not reference-counted: its owner frees it.
    EXPECT_FALSE(object->RefCounting());
}

TEST(ObjectSettingsTest, CreateFromStorageAppliesTheStoredValues)
{
    TSettingsObjectFactoryList list("Connections");
    TSettingsObjectFactory* factory =
        list.Register("fb", "Firebird", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);

    auto storage = MakeIntf<TMemStorage>();
    storage->WriteString("Connection", "Host", "db.example");
    storage->WriteInteger("Connection", "Port", 3051);
    auto stored = factory->CreateFromStorage(*storage);
    // The object is first made with its defaults and then loaded from the storage, so it reports
    // two changes.
    EXPECT_THAT(static_cast<TTestObject*>(stored.get())->Seen, ElementsAre("localhost:3050", "db.example:3051"));

    auto empty = MakeIntf<TMemStorage>();
    auto fromEmpty = factory->CreateFromStorage(*empty);
    auto plain = factory->CreateObject();
    // Missing keys fall back to the defaults in the read calls. Only the last entries are
    // compared, because creating from a storage can report one change more, as the stored case
    // above shows.
    EXPECT_EQ(static_cast<TTestObject*>(plain.get())->Seen.back(),
              static_cast<TTestObject*>(fromEmpty.get())->Seen.back());

    // A failing load frees the half-made object (the sanitizer builds watch for leaks).
    storage->WriteString("Connection", "Port", "not a number");
    // The default 3050 stands in for a missing value only; text that is no number raises the error
    // instead of being replaced.
    EXPECT_THROW(factory->CreateFromStorage(*storage), EConvertError);
}

TEST(ObjectSettingsTest, SettingsRoundTripThroughAStorage)
{
    TSettingsObjectFactoryList list("Connections");
    TSettingsObjectFactory* factory =
        list.Register("fb", "Firebird", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);
    auto settings = factory->CreateSettings();
    auto* test = static_cast<TTestSettings*>(settings.get());
    test->Host = "remote";
    test->Port = 1;
    auto storage = MakeIntf<TMemStorage>();
    settings->SaveToStorage(*storage);

    auto object = factory->CreateObject();
    // This object has settings of its own, separate from those saved above, so "remote:1" can
    // reach it only through the storage.
    object->LoadSettings(*storage);
    EXPECT_THAT(static_cast<TTestObject*>(object.get())->Seen, ElementsAre("localhost:3050", "remote:1"));
}

TEST(ObjectSettingsTest, SetSettingsFreesOnlyOwnedSettings)
{
    int destroyed = 0;
    TTestObject object(nullptr);
    auto owned = TObjectSettings::Create<TTestSettings>(nullptr);
    owned->Destroyed = &destroyed;
    // After release() the object is the sole owner, and the flag true makes it free these settings
    // when others replace them.
    object.SetSettings(owned.release(), true);

    auto borrowed = TObjectSettings::Create<TTestSettings>(nullptr);
    borrowed->Destroyed = &destroyed;
    object.SetSettings(borrowed.get(), false);
    EXPECT_EQ(1, destroyed);  // the owned ones went
    EXPECT_EQ(borrowed.get(), object.Settings());

    object.SetSettings(borrowed.get(), false);  // the same again: nothing freed
    // borrowed is declared after object and is therefore freed first; by then object no longer
    // points at it.
    object.SetSettings(nullptr, false);
    EXPECT_EQ(1, destroyed);  // borrowed ones are only forgotten
    EXPECT_EQ("", object.GetSettingsName());
    // Four calls give four entries: owned, borrowed, borrowed again, none. Setting the same
    // pointer again still reports a change.
    EXPECT_THAT(object.Seen, ElementsAre("localhost:3050", "localhost:3050", "localhost:3050", "(none)"));

    // LoadSettings without settings only reports the change.
    auto storage = MakeIntf<TMemStorage>();
    object.LoadSettings(*storage);
    EXPECT_EQ("(none)", object.Seen.back());
}

TEST(ObjectSettingsTest, DependenciesAreFoundByNameAndFreedWhenOwned)
{
    int destroyed = 0;
    // Declared outside the inner block, so it outlives the list that only borrows it.
    TWatched borrowed(destroyed);
    {
        TSettingsObjectFactoryList list("Links");
        auto* owned = new TWatched(destroyed);
        list.AddDependency("LangMgr", owned, true);
        list.AddDependency("Borrowed", &borrowed, false);
        // Names are matched without regard to case. The flag decides what a miss does: with false
        // Find returns null, with true it throws.
        EXPECT_EQ(owned, list.Dependencies().Find("langmgr", true));
        EXPECT_EQ(&borrowed, list.Dependencies().Find("BORROWED", false));
        EXPECT_EQ(nullptr, list.Dependencies().Find("Missing", false));
        try {
            list.Dependencies().Find("Missing", true);
            // ADD_FAILURE records the failure and lets the test go on, so the later checks still
            // run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ("Settings object dependency 'Missing' not defined", e.Message);
        }
        // A duplicate is refused; the owned object handed over with it is freed.
        try {
            list.AddDependency("LANGMGR", new TWatched(destroyed), true);
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ("String list does not allow duplicates", e.Message);
        }
        // The single count is the refused object; the one first stored as "LangMgr" is still
        // registered, as the next line confirms.
        EXPECT_EQ(1, destroyed);
        EXPECT_EQ(owned, list.Dependencies().Find("LangMgr", true));
    }
    EXPECT_EQ(2, destroyed);  // the owned one went with the list, the borrowed one stays
}

TEST(ObjectSettingsTest, FactoriesAreListedInRegistrationOrder)
{
    TSettingsObjectFactoryList list("Connections");
    TSettingsObjectFactory* first =
        list.Register("Paradox", "Paradox tables", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);
    TSettingsObjectFactory* second =
        list.Register("Firebird", "Firebird", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);
    TSettingsObjectFactory* duplicate =
        list.Register("FIREBIRD", "Another", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr);

    // Unlike dependencies, factories may share a name: "FIREBIRD" is accepted beside "Firebird"
    // and takes index 2.
    ASSERT_EQ(3, list.Count());
    EXPECT_EQ(first, list.GetItem(0));
    EXPECT_EQ(second, list.GetItem(1));
    EXPECT_EQ(duplicate, list.GetItem(2));
    EXPECT_EQ(second, list.FindByName("firebird"));  // the first of that name
    EXPECT_EQ(first, list.FindByName("PARADOX"));
    // Case is ignored but blanks count, so a trailing space finds nothing.
    EXPECT_EQ(nullptr, list.FindByName("Paradox "));
    EXPECT_EQ("Connections", list.Name());
    // With three factories the valid indexes are 0 to 2; these are the nearest values outside on
    // either side.
    for (const int index : {-1, 3}) {
        try {
            list.GetItem(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const EListError& e) {
            EXPECT_EQ("List index out of bounds (" + std::to_string(index) + ")", e.Message);
        }
    }
}

TEST(ObjectSettingsTest, AFactoryWithoutObjectClassSaysSo)
{
    TSettingsObjectFactory factory(nullptr, "Bare", "Bare", nullptr, nullptr, nullptr);
    // A missing settings class is no error and gives null, while a missing object class makes
    // CreateObject throw.
    EXPECT_EQ(nullptr, factory.CreateSettings());
    try {
        factory.CreateObject();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ("Settings object factory 'Bare' has no object class", e.Message);
    }
}

// A descendant list may create its own factory class.
class TTaggedFactory : public TSettingsObjectFactory {
public:
    using TSettingsObjectFactory::TSettingsObjectFactory;
    std::string Tag = "tagged";
};

class TTaggingList : public TSettingsObjectFactoryList {
public:
    using TSettingsObjectFactoryList::TSettingsObjectFactoryList;

protected:
    std::unique_ptr<TSettingsObjectFactory> CreateFactory(const std::string& Name, const std::string& Caption,
                                                          TObjectSettingsObjectClass ObjectClass,
                                                          TObjectSettingsClass SettingsClass,
                                                          TObjectSettingsFrameClass FrameClass) override
    {
        // Passing this makes the new factory belong to the list that registers it, and the
        // arguments go on unchanged.
        return std::make_unique<TTaggedFactory>(this, Name, Caption, ObjectClass, SettingsClass, FrameClass);
    }
};

TEST(ObjectSettingsTest, DescendantListsCreateTheirOwnFactories)
{
    TTaggingList list("Links");
    // The cast succeeds only if Register obtained its factory from the overridden CreateFactory.
    auto* factory = dynamic_cast<TTaggedFactory*>(
        list.Register("v", "Viewer", ObjectClassOf<TTestObject>, SettingsClassOf<TTestSettings>, nullptr));
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ("tagged", factory->Tag);
    EXPECT_EQ("Viewer", factory->CreateObject()->GetSettingsName());
}

TEST(ConfirmRetryTest, AsksWithRetryAndCancel)
{
    for (const TModalResult answer : {mrRetry, mrCancel}) {
        // A new recorder for each answer starts empty, which is why exactly one box is expected in
        // both rounds.
        TMessageBoxRecorder boxes(answer);
        EXPECT_EQ(answer == mrRetry, ConfirmRetry("Table 'PATIENT' is locked by:\r\nuser"));
        ASSERT_EQ(1u, boxes.Count());
        const TMessageDlgRequest box = boxes.Boxes()[0];
        EXPECT_EQ("Table 'PATIENT' is locked by:\r\nuser", box.Text);
        EXPECT_EQ(TMsgDlgType::mtConfirmation, box.DlgType);
        EXPECT_EQ("Confirm", MsgDlgTypeCaption(box.DlgType));
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ((TMsgDlgButtons{TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbCancel}), box.Buttons);
    }
    // Nobody to ask (the default button answers): no endless retrying.
    TMessageBoxRecorder unattended;
    EXPECT_FALSE(ConfirmRetry("locked"));
}

}  // namespace
}  // namespace orbenta
