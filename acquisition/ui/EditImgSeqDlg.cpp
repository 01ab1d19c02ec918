/*
 * Edits acquisition sequences and their steps, writing what the user types straight into the
 * caller's list. Two list widgets mirror the data row for row, so their current rows are what
 * links the screen to a sequence and a step. Selecting a sequence refills its fields and step list
 * and then selects a step, which fills the step's fields; typing runs the other way, from the
 * fields into the data. filling_ marks the times when the code itself changes widgets, so that
 * their signals are not taken for user input. As edits are already stored, OK just checks the
 * tooth positions and closes.
 */
#include "acquisition/ui/EditImgSeqDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/ProgramSound.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/GetStrDg.h"
#include "viewer/status/O3ToothStatus.h"

namespace orbenta {

namespace {

constexpr int32_t HelpContext = 21000;

QString Text(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

QPushButton* NewButton(QWidget* Parent, const char* Name, const QString& Caption, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), Caption, Parent);
    button->setObjectName(Name);
    // QDialog makes its push buttons auto-default, so Enter could press the focused one; with this
    // off, Enter goes to the default button, which the constructor makes OK.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* NewEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// The index that is selected after the entry at Index was removed from a list now Count long.
int AfterRemoval(int Index, int Count) { return Index < Count ? Index : Count - 1; }

// Compares the token with the captions, not the codes, and ignores case. An empty list names
// nothing.
bool NamesEntry(const TToothList& List, const std::string& Token)
{
    for (int i = 0; i < List.Count(); ++i)
        if (SameText(List.Items(i)->Caption, Token)) return true;
    return false;
}

}  // namespace

// Keeps a reference to List, not a copy. All widgets are children of the dialog and are deleted by
// Qt, so the public pointers must not be deleted by anyone else. The two lists stay empty here;
// showEvent fills them.
TEditImgSeqDlg::TEditImgSeqDlg(QWidget* Owner, TImageSeqList& List, int32_t NumberingSystem)
    : QDialog(Owner), list_(List), numbering_(NumberingSystem)
{
    setObjectName("EditImgSeqDlg");
    setWindowTitle(Text(864));
    setProperty("helpContext", HelpContext);
    auto* layout = new QHBoxLayout(this);

    auto* sequences = new QVBoxLayout;
    sequences->addWidget(new QLabel(Text(865), this));
    imgseqlistlb = new QListWidget(this);
    imgseqlistlb->setObjectName("imgseqlistlb");
    sequences->addWidget(imgseqlistlb, 1);
    auto* sequenceButtons = new QHBoxLayout;
    addseqbtn = NewButton(this, "addseqbtn", Text(538), "list-add");
    delseqbtn = NewButton(this, "delseqbtn", Text(492), "list-remove");
    sequenceButtons->addWidget(addseqbtn);
    sequenceButtons->addWidget(delseqbtn);
    sequences->addLayout(sequenceButtons);
    layout->addLayout(sequences);

    auto* fields = new QGridLayout;
    // The next free grid row. soundRow holds it by reference and advances it itself, so the calls
    // below must stay in the order in which the rows appear.
    int row = 0;
    // Builds one row of label, file name field, open button and test button, and stores the new
    // widgets through the reference and pointer parameters.
    const auto soundRow = [&](int32_t Label, QLineEdit*& Edit, const char* EditName, QPushButton*& Open,
                              const char* OpenName, QPushButton** Test, const char* TestName) {
        fields->addWidget(new QLabel(Text(Label), this), row, 0);
        Edit = NewEdit(this, EditName);
        fields->addWidget(Edit, row, 1);
        Open = NewButton(this, OpenName, QString(), "document-open");
        fields->addWidget(Open, row, 2);
        // The click handlers capture this pointer by value, because they run long after the
        // parameters of soundRow are gone.
        QLineEdit* edit = Edit;
        connect(Open, &QPushButton::clicked, this, [this, edit] { PickSound(*edit); });
        if (Test != nullptr) {
            *Test = NewButton(this, TestName, QString(), "media-playback-start");
            fields->addWidget(*Test, row, 3);
            connect(*Test, &QPushButton::clicked, this, [this, edit] { TestSound(*edit); });
        }
        ++row;
    };
    fields->addWidget(new QLabel(Text(866), this), row, 0);
    seqnameedit = NewEdit(this, "seqnameedit");
    fields->addWidget(seqnameedit, row++, 1);
    soundRow(867, soundbeforeedit, "soundbeforeedit", soundbeforeopenbtn, "soundbeforeopenbtn", &testsoundbeforebtn,
             "testsoundbeforebtn");
    soundRow(868, soundafteredit, "soundafteredit", soundafteropenbtn, "soundafteropenbtn", &testsoundafterbtn,
             "testsoundafterbtn");
    fields->addWidget(new QLabel(Text(388) + ":", this), row++, 0);
    seqitemslb = new QListWidget(this);
    seqitemslb->setObjectName("seqitemslb");
    fields->addWidget(seqitemslb, row++, 0, 1, 4);
    auto* stepButtons = new QHBoxLayout;
    addseqitembtn = NewButton(this, "addseqitembtn", Text(538), "list-add");
    delseqitembtn = NewButton(this, "delseqitembtn", Text(492), "list-remove");
    stepButtons->addWidget(addseqitembtn);
    stepButtons->addWidget(delseqitembtn);
    fields->addLayout(stepButtons, row++, 0, 1, 4);
    fields->addWidget(new QLabel(Text(869), this), row, 0);
    toothposedit = NewEdit(this, "toothposedit");
    fields->addWidget(toothposedit, row++, 1);
    soundRow(870, soundedit, "soundedit", soundfileopenbtn, "soundfileopenbtn", &testsoundbtn, "testsoundbtn");
    fields->addWidget(new QLabel(Text(143) + ":", this), row, 0);
    notesmemo = new QPlainTextEdit(this);
    notesmemo->setObjectName("notesmemo");
    notesmemo->setMaximumHeight(60);
    fields->addWidget(notesmemo, row++, 1, 1, 3);
    layout->addLayout(fields, 1);

    auto* buttons = new QVBoxLayout;
    OKBtn = NewButton(this, "OKBtn", Text(118), "dialog-ok");
    OKBtn->setDefault(true);
    CancelBtn = NewButton(this, "CancelBtn", Text(119), "dialog-cancel");
    HelpBtn = NewButton(this, "HelpBtn", Text(29), "help-contents");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Connected only after all widgets exist, since the handlers reach across the whole dialog and
    // would meet null pointers earlier.
    connect(imgseqlistlb, &QListWidget::currentRowChanged, this, [this] { SequenceSelected(); });
    connect(seqitemslb, &QListWidget::currentRowChanged, this, [this] { StepSelected(); });
    for (QLineEdit* edit : {seqnameedit, soundbeforeedit, soundafteredit})
        connect(edit, &QLineEdit::textChanged, this, [this] { SequenceEdited(); });
    for (QLineEdit* edit : {toothposedit, soundedit})
        connect(edit, &QLineEdit::textChanged, this, [this] { StepEdited(); });
    connect(notesmemo, &QPlainTextEdit::textChanged, this, [this] { StepEdited(); });
    connect(addseqbtn, &QPushButton::clicked, this, [this] { AddSequence(); });
    connect(delseqbtn, &QPushButton::clicked, this, [this] { DeleteSequence(); });
    connect(addseqitembtn, &QPushButton::clicked, this, [this] { AddStep(); });
    connect(delseqitembtn, &QPushButton::clicked, this, [this] { DeleteStep(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    // Reject undoes nothing here: whatever was typed is already in list_.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        // Tested again at the click, because OnHelp is a public member that can be cleared while
        // the dialog is open.
        if (OnHelp) OnHelp();
    });
}

void TEditImgSeqDlg::showEvent(QShowEvent* Event)
{
    // OnHelp can only be assigned after construction, so the button's state is settled when the
    // dialog is shown.
    HelpBtn->setEnabled(static_cast<bool>(OnHelp));
    // Rebuilding the list changes its current row; the flag keeps SequenceSelected from running on
    // a half-filled list.
    filling_ = true;
    imgseqlistlb->clear();
    for (const timageseq& sequence : list_) imgseqlistlb->addItem(QString::fromStdString(sequence.Name));
    filling_ = false;
    imgseqlistlb->setCurrentRow(list_.empty() ? -1 : 0);
    // Called directly as well, because setCurrentRow emits nothing when the row stays the same.
    // With an empty list the row is -1 before and after, and the fields would otherwise stay
    // enabled.
    SequenceSelected();
    QDialog::showEvent(Event);
}

// Gives the selected sequence inside list_ itself, so writing through the pointer changes the
// caller's data; null when no row is selected. Fetch it again after adding or removing sequences
// instead of keeping it.
timageseq* TEditImgSeqDlg::Sequence()
{
    const int row = imgseqlistlb->currentRow();
    return row >= 0 && size_t(row) < list_.size() ? &list_[size_t(row)] : nullptr;
}

// Needs a valid row in both lists. A non-null result therefore also means that Sequence() is not
// null, which DeleteStep relies on.
timageseqitem* TEditImgSeqDlg::Step()
{
    timageseq* sequence = Sequence();
    const int row = seqitemslb->currentRow();
    return sequence != nullptr && row >= 0 && size_t(row) < sequence->Steps.size() ? &sequence->Steps[size_t(row)]
                                                                                   : nullptr;
}

// The way back from external2fdi: stored FDI codes become text in the user's numbering.
std::string TEditImgSeqDlg::Shown(const std::string& Fdi) const { return fdi2externalLc(Fdi, numbering_); }

void TEditImgSeqDlg::SequenceSelected()
{
    if (filling_) return;
    // Must be set before the first setText below. Otherwise the changed name would trigger
    // SequenceEdited, which stores all three fields and would copy the previous sequence's sounds
    // into the newly selected one.
    filling_ = true;
    timageseq* sequence = Sequence();
    const bool has = sequence != nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{seqnameedit, soundbeforeedit, soundafteredit,
                                                            soundbeforeopenbtn, soundafteropenbtn, delseqbtn, seqitemslb})
        control->setEnabled(has);
    seqnameedit->setText(has ? QString::fromStdString(sequence->Name) : QString());
    soundbeforeedit->setText(has ? QString::fromStdString(sequence->SoundBefore) : QString());
    soundafteredit->setText(has ? QString::fromStdString(sequence->SoundAfter) : QString());
    seqitemslb->clear();
    if (has)
        for (const timageseqitem& step : sequence->Steps) seqitemslb->addItem(QString::fromStdString(Shown(step.ToothPositions)));
    filling_ = false;
    seqitemslb->setCurrentRow(has && !sequence->Steps.empty() ? 0 : -1);
    // Fills or clears the step's fields even when the sequence has no steps and the row stays at
    // -1, in which case no signal comes.
    StepSelected();
}

void TEditImgSeqDlg::StepSelected()
{
    if (filling_) return;
    // The same protection as for sequences: the first setText would otherwise make StepEdited
    // write the previous step's sound and notes into this step.
    filling_ = true;
    // Depends on the sequence alone, so that a sequence without steps can get its first one.
    addseqitembtn->setEnabled(Sequence() != nullptr);
    const timageseqitem* step = Step();
    const bool has = step != nullptr;
    for (QWidget* control : std::initializer_list<QWidget*>{toothposedit, soundedit, soundfileopenbtn, notesmemo, delseqitembtn})
        control->setEnabled(has);
    toothposedit->setText(has ? QString::fromStdString(Shown(step->ToothPositions)) : QString());
    soundedit->setText(has ? QString::fromStdString(step->Sound) : QString());
    notesmemo->setPlainText(has ? QString::fromStdString(step->Notes) : QString());
    filling_ = false;
}

// Runs on each change of one of the three fields and stores all three, which is correct only while
// they all show the same sequence. The list row follows the name as it is typed.
void TEditImgSeqDlg::SequenceEdited()
{
    timageseq* sequence = Sequence();
    if (filling_ || sequence == nullptr) return;
    sequence->Name = seqnameedit->text().toStdString();
    sequence->SoundBefore = soundbeforeedit->text().toStdString();
    sequence->SoundAfter = soundafteredit->text().toStdString();
    imgseqlistlb->currentItem()->setText(seqnameedit->text());
}

void TEditImgSeqDlg::StepEdited()
{
    timageseqitem* step = Step();
    if (filling_ || step == nullptr) return;
    // The list shows what was typed; the step keeps FDI codes.
    seqitemslb->currentItem()->setText(toothposedit->text());
    // Converted anew at each keystroke, so half-typed positions are stored too. The field itself
    // is not rewritten from the codes until the step is selected again, which leaves the cursor
    // and the text alone.
    step->ToothPositions = external2fdi(toothposedit->text().toStdString(), numbering_);
    step->Sound = soundedit->text().toStdString();
    step->Notes = notesmemo->toPlainText().toStdString();
}

// Adds nothing when the input is cancelled or empty. A name that is already in the list is
// accepted, since sequences are found by row and not by name.
void TEditImgSeqDlg::AddSequence()
{
    std::string name;
    if (!InputStringDialog(this, GetLangStr(942), GetLangStr(941), false, name) || name.empty()) return;
    // The data grows before the widget, so that the new row already has its sequence when it is
    // selected.
    list_.push_back(timageseq{name, "", "", {}});
    filling_ = true;
    imgseqlistlb->addItem(QString::fromStdString(name));
    filling_ = false;
    imgseqlistlb->setCurrentRow(imgseqlistlb->count() - 1);
    SequenceSelected();
}

void TEditImgSeqDlg::DeleteSequence()
{
    // Used only up to the question; the erase below makes the pointer invalid.
    const timageseq* sequence = Sequence();
    if (sequence == nullptr) return;
    if (AppMessageDlg(Format(GetLangStr(872), sequence->Name), TMsgDlgType::mtConfirmation,
                      {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, 0) != mrYes)
        return;
    const int row = imgseqlistlb->currentRow();
    list_.erase(list_.begin() + row);
    filling_ = true;
    // takeItem hands the item over to the caller, so it has to be deleted here. It also moves the
    // current row, which filling_ hides while the removal is under way.
    delete imgseqlistlb->takeItem(row);
    filling_ = false;
    // Selects the entry that moved up, or the new last one. Removing row 2 of 3 leaves 2 entries
    // and selects row 1; removing the only entry gives -1, no selection.
    imgseqlistlb->setCurrentRow(AfterRemoval(row, imgseqlistlb->count()));
    // The wanted row may already be current after takeItem, and then only this call shows the
    // entry that took its place.
    SequenceSelected();
}

void TEditImgSeqDlg::AddStep()
{
    std::string positions;
    if (!InputStringDialog(this, GetLangStr(943), GetLangStr(941), false, positions) || positions.empty()) return;
    timageseq* sequence = Sequence();
    if (sequence == nullptr) return;
    // The typed text is turned into FDI codes first, and the new row shows these codes converted
    // back, not the raw input.
    sequence->Steps.push_back({external2fdi(positions, numbering_), "", ""});
    filling_ = true;
    seqitemslb->addItem(QString::fromStdString(Shown(sequence->Steps.back().ToothPositions)));
    filling_ = false;
    seqitemslb->setCurrentRow(seqitemslb->count() - 1);
    StepSelected();
}

// Removes the step without asking, unlike DeleteSequence.
void TEditImgSeqDlg::DeleteStep()
{
    timageseq* sequence = Sequence();
    if (Step() == nullptr) return;
    const int row = seqitemslb->currentRow();
    sequence->Steps.erase(sequence->Steps.begin() + row);
    filling_ = true;
    delete seqitemslb->takeItem(row);
    filling_ = false;
    seqitemslb->setCurrentRow(AfterRemoval(row, seqitemslb->count()));
    StepSelected();
}

void TEditImgSeqDlg::PickSound(QLineEdit& Edit)
{
    const QString filter = Text(738) + " (*.wav)";
    QFileDialog dialog(this, Text(739), Edit.text().toLower(), filter);
    dialog.setDefaultSuffix("wav");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Setting the text fires textChanged, and this is how the chosen file reaches the sequence or
    // the step; nothing is stored here directly.
    Edit.setText(dialog.selectedFiles().first().toLower());
}

void TEditImgSeqDlg::TestSound(const QLineEdit& Edit)
{
    const std::string file = Edit.text().toStdString();
    std::error_code error;
    // The overload with an error code reports an unreadable path as false instead of throwing. An
    // empty name skips the check and goes on to PlaySoundFile.
    if (!file.empty() && !std::filesystem::is_regular_file(file, error)) {
        AppMessageDlg(GetLangStr(424) + ":\r\n" + file, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    PlaySoundFile(file, false);
}

// Checks the positions of all steps against the chart and stops at the first unknown one, leaving
// the dialog open. Without a chart it accepts at once, and a step without positions passes.
void TEditImgSeqDlg::OkClick()
{
    if (chart_ != nullptr)
        for (size_t s = 0; s < list_.size(); ++s)
            for (size_t n = 0; n < list_[s].Steps.size(); ++n) {
                const std::string shown = Shown(list_[s].Steps[n].ToothPositions);
                size_t start = 0;
                while (start < shown.size()) {
                    if (shown[start] == ' ') {
                        ++start;
                        continue;
                    }
                    // find gives npos for the last token, and min turns that into the text length.
                    // For "11 21" the first token ends at 2 and the second, starting at 3, ends at
                    // 5.
                    const size_t end = std::min(shown.find(' ', start), shown.size());
                    const std::string token = shown.substr(start, end - start);
                    if (!NamesEntry(chart_->ActiveList(), token) && !NamesEntry(chart_->OtherTypes(), token)) {
                        // The sequence has to be selected before the step, because
                        // SequenceSelected rebuilds the step list and resets its row.
                        imgseqlistlb->setCurrentRow(int(s));
                        SequenceSelected();
                        seqitemslb->setCurrentRow(int(n));
                        StepSelected();
                        toothposedit->setFocus();
                        toothposedit->setSelection(int(end), 1);
                        AppMessageDlg(Format(GetLangStr(1007), LowerCase(token), list_[s].Name), TMsgDlgType::mtError,
                                      {TMsgDlgBtn::mbOK}, 0);
                        return;
                    }
                    start = end;
                }
            }
    accept();
}

}  // namespace orbenta
