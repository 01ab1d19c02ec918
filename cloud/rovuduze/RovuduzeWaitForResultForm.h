// Waiting while the service evaluates an analysis: the analysis is asked for again every second
// until it is finished, the service cannot give it (status 500) or the user cancels.
#pragma once

#include <cstdint>
#include <memory>

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace orbenta {

class THvxLangIntf;
class TRovuduzeApiLink;
class TRovuduzeOpAnalysis;
class TRovuduzeSettings;

class TRovuduzeWaitForResultForm : public QDialog {
public:
    explicit TRovuduzeWaitForResultForm(QWidget* Owner);
    ~TRovuduzeWaitForResultForm() override;

    // True when the analysis is finished. One that is not being evaluated returns true at once,
    // without the form. Otherwise the form shows until a poll gives a finished analysis (true; it
    // replaces Analysis), the service answers 500 ("Could not retrieve analysis" is shown; false)
    // or the user cancels (false); Analysis stays as it was on false. A poll that fails otherwise
    // is shown and polling stops until the user cancels.
    bool Execute(const THvxLangIntf* Lang, TRovuduzeApiLink& Link, std::unique_ptr<TRovuduzeOpAnalysis>& Analysis,
                 const TRovuduzeSettings& Settings);

    QLabel* StatusLabel;
    QPushButton* CancelBtn;
    QTimer* CheckResultTimer;

private:
    void CheckResultTimerTimer();
    void ShowStatus(const TRovuduzeOpAnalysis& Analysis);

    TRovuduzeApiLink* link_ = nullptr;
    const TRovuduzeSettings* settings_ = nullptr;
    int32_t analysisId_ = 0;
    std::unique_ptr<TRovuduzeOpAnalysis> fetched_;
    int32_t ticks_ = 0;
};

}  // namespace orbenta
