// Slida orders: the order records that Sidexis and its partners exchange through mailbox files. A
// record is a 16-bit little-endian length (of the whole record), the order's kind letter and each
// field value, each followed by a zero byte, then CR LF. Values are written in the mailbox's code
// page. Kinds: N new patient, U update patient, A call, S, X take X-ray, T, I image, M image
// message (an image file Sidexis left for the partner).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TStream;

// Field types.
// sftRight: right-aligned, padded on the left with blanks to the width.
enum TSidexisFieldType : int32_t { sftText = 0, sftRight = 1, sftDate = 2, sftTime = 3, sftChar = 4 };

struct TSidexisFieldDef {
    std::string Name;
    int32_t Type = sftText;
    int32_t Width = 0;  // text fields are cut to it when above 0
    std::string DefaultValue;
};

class TSidexisFieldDefs {
public:
    void AddField(const std::string& Name, int32_t Type, const std::string& Default, int32_t Width);
    void AddLastName(const std::string& Name = "LastName") { AddField(Name, sftText, "", 32); }
    void AddFirstName(const std::string& Name = "FirstName") { AddField(Name, sftText, "", 32); }
    void AddBirthDate(const std::string& Name = "BirthDate") { AddDateField(Name); }
    void AddPatientId(const std::string& Name = "PatientID") { AddField(Name, sftText, "", 20); }
    void AddGender() { AddCharField("Gender", "O"); }
    void AddDentist() { AddField("Dentist", sftText, "", 12); }
    void AddCallingStation() { AddField("CallingStation", sftText, "", 20); }
    void AddCallDateTime()
    {
        AddDateField("CallDate");
        AddTimeField("CallTime");
    }
    void AddSenderAddress() { AddField("SenderAddress", sftText, "", 0); }
    void AddReceiverAddress() { AddField("ReceiverAddress", sftText, "", 0); }
    void AddImageNumber() { AddField("ImageNumber", sftText, "", 10); }
    void AddOrderNum() { AddField("OrderNum", sftText, "", 10); }
    void AddPregnancy() { AddCharField("Pregnancy", "N"); }
    void AddImageType() { AddField("ImageType", sftRight, "", 4); }
    void AddImageNotes() { AddField("ImageNotes", sftText, "", 32); }
    void AddImageDateTime()
    {
        AddDateField("ImageDate");
        AddTimeField("ImageTime");
    }
    void AddPersonInCharge() { AddField("PersonInCharge", sftText, "", 10); }
    void AddDiagnosis() { AddField("Diagnosis", sftText, "", 4999); }
    void AddRadiation()
    {
        AddField("RadiationDuration", sftText, "", 5);
        AddField("TubeVoltage", sftText, "", 5);
        AddField("TubeCurrent", sftRight, "", 5);
    }
    void AddImageFilename() { AddField("ImageFilename", sftText, "", 0); }
    void AddDateField(const std::string& Name) { AddField(Name, sftDate, "", 10); }
    void AddTimeField(const std::string& Name) { AddField(Name, sftTime, "", 8); }
    void AddCharField(const std::string& Name, const std::string& Default) { AddField(Name, sftChar, Default, 1); }

    int Count() const { return static_cast<int>(fields_.size()); }
    const TSidexisFieldDef& Field(int Index) const { return fields_.at(static_cast<size_t>(Index)); }

private:
    std::vector<TSidexisFieldDef> fields_;
};

// Text in the program's ANSI code page converted to CodePage and back; code page 0 or an empty
// text stays as it is, and a conversion that fails is logged and keeps the text.
std::string ConvertToCodePage(const std::string& Text, int32_t CodePage);
std::string ConvertFromCodePage(const std::string& Text, int32_t CodePage);

class TSlidaOrder {
public:
    virtual ~TSlidaOrder() = default;
    // A one-line description for logs.
    virtual std::string Describe() const = 0;

