// The modal dialog of the set-contrast command: three vertical bars set a linear window (contrast
// and brightness) and a gamma for the image of an image window, each movement applied at once.
// OK saves the image record; Cancel and the close box put back the values the image had when the
// dialog opened. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>

#include "model/records/PhotoData.h"

class QLineEdit;
class QPushButton;
class QSlider;

namespace orbenta {

struct IImageToolHost;
class TO3BitmapWindow;

class TSetContrastDlg : public QDialog {
public:
    // Host must outlive the dialog.
    explicit TSetContrastDlg(IImageToolHost& Host, QWidget* Parent = nullptr);

    // Binds the window (its image record must exist while the dialog is open) and sets the bars
    // from its settings.
    void SetWindow(TO3BitmapWindow* Window);

    QSlider* contrasttb = nullptr;
    QSlider* brightnesstb = nullptr;
    QSlider* gammatb = nullptr;
    QLineEdit* contrastedit = nullptr;
    QLineEdit* brightnessedit = nullptr;
    QLineEdit* gammaedit = nullptr;
    QPushButton* resetbtn = nullptr;
    QPushButton* setmaxbtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void done(int Result) override;

private:
    TPhotoData* Record() const;
    void LoadTrackBars();
    void ApplyTrackBars();
    void ShowPositions();
    void TakeTypedValue(QLineEdit& Edit);
    void resetbtnClick();
    void setmaxbtnClick();
    void OKBtnClick();

    IImageToolHost& host_;
    TO3BitmapWindow* window_ = nullptr;
    TPhotoDisplayRecord saved_;
    bool ready_ = false;
    bool appliedOnce_ = false;
};

}  // namespace orbenta
