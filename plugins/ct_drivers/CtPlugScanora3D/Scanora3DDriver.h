// The Scanora 3D CT driver: the patient's volumes and 2D images live in the vendor's database and
// files folder; a new acquisition starts the Scanora program with the patient's data.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfg.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraDatabase.h"
#include "plugins/ct_drivers/common/CtDriverBase.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::CtPlugin {

class TScanora3DDriver final : public TCtDriver, public ICtTakeRecording, public ICtImportFiles {
public:
    TScanora3DDriver();

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ICtDriver, ICt2DScanner, ICtTakeRecording, ICtImportFiles>(this, iid, obj);
    }
    int32_t _AddRef() override { return TCtDriver::_AddRef(); }
    int32_t _Release() override { return TCtDriver::_Release(); }

    void GetRecordingFolder(ICtRecording*, std::string& Text) override { Text.clear(); }
    void ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector) override;
    int32_t OpenRecording(ICtRecording* Recording) override;
    int32_t DeleteRecording(ICtRecording*) override { return 0; }
    bool ImportRecording(ICtRecording*, const std::string&, bool, bool) override { return false; }
    uint32_t GetCapabilities() override { return CtCanTakeRecording; }
    bool TakeRecording() override;
    bool TakeRecording(int32_t) override { return TakeRecording(); }
    bool Configure(TObHandle ParentWindow) override;
    void LoadSettings(TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    bool GetSettingsLoaded() override { return cfg_.Loaded; }
    void ResetSettingsLoaded() override { cfg_.Loaded = false; }
    void Scan2DImages(const std::string& PatientKey, I2DImages* Images) override;
    bool IsEnabled() override { return cfg_.Enabled; }
    bool ImportFiles(TObHandle, bool) override { return false; }

    // Opens an ODBC session; the driver's own opens unixODBC connections, tests give a fake.
    using TSessionFactory = std::function<std::unique_ptr<odbc::IOdbcSession>(const odbc::TOdbcConnectParams&)>;
    void SetSessionFactory(TSessionFactory Factory) { sessionFactory_ = std::move(Factory); }

    TScanora3DCfg& Cfg() { return cfg_; }
    // The connection to the vendor database the settings name (the password never in a text).
    odbc::TOdbcConnectParams ScanoraConnectParams() const;
    // The patient's images into Images; with Report a failure is shown, else logged; false on failure.
    bool ScanImages(TScanoraImages& Images, bool Report);
    // The open patient's ID as the vendor database keys it.
    std::string PatientId() const;
    // Starts the Scanora program for the open patient; a failure is shown and gives false.
    bool StartScanora();

private:
    std::unique_ptr<odbc::IOdbcSession> Connect();
    std::string ResolveFilesRoot(TScanoraDatabase& Database);
    // The Access database of a viewer without server lists the study.
    bool LocalViewerHasStudy(const std::string& StudyUid);

    TScanora3DCfg cfg_;
    std::string filesRoot_;
    TSessionFactory sessionFactory_;
};

}  // namespace orbenta::CtPlugin
