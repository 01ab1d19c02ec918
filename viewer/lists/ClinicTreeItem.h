// A clinic row of the clinic lists (the clinic list view and the clinic picker): the name in
// column 0, the ID in column 1 and as data of column 0. Names compare by the user's language
// without regard to case, IDs as numbers. GUI thread only.
#pragma once

#include <QCollator>
#include <QColor>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace orbenta {

inline constexpr int ClinicIdRole = Qt::UserRole;

// The tint of the column the clinics are sorted by.
inline const QColor ClinicSortColumnColor{0xE6, 0xF0, 0xF0};

class TClinicTreeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == 1) return data(0, ClinicIdRole).toInt() < Other.data(0, ClinicIdRole).toInt();
        static const QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return collator.compare(text(0), Other.text(0)) < 0;
    }
};

}  // namespace orbenta
