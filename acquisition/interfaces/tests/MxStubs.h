// Do-nothing implementations of the X-ray module interfaces for the tests and the test plug-ins:
// each answers the neutral value, so a test overrides only what it looks at.
#pragma once

#include <string>
#include <vector>

#include "acquisition/interfaces/MxCounted.h"
#include "acquisition/interfaces/MxIntf.h"

namespace orbenta::MxTest {

// The base that supplies QueryInterface and the reference counting, which is why the three stub
// templates below define neither.
template <class Self, class... Intfs>
using TCounted = TMxCounted<Self, Intfs...>;

// A test class derives from this, naming itself as Self and then its interfaces. These must
// declare the methods overridden here, or the class does not compile. With IXRayDeviceInfoEx the
// derived class also has to supply GetAcquireOnToothSelect, which has no neutral answer here.
template <class Self, class... Intfs>
class TStubDeviceInfo : public TCounted<Self, Intfs...> {
public:
    std::string GetDeviceName() override { return {}; }
    std::string GetDescription() override { return {}; }
    TXrayDeviceCategories GetSupportedCategories() override { return 0; }
    // The same -1 for each stub, so a test that tells connections apart by number has to override
    // it.
    int32_t GetDeviceNumber() override { return -1; }
    int32_t GetSetting2() override { return -1; }
    // Points into the stub itself: valid only while the stub lives, and what a caller changes
    // there is still there on the next call.
    TButtonAppearance* GetButtonAppearance() override { return &appearance_; }
    // Empty, so a configuration that lists real IDs does not contain it; a test that scans with
    // such a configuration has to override this.
    std::string GetDeviceID() override { return {}; }
    uint8_t GetAcquireState() override { return 0; }
    // Stays closed whatever is called: OpenConnection reports failure and CloseConnection changes
    // nothing.
    uint8_t GetConnectionState() override { return csClosed; }
    // No link back to a module, even when a test module lists this connection; a test that follows
    // that path has to override it.
    IntfPtr<IXRayModule> GetModule() override { return {}; }
    IntfPtr<IXrayDeviceInstance> GetActiveInstance() override { return {}; }
    bool OpenConnection() override { return false; }
    void CloseConnection(bool) override {}
    void StartXray(uint8_t, uint8_t) override {}
    void StopXray() override {}
    int32_t GetSensorPortCount() override { return 0; }
    // Leaves both outputs as the caller set them, as do the multi-image and auto-save queries
    // below, so a caller must give them values before it reads them.
    bool GetAutoAcquireSupport(bool&, bool&) override { return false; }
    bool GetMultiImageSupport(bool&, bool&) override { return false; }
    bool SupportsXrayCommand() override { return false; }
    bool GetCapability4() override { return false; }
    bool SupportsPortSelection() override { return false; }
    bool SupportsSensorSelection() override { return false; }
    bool SupportsQuickXray() override { return false; }
    bool SupportsMultiXray() override { return false; }
    bool GetAutoSaveSupport(bool&, bool&) override { return false; }
    bool GetCapability10() override { return false; }
    bool GetCapability11() override { return false; }
    bool GetExposureSoundSupport() override { return false; }
    // The address of this TStubDeviceInfo part, without its type. It may be cast back only to this
    // same class: an interface base can lie at another address.
    void* GetConnectionObject() override { return this; }

private:
    // Default-built, one for each stub, so a change to one connection's button does not show on
    // another.
    TButtonAppearance appearance_;
};

// The instance counterpart of the connection stub, used the same way. Its setters drop their
// values, so a getter answers the same before and after a set; a test that needs the state kept
// has to override both.
template <class Self, class... Intfs>
class TStubDeviceInstance : public TCounted<Self, Intfs...> {
public:
    std::string GetInstanceID() override { return {}; }
    std::string GetDescription() override { return {}; }
    void SetDescription(const std::string&) override {}
    std::string GetDeviceID() override { return {}; }
    // Null here, unlike the connection stub, which owns an appearance. Code under test that reads
    // an instance's button needs an override or a null check.
    TButtonAppearance* GetButtonAppearance() override { return nullptr; }
    TGammaSetting* GetGammaSetting(TXrayDeviceCategory) override { return nullptr; }
    // No connection behind the instance. A caption test overrides this, since the description
    // comes from the connection.
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo() override { return {}; }
    IntfPtr<IXRayModule> GetModule() override { return {}; }
    uint8_t GetAcquireState() override { return 0; }
    // The state is not stored: GetAcquireState still answers 0 after any value.
    void SetAcquireState(uint8_t) override {}
    void QueueStopDevice() override {}
    void ApplySettings() override {}
    void Activate() override {}
    bool OpenDevice() override { return false; }
    // Reports false and does not touch the assignment, and IsConfigDialogOpen stays false, so no
    // window appears in a test.
    bool ShowConfigDialog(int32_t, TInstanceAssignment*) override { return false; }
    bool IsConfigDialogOpen() override { return false; }
    void CloseConfigDialog() override {}
    // Empty, which leaves a caption without its part in parentheses.
    std::string GetDisplayName() override { return {}; }
    void SaveSettings() override {}
    // Same rule as for GetConnectionObject: cast it back only to this class.
    void* GetInstanceObject() override { return this; }
};

// A module without connections and instances, never open and never modified. It answers without
// keeping state, so the order of calls does not matter to it.
template <class Self, class... Intfs>
class TStubModule : public TCounted<Self, Intfs...> {
public:
    // Neither opens nor writes a file; the configuration pointer is not followed, so null will do.
    void LoadConfigFromFile(const std::string&, bool, bool, IInformConfig*) override {}
    void SaveConfigToFile(const std::string&, bool) override {}
    void SaveToothNames(const std::string&) override {}
    IntfPtr<IXrayDeviceInstance> GetActiveInstanceOfDevice(const std::string&) override { return {}; }
    IntfPtr<IXrayDeviceInstance> CreateDeviceInstance(const std::string&) override { return {}; }
    // The caller's pointer comes by reference but is not cleared, so the caller still holds the
    // instance afterwards.
    void DeleteDeviceInstance(IntfPtr<IXrayDeviceInstance>&) override {}
    bool PrepareXray() override { return false; }
    // Fails, in keeping with IsModuleOpen, which stays false. A test of an opened module has to
    // override both.
    bool OpenModule() override { return false; }
    void CloseModule() override {}
    void StopAllDevices() override {}
    // Count and access by index belong together: 0 here goes with an empty pointer below.
    // Overriding only the count would hand empty pointers to a loop over the instances. The same
    // holds for the pair for connections.
    int32_t GetDeviceInstanceCount() override { return 0; }
    IntfPtr<IXrayDeviceInstance> GetDeviceInstance(int32_t) override { return {}; }
    IntfPtr<IXrayDeviceInstance> GetDeviceInstanceByID(const std::string&) override { return {}; }
    int32_t GetDeviceInfoCount() override { return 0; }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t) override { return {}; }
    IntfPtr<IXrayDeviceInstance> GetCurrentDeviceInstance() override { return {}; }
    void SetCurrentDeviceInstance(const std::string&) override {}
    bool IsModuleOpen() override { return false; }
    // The type is an enumeration and a value has to be named, so intraoral is the answer, also
    // after SetDeviceCategory was called with another one.
    TXrayDeviceCategory GetDeviceCategory() override { return TXrayDeviceCategory::dtIntraOral; }
    void SetDeviceCategory(TXrayDeviceCategory) override {}
    uint8_t GetDeviceStartMode() override { return 0; }
    IntfPtr<IToothStatus> GetToothStatus() override { return {}; }
    std::string GetModuleName() override { return {}; }
    TObHandle GetModuleInstanceHandle() override { return nullptr; }
    // Stays false even after SetModified(true).
    bool IsModified() override { return false; }
    void SetModified(bool) override {}
    uint8_t GetPollMode() override { return 0; }
    bool GetUsesAllDevices() override { return false; }
    uint8_t GetModuleOpenMode() override { return 0; }
    // Gives no copy, so code that goes on with a cloned module needs an override.
    IntfPtr<IXRayModule> CloneModule(IMxXRayModuleManager*) override { return {}; }
    void NotifyReserved1() override {}
    void InformSelected() override {}
    void SelectPort(int32_t) override {}
    void ToothSelected(int32_t) override {}
    void SetBrightnessOffset(int32_t) override {}
    uint8_t GetXrayTriggerMode() override { return 0; }
    // Refuses each start without looking at the instance, which may therefore be null.
    bool StartXray(uint8_t, TXrayDeviceCategory, uint8_t, IXrayDeviceInstance*) override { return false; }
    void StopXray() override {}
    void PollDevices() override {}
    IntfPtr<IXRayDeviceInfo> GetDeviceInfoByNumber(int32_t) override { return {}; }
    // False, and the text is left as it was, not emptied.
    bool GetModuleDescriptionEx(int32_t, std::string&) override { return false; }
    std::string GetModuleFileName() override { return {}; }
    int32_t GetOpenConnectionCount() override { return 0; }
    // Same rule as for GetConnectionObject: cast it back only to this class.
    void* GetModuleObject() override { return this; }
    bool LoadLastImages() override { return false; }
    void LoadXraySettings(IInformConfig*, const std::string&, const std::string&) override {}
    void ClearDeviceInstances() override {}
    std::string GetStatusText() override { return {}; }
    bool DetectDevices(IInformConfig*) override { return false; }
    std::string GetModuleCode() override { return {}; }
    bool HasModuleConfigFrame() override { return false; }
    bool ShowModuleConfigDialog() override { return false; }
    bool IsModuleConfigDialogOpen() override { return false; }
    void CloseModuleConfigDialog() override {}
    // Null, even when a test also has a TStubModuleManager: the two stubs do not know each other,
    // and the test has to join them by an override.
    IMxXRayModuleManager* GetModuleManager() override { return nullptr; }
    bool InstallDriver(IInformConfig*, const std::string&, const std::string&) override { return false; }
    void InformOpening() override {}
    void InformClosing() override {}
    void AppOpening() override {}
    void AppClosing() override {}
    void PatientOpened() override {}
    void PatientClosed() override {}
    std::string GetModuleDescription() override { return {}; }
    // The file object is neither read nor changed by this and the two methods after it, so a test
    // can check that its content stayed the same.
    void LoadConfigFromIni(TCustomIniFile&, bool, bool, IInformConfig*) override {}
    void SaveConfigToIni(TCustomIniFile&, bool) override {}
    void SaveToothNamesToIni(TCustomIniFile&) override {}
};

