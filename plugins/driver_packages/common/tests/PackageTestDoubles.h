// What the package base tests stand in for: the host's interface with a log that records what the
// package reports and named values kept in memory, and an acquisition manager with a scripted
// sequence that records the images it is given.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/core/AppIntfForDriverPackages.h"
#include "acquisition/interfaces/DriverPackageIntf.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/values/PersistentValues.h"

namespace orbenta::ObDrvAcqBase::testing {

// Keeps the text and level of each message in order of arrival and drops the other arguments.
// Notifications are accepted and ignored, so only real log messages count in a test.
class TRecordingLog : public THvxInterfacedObject, public IApplicationLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
    }
    void LogMessage(const std::string& Text, int32_t, int32_t Level, bool) override { Lines.push_back({Text, Level}); }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}

    struct TLine {
        std::string Text;
        int32_t Level;
    };
    std::vector<TLine> Lines;
};

// A host that answers from memory. Its members are public so that a test can prepare stored values
// and read the log afterwards.
class TFakeAppIntf : public THvxInterfacedObject, public IAppIntfForDriverPackages {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAppIntfForDriverPackages>(this, iid, obj);
    }
    void PackageNotify(int32_t, IInterface*) override {}
    void GetAppInfo(TObAppInfo&) override {}
    // Hands out the same log each time, so whatever a package reports ends up in the one the test
    // holds.
    void GetApplicationLog(IntfPtr<IApplicationLog>& Out) override { Out = Log; }
    // The host offers no progress display: the caller's interface is cleared rather than left as
    // it was.
    void GetProgressIndicator(IntfPtr<IProgressIndicator>& Out) override { Out.reset(); }
    uint32_t GetLanguageLcid() override { return 0x0409; }
    void GetHintIndicator(IntfPtr<IHintIndicator>& Out) override { Out.reset(); }
    // Each call builds a new list, filled from the stored one of that name if there is one. An
    // unknown name gives an empty list with that name, not an empty interface, and changes to the
    // result reach the host only through SetCommonValues.
    void GetCommonValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) override
    {
        Values = TPersistentValues::Create(Name);
        if (const auto it = Stored.find(Name); it != Stored.end()) Values->Assign(it->second.get(), false);
    }
    // Stores a list of its own instead of the caller's pointer and replaces what was kept under
    // the name before.
    void SetCommonValues(const std::string& Name, IPersistentValues* Values) override
    {
        IntfPtr<IPersistentValues> copy = TPersistentValues::Create(Name);
        copy->Assign(Values, false);
        Stored[Name] = copy;
    }

    IntfPtr<TRecordingLog> Log = MakeIntf<TRecordingLog>();
    std::map<std::string, IntfPtr<IPersistentValues>> Stored;
};

// A sequence of Count steps of one modality; each step's elements and notes as given.
class TFakeAcquisitionMgr : public THvxInterfacedObject, public IAcquisitionMgr {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAcquisitionMgr>(this, iid, obj);
    }
    void AcquisitionReserved1() override {}
    void AcquisitionReserved2() override {}
    // A new step object on each call. "Notes" is written only when there are any, so a driver also
    // meets a step without that value.
    IntfPtr<IPersistentValues> GetSequenceStep() override
    {
        IntfPtr<IPersistentValues> step = TPersistentValues::Create("TImageSequenceStep");
        if (!Notes.empty()) step->SetString("Notes", Notes);
        return step;
    }
    std::string GetModality() override { return Modality; }
    IntfPtr<IPersistentValues> GetElements() override
    {
        IntfPtr<IPersistentValues> list = TPersistentValues::Create("");
        for (const std::string& element : Elements) list->AddStringItem(element);
        return list;
    }
    IntfPtr<IPersistentValues> GetDentist() override { return TPersistentValues::Create("TDentist"); }
    int32_t GetStepIndex() override { return Index; }
    // Counts the questions and says yes from number DoneAfter on. With 3 the answers are no, no,
    // yes and then yes for good; with the default of 1 the first question already ends the
    // sequence.
    bool IsAcquisitionDone() override { return ++DoneQuestions >= DoneAfter; }
    void AcquisitionReserved9() override {}
    IntfPtr<IPersistentValues> GetPatient() override { return TPersistentValues::Create("TPatient"); }
    int32_t GetStepCount() override { return Count; }
    // The image values are copied, so the record keeps what was delivered even if the driver goes
    // on using its list. Adding an image doesn't move the sequence; that takes a NextStep call.
    void AddImage(IInterface*, IPersistentValues* Image) override
    {
        IntfPtr<IPersistentValues> copy = TPersistentValues::Create("");
        copy->Assign(Image, true);
        Images.push_back(copy);
    }
    // The index isn't held within Count: a step forward from the last one gives Count, and a step
    // back from 0 gives -1. A test can thus see exactly how far a driver moved.
    void NextStep() override { ++Index; }
    void PrevStep() override { --Index; }

    // The script for the sequence. The default has no steps, so a test that asks for the step
    // count sets its own before starting the driver.
    int32_t Count = 0;
    int32_t Index = 0;
    std::string Modality = "Intra";
    std::vector<std::string> Elements;
    std::string Notes;
    int32_t DoneAfter = 1;
    int32_t DoneQuestions = 0;
    std::vector<IntfPtr<IPersistentValues>> Images;
};

}  // namespace orbenta::ObDrvAcqBase::testing
