// The editor of the acquisition sequences: sequences and their steps edited in place in the list
// it is given (the caller saves the list after OK and reads it again after Cancel). Positions are
// shown and typed in the program's tooth numbering and kept as FDI codes; with a tooth chart
// handed over, OK accepts only positions the chart knows. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

#include "acquisition/inform/ImageSequences.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace orbenta {

class TO3ToothStatus;

class TEditImgSeqDlg : public QDialog {
public:
    // List (not owned) must outlive the dialog; NumberingSystem is the one the user sees.
    TEditImgSeqDlg(QWidget* Owner, TImageSeqList& List, int32_t NumberingSystem);

    // The chart whose shown dentition and extra types the positions must name; none: no check.
    void SetToothChart(TO3ToothStatus* Chart) { chart_ = Chart; }
    // Opens the help topic of the dialog (context 21000); without it the help button is disabled.
    std::function<void()> OnHelp;

    QListWidget* imgseqlistlb = nullptr;
    QPushButton* addseqbtn = nullptr;
    QPushButton* delseqbtn = nullptr;
    QLineEdit* seqnameedit = nullptr;
    QLineEdit* soundbeforeedit = nullptr;
    QLineEdit* soundafteredit = nullptr;
    QPushButton* soundbeforeopenbtn = nullptr;
    QPushButton* soundafteropenbtn = nullptr;
    QPushButton* testsoundbeforebtn = nullptr;
    QPushButton* testsoundafterbtn = nullptr;
    QListWidget* seqitemslb = nullptr;
    QPushButton* addseqitembtn = nullptr;
    QPushButton* delseqitembtn = nullptr;
    QLineEdit* toothposedit = nullptr;
    QLineEdit* soundedit = nullptr;
    QPushButton* soundfileopenbtn = nullptr;
    QPushButton* testsoundbtn = nullptr;
    QPlainTextEdit* notesmemo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void SequenceSelected();
    void StepSelected();
    void SequenceEdited();
    void StepEdited();
    void AddSequence();
    void DeleteSequence();
    void AddStep();
    void DeleteStep();
    void PickSound(QLineEdit& Edit);
    void TestSound(const QLineEdit& Edit);
    // Closes with OK when every position names an entry of the chart.
    void OkClick();
    timageseq* Sequence();
    timageseqitem* Step();
    std::string Shown(const std::string& Fdi) const;

    TImageSeqList& list_;
    int32_t numbering_;
    TO3ToothStatus* chart_ = nullptr;
    bool filling_ = false;
};

}  // namespace orbenta