// The host's objects are not counted: _AddRef and _Release answer -1.
class TStubModuleManager : public IMxXRayModuleManager {
public:
    // Hands the lookup to the shared helper with the one interface this class has. It is written
    // out because the class does not derive from TCounted.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IMxXRayModuleManager>(this, iid, obj);
    }
    // Nothing is freed through _Release, so the object may be a local variable or a member, but it
    // has to outlive each pointer handed out to it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // False with all three outputs untouched: no memory block is handed over, and the caller has
    // nothing to free.
    bool ImportImageFile(HMXBLOCK&, int32_t&, TDateTime&) override { return false; }
    void DeviceStateChanged(IXrayDeviceInstance*) override {}
    void DeviceAppearanceChanged(IXrayDeviceInstance*) override {}
    void RequestXray(IXrayDeviceInstance*) override {}
    void RequestSaveImage(IXrayDeviceInstance*) override {}
    IDeviceCommandController* GetDeviceCommandController() override { return nullptr; }
    // -1 says that the instance has no place; 0 would be the first index.
    int32_t GetIntraOralIndex(IXrayDeviceInstance*) override { return -1; }
    bool IsAcquisitionPrepared() override { return false; }
    void StopAcquisition() override {}
    void StartAcquisition(uint8_t, uint8_t) override {}
    bool IsInstanceAssigned(IXrayDeviceInstance*) override { return false; }
    void StartDevices(uint8_t) override {}
    void StopDevices(uint8_t, bool) override {}
    // Null, as are the configuration lists below. A test that needs a configuration returns the
    // address of a TStubInformConfig that it owns.
    TInformDevice* GetInformDevice(TXrayDeviceCategory) override { return nullptr; }
    void CloseConfigDialogs() override {}
    void SetInformDevices(const TXrayDeviceArray&, const TIntraOralDeviceArray&) override {}
    void InstanceActivated(IXrayDeviceInstance*) override {}
    void InstanceChanged(IXrayDeviceInstance*) override {}
    void XrayStarted(IXrayDeviceInstance*) override {}
    void XrayFinished(IXrayDeviceInstance*) override {}
    void InstanceDeleted(IXrayDeviceInstance*) override {}
    IntfPtr<IXrayDeviceInstance> FindAssignedInstanceByDeviceID(const std::string&) override { return {}; }
    IntfPtr<IXrayDeviceInstance> GetAssignedInstance(TXrayDeviceCategory) override { return {}; }
    int32_t GetCurrentInformIndex() override { return 0; }
    IInformConfig* GetInformDeviceList() override { return nullptr; }
    // The record is not read, changed or kept, so image memory in it stays with the caller.
    void NewImage(IXrayDeviceInstance*, TMxImageRecord&) override {}
    void DeviceDisplayNameChanged(IXrayDeviceInstance*) override {}
    void DeviceCategoryChanged(TXrayDeviceCategory) override {}
    void EnableInputForm(bool) override {}
    TObHandle GetInputFormHandle() override { return nullptr; }
    void LoadLastSavedImages() override {}
    IntfPtr<IXrayDeviceInstance> GetModuleDeviceInstance(const std::string&, const std::string&) override { return {}; }
    IInformConfig* GetInformDeviceListOf(int32_t) override { return nullptr; }
    IntfPtr<IXRayModule> FindModuleByName(const std::string&) override { return {}; }
    // No free slot: -1, with the second output left as the caller set it.
    int32_t FindFreeInformSlot(IXrayDeviceInstance*, int32_t&) override { return -1; }
    // Adds nothing to the caller's assignments and does not clear them, so earlier entries remain.
    void GetInstanceAssignments(IXrayDeviceInstance*, TInstanceAssignments&) override {}
    void SetInstanceAssignments(IXrayDeviceInstance*, const TInstanceAssignments&) override {}
    // The three queries from here on answer false and do not write their outputs; a caller may use
    // those only after true.
    bool GetSelectedTeeth(TXrayDeviceCategory&, std::string&) override { return false; }
    bool GetImageSequence(std::string&, std::string&) override { return false; }
    bool FindInformConfig(const std::string&, const std::string&, int32_t&) override { return false; }
    void CancelAutoSave(IXrayDeviceInstance*) override {}
    void SetAutoSaveInterval(IXrayDeviceInstance*, int32_t) override {}
    // No image and no data, so nothing has to be freed. The data query below also leaves its info
    // structure unfilled.
    void* LoadSimulationImage() override { return nullptr; }
    void* GetSimulationImageData(bool, bool, TMxSimulationImageInfo&) override { return nullptr; }
    // The text keeps its former value; a caller that waits for an empty name as the end has to
    // start with an empty one.
    void GetNextSimulationFile(std::string&) override {}
    void UpdateAcquireButtons() override {}
    void RefreshAcquireButtons() override {}
    void GetNextSimulationCt(std::string&) override {}
};