    char Kind() const { return kind_; }
    const TSidexisFieldDefs& Fields() const { return fields_; }
    // The stored value at Position; empty beyond the stored values.
    std::string GetField(int Position) const;
    // The record's body: the kind letter and every field in CodePage, each followed by a zero byte.
    std::string Body(int32_t CodePage) const;
    // A date written dd.mm.yyyy; 0 when shorter than 10 characters or not a date.
    static TDateTime ParseDate(const std::string& Text);
    // A time written hh:nn:ss; 0 when shorter than 8 characters or not a time.
    static TDateTime ParseTime(const std::string& Text);
    // One more value, after the stored ones (the reader of a record).
    void AppendValue(const std::string& Value) { values_.push_back(Value); }
    // The order of kind Kind without values; none for a letter that is no kind.
    static std::unique_ptr<TSlidaOrder> CreateOfKind(char Kind);

protected:
    explicit TSlidaOrder(char Kind) : kind_(Kind) {}
    void SetField(int Position, const std::string& Value);
    void SetDateField(int Position, TDateTime Value);
    void SetTimeField(int Position, TDateTime Value);
    // Gender: one letter (empty for the default).
    void SetCharField(int Position, char Value);
    TSidexisFieldDefs fields_;

private:
    char kind_;
    std::vector<std::string> values_;
};

// New patient (N).
class TSlidaNOrder : public TSlidaOrder {
public:
    TSlidaNOrder();
    std::string Describe() const override;
    void SetLastName(const std::string& V) { SetField(0, V); }
    void SetFirstName(const std::string& V) { SetField(1, V); }
    void SetBirthDate(TDateTime V) { SetDateField(2, V); }
    void SetPatientId(const std::string& V) { SetField(3, V); }
    void SetGender(char V) { SetCharField(4, V); }
    void SetDentist(const std::string& V) { SetField(5, V); }
    void SetSenderAddress(const std::string& V) { SetField(6, V); }
    void SetReceiverAddress(const std::string& V) { SetField(7, V); }
};

// Update patient (U): the old identity, the new one, then the other fields.
class TSlidaUOrder : public TSlidaOrder {
public:
    TSlidaUOrder();
    std::string Describe() const override;
    void SetOldLastName(const std::string& V) { SetField(0, V); }
    void SetOldFirstName(const std::string& V) { SetField(1, V); }
    void SetOldBirthDate(TDateTime V) { SetDateField(2, V); }
    void SetOldPatientId(const std::string& V) { SetField(3, V); }
    void SetNewLastName(const std::string& V) { SetField(4, V); }
    void SetNewFirstName(const std::string& V) { SetField(5, V); }
    void SetNewBirthDate(TDateTime V) { SetDateField(6, V); }
    void SetNewPatientId(const std::string& V) { SetField(7, V); }
    void SetGender(char V) { SetCharField(8, V); }
    void SetDentist(const std::string& V) { SetField(9, V); }
    void SetSenderAddress(const std::string& V) { SetField(10, V); }
    void SetReceiverAddress(const std::string& V) { SetField(11, V); }
    // The new names, birth date (through its date form) and ID into the old ones.
    void CopyNewToOld();
};

// Call (A): opens the patient in Sidexis.
class TSlidaAOrder : public TSlidaOrder {
public:
    TSlidaAOrder();
    std::string Describe() const override;
    void SetLastName(const std::string& V) { SetField(0, V); }
    void SetFirstName(const std::string& V) { SetField(1, V); }
    void SetBirthDate(TDateTime V) { SetDateField(2, V); }
    void SetPatientId(const std::string& V) { SetField(3, V); }
    void SetCallingStation(const std::string& V) { SetField(4, V); }
    // CallDate and CallTime together.
    void SetTime(TDateTime V)
    {
        SetDateField(5, V);
        SetTimeField(6, V);
    }
    void SetSenderAddress(const std::string& V) { SetField(7, V); }
    void SetReceiverAddress(const std::string& V) { SetField(8, V); }
    void SetImageNumber(const std::string& V) { SetField(9, V); }
};

// S order.
class TSlidaSOrder : public TSlidaOrder {
public:
    TSlidaSOrder();
    std::string Describe() const override;
    std::string PatientId() const { return GetField(3); }
};

