#include "exchange/print/CupsQueue.h"

#include <cups/cups.h>

#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// The CUPS library, loaded at the first question: linked, it would bring its TLS library into
// every start of the program.
struct TCupsEntries {
    decltype(&cupsGetJobs2) GetJobs;
    decltype(&cupsFreeJobs) FreeJobs;
    decltype(&cupsLastError) LastError;
    decltype(&cupsLastErrorString) LastErrorString;
};

const TCupsEntries& Cups()
{
    return SystemLibraryEntries<TCupsEntries>(OB_LIBCUPS_PATH, [](const TSystemLibrary& library, TCupsEntries& entries) {
        library.Bind(entries.GetJobs, "cupsGetJobs2");
        library.Bind(entries.FreeJobs, "cupsFreeJobs");
        library.Bind(entries.LastError, "cupsLastError");
        library.Bind(entries.LastErrorString, "cupsLastErrorString");
    });
}

// A queue instance ("queue/instance") prints on its queue.
std::string QueueOf(const std::string& Printer) { return Printer.substr(0, Printer.find('/')); }

// The user's jobs of Queue, any state, newest last; freed with the object.
class TOwnJobs {
public:
    explicit TOwnJobs(const std::string& Queue)
        : count_(Cups().GetJobs(CUPS_HTTP_DEFAULT, &jobs_, QueueOf(Queue).c_str(), 1, CUPS_WHICHJOBS_ALL))
    {
        if (count_ < 0) count_ = 0;
    }
    ~TOwnJobs() { Cups().FreeJobs(count_, jobs_); }
    TOwnJobs(const TOwnJobs&) = delete;
    TOwnJobs& operator=(const TOwnJobs&) = delete;

    int Count() const { return count_; }
    const cups_job_t& operator[](int Index) const { return jobs_[Index]; }

private:
    cups_job_t* jobs_ = nullptr;
    int count_ = 0;
};

}  // namespace

int32_t NewestOwnCupsJob(const std::string& Queue)
{
    const TOwnJobs jobs(Queue);
    int32_t newest = 0;
    for (int i = 0; i < jobs.Count(); ++i)
        if (jobs[i].id > newest) newest = jobs[i].id;
    return newest;
}

std::string CupsJobRefusal(const std::string& Queue, int32_t After)
{
    // The hand-over's own answer, before asking for the jobs replaces it.
    const ipp_status_t handOver = Cups().LastError();
    const char* lastText = Cups().LastErrorString();
    const std::string reason = lastText != nullptr ? lastText : "";
    const TOwnJobs jobs(Queue);
    const cups_job_t* job = nullptr;
    for (int i = 0; i < jobs.Count(); ++i)
        if (jobs[i].id > After && (job == nullptr || jobs[i].id < job->id)) job = &jobs[i];
    if (job == nullptr) {
        std::string text = Format("The printer \"%s\" did not take the print job.", Queue);
        if (handOver > IPP_STATUS_OK_EVENTS_COMPLETE && !reason.empty()) text += " " + reason;
        return text;
    }
    switch (job->state) {
    case IPP_JSTATE_CANCELED: return Format("The print job %d on \"%s\" was cancelled.", job->id, Queue);
    case IPP_JSTATE_ABORTED: return Format("The print job %d on \"%s\" was stopped by the printer.", job->id, Queue);
    default: return {};
    }
}

}  // namespace orbenta