// An input-form configuration that lists the connection types in DeviceIDs.
class TStubInformConfig : public IInformConfig {
public:
    // With no IDs, ContainsDeviceID is false for each ID asked. To scan without a filter, pass a
    // null configuration instead, as the scan test does.
    explicit TStubInformConfig(std::vector<std::string> DeviceIDs = {}) : deviceIDs_(std::move(DeviceIDs)) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IInformConfig>(this, iid, obj); }
    // Not counted, so it can live on the stack, as in the scan test; it must outlast the pointers
    // to it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    void Clear() override {}
    // Compares the whole ID, case included. An ID listed twice makes no difference, and an empty
    // ID is found only when it was listed.
    bool ContainsDeviceID(const std::string& DeviceID) override
    {
        for (const std::string& id : deviceIDs_)
            if (id == DeviceID) return true;
        return false;
    }
    int32_t IndexOfIntraOralInstance(const std::string&) override { return -1; }
    void SetCurrentIntraOralIndex(int32_t) override {}
    void AssignInstance(IXrayDeviceInstance*, int32_t) override {}
    void SetInstanceEnabled(const std::string&, bool) override {}
    int32_t GetIndex() override { return 0; }
    // False without writing the index.
    bool FindInstance(const std::string&, int32_t&) override { return false; }
    std::string GetModuleName() override { return {}; }
    std::string GetIntraOralInstanceID(int32_t) override { return {}; }
    std::string GetInstanceID(TXrayDeviceCategory) override { return {}; }
    std::string GetDeviceID(TXrayDeviceCategory) override { return {}; }
    // No category is enabled and HasFreeSlotFor finds no room, so nothing can be assigned to this
    // configuration.
    bool IsCategoryEnabled(TXrayDeviceCategory) override { return false; }
    void RemoveInstance(const std::string&) override {}
    bool HasFreeSlotFor(TXrayDeviceCategories) override { return false; }
    // The switches read as off and the numbers as 0; the setters below drop what they get, so a
    // value set is not read back.
    bool GetEnableBrightnessOffset() override { return false; }
    int32_t GetBrightnessOffset() override { return 0; }
    bool GetEnableMultiImage() override { return false; }
    bool GetEnableAutoSave() override { return false; }
    bool GetEnableAutoAcquire() override { return false; }
    int32_t GetSensorPortNumber() override { return 0; }
    void SetEnableBrightnessOffset(bool) override {}
    void SetBrightnessOffset(int32_t) override {}
    void SetEnableMultiImage(bool) override {}
    void SetEnableAutoSave(bool) override {}
    void SetEnableAutoAcquire(bool) override {}
    void SetSensorPortNumber(int32_t) override {}
    bool GetViewLargeFilmButtons() override { return false; }
    void SetViewLargeFilmButtons(bool) override {}
    bool GetViewImageSequences() override { return false; }
    void SetViewImageSequences(bool) override {}
    std::string GetModuleDescription() override { return {}; }

private:
    // Fixed when the object is built: Clear, AssignInstance and RemoveInstance do not alter it.
    std::vector<std::string> deviceIDs_;
};

}  // namespace orbenta::MxTest
