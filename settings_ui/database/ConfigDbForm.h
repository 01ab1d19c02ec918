// The database settings dialog. Its heart is the shared folder that every workstation of a
// practice points at: that folder's "Config/StorageEngine.ini" names the storage backend, holds
// the backend's connection settings and the folders of the file stores. The dialog reads the file
// whenever the folder changes, has the backend configured on an in-memory copy (through the
// storage configuration dialog) and writes the copy back on OK only, in one whole-file
// replacement. Once the database is open, further pages edit this computer's and the practice's
// database options (general, compression, workstations, synchronisation, replication).
//
// After OK the caller reads the five change flags: any of them set means the database must be
// closed and opened again to take the new configuration. Cancel writes nothing; the workstation
// rows, edited on their page, are the exception: they change in the database at once.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "foundation/settings/HvxSettingsStorageIntf.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace orbenta {

class TGd;
class TGdCommonSettings;
class TObDbController;
class TSettingsObjectFactory;
class TSettingsObjectFactoryList;
class TWorkstationsViewFrame;
struct TProgramSettings;
struct TSharedImageSettings;
struct TStorageEngineConfig;

// The program's directory plug-ins and directory domain, for the Active Directory page.
class IDbDirectoryHost {
public:
    struct TPlugin {
        std::string Name;  // the file name without extension
        int32_t Index = 0;  // the number its name ends with, 0 when none
    };
    virtual ~IDbDirectoryHost() = default;
    // The plug-in files there are, sorted by name.
    virtual std::vector<TPlugin> Plugins() = 0;
    // Loads the plug-in with its stored configuration; 0 unloads. Raises with the cause.
    virtual void LoadPlugin(int32_t Index) = 0;
    // Shows the loaded plug-in's own configuration dialog; its new configuration is stored at once
    // when the plug-in confirms. Raises without a loaded plug-in.
    virtual void ConfigurePlugin(QWidget* Owner) = 0;
    // The canonical name of a distinguished name; false with the reason.
    virtual bool CanonicalName(const std::string& Dn, std::string& Canonical, std::string& Error) = 0;
    // Whether this computer was a domain client when the program started.
    virtual bool InDomain() = 0;
    // The directory's domain browser; true with the chosen domain's distinguished name.
    virtual bool BrowseDomain(QWidget* Owner, std::string& DomainDn) = 0;
};

// What the dialog works on; every pointer must outlive it.
struct TConfigDbContext {
    // The database is open: the option pages show and OK stores their values too. Fixed for the
    // dialog's life.
    bool DatabaseOpen = false;
    // The registered backends.
    TSettingsObjectFactoryList* Factories = nullptr;
    // The open database's controller (for the workstation rows and what the backend offers);
    // may be none.
    TObDbController* Controller = nullptr;
    // The records OK stores into before the writer writes them.
    TGd* Gd = nullptr;
    TProgramSettings* Settings = nullptr;
    TSharedImageSettings* Shared = nullptr;
    // The directory domain's distinguished name is kept there; with Directory, the Active
    // Directory page shows (with the database open).
    TGdCommonSettings* Common = nullptr;
    IDbDirectoryHost* Directory = nullptr;
};

// The compression lists' items are "none", "JPEG", "JPEG 2000", "ZIP"; the stored mode codes are
// 0 none, 1 JPEG, 2 ZIP, 3 JPEG 2000. An unknown code shows "none".
int CompressionItemOfMode(int32_t Mode);
int32_t CompressionModeOfItem(int Item);

class TConfigDbForm : public QDialog {
public:
    TConfigDbForm(QWidget* Owner, const TConfigDbContext& Context);
    // Keeps the placement and the active page for the next time.
    ~TConfigDbForm() override;

    // Set when the storage configuration dialog was confirmed or OK found another shared folder.
    bool StorageChanged() const { return storageChanged_; }
    // Set by an edit of that path since the shared folder was last loaded.
    bool FdbPathChanged() const { return fdbPathChanged_; }
    bool ImagesPathChanged() const { return imagesPathChanged_; }
    bool LocksPathChanged() const { return locksPathChanged_; }
    bool ImplantsPathChanged() const { return implantsPathChanged_; }
    bool AnyChange() const;

    // The backend the in-memory configuration names; none allowed.
    TSettingsObjectFactory* SelectedFactory() const { return selected_; }
    // The in-memory copy of the loaded StorageEngine.ini; none while the shared folder is missing.
    ISettingsStorage* MemStorage() const { return memStorage_.get(); }

    // Loads the edit's folder when it differs from the folder last loaded.
    void FilesRootEditChange();
    // Loads the edit's folder: its StorageEngine.ini into the paths and the in-memory copy.
    void LoadSharedFolder();
    // The storage configuration dialog on the in-memory copy.
    void DbTypeCfgBtnClick();
    // Stores every value, writes the files and closes; a poll interval that is no number, or a
    // failed write, is reported and the dialog stays open.
    void OkBtnClick();

