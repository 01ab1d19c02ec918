/*
 * Turns SQL with named parameters into an engine statement, packs the set values into an input
 * message, runs it and decodes the output row column by column. SetSQL comes first, then the
 * parameter setters, then Execute or Open, which prepare when needed; the readers then work on the
 * single row buffer that each fetch overwrites. Engine calls report into the one status object of
 * the database, so a call's errors are checked before they can be mistaken for those of a later
 * one. Blob contents travel outside the messages, which carry only blob ids.
 */
#include "storage/firebird/client/FbQuery.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/client/FbError.h"
#include "storage/firebird/client/FbSqlText.h"

namespace orbenta::fb {

namespace {

using Firebird::IStatus;

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
// With its two length bytes in front, a text of this size takes 32767 bytes in the message.
constexpr unsigned kMaxVaryingLength = 32765;
constexpr unsigned kBlobSegment = 32768;

// Firebird dates count days from 1858-11-17, times ten-thousandths of a second from midnight; a
// TDateTime counts days from 1899-12-30 (15018 days later), negative values keeping a positive
// time of day.
constexpr int kDateDelta = 15018;
// 86400 seconds times 10000.
constexpr double kTimeUnitsPerDay = 864000000.0;

// The time of day is the absolute fraction, also for days before the epoch: -1.25 truncates to day
// -1 and leaves 0.25, so it is stored as date 15017 and time 216000000, which is 06:00.
void ToIsc(TDateTime value, ISC_DATE& date, ISC_TIME& time) {
    double days = std::trunc(value);
    // Milliseconds are what a TDateTime carries reliably.
    double ms = std::round(std::fabs(value - days) * 86400000.0);
    // A fraction just under a whole day can round up to 86400000 ms, which is no time of day:
    // 1.999999999 becomes day 2 at midnight.
    if (ms >= 86400000.0) {
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
    date = static_cast<ISC_DATE>(days) + kDateDelta;
    time = static_cast<ISC_TIME>(ms * 10);
}

// On negative days the fraction is subtracted, since a TDateTime keeps it as a distance from zero:
// date 15017 with time 216000000 gives -1 - 0.25 = -1.25.
TDateTime FromIsc(ISC_DATE date, ISC_TIME time) {
    const double days = static_cast<double>(date) - kDateDelta;
    const double fraction = time / kTimeUnitsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for the
// negative values that bytes of non-ASCII text can have as char.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Values in a message sit at byte offsets of a plain buffer; copying them out avoids reading
// through a pointer of the wrong type or alignment. Store does the same the other way.
template <typename T>
T Load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// Reads a blob in segments; the blob stays open while the stream lives.
class TFbBlobReadStream : public TStream {
public:
    TFbBlobReadStream(TFbDatabase& database, Firebird::ITransaction* transaction, ISC_QUAD id) : database_(database) {
        blob_ = database_.Attachment()->openBlob(&database_.Status(), transaction, &id, 0, nullptr);
        database_.Check();
        const unsigned char item = isc_info_blob_total_length;
        unsigned char info[16] = {};
        blob_->getInfo(&database_.Status(), 1, &item, sizeof info, info);
        database_.Check();
        // The answer is the item byte, two bytes of length, then the value, low byte first: a
        // 4-byte length stands in info[3] to info[6]. Any other item leaves size_ at -1, meaning
        // unknown.
        if (info[0] == isc_info_blob_total_length) {
            const int length = isc_vax_integer(reinterpret_cast<const char*>(info + 1), 2);
            size_ = isc_vax_integer(reinterpret_cast<const char*>(info + 3), static_cast<short>(length));
        }
    }
    // A successful close gives up the interface itself, so release is called only after a failed
    // one. The status is cleared at the end because a destructor must not raise and the next Check
    // would otherwise report this error for an unrelated call.
    ~TFbBlobReadStream() override {
        blob_->close(&database_.Status());
        if (database_.Status().getState() & IStatus::STATE_ERRORS) blob_->release();
        database_.Status().init();
    }

    // One call gathers as many segments as it takes to fill the buffer, asking for at most 65535
    // bytes at a time: a count of 100000 asks for 65535 first and, if that comes whole, for 34465.
    // Fewer bytes than asked for therefore mean that the blob has ended.
    int64_t Read(void* buffer, int64_t count) override {
        auto* out = static_cast<unsigned char*>(buffer);
        int64_t done = 0;
        while (done < count && !atEnd_) {
            const unsigned ask = static_cast<unsigned>(std::min<int64_t>(count - done, 0xFFFF));
            unsigned got = 0;
            const int result = blob_->getSegment(&database_.Status(), ask, out + done, &got);
            database_.Check();
            if (result == IStatus::RESULT_NO_DATA) atEnd_ = true;
            done += got;
        }
        position_ += done;
        return done;
    }
    int64_t Write(const void*, int64_t) override { throw EStreamError("A blob read stream cannot be written"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        // Sequential only: the position can be asked, not moved.
        if (offset != 0 || origin != TSeekOrigin::soCurrent) {
            // A seek that lands on the present position is accepted, so going to the beginning
            // works before the first read. Seeking to the end to learn the size raises until
            // everything is read; Size is the way to ask.
            const int64_t target = origin == TSeekOrigin::soBeginning ? offset
                                   : origin == TSeekOrigin::soEnd     ? size_ + offset
                                                                      : position_ + offset;
            if (target != position_) throw EStreamError("A blob stream is read from start to end");
        }
        return position_;
    }
    int64_t Size() override { return size_; }

private:
    // The stream uses the database's attachment and status up to its destructor, so the database
    // must outlive it.
    TFbDatabase& database_;
    Firebird::IBlob* blob_ = nullptr;
    int64_t size_ = -1;
    int64_t position_ = 0;
    bool atEnd_ = false;
};

// Writes a new blob from a source of chunks and answers its id.
template <typename NextChunk>
ISC_QUAD WriteBlob(TFbDatabase& database, NextChunk next) {
    // An empty chunk ends the blob, so a source without data yields an empty blob, not a null. The
    // blob is made in the database's current transaction even when the query reads in a snapshot.
    ISC_QUAD id{};
    Firebird::IBlob* blob = database.Attachment()->createBlob(&database.Status(), database.Transaction(), &id, 0, nullptr);
    database.Check();
    try {
        for (std::string_view chunk = next(); !chunk.empty(); chunk = next()) {
            blob->putSegment(&database.Status(), static_cast<unsigned>(chunk.size()), chunk.data());
            database.Check();
        }
        blob->close(&database.Status());
        database.Check();
    } catch (...) {
        // Also reached when next itself raises, for example on a failing source stream. The
        // unfinished blob is discarded, and errors of the cancel are wiped so that the first
        // failure is the one that travels on.
        blob->cancel(&database.Status());
        if (database.Status().getState() & IStatus::STATE_ERRORS) blob->release();
        database.Status().init();
        throw;
    }
    return id;
}

}  // namespace

// Only the member that fits the kind counts: a Boolean uses integer, Timestamp and Date both use
// real, and a Blob holds just the id of a blob already written.
struct TFbQuery::TParamValue {
    enum class Kind { Null, Integer, Double, Text, Timestamp, Date, Boolean, Blob };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;
    ISC_QUAD blob{};
};

TFbQuery::TFbQuery(TFbDatabase& database) : database_(database) {}

TFbQuery::~TFbQuery() { ReleaseStatement(); }

// Runs from the destructor and is noexcept, so an error of Close is swallowed here. Only a
// statement whose cursor closed properly goes back to the database for reuse; after a failed close
// it is freed instead.
void TFbQuery::ReleaseStatement() noexcept {
    bool closed = true;
    try {
        Close();
    } catch (const Exception&) {
        // Closing a cursor of a lost connection fails; the handles go all the same.
        closed = false;
    }
    if (outputMetadata_) outputMetadata_->release();
    outputMetadata_ = nullptr;
    if (statement_ && closed) {
        // The text is the key under which Prepare asks for the statement again, and the serial
        // tells which attachment it was prepared on.
        database_.KeepStatement(sql_, statement_, statementSerial_);
    } else if (statement_) {
        FreeStatement(statement_);
    }
    statement_ = nullptr;
    fields_.clear();
}

void TFbQuery::SetSQL(std::string_view sql) {
    // Must come before sql_ changes, since the old statement is handed back under its old text.
    ReleaseStatement();
    TSqlWithParams mapped = MapNamedParams(sql);
    sql_ = std::move(mapped.Sql);
    paramNames_ = std::move(mapped.Names);
    params_.clear();
    // Markers that repeat a name share one value: "A = :X or B = :X" gives two entries in
    // paramNames_ and one in params_. Each starts as null, so a parameter that is never set is
    // sent as null.
    for (const std::string& name : paramNames_) params_.try_emplace(name, std::make_unique<TParamValue>());
}

void TFbQuery::SetSnapshot(TFbSnapshot* snapshot) {
    // A prepared statement keeps the transaction it was prepared in for its metadata only, but a
    // cursor of the old transaction must not be read on.
    Close();
    snapshot_ = snapshot;
}

// Statements run and blobs are read in this transaction; new blobs are not written in it, see
// WriteBlob.
Firebird::ITransaction* TFbQuery::Transaction() const {
    return snapshot_ ? snapshot_->Transaction() : database_.Transaction();
}

void TFbQuery::Prepare() {
    // A query keeps its statement over repeated runs; only SetSQL and the destructor let go of it.
    if (statement_) return;
    Firebird::IAttachment* attachment = database_.Attachment();
    statementSerial_ = database_.AttachmentSerial();
    statement_ = database_.TakeStatement(sql_);
    if (!statement_) {
        statement_ = attachment->prepare(&database_.Status(), Transaction(), 0, sql_.c_str(), kSqlDialect,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        database_.Check("Statement: " + sql_.substr(0, 200));
        const unsigned type = statement_->getType(&database_.Status());
        database_.Check();
        // What a kept statement names stays in use, which a change of the schema is refused for.
        if (type == isc_info_sql_stmt_ddl) database_.DropStatements();
    }
    // Needed for a statement taken from the database too, because the column layout belongs to
    // this query and was dropped with its previous statement.
    DescribeOutput();
}

TFbQuery::TParamValue& TFbQuery::ParamByName(std::string_view name) {
    const auto it = params_.find(Upper(name));
    if (it == params_.end()) throw EFirebirdError("Parameter '" + std::string(name) + "' not found", 0);
    return *it->second;
}

// The kind comes as an int because the header only declares TParamValue and cannot name its enum.
// Starting from a fresh value keeps nothing of an earlier kind, such as a long text.
TFbQuery::TParamValue& TFbQuery::ResetParam(std::string_view name, int kind) {
    TParamValue& p = ParamByName(name);
    p = TParamValue{};
    p.kind = static_cast<TParamValue::Kind>(kind);
    return p;
}

void TFbQuery::SetNull(std::string_view name) { ResetParam(name, static_cast<int>(TParamValue::Kind::Null)); }

void TFbQuery::SetInteger(std::string_view name, int64_t value) {
    ResetParam(name, static_cast<int>(TParamValue::Kind::Integer)).integer = value;
}

void TFbQuery::SetDouble(std::string_view name, double value) {
    ResetParam(name, static_cast<int>(TParamValue::Kind::Double)).real = value;
}

void TFbQuery::SetString(std::string_view name, std::string_view utf8) {
    // The limit counts bytes, not characters, and is checked before the parameter is touched, so a
    // refused text leaves the earlier value in place.
    if (utf8.size() > kMaxVaryingLength)
        throw EFirebirdError("Text for parameter '" + std::string(name) + "' is longer than 32765 bytes", 0);
    ResetParam(name, static_cast<int>(TParamValue::Kind::Text)).text = utf8;
}

void TFbQuery::SetDateTime(std::string_view name, TDateTime value) {
    ResetParam(name, static_cast<int>(TParamValue::Kind::Timestamp)).real = value;
}

void TFbQuery::SetDate(std::string_view name, TDateTime value) {
    // The time of day is still in the value here; BuildInput cuts it off.
    ResetParam(name, static_cast<int>(TParamValue::Kind::Date)).real = value;
}

void TFbQuery::SetBoolean(std::string_view name, bool value) {
    ResetParam(name, static_cast<int>(TParamValue::Kind::Boolean)).integer = value ? 1 : 0;
}

void TFbQuery::SetBlob(std::string_view name, std::string_view bytes) {
    ParamByName(name);  // an unknown name fails before a blob is written
    size_t offset = 0;
    const ISC_QUAD id = WriteBlob(database_, [&] {
        // substr at the very end gives an empty view, which ends the blob: 70000 bytes go out as
        // 32768, 32768 and 4464, then the empty chunk.
        const std::string_view chunk = bytes.substr(offset, kBlobSegment);
        offset += chunk.size();
        return chunk;
    });
    // Set only after the blob is complete; when writing fails, the parameter keeps its earlier
    // value.
    ResetParam(name, static_cast<int>(TParamValue::Kind::Blob)).blob = id;
}

void TFbQuery::SetBlobStream(std::string_view name, TStream& source) {
    ParamByName(name);
    std::string chunk(kBlobSegment, '\0');
    const ISC_QUAD id = WriteBlob(database_, [&] {
        // Reading starts where source stands, and a short read does not end the blob, only a
        // result of zero or less. The buffer can be reused because WriteBlob passes each chunk on
        // before it asks for the next.
        const int64_t got = source.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
        return std::string_view(chunk.data(), static_cast<size_t>(std::max<int64_t>(got, 0)));
    });
    ResetParam(name, static_cast<int>(TParamValue::Kind::Blob)).blob = id;
}

// The names stay known and each value becomes null.
void TFbQuery::ClearParams() {
    for (auto& [name, value] : params_) *value = TParamValue{};
}

// Works in two passes, because the offsets of the values are known only once all types and lengths
// are fixed. The caller releases metadata, which stays null, with an empty buffer, when the
// statement has no parameters.
void TFbQuery::BuildInput(std::vector<unsigned char>& buffer, Firebird::IMessageMetadata*& metadata) {
    metadata = nullptr;
    buffer.clear();
    auto& status = database_.Status();
    Firebird::IMessageMetadata* described = statement_->getInputMetadata(&status);
    database_.Check();
    const unsigned count = described->getCount(&status);
    if (count == 0) {
        described->release();
        return;
    }
    // The message carries each value in the type it was set with; the engine converts it.
    Firebird::IMetadataBuilder* builder = described->getBuilder(&status);
    described->release();
    database_.Check();
    // Goes by marker, not by name, so a value whose name stands twice is written into the message
    // twice.
    for (unsigned i = 0; i < count && i < paramNames_.size(); ++i) {
        const TParamValue& value = *params_.at(paramNames_[i]);
        using Kind = TParamValue::Kind;
        // The scale must be reset with the type: for a NUMERIC column with two decimals the engine
        // describes scale -2, and an integer 5 left with that scale would count as 0.05.
        auto set = [&](unsigned type, unsigned length) {
            builder->setType(&status, i, type);
            builder->setLength(&status, i, length);
            if (type != SQL_BLOB) builder->setScale(&status, i, 0);
        };
        switch (value.kind) {
        // The type the engine described stays; the null indicator written below is all that
        // matters.
        case Kind::Null: break;
        case Kind::Integer: set(SQL_INT64, 8); break;
        case Kind::Double: set(SQL_DOUBLE, 8); break;
        // An empty text declares one byte of room but is stored with length 0, so it arrives as an
        // empty text and not as null.
        case Kind::Text:
            set(SQL_VARYING, static_cast<unsigned>(std::max<size_t>(value.text.size(), 1)));
            builder->setCharSet(&status, i, kCharsetUtf8);
            break;
        case Kind::Timestamp: set(SQL_TIMESTAMP, 8); break;
        case Kind::Date: set(SQL_TYPE_DATE, 4); break;
        case Kind::Boolean: set(SQL_BOOLEAN, 1); break;
        case Kind::Blob: set(SQL_BLOB, 8); break;
        }
    }
    metadata = builder->getMetadata(&status);
    builder->release();
    database_.Check();
    buffer.assign(metadata->getMessageLength(&status), 0);
    for (unsigned i = 0; i < count && i < paramNames_.size(); ++i) {
        const TParamValue& value = *params_.at(paramNames_[i]);
        unsigned char* data = buffer.data() + metadata->getOffset(&status, i);
        // Each value has a two-byte indicator of its own: -1 for null, 0 for a value.
        Store<int16_t>(buffer.data() + metadata->getNullOffset(&status, i),
                       value.kind == TParamValue::Kind::Null ? -1 : 0);
        using Kind = TParamValue::Kind;
        switch (value.kind) {
        case Kind::Null: break;
        case Kind::Integer: Store<int64_t>(data, value.integer); break;
        case Kind::Double: Store<double>(data, value.real); break;
        case Kind::Text:
            // A varying text is its byte count in two bytes followed by the bytes, without an end
            // mark. SetString's limit makes the count fit.
            Store<uint16_t>(data, static_cast<uint16_t>(value.text.size()));
            std::memcpy(data + 2, value.text.data(), value.text.size());
            break;
        case Kind::Timestamp: {
            ISC_TIMESTAMP stamp;
            ToIsc(value.real, stamp.timestamp_date, stamp.timestamp_time);
            Store(data, stamp);
            break;
        }
        case Kind::Date: {
            ISC_DATE date;
            ISC_TIME time;
            // Truncating first keeps a late time of day from rounding up into the next date:
            // 45000.9999999999 is stored as date 60018, the same as 45000.
            ToIsc(std::trunc(value.real), date, time);
            Store(data, date);
            break;
        }
        case Kind::Boolean: *data = static_cast<unsigned char>(value.integer); break;
        case Kind::Blob: Store(data, value.blob); break;
        }
    }
    database_.Check();
}

// Fixes the layout of row_ for this statement. Without output columns outputMetadata_ stays null,
// which Execute takes to mean that there is no row to read.
void TFbQuery::DescribeOutput() {
    auto& status = database_.Status();
    Firebird::IMessageMetadata* described = statement_->getOutputMetadata(&status);
    database_.Check();
    const unsigned count = described->getCount(&status);
    if (count == 0) {
        described->release();
        return;
    }
    // Texts of other character sets arrive as UTF-8, as every text does.
    Firebird::IMetadataBuilder* builder = described->getBuilder(&status);
    for (unsigned i = 0; i < count; ++i) {
        // The lowest bit of a type only says that the column may be null, so a VARCHAR can come as
        // 448 or 449; it is masked here and below, and nulls are read from the indicator in the
        // row.
        const unsigned type = described->getType(&status, i) & ~1u;
        const unsigned charset = described->getCharSet(&status, i);
        if ((type == SQL_TEXT || type == SQL_VARYING) && charset != kCharsetUtf8 && charset != kCharsetNone &&
            charset != kCharsetOctets) {
            builder->setCharSet(&status, i, kCharsetUtf8);
            // A character can need up to four bytes in UTF-8, so 20 bytes of Latin-1 get room for
            // 80; 10000 would give 40000 and is cut to the limit.
            builder->setLength(&status, i, std::min(described->getLength(&status, i) * 4, kMaxVaryingLength));
        }
    }
    outputMetadata_ = builder->getMetadata(&status);
    builder->release();
    database_.Check();
    fields_.clear();
    for (unsigned i = 0; i < count; ++i) {
        TField field;
        // The name comes from the engine's own description, but the offsets must come from the
        // rebuilt metadata, since a widened text moves the columns behind it.
        field.name = Upper(described->getAlias(&status, i));
        field.type = outputMetadata_->getType(&status, i) & ~1u;
        field.scale = outputMetadata_->getScale(&status, i);
        field.offset = outputMetadata_->getOffset(&status, i);
        field.nullOffset = outputMetadata_->getNullOffset(&status, i);
        field.length = outputMetadata_->getLength(&status, i);
        fields_.push_back(std::move(field));
    }
    described->release();
    row_.assign(outputMetadata_->getMessageLength(&status), 0);
    database_.Check();
}

void TFbQuery::CheckRun() {
    std::string context = "Statement: " + sql_.substr(0, 200);
    // Texts travel as UTF-8 and the engine converts them to their column's character set; when
    // that fails it does not say which value, so the texts that the schema's only 8-bit character
    // set (ISO8859_1) cannot hold are named.
    if (HasErrorCode(&database_.Status(), isc_transliteration_failed)) {
        std::string names;
        for (const auto& [name, value] : params_) {
            if (value->kind != TParamValue::Kind::Text) continue;
            const std::u16string text = Utf8ToUtf16(value->text);
            if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; })) continue;
            names += (names.empty() ? "" : ", ") + name;
        }
        if (!names.empty()) context = "Characters outside ISO8859_1 (Latin-1) in parameter " + names + "\n" + context;
    }
    database_.Check(context);
}

void TFbQuery::Execute() {
    Prepare();
    const unsigned type = statement_->getType(&database_.Status());
    database_.Check();
    // The type is known only after Prepare, which is why the choice between running and opening is
    // made here.
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        Open();
        return;
    }
    Close();
    std::vector<unsigned char> input;
    Firebird::IMessageMetadata* inputMetadata = nullptr;
    BuildInput(input, inputMetadata);
    statement_->execute(&database_.Status(), Transaction(), inputMetadata, input.data(), outputMetadata_,
                        outputMetadata_ ? row_.data() : nullptr);
    // Released before CheckRun, which may raise and would skip it.
    if (inputMetadata) inputMetadata->release();
    CheckRun();
    // An output row counts as current although no cursor is open, so a loop on Eof sees it once:
    // the following Next finds no cursor and ends.
    eof_ = outputMetadata_ == nullptr;
}

void TFbQuery::Open() {
    Prepare();
    Close();
    std::vector<unsigned char> input;
    Firebird::IMessageMetadata* inputMetadata = nullptr;
    BuildInput(input, inputMetadata);
    // Passing outputMetadata_ makes the engine deliver rows in the layout DescribeOutput laid
    // down, with texts in UTF-8; FieldData relies on it.
    cursor_ = statement_->openCursor(&database_.Status(), Transaction(), inputMetadata, input.data(),
                                     outputMetadata_, 0);
    if (inputMetadata) inputMetadata->release();
    CheckRun();
    // Fetches the first row, so Eof tells right after Open whether the select found anything.
    Next();
}

void TFbQuery::Next() {
    if (!cursor_) {
        eof_ = true;
        return;
    }
    const int result = cursor_->fetchNext(&database_.Status(), row_.data());
    // A condition's values are converted as rows are fetched.
    CheckRun();
    eof_ = result != IStatus::RESULT_OK;
}

void TFbQuery::Close() {
    // Set even without a cursor, as an output row of Execute also stops being current here.
    eof_ = true;
    if (!cursor_) return;
    Firebird::IResultSet* cursor = cursor_;
    // Cleared before the engine is called, so that after a failed close a second Close does not
    // touch the same cursor again.
    cursor_ = nullptr;
    cursor->close(&database_.Status());
    if (database_.Status().getState() & IStatus::STATE_ERRORS) cursor->release();
    database_.Check();
}

uint64_t TFbQuery::RowsAffected() {
    if (!statement_) return 0;
    const uint64_t rows = statement_->getAffectedRecords(&database_.Status());
    database_.Check();
    return rows;
}

// With two columns of one name the first is found; the second can be reached by its index only.
int TFbQuery::FieldIndex(std::string_view name) const {
    const std::string upper = Upper(name);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == upper) return static_cast<int>(i);
    return -1;
}

