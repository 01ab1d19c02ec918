// The properties dialog of one tooth selector item: its caption and the colours it shows with and
// without matching images. A click on a colour panel opens the colour dialog with that colour;
// the colour dialog's custom colours are kept in the user's "obini" settings. GUI thread only.
#pragma once

#include <QDialog>
#include <QFrame>

#include <cstdint>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TSelTooth;

// A panel that shows a colour and reports a left click.
class TColorPanel : public QFrame {
public:
    explicit TColorPanel(QWidget* Parent = nullptr);
    void SetColor(uint32_t Value);
    uint32_t Color() const { return color_; }
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    uint32_t color_ = 0;
};

class TToothSelDlg : public QDialog {
public:
    explicit TToothSelDlg(QWidget* Parent = nullptr);

    // Shows the item's caption and colours; TakeItem writes the edited ones back.
    void SetItem(const TSelTooth& Tooth);
    void TakeItem(TSelTooth& Tooth) const;

    // Opens the colour dialog with Value; true (Value changed) when a colour was chosen.
    bool ChooseColor(uint32_t& Value);

    void done(int Result) override;

    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QGroupBox* colorsGroup;
    QLabel* matchLabel;
    TColorPanel* matchpanel;
    QLabel* nomatchLabel;
    TColorPanel* nomatchpanel;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    void PanelClick(TColorPanel& Panel);
};

}  // namespace orbenta
