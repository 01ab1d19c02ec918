// The list of the open patient's CT recordings on the main window's CT page: newest first, two
// lines per recording (the description in bold with the size on the right, then the date and
// time), and a drag source for the selected recording. The CT view manager of the window fills it
// and keeps it in line with its own list.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/interfaces/CtIntf.h"

namespace orbenta {

// What one item shows.
struct TCtViewItemTexts {
    std::string Description;  // line 1, bold
    std::string Size;         // line 1, right-aligned; empty for a size of 0
    std::string DateTime;     // line 2; empty for a date-time of 0
};
TCtViewItemTexts CtViewItemTexts(ICtRecording& Recording);

// The size in bytes as whole MB ("1,234MB", the system's thousands separator); empty for 0.
std::string CtSizeText(int32_t Bytes);

// The drag format: the dragged recording's folder name.
inline constexpr const char* CtRecordingMimeType = "application/x-orbenta-ct-recording";

class TO3CtViewListbox : public QListWidget {
public:
    explicit TO3CtViewListbox(QWidget* Parent = nullptr);

    // Lists Recording at its place by date-time (newest first); that place.
    int32_t Add(const IntfPtr<ICtRecording>& Recording);
    // None outside the list.
    IntfPtr<ICtRecording> GetItem(int32_t Index) const;
    // Replaces an item's recording in place (a new scan made new objects of the same recordings).
    void SetItem(int32_t Index, const IntfPtr<ICtRecording>& Recording);
    // The item holding this very object, searched from the last item; -1 when none.
    int32_t GetItemIndexByRecording(const ICtRecording* Recording) const;
    // The item of this driver (same object) and folder name (exact), searched from the last; -1.
    int32_t GetItemIndexByRecordingID(const ICtDriver* Driver, const std::string& FolderName) const;
    // Nothing for a negative Index.
    void Delete(int32_t Index);
    void Clear();
    // Draws the item again (its recording changed).
    void RepaintItem(int32_t Index);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override;

private:
    class TDelegate;
    std::vector<IntfPtr<ICtRecording>> recordings_;  // in row order
};

}  // namespace orbenta
