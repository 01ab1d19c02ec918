// The clinic-wide image list: every image of one clinic created in a span of time, one row of
// 100 pixels each with the thumbnail and a description. The records of the span are read at once
// without pictures and filtered in memory; thumbnails and patient data are read only for the rows
// that are painted, through a queue of 50 places, and a background pass frees thumbnails of rows
// out of view once they hold 20,000,000 bytes, down to 10,000,000.
//
// Threads: everything here runs on the GUI thread except the unload pass, which touches only the
// items' shared fields (DbLoadQueue.h) under the queue's lock, the byte total under the same lock,
// and the rows in view, which the GUI thread publishes under that lock. Painting draws a
// thumbnail while holding the lock, so the pass never frees a picture being drawn.
#pragma once

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Interface.h"
#include "viewer/lists/DbLoadQueue.h"
#include "viewer/lists/ImageListFilter.h"

class QLabel;
class QPainter;
class QProgressBar;
class QStackedWidget;
class QStyleOptionViewItem;
class QTimer;
class QTreeView;

namespace orbenta {

class TDbConnection;
class TClinicImagesModel;

class TClinicImagesListViewFrame : public QWidget {
public:
    static constexpr int32_t QueueCapacity = 50;
    static constexpr int64_t UnloadStartBytes = 20'000'000;
    static constexpr int64_t UnloadTargetBytes = 10'000'000;
    static constexpr int RowHeight = 100;

    explicit TClinicImagesListViewFrame(QWidget* Parent = nullptr);
    ~TClinicImagesListViewFrame() override;

    // Reads the clinic's images created in From..To (0: open) and shows those that pass Filter.
    // Raises "Search images interface not implemented" without the search interface; storage
    // errors propagate. Ignored while a load runs.
    void LoadImages(TDbConnection& Database, int32_t ClinicID, const TImageListFilter& Filter, TDateTime From,
                    TDateTime To);
    // Shows the records already read that pass Filter; ignored while a load runs.
    void FilterLoaded(const TImageListFilter& Filter);
    void RequestAbort();
    // The item of the selected row, or none.
    const TSearchItem* GetSelectedItem() const;

    bool IsBusy() const { return busy_; }
    bool LastLoadComplete() const { return lastLoadComplete_; }
    int32_t ClinicID() const { return clinicId_; }
    TDateTime LoadedFrom() const { return from_; }
    TDateTime LoadedTo() const { return to_; }
    int32_t ShownCount() const;
    // The items in read order (newest first); their shared fields only under LockQueue.
    const std::vector<std::unique_ptr<TSearchItem>>& Items() const { return items_; }
    // The item of a shown row.
    TSearchItem* ShownItem(int Row) const;
    TDbLockLoadQueue& Queue() { return queue_; }
    // Bytes of the thumbnails held; under the queue's lock.
    int64_t LoadedBytes();
    bool UnloadPassRunning() const { return unload_ != nullptr && !unload_->Finished; }
    QTreeView* Tree() const { return tree_; }
    QLabel* ProgressLabel() const { return progressLabel_; }
    QLabel* AbortLabel() const { return abortLabel_; }
    QWidget* InfoPanel() const { return infoPanel_; }

    // Fired, through the event loop, after each filtering.
    std::function<void()> OnLoaded;
    // A double click on a row.
    std::function<void()> OnDblClick;

    // Delegate entry points: paint one cell of a shown row.
    void PaintThumbnailCell(QPainter& Painter, const QStyleOptionViewItem& Option, int Row);
    void PaintInfoCell(QPainter& Painter, const QStyleOptionViewItem& Option, int Row);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The background pass that frees thumbnails of rows out of view.
    struct TUnloadPass {
        std::atomic<bool> Finished{false};
        std::jthread Thread;
    };

    void ApplyFilter(const TImageListFilter& Filter);
    void StopPasses();
    void ClearItems();
    void ShowProgress(const std::string& Text);
    void ProcessQueue();
    void RunLoadPass();
    void LoadPatients(const std::vector<TSearchItem*>& Waiting, std::unique_ptr<TPatientsSelectFilter> Filter);
    void LoadThumbnails(const std::vector<TSearchItem*>& Kept);
    void StartUnloadPass();
    static void Unload(std::stop_token Stop, TClinicImagesListViewFrame& Frame, TUnloadPass& Pass);
    // Publishes the rows in view to the unload pass.
    void NoteRowsInView();
    bool RowInView(int Row) const;
    void RememberSelection();
    void LayoutInfoPanel();

    TDbLockLoadQueue queue_{QueueCapacity};
    // Under the queue's lock: the thumbnail bytes held and the first and last row in view.
    int64_t loadedBytes_ = 0;
    int firstRowInView_ = 0;
    int lastRowInView_ = -1;

    std::vector<std::unique_ptr<TSearchItem>> items_;
    std::vector<TSearchItem*> shown_;  // fixed while an unload pass runs
    std::map<std::string, std::unique_ptr<TImageListViewPatInfo>> patients_;  // by unpadded id
    std::unique_ptr<TUnloadPass> unload_;
    IntfPtr<IO3DbFindImages> find_;
    int32_t clinicId_ = 0;
    TDateTime from_ = 0;
    TDateTime to_ = 0;
    bool busy_ = false;
    bool abortRequested_ = false;
    bool lastLoadComplete_ = false;
    bool destroying_ = false;

    // Null until the constructor makes them: the event filter already runs while it does.
    TClinicImagesModel* model_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTreeView* tree_ = nullptr;
    QWidget* infoPanel_ = nullptr;
    QProgressBar* animation_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QLabel* abortLabel_ = nullptr;
    QTimer* queueTimer_ = nullptr;
};

}  // namespace orbenta
