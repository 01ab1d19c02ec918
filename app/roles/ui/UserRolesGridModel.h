// The function-by-role grid of the user-roles dialog over an edit copy of the configuration:
// three role rows (name, default role, external IDs) and one row per role function, by name.
// Column 0 titles the row, column 1 holds the settings button of a function that has settings,
// columns 2 to 6 are the roles 0 to 4. Edits go straight into the copy.
#pragma once

#include <QAbstractTableModel>
#include <vector>

namespace orbenta {

class TRoleConfiguration;
class TRoleFunctionList;
struct TRoleFunction;

class TUserRolesGridModel : public QAbstractTableModel {
public:
    static constexpr int RoleNameRow = 0;
    static constexpr int DefaultRoleRow = 1;
    static constexpr int ExtRoleIDRow = 2;
    static constexpr int FirstFunctionRow = 3;
    static constexpr int ButtonColumn = 1;
    static constexpr int FirstRoleColumn = 2;

    TUserRolesGridModel(TRoleConfiguration& Copy, TRoleFunctionList& Functions, QObject* Parent);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    // The default-role row acts as radio buttons: clearing the checked box is refused, checking one
    // clears the others.
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;

    // The function of a function row; none for the role rows.
    const TRoleFunction* FunctionAt(int Row) const;

private:
    TRoleConfiguration& copy_;
    std::vector<const TRoleFunction*> functions_;  // sorted by name
};

}  // namespace orbenta
