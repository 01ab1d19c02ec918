// The print selection window: a list of the images the next batch prints, filled by dragging
// images of the program onto it. Shown without being modal; closing it frees it.
#pragma once

#include <functional>

#include "viewer/lists/PrepSelectionForm.h"

namespace orbenta {

class TPrintPrepSelectionForm : public TPrepSelectionForm {
public:
    struct THooks : TPrepSelectionForm::THooks {
        std::function<void()> Print;  // the print button: the batch on the normal printer
    };

    // The list shows thumbnails ThumbWidth pixels wide; the placement is restored.
    TPrintPrepSelectionForm(QWidget* Parent, int ThumbWidth, THooks Hooks);

    void AddPhotoToPrintList(TPhotoData& Photo) { AddPhoto(Photo); }
    QToolButton* DoPrintBtn() const { return ActionButton(); }
};

}  // namespace orbenta
