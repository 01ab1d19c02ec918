// The dialog that edits the text with which exported images are stamped ("Embed patient info"):
// a multi-line template whose %NAME% placeholders the image stamper fills and whose [...] parts it
// writes only when the last placeholder inside gave a value. Buttons insert the placeholders at
// the cursor; "Default" puts the image settings' default template into the edit. GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace orbenta {

class TStampImageCfgForm : public QDialog {
public:
    explicit TStampImageCfgForm(QWidget* Owner);
    ~TStampImageCfgForm() override;

    // Shows Template (line breaks CR LF) modally; on OK it takes the edited text (line breaks CR
    // LF) and the result is true; otherwise it stays as it was.
    bool Execute(std::string& Template);

    // Inserts Placeholder at the start of the edit's selection, keeping the selected text.
    void InsertPlaceholder(const QString& Placeholder);

private:
    QPlainTextEdit* memo_ = nullptr;
};

}  // namespace orbenta
