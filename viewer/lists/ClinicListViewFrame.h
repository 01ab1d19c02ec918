// The list of all clinics of the database: name and id, sorted by the column the user picks
// (a header click, or Left and Right), the sort column tinted.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Interface.h"

class QTreeWidget;

namespace orbenta {

class TDbConnection;

class TClinicListView : public QWidget {
public:
    explicit TClinicListView(QWidget* Parent = nullptr);

    struct TClinicRow {
        std::string Name;
        int32_t ID = 0;
    };

    // Takes the read interface of the database (which outlives the list).
    void Connect(TDbConnection& Database);
    // Loads every clinic and focuses ClinicID. Raises "DB does not implement IO3DbReadConnection"
    // without a read interface.
    void Load(int32_t ClinicID);
    std::optional<TClinicRow> GetSelectedClinic() const;
    void AddClinic(const std::string& Name, int32_t ID, bool Select);
    // The next row, else the previous one, is focused afterwards.
    void DeleteSelected();
    void RefreshSelected();
    void Clear();
    // 0 the name, 1 the id.
    int SortColumn() const;

    QTreeWidget* Tree() const { return tree_; }
    std::function<void()> OnClinicSelected;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void SetSortColumn(int Column, Qt::SortOrder Order);
    void TintSortColumn();

    QTreeWidget* tree_;
    IntfPtr<IO3DbReadConnection> read_;
};

}  // namespace orbenta
