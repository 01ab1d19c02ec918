// The Romexis CT driver: a patient's CT volumes are listed from the Romexis database; opening one
// or taking a new one selects the patient in Romexis (inserting or updating it for a new one)
// through the vendor's bridge, which brings the Romexis window up. Romexis keeps the files: the
// driver has no folders and imports nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "plugins/ct_drivers/CtPlugRomexis/PmBridge.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfg.h"
#include "plugins/ct_drivers/common/CtDriverBase.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::CtPlugin {

class TRomexisDriver final : public TCtDriver {
public:
    TRomexisDriver();
    ~TRomexisDriver() override;

    // Romexis keeps its 2D images itself: the driver offers none to the input form.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ICtDriver>(this, iid, obj); }

    void GetRecordingFolder(ICtRecording*, std::string& Text) override { Text.clear(); }
    void ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector) override;
    int32_t OpenRecording(ICtRecording* Recording) override;
    int32_t DeleteRecording(ICtRecording*) override { return 0; }
    bool ImportRecording(ICtRecording*, const std::string&, bool, bool) override { return false; }
    uint32_t GetCapabilities() override { return CtCanTakeRecording; }
    bool TakeRecording() override;
    bool Configure(TObHandle ParentWindow) override;
    void LoadSettings(TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    bool GetSettingsLoaded() override { return cfg_.SettingsLoaded; }
    void ResetSettingsLoaded() override { cfg_.SettingsLoaded = false; }
    void Scan2DImages(const std::string&, I2DImages*) override {}
    bool IsEnabled() override { return cfg_.Enabled; }

    // Opens an ODBC session; the driver's own opens unixODBC connections, tests give a fake.
    using TSessionFactory = std::function<std::unique_ptr<odbc::IOdbcSession>(const odbc::TOdbcConnectParams&)>;
    void SetSessionFactory(TSessionFactory Factory) { sessionFactory_ = std::move(Factory); }

    TRomexisCfg& Cfg() { return cfg_; }
    // The connection to the Romexis database the settings name, through the SQL Server driver
    // registered as "FreeTDS".
    odbc::TOdbcConnectParams RomexisConnectParams() const;
    // The open patient's ID as Romexis knows it.
    std::string PatientId() const;

private:
    // Loads the bridge once when the driver is enabled; a bridge that is not installed or does
    // not load is logged and leaves the driver without it.
    void LoadBridge();
    // Starts Romexis and selects the patient; the selection's status.
    int32_t StartAndSelect(const std::string& Id);

    TRomexisCfg cfg_;
    TPmBridge bridge_;
    TSessionFactory sessionFactory_;
};

}  // namespace orbenta::CtPlugin
