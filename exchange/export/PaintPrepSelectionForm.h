// "Edit photos": the images of the open patient that go to the configured paint program. Its
// button writes each listed image as displayed into the paint folder as a bitmap with an ini file
// of its data, writes "Patient.ini", and starts the paint program with the bitmaps on its command
// line (one argument each, never through a shell). Before the window closes after such a run,
// the temporary files dialog lets the user delete the files or import an edited one first.
// Shown without being modal; closing it frees it.
#pragma once

#include <string>
#include <vector>

#include "viewer/lists/PrepSelectionForm.h"

namespace orbenta {

class IExportFormsHost;

class TPaintPrepSelectionForm : public TPrepSelectionForm {
public:
    // The list shows thumbnails ThumbWidth pixels wide; the placement is restored.
    TPaintPrepSelectionForm(QWidget* Parent, IExportFormsHost& Host, int ThumbWidth, THooks Hooks);

    void AddPhotoToPaintList(TPhotoData& Photo) { AddPhoto(Photo); }
    QToolButton* DoPaintBtn() const { return ActionButton(); }
    void DoPaintBtnClick();
    // The files the last paint run wrote, full paths in the order written.
    const std::vector<std::string>& WrittenFiles() const { return written_; }
    // Closes without the temporary files dialog (the patient's images are going): the files stay.
    void CloseWithoutAsking();

protected:
    bool CanClose() override;

private:
    bool WriteHandOverFiles(const std::string& Folder, std::vector<std::string>& Bitmaps);

    IExportFormsHost& host_;
    std::vector<std::string> written_;
    bool ask_ = true;
};

}  // namespace orbenta
