// The host interface that the main program hands to every driver package: the package reaches
// the program's log, progress and hint interfaces, its application information, language and
// named settings values through it.
//
// One operation table serves five identities: IAppIntfForDriverPackages (the first 8 operations)
// and four extensions that packages ask for by identifier, each answered with the whole table
// (IAppIntfForDriverPackagesEx).
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/AppInfo.h"
#include "foundation/base/HvxApp.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

struct IPersistentValues;

struct IAppIntfForDriverPackages : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E4BFFBA3-CE54-4A12-A899-A5D2583BD37A}");
    // Passed on to the core; the main program ignores it.
    virtual void PackageNotify(int32_t Code, IInterface* Data) = 0;
    virtual void GetAppInfo(TObAppInfo& Info) = 0;
    virtual void GetApplicationLog(IntfPtr<IApplicationLog>& Log) = 0;
    virtual void GetProgressIndicator(IntfPtr<IProgressIndicator>& Indicator) = 0;
    // The language manager's current language.
    virtual uint32_t GetLanguageLcid() = 0;
    virtual void GetHintIndicator(IntfPtr<IHintIndicator>& Indicator) = 0;
    // Named values of the common scope (an empty list when none are stored).
    virtual void GetCommonValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) = 0;
    virtual void SetCommonValues(const std::string& Name, IPersistentValues* Values) = 0;
};

struct IAppIntfForDriverPackagesEx : IAppIntfForDriverPackages {
    // The whole table; also answered for the identities below.
    static constexpr TGUID IID = TGUID::Literal("{C7D6E5BF-576F-42B9-9CCA-EA5F3C4BE062}");
    static constexpr TGUID IID_Notify = TGUID::Literal("{7623F7D5-3349-4136-9BD2-B0A55579318D}");
    static constexpr TGUID IID_DriverSettings = TGUID::Literal("{233EA8B4-E28C-45FA-9739-C952E77544CE}");
    static constexpr TGUID IID_Unused = TGUID::Literal("{619773CE-52ED-4F87-89DC-0E00BD18A02D}");

    virtual void GetCurrentDentistValues(IntfPtr<IPersistentValues>& Values) = 0;
    virtual void GetCurrentPatientValues(IntfPtr<IPersistentValues>& Values) = 0;
    // Three text queries: the main program answers the second with the folder of the CT image
    // managers' stores, the others with an empty text.
    virtual std::string QueryText1() = 0;
    virtual std::string QueryText2() = 0;
    virtual std::string QueryText3() = 0;
    virtual void GetUserValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) = 0;
    virtual void SetUserValues(const std::string& Name, IPersistentValues* Values) = 0;
    // Stores the values as a driver configuration of the common scope (matched by settings id).
    virtual void UpdateCommonDriverSettings(IPersistentValues* Values) = 0;
    virtual uint32_t GetLocaleId() = 0;
    // The role manager's answer; Silent (not 0): nothing is shown when it is no.
    virtual bool IsFunctionAllowed(int32_t FunctionId, int32_t Silent) = 0;
};

}  // namespace orbenta