int TFbQuery::FieldByName(std::string_view name) const {
    const int index = FieldIndex(name);
    if (index < 0) throw EFirebirdError("Field '" + std::string(name) + "' not found", 0);
    return index;
}

// Guards the value readers: they raise before the first row, after the last and after Close.
// FieldIndex, FieldByName and FieldCount do not pass here and work as soon as the statement is
// prepared.
const TFbQuery::TField& TFbQuery::Field(int field) const {
    if (field < 0 || static_cast<size_t>(field) >= fields_.size())
        throw EFirebirdError("Field index " + std::to_string(field) + " out of range", 0);
    if (eof_) throw EFirebirdError("No current row", 0);
    return fields_[static_cast<size_t>(field)];
}

const unsigned char* TFbQuery::FieldData(int field) const { return row_.data() + Field(field).offset; }

bool TFbQuery::IsNull(int field) const { return Load<int16_t>(row_.data() + Field(field).nullOffset) != 0; }

int64_t TFbQuery::AsInteger(int field) const {
    const TField& f = Field(field);
    if (IsNull(field)) return 0;
    const unsigned char* p = FieldData(field);
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Scaled numbers are rounded, with halves going away from zero: a stored 1250 with scale
        // -2 is 12.5 and reads as 13.
        if (f.scale != 0) return std::llround(AsDouble(field));
        return f.type == SQL_SHORT ? Load<int16_t>(p) : f.type == SQL_LONG ? Load<int32_t>(p) : Load<int64_t>(p);
    case SQL_FLOAT: return std::llround(Load<float>(p));
    case SQL_DOUBLE: return std::llround(Load<double>(p));
    case SQL_BOOLEAN: return *p ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: return StrToInt64(Trim(AsString(field)));
    default: throw EConvertError("Field '" + f.name + "' cannot be read as a number");
    }
}

