// The settings dialog of the TWAIN video drivers, "Twain configuration": the source a driver
// acquires from, typed or picked from the installed sources. Main thread only.
#pragma once

#include <QDialog>

class QPushButton;

namespace orbenta {
class TTwainSourceBox;
}

namespace orbenta::ObDrvAcqVideo {

class TOrbentaTwainVideo;

class TVideoTwainCfgForm : public QDialog {
public:
    explicit TVideoTwainCfgForm(QWidget* Parent);

    // The driver's source in the box, the dialog where it was last (placement kept by the host);
    // on OK the box's text becomes the driver's source. True on OK.
    bool Edit(TOrbentaTwainVideo& Driver);

    TTwainSourceBox* TwainSourceCombo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta::ObDrvAcqVideo