// Take X-ray (X): asks Sidexis for an exposure of the patient.
class TSlidaXOrder : public TSlidaOrder {
public:
    TSlidaXOrder();
    std::string Describe() const override;
    std::string PatientId() const { return GetField(4); }
    std::string ImageType() const { return GetField(7); }
    void SetOrderNum(const std::string& V) { SetField(0, V); }
    void SetLastName(const std::string& V) { SetField(1, V); }
    void SetFirstName(const std::string& V) { SetField(2, V); }
    void SetBirthDate(TDateTime V) { SetDateField(3, V); }
    void SetPatientId(const std::string& V) { SetField(4, V); }
    void SetGender(char V) { SetCharField(5, V); }
    void SetPregnancy(char V) { SetCharField(6, V); }
    void SetImageType(const std::string& V) { SetField(7, V); }
    void SetImageNotes(const std::string& V) { SetField(8, V); }
    void SetCallingStation(const std::string& V) { SetField(9, V); }
    // CallDate and CallTime together.
    void SetTime(TDateTime V)
    {
        SetDateField(10, V);
        SetTimeField(11, V);
    }
    void SetSenderAddress(const std::string& V) { SetField(12, V); }
    void SetReceiverAddress(const std::string& V) { SetField(13, V); }
};

// T order.
class TSlidaTOrder : public TSlidaOrder {
public:
    TSlidaTOrder();
    std::string Describe() const override;
    std::string OrderNum() const { return GetField(0); }
    std::string PatientId() const { return GetField(4); }
    std::string ImageType() const { return GetField(7); }
};

// Image (I).
class TSlidaIOrder : public TSlidaOrder {
public:
    TSlidaIOrder();
    std::string Describe() const override;
    std::string PatientId() const { return GetField(3); }
    std::string ImageNumber() const { return GetField(4); }
    std::string ImageType() const { return GetField(5); }
};

// Image message (M): an image file Sidexis put beside the partner's mailbox.
class TSlidaMOrder : public TSlidaOrder {
public:
    TSlidaMOrder();
    std::string Describe() const override;
    std::string PatientId() const { return GetField(3); }
    std::string ImageType() const { return GetField(4); }
    std::string ImageFilename() const { return GetField(8); }
    std::string ImageNumber() const { return GetField(11); }
    // ImageDate plus ImageTime; a part that does not convert counts as 0.
    TDateTime ImageDateTime() const;
};

class TSlidaOrders {
public:
    TSlidaOrder& Add(std::unique_ptr<TSlidaOrder> Order);
    int Count() const { return static_cast<int>(orders_.size()); }
    TSlidaOrder& Order(int Index) const { return *orders_.at(static_cast<size_t>(Index)); }

    // The orders of a mailbox file's bytes (the list is cleared first), fields converted from
    // CodePage. A record of a kind no order class has is skipped; the bytes after a record whose
    // length they do not hold, and those after a record of length 2, are not read. A record of
    // length 0 or 1 or a CR without LF raises "Error loading '<kind>' order from stream" (the
    // orders read so far stay).
    void LoadFromBuffer(std::string_view Data, int32_t CodePage);

    // One whole record per order, in list order.
    std::vector<std::string> Records(int32_t CodePage) const;
    // Each record as three writes: its length, its body, CR LF.
    void WriteToStream(TStream& Stream, int32_t CodePage) const;
    // Writes the records into the mailbox Mailbox. A FIFO gets each record as one write, a
    // datagram socket each as one datagram. A regular file is created (its content replaced) with
    // Create or when it does not exist; otherwise the records are appended, under an exclusive lock
    // tried three times RetryPauseMs apart; the last failure raises with the system's text.
    void SaveToMailbox(const std::string& Mailbox, int32_t CodePage, bool Create, int32_t RetryPauseMs = 500) const;

private:
    std::vector<std::unique_ptr<TSlidaOrder>> orders_;
};

}  // namespace orbenta
