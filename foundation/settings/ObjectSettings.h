// Configurable objects of which several kinds exist side by side (database connections, links to
// viewer programs ...): each kind is a factory that knows its object class, its settings class
// (values read and written through an ISettingsStorage) and, optionally, its frame class (the
// page that edits the settings). Factories are registered by name in a factory list, which also
// carries named dependencies that created objects may look up.
//
// A configuration dialog lists the factories by Caption (Count/GetItem), creates the chosen
// one's frame (CreateFrame), lets it show and save the settings through a storage
// (LoadFromStorage/SaveToStorage), and keeps the factory's Name with the storage; the program
// later creates the object with FindByName(name)->CreateFromStorage(storage).
//
// The frames are widgets and live in foundation/ui (target ob_foundation_ui), so that this
// library needs no widgets; TSettingsObjectFactory::CreateFrame is defined there.
//
// Everything here belongs to one thread at a time (the GUI thread where frames are involved).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "foundation/settings/HvxSettingsStorageIntf.h"

class QWidget;

namespace orbenta {

class TObjectSettings;
class TObjectSettingsFrame;  // foundation/ui/ObjectSettingsFrame.h
class TObjectSettingsObject;
class TSettingsObjectDependencies;
class TSettingsObjectFactory;
class TSettingsObjectFactoryList;

// Class references: each creates an object of one class (see SettingsClassOf, ObjectClassOf and
// FrameClassOf in foundation/ui/ObjectSettingsFrame.h).
using TObjectSettingsClass = std::unique_ptr<TObjectSettings> (*)(TSettingsObjectFactory* Factory);
using TObjectSettingsObjectClass = std::unique_ptr<TObjectSettingsObject> (*)(TSettingsObjectDependencies* Dependencies);
// The frame belongs to Owner when Owner is set, else to the caller.
using TObjectSettingsFrameClass = TObjectSettingsFrame* (*)(QWidget* Owner);

// The values of one configurable object. A descendant reads every value with its default in
// LoadFromStorage and writes them all in SaveToStorage. Create settings through Create<T> (or a
// factory): it loads the defaults right after construction, so a settings object always holds a
// complete set of values.
class TObjectSettings : public TObject {
public:
    // Factory may be none.
    explicit TObjectSettings(TSettingsObjectFactory* Factory) : factory_(Factory) {}

    template <class T>
    static std::unique_ptr<T> Create(TSettingsObjectFactory* Factory)
    {
        auto settings = std::make_unique<T>(Factory);
        settings->AfterConstruction();
        return settings;
    }

    // Loads the defaults (LoadFromStorage from a new TDummyStorage).
    void AfterConstruction();

    TSettingsObjectFactory* Factory() const { return factory_; }

    virtual void LoadFromStorage(ISettingsStorage& Storage) = 0;
    virtual void SaveToStorage(ISettingsStorage& Storage) = 0;
    // A short description of the configured values; here the factory's Caption (empty without
    // a factory).
    virtual std::string GetDisplayText();

private:
    TSettingsObjectFactory* factory_;
};

template <class T>
inline constexpr TObjectSettingsClass SettingsClassOf =
    [](TSettingsObjectFactory* Factory) -> std::unique_ptr<TObjectSettings> { return TObjectSettings::Create<T>(Factory); };

// A configurable object. Not reference-counted: its owner frees it (the factories hand it out
// in a std::unique_ptr). It must not outlive the factory list whose Dependencies it was given.
class TObjectSettingsObject : public THvxInterfacedObject {
public:
    explicit TObjectSettingsObject(TSettingsObjectDependencies* Dependencies);
    // Releases the settings.
    ~TObjectSettingsObject() override;

    // Releases the current settings (frees them when owned), keeps the new ones, then calls
    // SettingsChanged. Assigning the settings the object already holds only changes Owned.
    void SetSettings(TObjectSettings* Settings, bool Owned);
    // Frees the settings when owned, else only forgets them.
    void ReleaseSettings();
    // Settings->LoadFromStorage(Storage) when there are settings, then SettingsChanged.
    virtual void LoadSettings(ISettingsStorage& Storage);
    // Called whenever new settings arrive; descendants apply them here.
    virtual void SettingsChanged() {}
    // The Caption of the factory of the settings; empty without settings or factory.
    std::string GetSettingsName() const;

    TObjectSettings* Settings() const { return settings_; }
    bool SettingsOwned() const { return settingsOwned_; }
    // May be none (an object created without a factory list).
    TSettingsObjectDependencies* Dependencies() const { return dependencies_; }

private:
    TObjectSettings* settings_ = nullptr;
    bool settingsOwned_ = false;
    TSettingsObjectDependencies* dependencies_;
};

template <class T>
inline constexpr TObjectSettingsObjectClass ObjectClassOf =
    [](TSettingsObjectDependencies* Dependencies) -> std::unique_ptr<TObjectSettingsObject> {
    return MakeOwned<T>(Dependencies);
};

// A named object that created objects may look up; freed with the entry when Owned.
class TSettingsObjectDependency : public TObject {
public:
    TSettingsObjectDependency(TObject* Object, bool Owned) : object_(Object), owned_(Owned) {}
    ~TSettingsObjectDependency() override;

