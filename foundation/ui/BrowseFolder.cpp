#include "foundation/ui/BrowseFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

#include <vector>

namespace orbenta {

namespace {

template <typename String>
String ShortenParts(const String& Path, std::size_t Limit, typename String::value_type Separator,
                    const String& Filler)
{
    std::vector<String> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = Path.find(Separator, start);
        parts.push_back(Path.substr(start, end == String::npos ? String::npos : end - start));
        if (end == String::npos) break;
        start = end + 1;
    }
    if (Path.size() <= Limit || parts.size() <= 3) return Path;
    const auto joined = [&] {
        String result = parts[0];
        for (std::size_t i = 1; i < parts.size(); ++i) result += Separator + parts[i];
        return result;
    };
    parts[1] = Filler;
    String result = joined();
    while (result.size() > Limit && parts.size() > 3) {
        parts.erase(parts.begin() + 2);
        result = joined();
    }
    return result;
}

// Restores the showing flag however the browser ends.
class TShowingGuard {
public:
    explicit TShowingGuard(bool& Flag) : flag_(Flag) { flag_ = true; }
    ~TShowingGuard() { flag_ = false; }
    TShowingGuard(const TShowingGuard&) = delete;
    TShowingGuard& operator=(const TShowingGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

std::string ShortenPath(const std::string& Path, std::size_t Limit, char Separator, const std::string& Filler)
{
    return ShortenParts(Path, Limit, Separator, Filler);
}

std::wstring ShortenPath(const std::wstring& Path, std::size_t Limit, wchar_t Separator, const std::wstring& Filler)
{
    return ShortenParts(Path, Limit, Separator, Filler);
}

QString RootFolderPath(TSHFolders Folder)
{
    const auto location = [](QStandardPaths::StandardLocation Location) {
        return QStandardPaths::writableLocation(Location);
    };
    switch (Folder) {
    case TSHFolders::foDesktop:
    case TSHFolders::foDesktopDirectory:
        return location(QStandardPaths::DesktopLocation);
    case TSHFolders::foPersonal:
        return location(QStandardPaths::DocumentsLocation);
    case TSHFolders::foPrograms:
    case TSHFolders::foStartMenu:
    case TSHFolders::foStartup:
        return location(QStandardPaths::ApplicationsLocation);
    case TSHFolders::foFonts:
        return location(QStandardPaths::FontsLocation);
    case TSHFolders::foTemplates:
        return QDir::home().filePath("Templates");
    case TSHFolders::foMyComputer:
        return QDir::rootPath();
    default:
        return QDir::homePath();
    }
}

bool TBrowseFolder::Execute(QWidget* Owner)
{
    if (showing_) throw EBrowseDialogAlreadyShowing();
    TShowingGuard guard(showing_);

    QFileDialog browser(Owner, QString::fromStdString(Title), RootFolderPath(Folder));
    // Qt's own dialog: its selection signal is what the selection event reports.
    browser.setOption(QFileDialog::DontUseNativeDialog);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setFileMode(QFileDialog::Directory);
    browser.setAcceptMode(QFileDialog::AcceptOpen);

    const int32_t param = CallbackParam;
    QObject::connect(&browser, &QFileDialog::currentChanged, &browser, [this, &browser, param](const QString& path) {
        if (OnSelectionChanged) OnSelectionChanged(&browser, param, path.toStdString());
    });
    if (ShowFullPath) AddSelectionStatusLabel(browser);
    if (OnInitialized) OnInitialized(&browser, param);

    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty()) return false;
    const QFileInfo chosen(browser.selectedFiles().constFirst());
    Path = QDir::cleanPath(chosen.absoluteFilePath()).toStdString();
    DisplayName = chosen.fileName().isEmpty() ? Path : chosen.fileName().toStdString();
    return true;
}

QLabel* AddSelectionStatusLabel(QFileDialog& Browser)
{
    auto* status = new QLabel(&Browser);
    status->setObjectName("BrowseStatusLabel");
    status->setTextFormat(Qt::PlainText);
    if (auto* grid = qobject_cast<QGridLayout*>(Browser.layout()))
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&Browser, &QFileDialog::currentChanged, status, [status](const QString& Path) {
        status->setText(QString::fromStdString(ShortenPath(Path.toStdString(), TBrowseFolder::StatusPathLimit)));
    });
    return status;
}

void TBrowseFolder::SetSelectionPath(QFileDialog* Browser, const std::string& Path)
{
    if (!Browser) return;
    const QFileInfo info(QString::fromStdString(Path));
    Browser->setDirectory(info.absolutePath());
    Browser->selectFile(info.absoluteFilePath());
}

}  // namespace orbenta