double TFbQuery::AsDouble(int field) const {
    const TField& f = Field(field);
    if (IsNull(field)) return 0;
    const unsigned char* p = FieldData(field);
    switch (f.type) {
    // Decimals have a negative scale, so a stored 1250 with scale -2 becomes 1250 * 0.01 = 12.5.
    case SQL_SHORT: return Load<int16_t>(p) * std::pow(10.0, f.scale);
    case SQL_LONG: return Load<int32_t>(p) * std::pow(10.0, f.scale);
    case SQL_INT64: return static_cast<double>(Load<int64_t>(p)) * std::pow(10.0, f.scale);
    case SQL_FLOAT: return Load<float>(p);
    case SQL_DOUBLE: return Load<double>(p);
    case SQL_TEXT:
    case SQL_VARYING: return StrToFloat(Trim(AsString(field)));
    default: throw EConvertError("Field '" + f.name + "' cannot be read as a number");
    }
}

std::string TFbQuery::AsString(int field) const {
    const TField& f = Field(field);
    if (IsNull(field)) return {};
    const unsigned char* p = FieldData(field);
    switch (f.type) {
    case SQL_VARYING: return std::string(reinterpret_cast<const char*>(p + 2), Load<uint16_t>(p));
    case SQL_TEXT: {
        // The field's length covers the padding too. For a text of blanks alone the search finds
        // nothing, npos + 1 is 0, and the result is empty.
        std::string text(reinterpret_cast<const char*>(p), f.length);
        // Fixed-length texts come padded with blanks.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Whole numbers go through AsInteger to keep all 64 bits; a double holds every integer
        // exactly only up to 2^53.
        if (f.scale == 0) return std::to_string(AsInteger(field));
        return FloatToStr(AsDouble(field));
    case SQL_FLOAT:
    case SQL_DOUBLE: return FloatToStr(AsDouble(field));
    case SQL_BOOLEAN: return *p ? "True" : "False";
    case SQL_BLOB: return AsBlob(field);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    // The one pattern serves all three types: a date column shows 00:00:00 as its time, and a time
    // column of 06:00 shows as 1899-12-30 06:00:00.
    case SQL_TYPE_TIME: return FormatDateTime("yyyy-mm-dd hh:nn:ss", AsDateTime(field));
    default: throw EConvertError("Field '" + f.name + "' cannot be read as text");
    }
}

TDateTime TFbQuery::AsDateTime(int field) const {
    const TField& f = Field(field);
    // 0 is also the valid moment 1899-12-30 00:00, so only IsNull tells a null from it.
    if (IsNull(field)) return 0;
    const unsigned char* p = FieldData(field);
    switch (f.type) {
    case SQL_TIMESTAMP: {
        const auto stamp = Load<ISC_TIMESTAMP>(p);
        return FromIsc(stamp.timestamp_date, stamp.timestamp_time);
    }
    case SQL_TYPE_DATE: return FromIsc(Load<ISC_DATE>(p), 0);
    case SQL_TYPE_TIME: return Load<ISC_TIME>(p) / kTimeUnitsPerDay;
    default: throw EConvertError("Field '" + f.name + "' cannot be read as a date");
    }
}

bool TFbQuery::AsBoolean(int field) const {
    const TField& f = Field(field);
    if (f.type == SQL_BOOLEAN) return !IsNull(field) && *FieldData(field) != 0;
    // Other types count as true when they do not round to zero: 0.4 reads as false and 0.6 as
    // true.
    return AsInteger(field) != 0;
}

std::string TFbQuery::AsBlob(int field) const {
    std::unique_ptr<TStream> stream = OpenBlob(field);
    std::string bytes;
    // The size only saves reallocations; the loop reads until the stream ends, so an unknown size
    // of -1 does no harm.
    if (const int64_t size = stream->Size(); size > 0) bytes.reserve(static_cast<size_t>(size));
    char chunk[kBlobSegment];
    for (int64_t got; (got = stream->Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(got));
    return bytes;
}

std::unique_ptr<TStream> TFbQuery::OpenBlob(int field) const {
    const TField& f = Field(field);
    // The type is checked before null, so a column that is not a blob raises even when its value
    // is null.
    if (f.type != SQL_BLOB) throw EConvertError("Field '" + f.name + "' is not a blob");
    if (IsNull(field)) return std::make_unique<TMemoryStream>();
    // Only the id is taken from the row, so a later Next does not disturb the stream. It depends
    // on the transaction, though, and must be read before that ends.
    return std::make_unique<TFbBlobReadStream>(database_, Transaction(), Load<ISC_QUAD>(FieldData(field)));
}

}  // namespace orbenta::fb
