/*
 * Builds the table definitions of an empty database and writes them to a folder. Small builders
 * make the fields, and a shared tail of spare fields is added to the archive tables. The
 * definitions then go one by one to WriteParadoxTable, first the fixed tables and then the
 * numbered photo tables. The number after a table's name is its count of key fields, and these are
 * the first fields in the list, so field order decides the key.
 */
#include "storage/paradox/ParadoxTemplate.h"

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

using TPxType = TParadoxFieldType;

// Length counts bytes in the table's code page, not characters. It can be at most 255, because the
// header keeps a field's width in a single byte; "DatabasePath" and "Email" use all of it.
TParadoxField AlphaField(const char* Name, int Length) { return {Name, TPxType::Alpha, Length}; }
// The size stays 0 for this and the other fixed types: ParadoxFieldBytes takes their width from
// the type alone, such as 4 bytes for a long integer and 8 for a number or time stamp.
TParadoxField LongField(const char* Name) { return {Name, TPxType::LongInt, 0}; }
TParadoxField ShortField(const char* Name) { return {Name, TPxType::ShortInt, 0}; }
TParadoxField NumberField(const char* Name) { return {Name, TPxType::Number, 0}; }
TParadoxField StampField(const char* Name) { return {Name, TPxType::Timestamp, 0}; }
TParadoxField CounterField(const char* Name) { return {Name, TPxType::AutoInc, 0}; }
// Kept is the part of the content that stays in the record. The field takes Kept bytes plus the
// blob descriptor, and that sum must also fit the header's one width byte.
TParadoxField MemoField(const char* Name, int Kept) { return {Name, TPxType::Memo, Kept}; }
TParadoxField BlobField(const char* Name, int Kept) { return {Name, TPxType::Blob, Kept}; }
TParadoxField GraphicField(const char* Name, int Kept) { return {Name, TPxType::Graphic, Kept}; }

// The spare fields every table of the archive ends with.
std::vector<TParadoxField> WithSpareFields(std::vector<TParadoxField> Fields)
{
    // These go after the table's own fields, so the key fields stay in front and keep their
    // positions.
    Fields.push_back(LongField("Longint1"));
    Fields.push_back(LongField("Longint2"));
    Fields.push_back(AlphaField("String1", 200));
    Fields.push_back(AlphaField("String2", 200));
    Fields.push_back(BlobField("Blob1", 10));
    Fields.push_back(BlobField("Blob2", 10));
    return Fields;
}

}  // namespace

