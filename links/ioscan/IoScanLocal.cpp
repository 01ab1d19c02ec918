#include "links/ioscan/IoScanLocal.h"

#include <unistd.h>

#include <QDateTime>
#include <QString>

#include <pugixml.hpp>

#include <filesystem>

#include "links/ioscan/IoScanOrder.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Order files are small; the scanner program may leave anything in a case folder.
constexpr int64_t MaxOrderFileBytes = 16 * 1024 * 1024;

std::string FindCaseFileEnding(const std::string& Folder, const std::string& Ending)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        const std::string name = it->path().filename().string();
        if (name.size() > Ending.size() && SameText(name.substr(name.size() - Ending.size()), Ending))
            return it->path().string();
    }
    return {};
}

// ISO 8601 ("2024-03-01T10:20:30", with an optional fraction and zone) as a local date-time; 0
// when the text is none.
TDateTime IoScanIsoDateTime(const std::string& Text)
{
    QDateTime value = QDateTime::fromString(QString::fromStdString(Text).trimmed(), Qt::ISODateWithMs);
    if (!value.isValid()) return 0;
    value = value.toLocalTime();
    const QDate date = value.date();
    const QTime time = value.time();
    TDateTime result = 0;
    if (!TryEncodeDateTime(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                           static_cast<uint16_t>(date.day()), static_cast<uint16_t>(time.hour()),
                           static_cast<uint16_t>(time.minute()), static_cast<uint16_t>(time.second()),
                           static_cast<uint16_t>(time.msec()), result))
        return 0;
    return result;
}

}  // namespace

void TIoScanLocal::SetActive(bool Active)
{
    if (Active != listener_.GetActive()) listener_.SetActive(Active);
}

void TIoScanLocal::CheckActive() const
{
    if (!GetActive()) throw Exception("IoScanLocal is not active");
}

void TIoScanLocal::SetListenerPort(uint16_t Port)
{
    if (Port == listener_.GetPort()) return;
    listener_.SetPort(Port);
    if (listener_.GetActive()) {
        listener_.SetActive(false);
        listener_.SetActive(true);
    }
}

void TIoScanLocal::TakeListenerPort()
{
    // The bound port: the configured one, or the one the system chose for port 0.
    link_.UdpPort = listener_.BoundPort();
}

void TIoScanLocal::LaunchOrder(const std::string& OrderFolder, const TIoScanDentalOrder& Order,
                               const TIoScanOrderConfigCommon* Config)
{
    CheckActive();
    TakeListenerPort();
    link_.LaunchOrder(OrderFolder, Order, Config);
}

void TIoScanLocal::LaunchWithFiles(const std::string& OrderFile, const std::string& ConfigFile)
{
    CheckActive();
    TakeListenerPort();
    link_.LaunchWithFiles(OrderFile, ConfigFile);
}

void TIoScanLocal::LaunchExisting(const std::string& CaseFolder)
{
    const std::string orderFile = FindOrderFile(CaseFolder);
    const std::string configFile = FindConfigFile(CaseFolder);
    if (!orderFile.empty() && !configFile.empty()) LaunchWithFiles(orderFile, configFile);
}

std::string TIoScanLocal::FindOrderFile(const std::string& Folder) { return FindCaseFileEnding(Folder, ".inproject"); }

std::string TIoScanLocal::FindConfigFile(const std::string& Folder) { return FindCaseFileEnding(Folder, ".json"); }

TDateTime TIoScanLocal::ReadOrderDateTime(const std::string& OrderFile)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(OrderFile, MaxOrderFileBytes, error);
    if (fd < 0) return 0;
    std::string content;
    error = ReadAllBytes(fd, MaxOrderFileBytes, content);
    ::close(fd);
    if (error != 0) return 0;
    pugi::xml_document document;
    if (!document.load_buffer(content.data(), content.size())) return 0;
    const pugi::xml_node root = document.document_element();
    if (!SameText(root.name(), "SnDentalOrder")) return 0;
    const pugi::xml_node dateTime = root.child("DateTime");
    if (!dateTime) return 0;
    return IoScanIsoDateTime(dateTime.text().get());
}

}  // namespace orbenta
