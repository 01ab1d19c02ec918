#include "foundation/values/PersistentValuesClass.h"

#include <algorithm>
#include <atomic>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// Major in the high 16 bits, minor in the low 16 bits, as stored in "Version".
std::atomic<uint32_t> g_programDataVersion{0};

// Data written before stamps existed.
constexpr uint16_t kUnstampedMajor = 1;
constexpr uint16_t kUnstampedMinor = 100;

int32_t PackVersion(uint16_t major, uint16_t minor)
{
    return static_cast<int32_t>((uint32_t(major) << 16) | minor);
}

}  // namespace

void SetProgramDataVersion(uint16_t major, uint16_t minor)
{
    g_programDataVersion.store(uint32_t(PackVersion(major, minor)), std::memory_order_release);
}

TDataVersion ProgramDataVersion()
{
    const uint32_t packed = g_programDataVersion.load(std::memory_order_acquire);
    return {uint16_t(packed >> 16), uint16_t(packed & 0xFFFF)};
}

bool CheckDataVersion(const std::string& typeName, int32_t major, int32_t minor, bool raiseError)
{
    const TDataVersion program = ProgramDataVersion();
    if (major != program.Major) {
        const std::string text =
            Format("Data of object of type '%s' has wrong version (Major version %d instead of %d)", typeName, major,
                   int32_t(program.Major));
        if (raiseError) throw Exception(text);
        ShowErrorMsg(text);
        return false;
    }
    if (minor > program.Minor)
        ShowWarningMsg(Format("Data of object of type '%s' has higher minor version (%d instead of %d)", typeName,
                              minor, int32_t(program.Minor)));
    return true;
}

// --- TPersistentValuesClass -------------------------------------------------------------------

TPersistentValuesClass::TPersistentValuesClass(bool versioned) : versioned_(versioned)
{
    SetRefCounting(false);
}

void TPersistentValuesClass::InitNew()
{
    values_ = PvFactory().CreateValues(ClassName());
    ValuesChanged();
    StoreVersion();
}

void TPersistentValuesClass::InitFrom(IPersistentValues* values, bool check)
{
    values_ = IntfPtr<IPersistentValues>(values);
    ValuesChanged();
    if (check && values_) CheckVersion(true, true);
}

IPersistentValues& TPersistentValuesClass::OwnValues()
{
    if (!values_) throw Exception(Format("Object of type '%s' has no persistent values", ClassName()));
    return *values_;
}

void TPersistentValuesClass::SetValues(IPersistentValues* values, bool check)
{
    values_ = IntfPtr<IPersistentValues>(values);
    ValuesChanged();
    if (check && values_) CheckVersion(true, true);
}

void TPersistentValuesClass::ReleaseValues()
{
    values_.reset();
    ValuesChanged();
}

void TPersistentValuesClass::Reset()
{
    if (values_) values_->Clear();
    ValuesChanged();
    StoreVersion();
}

bool TPersistentValuesClass::CheckVersion(bool force, bool raiseError)
{
    const bool treatMissing = force || !versioned_;
    if (!values_) return CheckDataVersion(ClassName(), 0, 0, raiseError);

    int32_t stored = 0;
    try {
        stored = values_->GetInteger(VersionValueName, 0);
    } catch (const Exception& e) {
        ShowWarningMsg(Format("Checking data of object '%s': ", ClassName()) + e.Message);
        values_->Remove(VersionValueName);
        stored = 0;
    }
    if (stored == 0 && treatMissing) stored = PackVersion(kUnstampedMajor, kUnstampedMinor);

    const auto bits = static_cast<uint32_t>(stored);
    const bool ok = CheckDataVersion(ClassName(), int32_t(bits >> 16), int32_t(bits & 0xFFFF), raiseError);
    if (ok && versioned_) {
        UpgradeData();
        // Raised to the program's minor version, never lowered: data stamped by a newer build
        // keeps its stamp, so that build does not upgrade it a second time.
        SetMinorVersion(std::max(GetMinorVersion(), ProgramDataVersion().Minor));
    }
    return ok;
}

void TPersistentValuesClass::StoreVersion()
{
    if (!versioned_ || !values_) return;
    const TDataVersion program = ProgramDataVersion();
    values_->SetInteger(VersionValueName, PackVersion(program.Major, program.Minor));
}

void TPersistentValuesClass::GetVersion(uint16_t& major, uint16_t& minor)
{
    major = 0;
    minor = 0;
    if (!versioned_ || !values_) return;
    const auto stored = static_cast<uint32_t>(values_->GetInteger(VersionValueName, 0));
    if (stored == 0) {
        major = kUnstampedMajor;
        minor = kUnstampedMinor;
        return;
    }
    major = uint16_t(stored >> 16);
    minor = uint16_t(stored & 0xFFFF);
}

void TPersistentValuesClass::SetVersion(uint16_t major, uint16_t minor)
{
    if (!versioned_ || !values_) return;
    values_->SetInteger(VersionValueName, PackVersion(major, minor));
}

uint16_t TPersistentValuesClass::GetMajorVersion()
{
    uint16_t major = 0, minor = 0;
    GetVersion(major, minor);
    return major;
}

uint16_t TPersistentValuesClass::GetMinorVersion()
{
    uint16_t major = 0, minor = 0;
    GetVersion(major, minor);
    return minor;
}

void TPersistentValuesClass::SetMinorVersion(uint16_t minor) { SetVersion(GetMajorVersion(), minor); }

void TPersistentValuesClass::AssignValues(IPersistentValues* values)
{
    OwnValues().Assign(values, false);
    ValuesChanged();
}

void TPersistentValuesClass::AssignTo(TPersistentValuesClass& dest) { dest.AssignValues(values_.get()); }

void TPersistentValuesClass::MoveValuesTo(TPersistentValuesClass& dest)
{
    IPersistentValues& own = OwnValues();
    own.ExportTo(&dest.OwnValues());
    dest.ValuesChanged();
    Reset();
}

// --- TSortedPersistentValuesClass -------------------------------------------------------------

void TSortedPersistentValuesClass::ValuesChanged()
{
    TPersistentValuesClass::ValuesChanged();
    if (!Values()) return;
    if (IntfPtr<ISortablePersistentValues> sortable = Supports<ISortablePersistentValues>(Values().get()))
        sortable->SetSorted(true);
}

}  // namespace orbenta
