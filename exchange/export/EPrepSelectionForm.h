// "Send via e-mail": the images of the open patient that leave the program together. From here
// they are mailed to an address-book recipient, another clinic or the patient (single files as
// stored or as displayed, a transport package, a secure package, a C-takt referral), written to a
// transport file, put into the document folder of the outside communication program, or exported
// as JPEG files that are dragged to another program or copied to the clipboard as a file list.
//
// Shown without being modal, one at a time; closing it frees it. The files prepared for dragging
// and copying are in the user's private temporary folder under names of the image (the same image
// always gets the same name) and are deleted when the window goes. While a mail send runs the
// window is busy (IsSending) and link commands are refused. Main thread.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/export/EPrepSelectionHost.h"
#include "exchange/mail/SendImages.h"
#include "viewer/lists/PrepSelectionForm.h"

class QAction;
class QDrag;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;

namespace orbenta {

class IExportFormsHost;
class TEMailOptions;
class TEmailEntry;
class TExternalComProgramsCfg;
class TObEmailList;

// The send formats (the kinds of address-book entries).
inline constexpr int32_t SendFormatSingleOriginal = 0;
inline constexpr int32_t SendFormatPackage = 1;
inline constexpr int32_t SendFormatSecurePackage = 2;
inline constexpr int32_t SendFormatCTakt = 3;
inline constexpr int32_t SendFormatSingleProcessed = 4;

class TEPrepSelectionForm : public TPrepSelectionForm, private ISendImagesHost {
public:
    // The list shows thumbnails ThumbWidth pixels wide; the placement is restored. The mail
    // settings and the link settings are read now, the address book once the window shows.
    TEPrepSelectionForm(QWidget* Parent, IExportFormsHost& Forms, IEPrepSelectionHost& Host, int ThumbWidth,
                        THooks Hooks);
    ~TEPrepSelectionForm() override;

    // Adds the image and selects it unless an image of that ID is listed; then it beeps unless
    // Quiet.
    void AddPhotoToSendList(TPhotoData& Photo, bool Quiet);
    bool IsSending() const { return sending_; }

    void ClearBtnClick();
    void AddAllBtnClick();
    void ToDiskBtnClick();
    // Each menu rebuilt as it opens.
    void SendToMenuPopup();
    void SendToClinicMenuPopup();
    void SendToPatientMenuPopup();
    // Any item of the three e-mail menus.
    void SendToEmailItemClick(QAction* Item);
    // 0 single files as stored, 1 as displayed, 2 the package.
    void SendToExquiseItemClick(int Item);
    // Exports the listed images for a drag (Mode 0) or onto the clipboard (Mode 1).
    void PrepareDragFiles(bool Filtered, int Mode);

    // The listed images exported as JPEG into Folder (RandomNames: new random names, else names
    // of the image's display ID and time); nothing for an empty list.
    std::vector<TListedImageFile> BuildExportFileList(const std::string& Folder, bool RandomNames, bool Filtered);

    QMenu* SendToMenu() const { return sendToMenu_; }
    QMenu* SendToClinicMenu() const { return clinicMenu_; }
    QMenu* SendToPatientMenu() const { return patientMenu_; }
    QLabel* DragPanel() const { return dragPanel_; }
    // The prepared files, full paths in list order.
    const std::vector<std::string>& PreparedFiles() const { return prepared_; }
    // Null until the window was shown once (or when no book can be made).
    TObEmailList* AddressBook() const { return book_.get(); }

    // How a started drag runs (the window system's drag; a test looks at what it carries).
    std::function<void(QDrag& Drag)> ExecDrag;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // ---- ISendImagesHost ----
    bool IsPatientOpen() override;
    const TPatientData& Patient() override;
    std::string PatientCaption() override;
    const TDentistData& Clinic() override;
    int32_t ClinicID() override;
    std::string Subject() override;
    std::string Note() override;
    size_t ImageCount() override;
    std::vector<TListedImageName> ListedImages() override;
    std::vector<TExportedImage> ExportListedImages(bool Filtered) override;
    void AddListedImages(TPatientPkg& Package) override;
    std::optional<std::string> AskPackageFileName() override;
    int32_t PrimaryLanguage() override;
    std::string ProgramNameAndVersion() override;
    bool InformWhenHandedOver() override;
    QWidget* Window() override;
    void Close() override;

    void BuildMenus();
    void LoadAddressBook();
    void Send(const TEmailEntry* Entry, int32_t Format);
    TListedImageExport ExportHow(bool Filtered, bool RandomNames);
    std::string ExquiseTargetFolder();
    void StartDrag();
    void DeletePreparedFiles();

    IExportFormsHost& forms_;
    IEPrepSelectionHost& host_;
    std::unique_ptr<TEMailOptions> options_;
    std::unique_ptr<TExternalComProgramsCfg> comCfg_;
    std::unique_ptr<TObEmailList> book_;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QMenu* sendToMenu_ = nullptr;
    QMenu* clinicMenu_ = nullptr;
    QMenu* patientMenu_ = nullptr;
    QLabel* dragPanel_ = nullptr;
    QWidget* preparePanel_ = nullptr;
    QLabel* prepareMessage_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::vector<std::string> prepared_;
    QPoint pressPos_;
    bool pressed_ = false;
    bool sending_ = false;
};

}  // namespace orbenta
