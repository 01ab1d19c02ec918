// The CT recordings of the host: one recording object (the system's only ICtRecording) and the
// ordered list the CT view manager owns, which the drivers fill through its collector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/interfaces/MxCounted.h"

namespace orbenta {

// Keeps the descriptive values itself and leaves the work on the stored data to the driver,
// passing itself as the recording meant. GetFolder, Open, Delete, Import and Pack therefore need a
// driver, and what it throws reaches their caller.
class TCtRecording : public TMxCounted<TCtRecording, ICtRecording, ICtRecordingTag, ICtRecordingText> {
public:
    // The driver is held by a counted pointer for as long as the recording lives, so recordings
    // have to be gone before the driver's library is unloaded.
    TCtRecording(ICtDriver* Driver, std::string PatientKey) : driver_(Driver), patientKey_(std::move(PatientKey)) {}

    void GetDriver(IntfPtr<ICtDriver>& Driver) override { Driver = driver_; }
    std::string GetPatientId() override { return patientKey_; }
    void SetPatientId(const std::string& Text) override { patientKey_ = Text; }
    std::string GetFolder() override;
    std::string GetDescription() override { return description_; }
    void SetDescription(const std::string& Text) override { description_ = Text; }
    TDateTime GetDateTime() override { return dateTime_; }
    void SetDateTime(TDateTime Value) override { dateTime_ = Value; }
    std::string GetFolderName() override { return folderName_; }
    void SetFolderName(const std::string& Text) override { folderName_ = Text; }
    // The size is stored in kind_. The list box passes it to CtSizeText, which reads it as an
    // unsigned count of bytes.
    int32_t GetSize() override { return kind_; }
    void SetSize(int32_t Value) override { kind_ = Value; }
    int32_t Open() override { return driver_->OpenRecording(this); }
    int32_t Delete() override { return driver_->DeleteRecording(this); }
    bool Import(const std::string& Source, bool DeleteSource, bool Pack) override
    {
        return driver_->ImportRecording(this, Source, DeleteSource, Pack);
    }
    int32_t Pack(bool Pack) override { return driver_->Pack(this, Pack); }

    std::string GetTagText() override { return tagText_; }
    void SetTagText(const std::string& Text) override { tagText_ = Text; }
    std::string GetText() override { return extraText_; }
    void SetText(const std::string& Text) override { extraText_ = Text; }

private:
    IntfPtr<ICtDriver> driver_;
    std::string patientKey_;
    std::string description_;
    // 0 stands for no date: the list box then shows an empty date text.
    TDateTime dateTime_ = 0;
    std::string folderName_;
    int32_t kind_ = 0;
    std::string tagText_;
    std::string extraText_;
};

// Owned by the CT view manager as an object: its reference counting does nothing.
class TCtRecordings : public ICtRecordingCollector, public ICtRecordingList {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ICtRecordingCollector, ICtRecordingList>(this, iid, obj);
    }
    // Counted pointers to this object neither keep it alive nor delete it, so its owner has to
    // outlive them.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // Drops the list's references only; a recording that is also held elsewhere, for example by
    // the list box, lives on.
    void Clear() override { items_.clear(); }
    int32_t GetCount() override { return static_cast<int32_t>(items_.size()); }
    // This overload makes a new recording, while the one below lists an existing one. Neither
    // looks for duplicates: a recording added twice is listed twice, and Remove takes out the
    // first.
    int32_t Add(ICtDriver* Driver, const std::string& PatientKey, IntfPtr<ICtRecording>& Recording) override;
    int32_t Remove(ICtRecording* Recording) override;
    int32_t Add(ICtRecording* Recording) override;
    void GetRecording(int32_t Index, IntfPtr<ICtRecording>& Recording) override;

    // A reference to the list itself and not a copy, so iterators taken from it do not survive
    // Add, Remove or Clear.
    const std::vector<IntfPtr<ICtRecording>>& Items() const { return items_; }

private:
    std::vector<IntfPtr<ICtRecording>> items_;
};

// The recording's driver (none when it has none).
IntfPtr<ICtDriver> DriverOf(ICtRecording& Recording);

}  // namespace orbenta
