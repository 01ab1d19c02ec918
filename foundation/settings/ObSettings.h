// Settings records that the application core keeps and hands out as copies: a base with the two
// operations every kind has, and the driver-package settings.
#pragma once

#include <string>

#include "platform/rtl/Object.h"

namespace orbenta {

class TObSettings : public TObject {
public:
    // Sets every field to its default. Each concrete class calls it from its constructor.
    virtual void InitDefaults() = 0;
    // Copies Source, which must be of the same class (EInvalidCast "Invalid class typecast"
    // otherwise).
    virtual void Assign(const TObSettings& Source) = 0;
};

class TObDriverPackageSettings : public TObSettings {
public:
    TObDriverPackageSettings() { TObDriverPackageSettings::InitDefaults(); }

    void InitDefaults() override { DriverPackageDir = "Drivers"; }
    void Assign(const TObSettings& Source) override;

    std::string DriverPackageDir;
};

}  // namespace orbenta
