// The about box: the program's name, version, edition and description. Shown modally by the help
// menu's about command, and non-modally as the picture while the program starts, with a progress
// bar the start-up steps advance. GUI thread only.
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

namespace orbenta {

class TObVersionStrings;

class TAboutFrame : public QWidget {
public:
    TAboutFrame(const TObVersionStrings& Version, QWidget* Parent = nullptr);

    QToolButton* HvxLogoBtn;
    QLabel* ProdNameLabel;
    QLabel* ProdVersionLabel;
    QLabel* UDILabel;
    QLabel* CopyrightLabel;
    QLabel* CommentsLabel;

    // A mouse button pressed on the frame or one of its texts.
    std::function<void()> OnMouseDown;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
};

class TAboutBox : public QDialog {
public:
    // The version texts are read once, here.
    explicit TAboutBox(const TObVersionStrings& Version, QWidget* Parent = nullptr);

    // Set by the main window before showing: the start-up picture, which may close by itself.
    bool NonModal = false;

    void SetProgressMax(int32_t Max);
    void SetProgressPosition(int32_t Position);
    int32_t GetProgressPosition() const;
    void HideProgress();
    void RefreshInfo();

    TAboutFrame* Frame;
    QProgressBar* AdvProgress;
    QTimer* AutoCloseTimer;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void AutoCloseTimerTimer();
};

}  // namespace orbenta
