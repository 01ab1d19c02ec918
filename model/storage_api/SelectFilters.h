// Search conditions handed to the storage backends: a container of filters, in the order they
// were added, from which each backend takes the kinds it understands (by class) to build its
// query. A container handed to a storage query passes into the storage's ownership.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

// The base of every filter; no data of its own.
class TDbSelectFilter : public TObject {};

// Owns its filters; freeing the container frees them.
class TDbSelectFilters : public TObject {
public:
    // Appends Filter and takes it over; returns its index.
    int32_t Add(std::unique_ptr<TDbSelectFilter> Filter);
    int32_t GetCount() const { return static_cast<int32_t>(filters_.size()); }
    // Raises EListError for an index outside 0..GetCount()-1.
    TDbSelectFilter* GetItem(int32_t Index) const;
    // The first filter that is a T (or derived from T); null when none.
    template <class T>
    T* FindByClass() const
    {
        for (const auto& filter : filters_)
            if (auto* found = dynamic_cast<T*>(filter.get())) return found;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<TDbSelectFilter>> filters_;
};

// A set of patient ids: sorted, each at most once (compared without regard to ASCII letter case,
// as the runtime's string list does).
class TPatientsSelectFilter : public TDbSelectFilter {
public:
    TPatientsSelectFilter();
    int32_t GetCount() const { return ids_.Count(); }
    // Raises EListError for an index outside 0..GetCount()-1.
    const std::string& GetPatientID(int32_t Index) const { return ids_[Index]; }
    // An id already present raises EListError "String list does not allow duplicates".
    void AddPatientID(const std::string& ID) { ids_.Add(ID); }
    bool Contains(const std::string& ID) const { return ids_.IndexOf(ID) >= 0; }

private:
    TStringList ids_;
};

// One image, by patient id and image id.
class TImageSelectFilter : public TDbSelectFilter {
public:
    TImageSelectFilter(std::string PatientID, std::string ImageID)
        : PatientID(std::move(PatientID)), ImageID(std::move(ImageID))
    {
    }
    const std::string PatientID;
    const std::string ImageID;
};

// Several images, each by patient id and image id, visited in list order (the Paradox backend's
// images dataset ends at the first one that is missing).
class TImagesSelectFilter : public TDbSelectFilter {
public:
    struct TImageSelection {
        std::string PatientID;
        std::string ImageID;
    };
    void Add(std::string PatientID, std::string ImageID) { selections_.push_back({std::move(PatientID), std::move(ImageID)}); }
    int32_t GetCount() const { return static_cast<int32_t>(selections_.size()); }
    // Raises EListError for an index outside 0..GetCount()-1.
    const TImageSelection& GetItem(int32_t Index) const;

private:
    std::vector<TImageSelection> selections_;
};

// One patient's images or log messages; a ClinicID of 0 stands for any clinic.
class TPatientSelectFilter : public TDbSelectFilter {
public:
    TPatientSelectFilter(int32_t ClinicID, std::string PatientID) : ClinicID(ClinicID), PatientID(std::move(PatientID))
    {
    }
    const int32_t ClinicID;
    const std::string PatientID;
};

// A span of creation (or message) times, From included, To excluded; a bound of 0 is not set.
class TCreatedDateTimeFilter : public TDbSelectFilter {
public:
    TCreatedDateTimeFilter(TDateTime From, TDateTime To) : From(From), To(To) {}
    const TDateTime From;
    const TDateTime To;
};

// Restrictions of the log messages a backend selects.
class TComputerNameFilter : public TDbSelectFilter {
public:
    explicit TComputerNameFilter(std::string ComputerName) : ComputerName(std::move(ComputerName)) {}
    const std::string ComputerName;
};

class TClientNameFilter : public TDbSelectFilter {
public:
    explicit TClientNameFilter(std::string ClientName) : ClientName(std::move(ClientName)) {}
    const std::string ClientName;
};

class TUserNameFilter : public TDbSelectFilter {
public:
    explicit TUserNameFilter(std::string UserName) : UserName(std::move(UserName)) {}
    const std::string UserName;
};

class TLogFunctionIDFilter : public TDbSelectFilter {
public:
    explicit TLogFunctionIDFilter(int32_t FunctionID) : FunctionID(FunctionID) {}
    const int32_t FunctionID;
};

}  // namespace orbenta
