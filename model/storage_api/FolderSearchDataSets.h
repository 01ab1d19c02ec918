// Datasets over the entries of a folder, for a backend that keeps its records as files rather than
// table rows: one walks the subfolders of a folder, one the files that match a mask, and one holds
// the single clinic of a backend without clinics. They read no record themselves: a subclass turns
// the current entry into one in ReadCurrent.
//
// The rows are read forward only, the count is not known in advance (-1). One thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "model/storage_api/ObDbDataSet.h"

namespace orbenta {

// The search over the entries of one folder whose names match a mask ("*" and "?", letter case
// ignored; "*.*" matches every name). A folder that cannot be read has no entries.
class TFolderEntrySearch {
public:
    TFolderEntrySearch(const std::string& Folder, std::string Mask);

    // The folder with a trailing path separator.
    const std::string& Folder() const { return folder_; }
    bool AtEnd() const { return atEnd_; }
    // The current entry's name and whether it is a folder (a link is never one).
    const std::string& Name() const { return name_; }
    bool IsFolder() const { return isFolder_; }
    // The next matching entry; AtEnd when there is none.
    void Next();

private:
    // From the walk's current place to the first entry that matches the mask.
    void SeekMatch();

    std::string folder_;
    std::string mask_;
    std::filesystem::directory_iterator it_;
    std::string name_;
    bool isFolder_ = false;
    bool atEnd_ = false;
};

// The entries of a folder whose names match the mask and that Wanted takes, as a dataset; what
// the two datasets below share.
class TFolderSearchDataSet : public THvxInterfacedObject, public IObDbDataSet {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbDataSet>(this, iid, obj);
    }
    bool Eof() override { return search_.AtEnd(); }
    void Next() override;
    int32_t GetRecordCount() override { return -1; }

protected:
    using TEntryFilter = std::function<bool(const TFolderEntrySearch& Entry)>;
    TFolderSearchDataSet(const std::string& Folder, const std::string& Mask, TEntryFilter Wanted);

    const std::string& Folder() const { return search_.Folder(); }
    // The current entry's name.
    const std::string& CurrentName() const { return search_.Name(); }

private:
    // Passes over the entries Wanted does not take.
    void SkipUnwanted();

    TFolderEntrySearch search_;
    TEntryFilter wanted_;
};

// The subfolders of a folder whose names match the mask (and Accepts, when given: a backend
// passes over folders that cannot be one of its records).
class TDirectorySearchDataSet : public TFolderSearchDataSet {
public:
    TDirectorySearchDataSet(const std::string& Folder, const std::string& Mask,
                            std::function<bool(const std::string& Name)> Accepts = {});
};

// The files of a folder whose names match the mask (subfolders are passed over).
class TFileSearchDataSet : public TFolderSearchDataSet {
public:
    TFileSearchDataSet(const std::string& Folder, const std::string& Mask);
};

// Exactly one clinic, with ID 1 (TDbClinic rows).
class TObDbSingleClinicDataSet : public THvxInterfacedObject, public IObDbDataSet {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbDataSet>(this, iid, obj);
    }
    bool Eof() override { return eof_; }
    // Sets the clinic ID of the TDbClinic to 1.
    void ReadCurrent(TDbRecordRef Target) override;
    void Next() override { eof_ = true; }
    int32_t GetRecordCount() override { return 1; }

private:
    bool eof_ = false;
};

}  // namespace orbenta
