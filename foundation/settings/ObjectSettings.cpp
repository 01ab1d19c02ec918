/*
 * Builds configurable objects and their settings from factories registered in a list.
 * CreateFromStorage on a factory calls CreateObject, which calls CreateSettings, hands the result
 * to the new object as owned, and then loads the stored values over the defaults. SettingsChanged
 * runs after each of these two loads, so an object sees defaults first and stored values second.
 * Factories keep a plain pointer to their list and reach its hooks and shared dependencies through
 * it, so the list has to outlive them and the objects they make.
 */
#include "foundation/settings/ObjectSettings.h"

#include "foundation/settings/BaseSettingsStorage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

void LoadDefaults(TObjectSettings& Settings)
{
    IntfPtr<ISettingsStorage> defaults = MakeIntf<TDummyStorage>();
    Settings.LoadFromStorage(*defaults);
}

}  // namespace

// ---- TObjectSettings ----

void TObjectSettings::AfterConstruction()
{
    LoadDefaults(*this);
}

std::string TObjectSettings::GetDisplayText()
{
    return factory_ ? factory_->Caption() : std::string();
}

// ---- TObjectSettingsObject ----

TObjectSettingsObject::TObjectSettingsObject(TSettingsObjectDependencies* Dependencies) : dependencies_(Dependencies)
{
    // The object is held by a std::unique_ptr; with counting on, letting go of the last interface
    // reference would free it a second time.
    SetRefCounting(false);
}

TObjectSettingsObject::~TObjectSettingsObject()
{
    ReleaseSettings();
}

void TObjectSettingsObject::SetSettings(TObjectSettings* Settings, bool Owned)
{
    // Passing the settings already held must not free them, since the same pointer is stored again
    // below. SetSettings(Settings(), false) thus leaves them alive and passes the duty to free
    // them to the caller.
    if (Settings != settings_) ReleaseSettings();
    settings_ = Settings;
    settingsOwned_ = Owned;
    // Also runs when Settings is null, so an override must check Settings() before using it.
    SettingsChanged();
}

void TObjectSettingsObject::ReleaseSettings()
{
    if (settingsOwned_) delete settings_;
    // Both fields are cleared afterwards, so a second call, such as the one from the destructor,
    // does nothing. SettingsChanged is not called here.
    settings_ = nullptr;
    settingsOwned_ = false;
}

void TObjectSettingsObject::LoadSettings(ISettingsStorage& Storage)
{
    if (settings_) settings_->LoadFromStorage(Storage);
    SettingsChanged();
}

std::string TObjectSettingsObject::GetSettingsName() const
{
    if (!settings_ || !settings_->Factory()) return {};
    return settings_->Factory()->Caption();
}

// ---- TSettingsObjectDependency ----

TSettingsObjectDependency::~TSettingsObjectDependency()
{
    if (owned_) delete object_;
}

// ---- TSettingsObjectDependencies ----

TSettingsObjectDependencies::TSettingsObjectDependencies()
{
    list_.SetCaseSensitive(false);
    // TStringList applies Duplicates, and can run Find, only while it is sorted, so the three
    // properties belong together.
    list_.SetDuplicates(TDuplicates::dupError);
    list_.SetSorted(true);
}

TSettingsObjectDependencies::~TSettingsObjectDependencies()
{
    // The list doesn't own its objects. Entries go in name order, not in the order they were
    // added, so the destructor of an owned object must not rely on another entry.
    for (int i = 0; i < list_.Count(); ++i) delete list_.Objects(i);
}

void TSettingsObjectDependencies::Add(const std::string& Name, TObject* Object, bool Owned)
{
    auto dependency = std::make_unique<TSettingsObjectDependency>(Object, Owned);
    list_.AddObject(Name, dependency.get());
    // Released only once the list has taken the entry. If "DB" is added after "db", AddObject
    // throws and the unique_ptr deletes the entry, whose destructor frees an owned Object.
    dependency.release();
}

TObject* TSettingsObjectDependencies::Find(const std::string& Name, bool MustExist) const
{
    int index = 0;
    if (list_.Find(Name, index)) return static_cast<TSettingsObjectDependency*>(list_.Objects(index))->Object();
    if (MustExist) throw Exception(Format("Settings object dependency '%s' not defined", Name));
    return nullptr;
}

// ---- TSettingsObjectFactory ----

TSettingsObjectFactory::TSettingsObjectFactory(TSettingsObjectFactoryList* List, std::string Name, std::string Caption,
                                               TObjectSettingsObjectClass ObjectClass,
                                               TObjectSettingsClass SettingsClass,
                                               TObjectSettingsFrameClass FrameClass)
    : list_(List),
      name_(std::move(Name)),
      caption_(std::move(Caption)),
      objectClass_(ObjectClass),
      settingsClass_(SettingsClass),
      frameClass_(FrameClass)
{
}

