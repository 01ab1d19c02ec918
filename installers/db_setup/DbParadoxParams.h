// What the database installer's creation dialog collected for a Paradox database (a folder of
// Paradox 7 tables), and what it does with it: create the empty table set, create one from the
// demo data, and check that a folder holds a database.
#pragma once

#include <string>

namespace orbenta {

class TDbParadoxParams {
public:
    std::string DatabaseFolder;
    int PhotoTables = 200;

    // Writes the table set into the folder (which must exist, be empty and writable) and brings
    // the photo tables to PhotoTables when that is above 30. Raises with the message to show; a
    // failure leaves what was written.
    void CreateDatabase();
    // Copies the demo tables of DemoFolder into the folder (which must exist, be empty and
    // writable) and brings their photo tables to PhotoTables.
    void CreateDemoDatabase(const std::string& DemoFolder);
    // Raises unless the folder holds the clinic, patient and image tables. Writes nothing.
    void Update();
};

// Brings the photo tables of Folder to Count, copying the files of the empty photo table
// EmptyTable (its data file; every file of its name is copied) and never replacing a file. A
// folder of 30 tables named in steps of one hundred is renumbered one by one first. Nothing
// happens when Count is 30 or the folder has as many already.
void ExpandParadoxPhotoTables(const std::string& Folder, const std::string& EmptyTable, int Count);

}  // namespace orbenta