    TObject* Object() const { return object_; }
    bool Owned() const { return owned_; }

private:
    TObject* object_;
    bool owned_;
};

// Name -> dependency; names compare without regard to ASCII letter case.
class TSettingsObjectDependencies : public TObject {
public:
    TSettingsObjectDependencies();
    ~TSettingsObjectDependencies() override;

    // A name already present raises EListError "String list does not allow duplicates"; an
    // owned Object is freed then too, so that handing over a new object never leaks it.
    void Add(const std::string& Name, TObject* Object, bool Owned);
    // The object of the entry; none when absent and MustExist is false. Absent with MustExist
    // raises Exception "Settings object dependency '<Name>' not defined".
    TObject* Find(const std::string& Name, bool MustExist) const;

private:
    TStringList list_;  // objects: TSettingsObjectDependency, owned
};

// One kind of configurable object.
class TSettingsObjectFactory : public TObject {
public:
    // List may be none; FrameClass may be none (a kind without a configuration page).
    TSettingsObjectFactory(TSettingsObjectFactoryList* List, std::string Name, std::string Caption,
                           TObjectSettingsObjectClass ObjectClass, TObjectSettingsClass SettingsClass,
                           TObjectSettingsFrameClass FrameClass);

    TSettingsObjectFactoryList* List() const { return list_; }
    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    TObjectSettingsObjectClass ObjectClass() const { return objectClass_; }
    TObjectSettingsClass SettingsClass() const { return settingsClass_; }
    TObjectSettingsFrameClass FrameClass() const { return frameClass_; }

    // New settings of SettingsClass (none without one); List->SettingsCreated; then the
    // defaults are loaded from a TDummyStorage.
    std::unique_ptr<TObjectSettings> CreateSettings();
    // A new object of ObjectClass given the list's Dependencies, owning new default settings
    // (so SettingsChanged runs once); then List->ObjectCreated. Raises Exception "Settings object
    // factory '<Name>' has no object class" without an object class.
    std::unique_ptr<TObjectSettingsObject> CreateObject();
    // CreateObject, then the settings are loaded from Storage and SettingsChanged runs again.
    std::unique_ptr<TObjectSettingsObject> CreateFromStorage(ISettingsStorage& Storage);
    // None without a FrameClass (and no hook). Otherwise a new frame under Owner that owns new
    // default settings; then List->FrameCreated. Defined in foundation/ui (ob_foundation_ui).
    TObjectSettingsFrame* CreateFrame(QWidget* Owner);

private:
    TSettingsObjectFactoryList* list_;
    std::string name_;
    std::string caption_;
    TObjectSettingsObjectClass objectClass_;
    TObjectSettingsClass settingsClass_;
    TObjectSettingsFrameClass frameClass_;
};

// The factories of one family of configurable objects, in registration order, and the
// dependencies their objects may look up. Descendants may watch what the factories create
// through the three hooks and create their own factory class through CreateFactory.
class TSettingsObjectFactoryList : public TObject {
public:
    explicit TSettingsObjectFactoryList(std::string Name);
    // Frees the factories, then the dependencies.
    ~TSettingsObjectFactoryList() override;
    TSettingsObjectFactoryList(const TSettingsObjectFactoryList&) = delete;
    TSettingsObjectFactoryList& operator=(const TSettingsObjectFactoryList&) = delete;

    const std::string& Name() const { return name_; }
    TSettingsObjectDependencies& Dependencies() { return *dependencies_; }

    // Creates the factory (CreateFactory) and appends it. Two factories of the same name are
    // accepted; FindByName then finds the first.
    TSettingsObjectFactory* Register(const std::string& Name, const std::string& Caption,
                                     TObjectSettingsObjectClass ObjectClass, TObjectSettingsClass SettingsClass,
                                     TObjectSettingsFrameClass FrameClass);
    // Dependencies().Add(Name, Object, Owned).
    void AddDependency(const std::string& Name, TObject* Object, bool Owned);
    // The first factory whose Name equals Name without regard to ASCII letter case, or none.
    TSettingsObjectFactory* FindByName(const std::string& Name) const;
    int Count() const { return static_cast<int>(factories_.size()); }
    // Raises EListError "List index out of bounds (<Index>)" outside 0 .. Count() - 1.
    TSettingsObjectFactory* GetItem(int Index) const;

    virtual void SettingsCreated(TSettingsObjectFactory* Factory, TObjectSettings* Settings);
    virtual void FrameCreated(TSettingsObjectFactory* Factory, TObjectSettingsFrame* Frame);
    virtual void ObjectCreated(TSettingsObjectFactory* Factory, TObjectSettingsObject* Object);

protected:
    virtual std::unique_ptr<TSettingsObjectFactory> CreateFactory(const std::string& Name, const std::string& Caption,
                                                                  TObjectSettingsObjectClass ObjectClass,
                                                                  TObjectSettingsClass SettingsClass,
                                                                  TObjectSettingsFrameClass FrameClass);

private:
    std::string name_;
    std::vector<std::unique_ptr<TSettingsObjectFactory>> factories_;
    std::unique_ptr<TSettingsObjectDependencies> dependencies_;
};

// A question box over the application window with the caption "Confirm", a question icon and
// the buttons Retry and Cancel; true when Retry was pressed. Without a dialog provider (tools,
// services) the default button, Cancel, answers.
bool ConfirmRetry(const std::string& Text);

}  // namespace orbenta
