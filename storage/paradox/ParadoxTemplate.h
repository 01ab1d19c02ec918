// The Paradox database's table set and its photo tables, which hold the image data: a new
// database has 30 of them named in steps of one hundred ("ob0000", "ob0100" ... "ob2900"); a
// database with more numbers them one by one ("ob0000" ... "ob0199").
#pragma once

#include <string>
#include <vector>

#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/engine/ParadoxTableFile.h"

namespace orbenta {

// The photo tables a new database starts with: as many as are named in steps of one hundred.
inline constexpr int kParadoxTemplatePhotoTables = kParadoxHundredsNamedTables;

// Every table but the photo tables, in the order they are written.
const std::vector<TParadoxTableDef>& ParadoxTemplateTables();
// A photo table's layout under Name.
TParadoxTableDef ParadoxPhotoTable(const std::string& Name);

// Writes the tables and the 30 photo tables into Folder.
void WriteParadoxTemplate(const std::string& Folder);

}  // namespace orbenta
