// The images dialog of a VistaSoft connection: the open patient's X-ray images as VistaSoft lists
// them over VDDS-media, newest or by type, and one of them fetched again on request and handed to
// the connection as if it had just been taken. Main thread only; the VDDS commands block it while
// they wait, with the window's events still served.
#pragma once

#include <QDialog>

#include <set>
#include <string>

#include "links/vdds/VddsController.h"
#include "links/vdds/VddsRegisterInfo.h"

class QPushButton;
class QTreeWidget;

namespace orbenta::MxSensDuerr {

class TDuerrVistaSoftConnection;

// Types 1 to 4, 7 to 9, 19 to 21, 29, 30 and 32: the X-ray image types of VDDS-media.
bool IsVddsXrayType(int32_t TypeNr);

class TDuerrVddsImagesForm : public QDialog {
public:
    enum TColumn { colTime = 0, colType = 1, colTeeth = 2, colComment = 3 };

    explicit TDuerrVddsImagesForm(QWidget* Parent = nullptr);
    // Stores the placement.
    ~TDuerrVddsImagesForm() override;

    // Shows the images of PatId modally. Raises "VistaSoft not registered for VDDS" when BvsName
    // is no registered imaging program.
    void Execute(TDuerrVistaSoftConnection* Connection, const std::string& BvsName, int32_t PrxNr,
                 const std::string& PatId);

    // Asks VistaSoft for the list again (each activation of the window does) and fills the tree.
    void ReloadImageList();
    // Fetches the selected image and hands it to the connection; the dialog stays open.
    void DownloadSelected();
    // A click on a column header: see SortByHeader in the source.
    void HeaderClicked(int Column);
    // The columns drawn shaded (light grey): the first sort's and each sort column's since.
    const std::set<int>& ShadedColumns() const { return shaded_; }
    // -1 until the user chose a column.
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    QWidget* MainPanel;
    QTreeWidget* ImagesListView;
    QPushButton* DownloadBtn;
    QPushButton* CloseBtn;

protected:
    void changeEvent(QEvent* Event) override;

private:
    void FillTree();
    void SortBy(int Column, Qt::SortOrder Order);
    void Shade(int Column, bool On);
    void UpdateDownloadButton();

    TVddsController controller_;
    TBvsRegisterInfo registerInfo_;
    TVddsImageInfoList imageList_;
    TDuerrVistaSoftConnection* connection_ = nullptr;
    int32_t prxNr_ = 1;
    std::string patId_;
    bool cancelled_ = false;
    bool busy_ = false;
    bool listFailed_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::set<int> shaded_;
};

}  // namespace orbenta::MxSensDuerr