std::unique_ptr<TObjectSettings> TSettingsObjectFactory::CreateSettings()
{
    if (!settingsClass_) return nullptr;
    std::unique_ptr<TObjectSettings> settings = settingsClass_(this);
    // Values that the hook sets and LoadFromStorage reads are overwritten by the defaults below;
    // other state it sets stays.
    if (list_) list_->SettingsCreated(this, settings.get());
    // Again after the hook: it may have changed the settings.
    LoadDefaults(*settings);
    return settings;
}

std::unique_ptr<TObjectSettingsObject> TSettingsObjectFactory::CreateObject()
{
    if (!objectClass_) throw Exception(Format("Settings object factory '%s' has no object class", name_));
    std::unique_ptr<TObjectSettingsObject> object = objectClass_(list_ ? &list_->Dependencies() : nullptr);
    // Without a settings class this passes null, and the object starts with no settings.
    object->SetSettings(CreateSettings().release(), true);
    // The hook sees default settings only; CreateFromStorage loads the stored values after it.
    if (list_) list_->ObjectCreated(this, object.get());
    return object;
}

std::unique_ptr<TObjectSettingsObject> TSettingsObjectFactory::CreateFromStorage(ISettingsStorage& Storage)
{
    std::unique_ptr<TObjectSettingsObject> object = CreateObject();
    if (object->Settings()) {
        // Goes to the settings directly, so an override of the object's LoadSettings doesn't run
        // on this path.
        object->Settings()->LoadFromStorage(Storage);
        object->SettingsChanged();
    }
    return object;
}

// ---- TSettingsObjectFactoryList ----

TSettingsObjectFactoryList::TSettingsObjectFactoryList(std::string Name)
    : name_(std::move(Name)), dependencies_(std::make_unique<TSettingsObjectDependencies>())
{
}

TSettingsObjectFactoryList::~TSettingsObjectFactoryList()
{
    // Explicit because members are destroyed in reverse order of declaration, which would free the
    // dependencies before the factories.
    factories_.clear();
    dependencies_.reset();
}

TSettingsObjectFactory* TSettingsObjectFactoryList::Register(const std::string& Name, const std::string& Caption,
                                                             TObjectSettingsObjectClass ObjectClass,
                                                             TObjectSettingsClass SettingsClass,
                                                             TObjectSettingsFrameClass FrameClass)
{
    factories_.push_back(CreateFactory(Name, Caption, ObjectClass, SettingsClass, FrameClass));
    // The pointer stays valid when the vector grows, because only the unique_ptrs move.
    return factories_.back().get();
}

void TSettingsObjectFactoryList::AddDependency(const std::string& Name, TObject* Object, bool Owned)
{
    dependencies_->Add(Name, Object, Owned);
}

TSettingsObjectFactory* TSettingsObjectFactoryList::FindByName(const std::string& Name) const
{
    for (const auto& factory : factories_) {
        if (SameText(factory->Name(), Name)) return factory.get();
    }
    return nullptr;
}

TSettingsObjectFactory* TSettingsObjectFactoryList::GetItem(int Index) const
{
    // Checked before the cast, which would turn -1 into a huge index. With three factories, 0 to 2
    // pass and 3 raises.
    if (Index < 0 || Index >= Count()) throw EListError::IndexOutOfBounds(Index);
    return factories_[static_cast<size_t>(Index)].get();
}

void TSettingsObjectFactoryList::SettingsCreated(TSettingsObjectFactory*, TObjectSettings*) {}

void TSettingsObjectFactoryList::FrameCreated(TSettingsObjectFactory*, TObjectSettingsFrame*) {}

void TSettingsObjectFactoryList::ObjectCreated(TSettingsObjectFactory*, TObjectSettingsObject*) {}

std::unique_ptr<TSettingsObjectFactory> TSettingsObjectFactoryList::CreateFactory(
    const std::string& Name, const std::string& Caption, TObjectSettingsObjectClass ObjectClass,
    TObjectSettingsClass SettingsClass, TObjectSettingsFrameClass FrameClass)
{
    return std::make_unique<TSettingsObjectFactory>(this, Name, Caption, ObjectClass, SettingsClass, FrameClass);
}

// ---- ConfirmRetry ----

bool ConfirmRetry(const std::string& Text)
{
    // The confirmation type gives the caption "Confirm" and the question icon; the dialog
    // provider shows it modal over the application window.
    return MessageDlg(Text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbCancel},
                      0) == mrRetry;
}

}  // namespace orbenta
