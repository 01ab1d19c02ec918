/*
 * Presents the edit copy to a Qt view as a table and writes the user's changes back into it.
 * FunctionAt maps a row to its function or to none, and reading, flags and writing all branch on
 * that answer first. The column then gives the role, which selects either a role's settings or one
 * bit of a function's word. The model holds a reference to the copy and pointers to the functions,
 * so both must outlive it.
 */
#include "app/roles/ui/UserRolesGridModel.h"

#include <algorithm>

#include "app/roles/UserRoleConfig.h"
#include "app/roles/UserRoleFunctionList.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

TUserRolesGridModel::TUserRolesGridModel(TRoleConfiguration& Copy, TRoleFunctionList& Functions, QObject* Parent)
    : QAbstractTableModel(Parent), copy_(Copy)
{
    // Keeps addresses, not copies: the items must not move while the model lives.
    for (const TRoleFunction& f : Functions.Items()) functions_.push_back(&f);
    // Names compare byte by byte, so "Zoom" sorts before "apply"; functions with equal names keep
    // the order of the list.
    std::stable_sort(functions_.begin(), functions_.end(),
                     [](const TRoleFunction* a, const TRoleFunction* b) { return a->Name < b->Name; });
}

int TUserRolesGridModel::rowCount(const QModelIndex& Parent) const
{
    // A table cell has no children, so a valid parent gets 0. At the root, 10 functions give 3 +
    // 10 = 13 rows.
    return Parent.isValid() ? 0 : FirstFunctionRow + static_cast<int>(functions_.size());
}

int TUserRolesGridModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : FirstRoleColumn + RoleCount;
}

const TRoleFunction* TUserRolesGridModel::FunctionAt(int Row) const
{
    // Row 3 gives index 0; the role rows give a negative index and therefore no function.
    const int index = Row - FirstFunctionRow;
    return index >= 0 && index < static_cast<int>(functions_.size()) ? functions_[index] : nullptr;
}

QVariant TUserRolesGridModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid()) return {};
    const int row = Index.row();
    const int column = Index.column();
    const TRoleFunction* function = FunctionAt(row);
    if (column == 0) {
        if (Role != Qt::DisplayRole) return {};
        if (function) return QString::fromStdString(function->Name);
        // Indexed by row, so the order must match the three role-row constants; a further role row
        // needs a title here too.
        static constexpr int32_t titles[] = {1930, 1919, 1931};
        return QString::fromStdString(GetLangStr(titles[row]));
    }
    if (column == ButtonColumn) return {};
    // Columns 0 and 1 have already returned, so this cannot be negative: column 4 is role 2.
    const int role = column - FirstRoleColumn;
    const TRoleSetting& setting = copy_.Roles[role];
    if (function) {
        if (Role != Qt::CheckStateRole) return {};
        // Looked up by the function's ID, since the row only reflects the sorting by name.
        const uint16_t bits = copy_.FunctionsEnabled.at(function->FuncID).FuncEnabled;
        return (bits & RoleBit(static_cast<TRoleID>(role))) != 0 ? Qt::Checked : Qt::Unchecked;
    }
    switch (row) {
    case RoleNameRow:
        if (Role == Qt::DisplayRole || Role == Qt::EditRole) return QString::fromStdString(setting.RoleName);
        return {};
    case DefaultRoleRow:
        if (Role == Qt::CheckStateRole) return setting.IsDefault ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        if (Role == Qt::DisplayRole || Role == Qt::EditRole) return QString::fromStdString(setting.ExtRoleIDList);
        return {};
    }
}

QVariant TUserRolesGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    if (Section == 0) return QString::fromStdString(GetLangStr(1910));
    if (Section == ButtonColumn) return QString();
    return QString::fromStdString(GetLangStr(1929) + " " + std::to_string(Section - FirstRoleColumn + 1));
}

Qt::ItemFlags TUserRolesGridModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.column() < FirstRoleColumn) return Qt::ItemIsEnabled;
    if (FunctionAt(Index.row()) || Index.row() == DefaultRoleRow)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TUserRolesGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    if (!Index.isValid() || Index.column() < FirstRoleColumn) return false;
    const int row = Index.row();
    const int role = Index.column() - FirstRoleColumn;
    TRoleSetting& setting = copy_.Roles[role];
    if (const TRoleFunction* function = FunctionAt(row)) {
        if (Role != Qt::CheckStateRole) return false;
        uint16_t& bits = copy_.FunctionsEnabled.at(function->FuncID).FuncEnabled;
        const uint16_t bit = RoleBit(static_cast<TRoleID>(role));
        // Touches this role's bit alone. With bits 5 and bit 2, checking gives 7 and unchecking
        // gives 5 again; any value but Checked clears.
        bits = Value.toInt() == Qt::Checked ? (bits | bit) : (bits & ~bit);
        emit dataChanged(Index, Index, {Qt::CheckStateRole});
        return true;
    }
    if (row == DefaultRoleRow) {
        if (Role != Qt::CheckStateRole || Value.toInt() != Qt::Checked) return false;
        // Clears every role, the clicked one included, before setting it, so exactly one default
        // remains.
        for (TRoleSetting& other : copy_.Roles) other.IsDefault = false;
        setting.IsDefault = true;
        // Reports the whole row of roles, because the box that lost its check is in another column
        // and would otherwise stay drawn as checked.
        emit dataChanged(index(row, FirstRoleColumn), index(row, FirstRoleColumn + RoleCount - 1), {Qt::CheckStateRole});
        return true;
    }
    if (Role != Qt::EditRole) return false;
    (row == RoleNameRow ? setting.RoleName : setting.ExtRoleIDList) = Value.toString().toStdString();
    // Without a list of roles the view treats all of them as changed, which covers both the
    // display and the edit text.
    emit dataChanged(Index, Index);
    return true;
}

}  // namespace orbenta
