// The secondary indexes of the archive's tables. Paradox keeps them in files of their own; the
// engine of ours builds them in memory when a table is opened, from the definitions here, so that
// every cursor on a table knows the same index names. Caller's thread.
#pragma once

namespace orbenta {

class TParadoxTable;

// Opens the table with the disk-full recovery (OpenDataSetChecked) and defines the secondary
// indexes of its kind (none for a table the archive does not name).
void OpenParadoxDataSet(TParadoxTable& Table);

}  // namespace orbenta
