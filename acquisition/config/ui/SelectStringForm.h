// A small pick-one-from-a-list dialog with a filter: the list shows the entries that contain the
// filter text (letter case ignored).
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orbenta {

class TSelectStringForm : public QDialog {
public:
    explicit TSelectStringForm(QWidget* Parent = nullptr);

    // Shows Strings under Caption with Selected chosen (when listed). True after OK with a
    // choice, which Selected then holds; otherwise Selected is emptied.
    bool Execute(const std::string& Caption, const std::vector<std::string>& Strings, std::string& Selected);
    void accept() override;

    QLineEdit* FilterEdit;
    QListWidget* StringList;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    // Lists the strings that contain the filter text and selects Selected among them; a single
    // entry left by a filter is selected when Selected is not listed.
    void Fill(const std::string& Selected);
    std::string Current() const;

    std::vector<std::string> strings_;
};

}  // namespace orbenta
