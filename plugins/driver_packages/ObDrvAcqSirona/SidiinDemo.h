// The window of the demonstration launcher that stands in for SIDIIN: it shows what
// "sidiin_in.ini" asks for and acquires a drawn image on "Acquire".
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace orbenta::ObDrvAcqSirona {

class TSironaSidiinDemoAcqForm : public QDialog {
public:
    TSironaSidiinDemoAcqForm(const std::string& ImageDataPath, const std::string& FileFormat, const std::string& Type);

    QLabel* ImageDataPathLb;
    QLabel* FileFormatLb;
    QLabel* TypeLb;
    QPushButton* AcquireBtn;
    QPushButton* CancelBtn;
};

// The demonstration's image: 1200 x 1100 pixels, white, Type in black at (100, 100), 24 bits.
// Saved as a TIFF of 40 x 40 micrometre pixels at File.
void SaveSidiinDemoImage(const std::string& File, const std::string& Type);

}  // namespace orbenta::ObDrvAcqSirona
