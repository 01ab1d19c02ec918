#include "app/help/HtmlHelpViewer.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWhatsThis>

#include "foundation/lang/HvxLang.h"
#include "foundation/lang/HvxLangIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

const QString DefaultTopic = "index.html";
const QString IndexPage = "keywords.html";

// A page name from the map: a plain file name of the help folder, nothing that climbs out of it.
bool IsPlainPageName(const QString& Page)
{
    return !Page.isEmpty() && !Page.contains('/') && !Page.contains('\\') && Page != "." && Page != "..";
}

}  // namespace

std::string HelpFileFor(const std::string& HelpRoot, const std::string& LangAbbrev)
{
    for (const QString& lang : {QString::fromStdString(LangAbbrev).toLower(), QString("enu")}) {
        const QString folder = QDir(QString::fromStdString(HelpRoot)).filePath("Orbenta_" + lang);
        if (QFileInfo(folder + "/" + DefaultTopic).isFile()) return folder.toStdString();
    }
    return {};
}

THTMLHelpViewer::THTMLHelpViewer(std::string HelpFile) : helpFile_(std::move(HelpFile)) {}

THTMLHelpViewer::~THTMLHelpViewer() { SoftShutDown(); }

std::vector<std::string> THTMLHelpViewer::GetHelpStrings(const std::string& Keyword) const
{
    return {GetViewerName() + ": " + Keyword};
}

void THTMLHelpViewer::Initialize()
{
    if (initialized_) return;
    contexts_.clear();
    keywords_.clear();
    // Read from the file itself each time: a cache keyed on the file's size and time would keep
    // an older map that an update rewrote with the same length.
    try {
        const TMemIniFile map(QDir(QString::fromStdString(helpFile_)).filePath("contexts.ini").toStdString());
        TStringList keys;
        map.ReadSection("Contexts", keys);
        for (int i = 0; i < keys.Count(); ++i) {
            bool number = false;
            const int32_t context = QString::fromStdString(keys[i]).toInt(&number);
            const QString page = QString::fromStdString(map.ReadString("Contexts", keys[i], ""));
            if (number && IsPlainPageName(page)) contexts_[context] = page;
        }
        map.ReadSection("Keywords", keys);
        for (int i = 0; i < keys.Count(); ++i) {
            const QString page = QString::fromStdString(map.ReadString("Keywords", keys[i], ""));
            if (IsPlainPageName(page)) keywords_[QString::fromStdString(keys[i]).toLower()] = page;
        }
    } catch (const Exception&) {
        // An unreadable map leaves the help with its start page, as a missing one does.
        contexts_.clear();
        keywords_.clear();
    }
    initialized_ = true;
}

QTextBrowser* THTMLHelpViewer::Browser()
{
    if (!browser_) {
        browser_ = new QTextBrowser;
        browser_->setAttribute(Qt::WA_DeleteOnClose);
        browser_->setObjectName("HelpWindow");
        browser_->setOpenExternalLinks(true);
        browser_->setSearchPaths({QString::fromStdString(helpFile_)});
        browser_->resize(720, 560);
        QObject::connect(browser_, &QTextBrowser::sourceChanged, browser_, [b = browser_.data()] {
            b->setWindowTitle(b->documentTitle());
        });
    }
    return browser_;
}

void THTMLHelpViewer::Display(const QString& Page)
{
    QTextBrowser* browser = Browser();
    // The window that asks for help (a modal dialog first) owns the help window: the window
    // manager keeps it above its owner, and a dialog's modality does not block it. It closes with
    // its owner.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    if (owner == browser) owner = nullptr;
    if (owner != nullptr && browser->parentWidget() != owner) browser->setParent(owner, Qt::Window);
    browser->setSource(QUrl::fromLocalFile(QDir(QString::fromStdString(helpFile_)).filePath(Page)));
    browser->show();
    browser->raise();
    browser->activateWindow();
}

QString THTMLHelpViewer::PageOfContext(int32_t Context) const
{
    const auto found = contexts_.find(Context);
    return found == contexts_.end() ? QString() : found->second;
}

void THTMLHelpViewer::ShowTableOfContents()
{
    Initialize();
    Display(DefaultTopic);
}

void THTMLHelpViewer::ShowKeyword(const std::string& Keyword)
{
    Initialize();
    Display(DefaultTopic);
    const auto found = keywords_.find(QString::fromStdString(Keyword).toLower());
    Display(found == keywords_.end() ? IndexPage : found->second);
}

void THTMLHelpViewer::ShowContext(int32_t Context)
{
    Initialize();
    Display(DefaultTopic);
    const QString page = PageOfContext(Context);
    if (!page.isEmpty()) Display(page);
}

void THTMLHelpViewer::ShowTopic(const std::string& Topic)
{
    Initialize();
    const QString page = QString::fromStdString(Topic) + ".html";
    if (IsPlainPageName(page)) Display(page);
}

void THTMLHelpViewer::ShowContextPopup(int32_t Context)
{
    if (Context == 0) return;
    Initialize();
    const QString page = PageOfContext(Context);
    if (page.isEmpty()) return;
    QFile file(QDir(QString::fromStdString(helpFile_)).filePath(page));
    if (!file.open(QIODevice::ReadOnly)) return;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    // The pop-up shows the page's text as plain text: no links or pictures in a tool tip.
    QWhatsThis::showText(QCursor::pos(), document.toPlainText().toHtmlEscaped().replace('\n', "<br>"));
}

void THTMLHelpViewer::SoftShutDown()
{
    if (browser_) browser_->close();
    QWhatsThis::hideText();
}

void THTMLHelpViewer::ShutDown()
{
    SoftShutDown();
    initialized_ = false;
}

QWidget* THTMLHelpViewer::HelpWindow() const { return browser_; }

QString THTMLHelpViewer::CurrentPage() const
{
    return browser_ ? QFileInfo(browser_->source().toLocalFile()).fileName() : QString();
}

namespace {

// Finds the help pages at the first request, in the language the program's texts then have.
class TProgramHelp : public IHelpViewer {
public:
    void ShowKeyword(const std::string& Keyword) override { Viewer().ShowKeyword(Keyword); }
    void ShowContext(int32_t Context) override { Viewer().ShowContext(Context); }
    void ShowContextPopup(int32_t Context) override { Viewer().ShowContextPopup(Context); }

private:
    THTMLHelpViewer& Viewer()
    {
        if (!viewer_) {
            const LANGID lang = GlobalLangManager ? LangIdOfLocale(GlobalLangManager->GetLocaleId()) : 0x0009;
            viewer_ = std::make_unique<THTMLHelpViewer>(
                HelpFileFor(ProgramDataFolder() + "/help", LangAbbrevName(lang)));
        }
        return *viewer_;
    }
    std::unique_ptr<THTMLHelpViewer> viewer_;
};

}  // namespace

IHelpViewer& ProgramHelp()
{
    static TProgramHelp help;
    return help;
}

}  // namespace orbenta
