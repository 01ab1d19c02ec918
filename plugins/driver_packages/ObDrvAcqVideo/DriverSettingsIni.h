// The video window's settings kept in a video driver's settings record instead of the program
// ini: section "Video" of this ini mirrors the record, each write goes into the record at once
// (as the value type the record already has), and each flush hands the record to Persist so that
// the window's crash marks are stored before a device opens.
#pragma once

#include <functional>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta::ObDrvAcqVideo {

inline constexpr const char* VideoSection = "Video";

class TDriverSettingsIni : public TMemIniFile {
public:
    TDriverSettingsIni(IntfPtr<IPersistentValues> Settings, std::function<void()> Persist);

    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    void UpdateFile() override;

private:
    IntfPtr<IPersistentValues> settings_;
    std::function<void()> persist_;
};

}  // namespace orbenta::ObDrvAcqVideo
