// The modal editors of the slots of a printer profile, one a slot type. A dialog reads the
// editors' current slot when it is shown and writes it back on OK (setting Modified); Cancel
// changes nothing.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QVBoxLayout;
class QFontDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orbenta {

class TPrintProfSlot;

// The slot the next editor edits; none when no editor runs.
TPrintProfSlot* CurrentEditedSlot();

// Makes Slot the current slot and runs the editor of its type modally over Owner; true when
// confirmed. False without a dialog for a type outside 0 to 6.
bool RunSlotEditor(QWidget* Owner, TPrintProfSlot& Slot);

// What the seven dialogs share: the caption, OK and Cancel, and check boxes that stand for bits
// of the slot's Flags.
class TEditPProfForm : public QDialog {
public:
    ~TEditPProfForm() override;
    QLineEdit* CaptionEdit() const { return captionEdit_; }
    QPushButton* OkBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }

protected:
    TEditPProfForm(QWidget* Owner, const char* Name, int32_t WindowTextId);
    // A check box of the bit, in the flags box.
    QCheckBox* AddFlagBox(const char* Name, const std::string& Text, int32_t Bit);
    // The caption edit under the label text.
    QLineEdit* AddCaptionEdit(const std::string& Label);
    // Puts the controls into the layout and the buttons at the end.
    void FinishLayout();
    void showEvent(QShowEvent* Event) override;
    // Shows the slot; the base shows the caption and the flag boxes.
    virtual void FormShow(TPrintProfSlot& Slot);
    // Writes the slot; the base writes Caption, SlotIndex 0 and Flags from the boxes.
    virtual void OkBtnClick(TPrintProfSlot& Slot);
    int32_t CheckedFlags() const;

    QVBoxLayout* body_ = nullptr;
    QGroupBox* flagsGroup_ = nullptr;

private:
    struct TFlagBox {
        QCheckBox* Box;
        int32_t Bit;
    };
    std::vector<TFlagBox> flagBoxes_;
    QLineEdit* captionEdit_ = nullptr;
    QPushButton* okBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
};

// Label and Memo: the font a font dialog chose.
class TFontSlotForm : public TEditPProfForm {
public:
    QPushButton* SetFontBtn() const { return setFontBtn_; }
    // The font the slot gets on OK.
    const QFont& ChosenFont() const { return font_; }

protected:
    TFontSlotForm(QWidget* Owner, const char* Name, int32_t WindowTextId);
    void FormShow(TPrintProfSlot& Slot) override;
    void OkBtnClick(TPrintProfSlot& Slot) override;
    // The font dialog, confirmed; the Memo dialog also gives the font to its text.
    virtual void SetFontBtnClick();

    QFont font_;

private:
    QPushButton* setFontBtn_ = nullptr;
};

class TEditPProfLabelForm : public TFontSlotForm {
public:
    explicit TEditPProfLabelForm(QWidget* Owner);

protected:
    void OkBtnClick(TPrintProfSlot& Slot) override;
};

class TEditPProfLogoForm : public TEditPProfForm {
public:
    explicit TEditPProfLogoForm(QWidget* Owner);
    QLineEdit* BitmapFnEdit() const { return bitmapFnEdit_; }

protected:
    void FormShow(TPrintProfSlot& Slot) override;
    void OkBtnClick(TPrintProfSlot& Slot) override;

private:
    void BitmapFnBtnClick();
    QLineEdit* bitmapFnEdit_ = nullptr;
};

class TEditPProfPDateForm : public TEditPProfForm {
public:
    explicit TEditPProfPDateForm(QWidget* Owner);
};

class TEditPProfdDataForm : public TEditPProfForm {
public:
    explicit TEditPProfdDataForm(QWidget* Owner);
};

class TEditPProfPDataForm : public TEditPProfForm {
public:
    explicit TEditPProfPDataForm(QWidget* Owner);
};

class TEditPProfImageForm : public TEditPProfForm {
public:
    explicit TEditPProfImageForm(QWidget* Owner);
    QLineEdit* DropPromptEdit() const { return dropPromptEdit_; }
    QLineEdit* SearchForEdit() const { return searchForEdit_; }

protected:
    void FormShow(TPrintProfSlot& Slot) override;
    void OkBtnClick(TPrintProfSlot& Slot) override;

private:
    QLineEdit* dropPromptEdit_ = nullptr;
    QLineEdit* searchForEdit_ = nullptr;
};

class TEditPProfMemoForm : public TFontSlotForm {
public:
    explicit TEditPProfMemoForm(QWidget* Owner);
    QPlainTextEdit* TextMemo() const { return textMemo_; }

protected:
    void FormShow(TPrintProfSlot& Slot) override;
    void OkBtnClick(TPrintProfSlot& Slot) override;
    void SetFontBtnClick() override;

private:
    QPlainTextEdit* textMemo_ = nullptr;
};

}  // namespace orbenta
