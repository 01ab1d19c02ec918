// The Paradox database's table set and its photo tables, which hold the image data: a new
// database has 30 of them named in steps of one hundred ("ob0000", "ob0100" ... "ob2900"); a
// database with more numbers them one by one ("ob0000" ... "ob0199").
#pragma once

#include <string>
#include <vector>

#include "installers/db_setup/ParadoxTableFile.h"

namespace orbenta {

// The photo tables a new database starts with.
inline constexpr int kParadoxTemplatePhotoTables = 30;

// Every table but the photo tables, in the order they are written.
const std::vector<TParadoxTableDef>& ParadoxTemplateTables();
// A photo table's layout under Name.
TParadoxTableDef ParadoxPhotoTable(const std::string& Name);

// The name of photo table Index in a database of Count photo tables.
std::string ParadoxPhotoTableName(int Index, int Count);

// The photo tables of Folder: the files "ob*.db" (any case) whose third character is a digit,
// counted and rounded to the nearest multiple of ten.
int CountParadoxPhotoTables(const std::string& Folder);

// Writes the tables and the 30 photo tables into Folder.
void WriteParadoxTemplate(const std::string& Folder);

}  // namespace orbenta