const std::vector<TParadoxTableDef>& ParadoxTemplateTables()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. "obpat", for example, has 2 key fields, DentistID and PatientID, so a patient number
    // need only be unique within one dentist. New fields belong behind the key fields. Their names
    // also take room in the header of 2048 bytes, and NewParadoxDataHeader raises when that runs
    // out.
    static const std::vector<TParadoxTableDef> tables = {
        {"obdent", 1,
         WithSpareFields({LongField("DentistID"), AlphaField("Name", 180), AlphaField("Description", 80), AlphaField("Street", 80), AlphaField("Zip", 40),
                          AlphaField("City", 40), AlphaField("Country", 20), AlphaField("Telephone", 30), AlphaField("Fax", 30), AlphaField("Email", 30),
                          LongField("PatientCounter"), BlobField("Ext", 10), BlobField("TransportLog", 10), AlphaField("DatabasePath", 255)})},
        {"obpat", 2,
         WithSpareFields({LongField("DentistID"), AlphaField("PatientID", 30), AlphaField("SrcPatientID", 30), AlphaField("Sofinumber", 30),
                          AlphaField("First Name", 40), AlphaField("Last Name", 40), AlphaField("Street", 40), AlphaField("ZIP", 16), AlphaField("City", 40),
                          AlphaField("Country", 40), AlphaField("Telephone", 40), AlphaField("Fax", 40), AlphaField("Email", 255), StampField("Birth Date"),
                          AlphaField("Gender", 2), MemoField("Notes", 138), ShortField("Photo DB"), BlobField("Ext", 138), StampField("Created Date"),
                          StampField("Changed Date"), LongField("PhotoCounter"), AlphaField("NameSortField", 200)})},
        {"obinfo", 3,
         WithSpareFields({LongField("DentistID"), AlphaField("PatientID", 30), AlphaField("PhotoID", 20), MemoField("Notes", 138), AlphaField("Position", 80),
                          AlphaField("Diagnose", 80), BlobField("Ext", 138), ShortField("Photo DB"), StampField("Created Date"), StampField("Changed Date"),
                          LongField("Flags")})},
        {"obacqprof", 1, {AlphaField("ProfileID", 40), BlobField("ProfileData", 11)}},
        {"obdrivercfg", 1, {AlphaField("DriverCfgID", 40), BlobField("DriverCfgData", 11), AlphaField("DriverID", 40), AlphaField("DriverPkgFn", 40)}},
        {"obDriverpkgcfg", 1, {AlphaField("DriverPkgCfgID", 40), BlobField("DriverPkgData", 11)}},
        {"obglobalcfg", 1,
         {AlphaField("GlobalCfgID", 40), AlphaField("UserID", 40), AlphaField("ComputerID", 40), AlphaField("ShortValue", 255), BlobField("LongValue", 11)}},
        {"OBMANGRS", 2, {CounterField("Counter"), AlphaField("ManagerName", 80), MemoField("Notes", 210)}},
        {"OBMANITM", 2, {LongField("DentistID"), CounterField("Counter"), LongField("ManagerID"), MemoField("Notes", 210)}},
        {"obrecvd", 3,
         {LongField("ManagerID"), CounterField("Counter"), StampField("ReceivedDate"), LongField("DentistID"), AlphaField("PatientID", 30), AlphaField("PhotoID", 20),
          MemoField("Notes", 210)}},
        {"OBPrintProfList", 1, {CounterField("ProfileID"), AlphaField("ProfileName", 80), AlphaField("PrinterDescription", 128), LongField("Orientation")}},
        {"OBPrintProfData", 2,
         {LongField("ProfileID"), CounterField("SlotID"), LongField("SlotType"), LongField("Flags"), LongField("Index"), AlphaField("Caption", 200), AlphaField("Parameter1", 200),
          AlphaField("Parameter2", 200), NumberField("Left"), NumberField("Top"), NumberField("Right"), NumberField("Bottom")}},
        {"OBSystem", 2, {LongField("SystemID"), AlphaField("SystemParameter", 200), BlobField("SystemData", 11)}},
        {"OBWorkstList", 2, {CounterField("WorkstationID"), AlphaField("WorkstationName", 40), AlphaField("Description", 80)}},
        {"OBWorkstData", 2,
         {LongField("WorkstationID"), StampField("TimeStamp"), LongField("CurDentistID"), AlphaField("CurPatientID", 30), AlphaField("CurPatientDesc", 200)}},
    };
    return tables;
}

// The key is the first four fields, DentistID, PatientID, PhotoID and PhotoIndex, so one photo can
// have several rows that differ in their index. All photo tables share this layout and differ in
// name only.
TParadoxTableDef ParadoxPhotoTable(const std::string& Name)
{
    // Only 10 bytes of the bitmap stay in the record, so image data in practice lies in the
    // table's blob file and the records stay small.
    return {Name, 4,
            WithSpareFields({LongField("DentistID"), AlphaField("PatientID", 30), AlphaField("PhotoID", 20), ShortField("PhotoIndex"), StampField("CreatedDate"),
                             BlobField("Ext", 138), ShortField("BitmapType"), GraphicField("Bitmap", 10)})};
}

void WriteParadoxTemplate(const std::string& Folder)
{
    for (const TParadoxTableDef& table : ParadoxTemplateTables()) WriteParadoxTable(Folder, table);
    // The name depends on the number of tables as well as on the index: with 30 tables index 1
    // gives "ob0100", while in a larger set it gives "ob0001". The same count must therefore be
    // passed as limits the loop.
    for (int i = 0; i < kParadoxTemplatePhotoTables; ++i)
        WriteParadoxTable(Folder, ParadoxPhotoTable(MakeParadoxTableName(i, kParadoxTemplatePhotoTables)));
}

}  // namespace orbenta
