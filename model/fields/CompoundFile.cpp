#include "model/fields/CompoundFile.h"

#include <dlfcn.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <mutex>
#include <optional>

#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

// The entries of libgsf (and of the GObject library beneath it) this unit calls, found when the
// first compound file is built or read: the program's start does not link libgsf and the many
// libraries it needs.
struct TGsf {
    decltype(&g_object_unref) ObjectUnref;
    decltype(&gsf_output_memory_new) OutputMemoryNew;
    decltype(&gsf_output_memory_get_bytes) OutputMemoryGetBytes;
    decltype(&gsf_outfile_msole_new) OutfileMsoleNew;
    decltype(&gsf_outfile_new_child) OutfileNewChild;
    decltype(&gsf_output_write) OutputWrite;
    decltype(&gsf_output_close) OutputClose;
    decltype(&gsf_output_size) OutputSize;
    decltype(&gsf_input_memory_new) InputMemoryNew;
    decltype(&gsf_infile_msole_new) InfileMsoleNew;
    decltype(&gsf_infile_child_by_name) InfileChildByName;
    decltype(&gsf_input_size) InputSize;
    decltype(&gsf_input_read) InputRead;
};

template <class T>
void Resolve(void* Library, const char* Name, T& Entry)
{
    Entry = reinterpret_cast<T>(::dlsym(Library, Name));
    if (Entry == nullptr) throw ECompoundFileError(std::string("libgsf lacks ") + Name);
}

TGsf LoadGsf()
{
    // Kept loaded for the rest of the run: objects of its types may live until the end.
    void* library = ::dlopen(OB_LIBGSF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = ::dlerror();
        throw ECompoundFileError(std::string("Cannot load ") + OB_LIBGSF_SONAME + ": " + (reason ? reason : "?"));
    }
    TGsf gsf{};
    Resolve(library, "g_object_unref", gsf.ObjectUnref);
    Resolve(library, "gsf_output_memory_new", gsf.OutputMemoryNew);
    Resolve(library, "gsf_output_memory_get_bytes", gsf.OutputMemoryGetBytes);
    Resolve(library, "gsf_outfile_msole_new", gsf.OutfileMsoleNew);
    Resolve(library, "gsf_outfile_new_child", gsf.OutfileNewChild);
    Resolve(library, "gsf_output_write", gsf.OutputWrite);
    Resolve(library, "gsf_output_close", gsf.OutputClose);
    Resolve(library, "gsf_output_size", gsf.OutputSize);
    Resolve(library, "gsf_input_memory_new", gsf.InputMemoryNew);
    Resolve(library, "gsf_infile_msole_new", gsf.InfileMsoleNew);
    Resolve(library, "gsf_infile_child_by_name", gsf.InfileChildByName);
    Resolve(library, "gsf_input_size", gsf.InputSize);
    Resolve(library, "gsf_input_read", gsf.InputRead);
    return gsf;
}

// libgsf reports damaged storages on standard error; they belong in the program's log, and the
// caller learns of the damage from the files it cannot find or read.
void RouteLibraryMessages()
{
    for (const char* domain : {"libgsf", "libgsf:msole"}) {
        g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK),
                          [](const gchar* Domain, GLogLevelFlags, const gchar* Message, gpointer) {
                              LogDatabase(std::string(Domain) + ": " + Message, 0);
                          },
                          nullptr);
    }
}

// The loaded library; raises ECompoundFileError (again at each call) when it cannot be loaded.
const TGsf& Gsf()
{
    static std::mutex lock;
    static std::optional<TGsf> loaded;
    std::lock_guard guard(lock);
    if (!loaded) {
        loaded = LoadGsf();
        RouteLibraryMessages();
    }
    return *loaded;
}

struct TObjectUnref {
    void operator()(void* Object) const
    {
        if (Object) Gsf().ObjectUnref(Object);
    }
};
template <class T>
using TGObject = std::unique_ptr<T, TObjectUnref>;

void CheckWrite(bool Ok, const std::string& What)
{
    if (!Ok) throw ECompoundFileError("Cannot write the compound file: " + What);
}

}  // namespace

std::string BuildCompoundFile(const std::vector<std::pair<std::string, std::string>>& Files)
{
    const TGsf& gsf = Gsf();
    TGObject<GsfOutput> memory(gsf.OutputMemoryNew());
    TGObject<GsfOutfile> storage(gsf.OutfileMsoleNew(memory.get()));
    CheckWrite(storage != nullptr, "storage");
    for (const auto& [name, content] : Files) {
        TGObject<GsfOutput> file(gsf.OutfileNewChild(storage.get(), name.c_str(), FALSE));
        CheckWrite(file != nullptr, name);
        CheckWrite(gsf.OutputWrite(file.get(), content.size(), reinterpret_cast<const guint8*>(content.data())), name);
        CheckWrite(gsf.OutputClose(file.get()), name);
    }
    // The outfile and the memory output are outputs (their types derive from it); the type
    // macros would call into the library unresolved.
    CheckWrite(gsf.OutputClose(reinterpret_cast<GsfOutput*>(storage.get())), "storage");
    const auto* bytes = gsf.OutputMemoryGetBytes(reinterpret_cast<GsfOutputMemory*>(memory.get()));
    const gsf_off_t size = gsf.OutputSize(memory.get());
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
}

struct TCompoundFileReader::TImpl {
    std::string Bytes;
    TGObject<GsfInput> Input;
    TGObject<GsfInfile> Storage;
};

TCompoundFileReader::TCompoundFileReader(std::string_view Bytes) : impl_(std::make_unique<TImpl>())
{
    const TGsf& gsf = Gsf();
    impl_->Bytes.assign(Bytes);
    impl_->Input.reset(gsf.InputMemoryNew(reinterpret_cast<const guint8*>(impl_->Bytes.data()),
                                            static_cast<gsf_off_t>(impl_->Bytes.size()), FALSE));
    if (!impl_->Input) throw ECompoundFileError("Cannot read the compound file");
    GError* error = nullptr;
    impl_->Storage.reset(gsf.InfileMsoleNew(impl_->Input.get(), &error));
    if (!impl_->Storage) {
        const std::string reason = error ? error->message : "not a compound file";
        if (error) g_error_free(error);
        throw ECompoundFileError("Cannot read the compound file: " + reason);
    }
}

TCompoundFileReader::~TCompoundFileReader() = default;

bool TCompoundFileReader::FileExists(const std::string& Name) const
{
    TGObject<GsfInput> file(Gsf().InfileChildByName(impl_->Storage.get(), Name.c_str()));
    return file != nullptr;
}

std::string TCompoundFileReader::ReadFile(const std::string& Name) const
{
    const TGsf& gsf = Gsf();
    TGObject<GsfInput> file(gsf.InfileChildByName(impl_->Storage.get(), Name.c_str()));
    if (!file) throw ECompoundFileError("The compound file has no file " + Name);
    const gsf_off_t size = gsf.InputSize(file.get());
    // A file cannot hold more than the whole compound file does.
    if (size < 0 || size_t(size) > impl_->Bytes.size())
        throw ECompoundFileError("The compound file's file " + Name + " has a damaged size");
    std::string content(static_cast<size_t>(size), '\0');
    if (size > 0 && !gsf.InputRead(file.get(), static_cast<size_t>(size), reinterpret_cast<guint8*>(content.data())))
        throw ECompoundFileError("Cannot read the compound file's file " + Name);
    return content;
}

}  // namespace orbenta
