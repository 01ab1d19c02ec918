// The cloud-analysis tool box: a non-modal tool window for one image window at a time. It shows
// the state of the image's cloud analysis and how many findings it reported per kind, group and
// detection level, sets which findings every window draws (the program-wide display properties),
// and queues the image for analysis or rebuilds its cached result. At most one exists; the main
// window creates it and binds it to the active image window. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orbenta {

class TO3BitmapWindow;
class ISoAnnotationsDisplay;

class TSecondOpinionToolBoxForm : public QWidget {
public:
    explicit TSecondOpinionToolBoxForm(QWidget* Parent = nullptr);
    ~TSecondOpinionToolBoxForm() override;

    // Binds the window (none unbinds); the window's display is loaded and its mode becomes the
    // cloud-analysis hover. The window already bound changes nothing.
    void SetWindow(TO3BitmapWindow* Window);
    TO3BitmapWindow* BoundWindow() const { return window_; }
    // Every control from the bound window's record and display.
    void UpdateView();

    // The display properties were changed here (the main window repaints all image windows).
    std::function<void(TSecondOpinionToolBoxForm& Sender)> OnPropertiesChanged;
    // The bound image's cached result was rebuilt (the main window saves its record).
    std::function<void(TSecondOpinionToolBoxForm& Sender)> OnCacheUpdated;

    QCheckBox* PathologyCk;
    QCheckBox* NonPathologyCk;
    QCheckBox* MeasurementsCk;
    QCheckBox* ToothPartsCk;
    QCheckBox* CalculusCk;
    QCheckBox* CariesCk;
    QCheckBox* NotableMarginCk;
    QCheckBox* PeripiacalRadiolucencyCk;
    QCheckBox* BridgeCk;
    QCheckBox* CrownCk;
    QCheckBox* FillingCk;
    QCheckBox* ImplantCk;
    QCheckBox* RootCanalCk;
    QGroupBox* DetectionLevelGroup;
    QRadioButton* DetectionLevelItems[4];
    QLabel* PathologyTxt;
    QLabel* NonPathologyTxt;
    // Kinds 3 to 11 in the order of the checks above.
    QLabel* KindTxt[9];
    QLabel* ImageLabel;
    QLabel* ImageValueLabel;
    QLabel* SoDataStatusLabel;
    QLabel* SoDataStatusValueLabel;
    QLabel* SoWorkstationLabel;
    QLabel* SoWorkstationValueLabel;
    QPushButton* AnalyzeBtn;
    QPushButton* UpdateCacheBtn;

    // The detection level group's selected item.
    int DetectionLevelIndex() const;

protected:
    void changeEvent(QEvent* Event) override;

private:
    void RefreshChecks();
    void UpdateCounters();
    void ApplyIfChanged();
    void RefreshDisplay();
    void EnableRestorations();
    void EnablePathologyKinds();
    void SetGroupShown(QCheckBox* Check, int Group);
    void SetKindShown(QCheckBox* Check, int Kind);
    void DetectionLevelGroupClick(int Index);
    void AnalyzeBtnClick();
    void UpdateCacheBtnClick();
    void FormActivate();

    TO3BitmapWindow* window_ = nullptr;
    ISoAnnotationsDisplay* display_ = nullptr;
    bool refreshing_ = false;
};

// The open tool box, or none.
TSecondOpinionToolBoxForm* SecondOpinionToolBox();

}  // namespace orbenta
