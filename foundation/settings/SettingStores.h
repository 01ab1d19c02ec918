// The stores of one load or one writer: each opened once on first use through the settings
// manager (groups) or directly (the program ini and the user's copies of it), and the typed
// reading and writing of one key of a key table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

class TCustomIniFile;
class TSettingsTransaction;
struct IObSettingsMgr;

// Main thread only; Mgr must outlive the object.
class TSettingStores {
public:
    explicit TSettingStores(IObSettingsMgr& Mgr);
    // The stores of a writer inside Transaction: the plain files are the transaction's, written
    // when it commits.
    explicit TSettingStores(TSettingsTransaction& Transaction);
    ~TSettingStores();

    // The store, opened on first use; failures to open reach the caller. UserElseComputer is
    // no store of its own: it raises Exception.
    TCustomIniFile& Get(TSettingStore Store);
    // Stores what was written to every opened store (groups kept in the database are written
    // only here; inside a transaction the plain files wait for its commit).
    void Commit();

private:
    TCustomIniFile& Group(const char* Name, int32_t GroupId);
    TCustomIniFile& PlainFile(const std::string& FileName);

    IObSettingsMgr& mgr_;
    TSettingsTransaction* transaction_ = nullptr;
    static constexpr size_t StoreCount = static_cast<size_t>(TSettingStore::RoamingIni) + 1;
    std::array<TCustomIniFile*, StoreCount> open_{};
    std::vector<std::unique_ptr<TCustomIniFile>> owned_;  // the stores opened outside a transaction
};

// Reads the key into its field; a missing key leaves the field as it is, so the field's value
// going in is the default. A floating-point text that is no number is reported ("Invalid
// number:" CR LF and the text) and reads as 1.7E308.
template <class R>
void ReadSettingKey(const TSettingKey<R>& Key, R& Record, TSettingStores& Stores);
// Writes the field in the key's stored form.
template <class R>
void WriteSettingKey(const TSettingKey<R>& Key, const R& Record, TSettingStores& Stores);

// Writes the program settings key named Key (its name in the store) from Settings, as the
// writers do; raises Exception when the key table has no such key.
void WriteProgramSettingKey(const char* Key, const TProgramSettings& Settings, TSettingStores& Stores);

// A floating-point key: Default when missing or empty; else the text with "." or "," as decimal
// separator, a text that is no number reported and read as InvalidSettingNumber.
double ReadSettingFloat(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key, double Default);

// The value the ini form holds for an invalid floating-point text.
inline constexpr double InvalidSettingNumber = 1.7E308;

}  // namespace orbenta
