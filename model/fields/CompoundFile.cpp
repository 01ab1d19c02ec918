#include "model/fields/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <mutex>

#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

struct TObjectUnref {
    void operator()(void* Object) const
    {
        if (Object) g_object_unref(Object);
    }
};
template <class T>
using TGObject = std::unique_ptr<T, TObjectUnref>;

// libgsf reports damaged storages on standard error; they belong in the program's log, and the
// caller learns of the damage from the files it cannot find or read.
void RouteLibraryMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* domain : {"libgsf", "libgsf:msole"}) {
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK),
                              [](const gchar* Domain, GLogLevelFlags, const gchar* Message, gpointer) {
                                  LogDatabase(std::string(Domain) + ": " + Message, 0);
                              },
                              nullptr);
        }
    });
}

void CheckWrite(bool Ok, const std::string& What)
{
    if (!Ok) throw ECompoundFileError("Cannot write the compound file: " + What);
}

}  // namespace

std::string BuildCompoundFile(const std::vector<std::pair<std::string, std::string>>& Files)
{
    TGObject<GsfOutput> memory(gsf_output_memory_new());
    TGObject<GsfOutfile> storage(gsf_outfile_msole_new(memory.get()));
    CheckWrite(storage != nullptr, "storage");
    for (const auto& [name, content] : Files) {
        TGObject<GsfOutput> file(gsf_outfile_new_child(storage.get(), name.c_str(), FALSE));
        CheckWrite(file != nullptr, name);
        CheckWrite(gsf_output_write(file.get(), content.size(), reinterpret_cast<const guint8*>(content.data())), name);
        CheckWrite(gsf_output_close(file.get()), name);
    }
    CheckWrite(gsf_output_close(GSF_OUTPUT(storage.get())), "storage");
    const auto* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const gsf_off_t size = gsf_output_size(memory.get());
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

struct TCompoundFileReader::TImpl {
    std::string Bytes;
    TGObject<GsfInput> Input;
    TGObject<GsfInfile> Storage;
};

TCompoundFileReader::TCompoundFileReader(std::string_view Bytes) : impl_(std::make_unique<TImpl>())
{
    RouteLibraryMessages();
    impl_->Bytes.assign(Bytes);
    impl_->Input.reset(gsf_input_memory_new(reinterpret_cast<const guint8*>(impl_->Bytes.data()),
                                            static_cast<gsf_off_t>(impl_->Bytes.size()), FALSE));
    if (!impl_->Input) throw ECompoundFileError("Cannot read the compound file");
    GError* error = nullptr;
    impl_->Storage.reset(gsf_infile_msole_new(impl_->Input.get(), &error));
    if (!impl_->Storage) {
        const std::string reason = error ? error->message : "not a compound file";
        if (error) g_error_free(error);
        throw ECompoundFileError("Cannot read the compound file: " + reason);
    }
}

TCompoundFileReader::~TCompoundFileReader() = default;

bool TCompoundFileReader::FileExists(const std::string& Name) const
{
    TGObject<GsfInput> file(gsf_infile_child_by_name(impl_->Storage.get(), Name.c_str()));
    return file != nullptr;
}

std::string TCompoundFileReader::ReadFile(const std::string& Name) const
{
    TGObject<GsfInput> file(gsf_infile_child_by_name(impl_->Storage.get(), Name.c_str()));
    if (!file) throw ECompoundFileError("The compound file has no file " + Name);
    const gsf_off_t size = gsf_input_size(file.get());
    // A file cannot hold more than the whole compound file does.
    if (size < 0 || size_t(size) > impl_->Bytes.size())
        throw ECompoundFileError("The compound file's file " + Name + " has a damaged size");
    std::string content(static_cast<size_t>(size), '\0');
    if (size > 0 && !gsf_input_read(file.get(), static_cast<size_t>(size), reinterpret_cast<guint8*>(content.data())))
        throw ECompoundFileError("Cannot read the compound file's file " + Name);
    return content;
}

}  // namespace orbenta
