// The texts that name the program's version in the about box, title bars and logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Object.h"

namespace orbenta {

// The product's edition marks in the version texts: long (three capitals) and short (one).
inline constexpr const char* EditionMarkLong = "PRO";
inline constexpr const char* EditionMarkShort = "P";

class TObVersionInput : public TObject {
public:
    bool NoProductName = false;
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;
    // The marketing version ("2025.1").
    std::string VersionLabel;
    // The edition is marked in the version texts.
    bool EditionFlag = false;
    std::string EditionText;
    bool Beta = false;
};

// Every text is empty without an input.
class TObVersionStrings : public TObject {
public:
    // Owns Input when OwnsInput; otherwise Input must outlive this object.
    TObVersionStrings(TObVersionInput* Input, bool OwnsInput);
    ~TObVersionStrings() override;
    TObVersionStrings(const TObVersionStrings&) = delete;
    TObVersionStrings& operator=(const TObVersionStrings&) = delete;

    // "Orbenta", or empty with NoProductName.
    std::string GetProductName() const;
    // "Orbenta V7.2".
    std::string GetVersionTitle() const;
    // The title, then a blank and the long edition mark when EditionFlag.
    std::string GetVersionText() const;
    // "2025.1 build 7.2.0.1234", with "-Beta" when Beta.
    std::string GetVersionBuildText() const;
    // "7.2.0".
    std::string GetVersion3() const;
    // "7.2.0.1234".
    std::string GetVersion4() const;
    // GetVersion3, then "-" and the short edition mark when EditionFlag.
    std::string GetVersionWithFlags() const;
    // GetVersionWithFlags, then "-Beta" when Beta.
    std::string GetVersionCode() const;
    std::string GetEditionName() const;

private:
    TObVersionInput* input_;
    bool ownsInput_;
};

}  // namespace orbenta
