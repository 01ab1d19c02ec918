// The choice of the vendor's favourite processing preset per image type for a Trophy device: a
// list of every image type the presets library knows with the preset chosen for it, and the
// editor of one type's choice. Only choices the user stored or made are kept; a row that shows
// the library's "acqdefault" as a suggestion is not.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QTreeWidget;

namespace orbenta::ObDrvAcqKodak {

struct TImgTypePreset {
    bool Suggested = false;
    int32_t ImageTypeId = 0;
    std::string DisplayText;
    std::string PresetName;
};

class TKodakTrophyFilterPresetsForm : public QDialog {
public:
    explicit TKodakTrophyFilterPresetsForm(QWidget* Parent);
    // Presets: "<id>=<preset>" lines, rewritten on OK. False without the presets library.
    bool Execute(std::vector<std::string>* Presets);

    QTreeWidget* PresetsTreeView;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* EditBtn;
    QPushButton* CsAdapLibraryBtn;

    const std::vector<TImgTypePreset>& Rows() const { return rows_; }
    // Writes the rows into the list given to Execute.
    void accept() override;

private:
    void FillList();
    void EditSelected();
    void StartPresetEditor();
    void StoreRows();

    std::vector<std::string>* presets_ = nullptr;
    std::vector<TImgTypePreset> rows_;
};

class TTrophyEditPresetForm : public QDialog {
public:
    explicit TTrophyEditPresetForm(QWidget* Parent);
    // On OK PresetName is the selected favourite. False without the presets library.
    bool Execute(int32_t ImageTypeId, std::string& PresetName);

    QListWidget* PresetListbox;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    void accept() override;
};

}  // namespace orbenta::ObDrvAcqKodak