    // Shows the help of the active page (its keyword); none set: no help.
    std::function<void(const std::string& Keyword)> OnHelp;

    QTabWidget* PageControl;
    // Database page.
    QWidget* DatabaseSqlPage;
    QLineEdit* FilesRootEdit;
    QToolButton* SelectFilesRootBtn;
    QWidget* DbControlsPanel;
    QLabel* DatabaseTypeLabel;
    QLabel* DatabaseTypeValueLabel;
    QPlainTextEdit* DbParametersView;
    QPushButton* DbTypeCfgBtn;
    QLineEdit* FdbPathSqlEdit;
    QLineEdit* ImagesPathSqlEdit;
    QLineEdit* LocksPathSqlEdit;
    QLineEdit* ImplantsPathSqlEdit;
    // General page.
    QWidget* GeneralPage;
    QCheckBox* AutoCreatePatIdCk;
    QCheckBox* AutoOpenPatListCk;
    QCheckBox* PhotosCannotBeDeletedCk;
    QCheckBox* Perform11TestCk;
    QCheckBox* AutoCheckImagesEnabledCk;
    QLineEdit* CheckImagesIntervalEdit;
    // Compression page: X-ray images, colour images, colour thumbnails, letter images.
    QWidget* CompressionPage;
    struct TCompressionControls {
        QGroupBox* Group = nullptr;
        QComboBox* Mode = nullptr;
        QSpinBox* Factor = nullptr;
    };
    TCompressionControls XrCompression, IoCompression, IoTCompression, DocCompression;
    // Workstations page.
    QWidget* WorkstationsPage;
    TWorkstationsViewFrame* WorkstationsFrame = nullptr;
    QLineEdit* WorkstationNameEdit;
    QCheckBox* WorkstationsEnabledCk;
    QCheckBox* WorkstationDisplayDidCk;
    // Synchronisation page.
    QWidget* SynchronizePage;
    QCheckBox* SyncSendRemoteCk;
    QCheckBox* SyncAutomaticCk;
    QCheckBox* SyncAutoStartSlaveCk;
    QLineEdit* SyncSendRemoteEdit;
    QCheckBox* SyncReceiveRemoteCk;
    QLineEdit* SyncReceiveRemoteEdit;
    // Replication page.
    QWidget* ReplicationPage;
    QCheckBox* ReplicationCk;
    QLineEdit* ReplicationHostEdit;
    QLineEdit* ReplicationPortEdit;
    QCheckBox* AutoReplicateCk;
    // Active Directory page.
    QWidget* ActiveDirectoryPage;
    QComboBox* AdPluginComboBox;
    QToolButton* ConfigureAdPluginBtn;
    QLineEdit* AdDomainEdit;
    QToolButton* AdBrowseDomainBtn;

    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    // The selected plug-in is loaded at once; Configure shows its own dialog; Browse chooses the
    // domain (only on a domain client).
    void AdPluginSelected();
    void ConfigureAdPluginBtnClick();
    void AdBrowseDomainBtnClick();
    // Puts back the configured plug-in when another one was chosen, then closes.
    void reject() override;

protected:
    // F1 shows the help as the Help button does.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void MakeDatabasePage();
    void MakeGeneralPage();
    void MakeCompressionPage();
    void MakeWorkstationsPage();
    void MakeSynchronizePage();
    void MakeReplicationPage();
    void MakeActiveDirectoryPage();
    void FillActiveDirectoryPage();
    // The held domain name into AdDomainEdit, as its canonical name.
    void ShowAdDomain();
    void ShowPages();
    void FillOptionPages();
    // Refuses the first value of the pages that cannot be stored; the interval check's seconds into
    // PollSeconds.
    void ValidatePages(int32_t& PollSeconds) const;
    // The stored values into the program's records.
    void ApplyStored(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                     const TStorageEngineConfig& Config);
    // The option pages' values into the records given.
    void StoreOptionPages(TProgramSettings& Settings, TSharedImageSettings& Shared, int32_t PollSeconds) const;
    void RefreshBackendDisplay();
    void SetPathHints(const std::string& Folder);
    // True when a folder was chosen (it is in the edit then).
    bool BrowseFolder(QLineEdit* Edit, const std::string& Title);
    void BrowseSyncFile(QLineEdit* Edit, bool ForWriting);
    void HelpBtnClick();

    TConfigDbContext context_;
    std::string loadedFolder_;
    bool folderLoaded_ = false;
    TSettingsObjectFactory* selected_ = nullptr;
    IntfPtr<ISettingsStorage> memStorage_;
    bool storageChanged_ = false;
    bool fdbPathChanged_ = false;
    bool imagesPathChanged_ = false;
    bool locksPathChanged_ = false;
    bool implantsPathChanged_ = false;
    std::string adDomainDn_;
};

}  // namespace orbenta
