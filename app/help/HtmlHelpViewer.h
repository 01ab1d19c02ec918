// The program's help: HTML pages of our own, one folder per language ("the help file"), shown in
// a help window with a browser. Help contexts and keywords map to pages through the folder's
// "contexts.ini" (sections "Contexts": number=page, "Keywords": keyword=page); "index.html" is the
// default topic and "keywords.html" the index. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/HelpViewerIntf.h"

class QTextBrowser;
class QWidget;

namespace orbenta {

// The help folder of a language: <HelpRoot>/Orbenta_<lang> (<lang> the language's three-letter
// abbreviation, "enu", "deu"...), or the English one when the language has none. Empty when
// neither exists.
std::string HelpFileFor(const std::string& HelpRoot, const std::string& LangAbbrev);

// The program's help: the pages of the installation's help folder in the language of the
// program's texts, found at the first request (the language is chosen during the start-up).
IHelpViewer& ProgramHelp();

class THTMLHelpViewer : public IHelpViewer {
public:
    explicit THTMLHelpViewer(std::string HelpFile);
    ~THTMLHelpViewer() override;
    THTMLHelpViewer(const THTMLHelpViewer&) = delete;
    THTMLHelpViewer& operator=(const THTMLHelpViewer&) = delete;

    const std::string& HelpFile() const { return helpFile_; }

    std::string GetViewerName() const { return {}; }
    // The viewer takes every keyword.
    int32_t UnderstandsKeyword(const std::string&) const { return 1; }
    // One entry: the viewer's (empty) name, ": " and the keyword.
    std::vector<std::string> GetHelpStrings(const std::string& Keyword) const;

    void ShowTableOfContents();
    // The default topic, then the keyword's page; the index when the keyword is unknown.
    void ShowKeyword(const std::string& Keyword) override;
    // The default topic, then the context's page (context 0: the default topic alone).
    void ShowContext(int32_t Context) override;
    // The page <Topic>.html.
    void ShowTopic(const std::string& Topic);
    // A context's page as a small pop-up at the mouse, for "What's this?"; nothing for 0.
    void ShowContextPopup(int32_t Context) override;

    // Closes the help window.
    void SoftShutDown();
    // SoftShutDown, and forgets the page map: the next request reads it again.
    void ShutDown();

    bool Initialized() const { return initialized_; }
    // The help window while it is open, for the main window's placement (and tests).
    QWidget* HelpWindow() const;
    // The page the window shows.
    QString CurrentPage() const;

private:
    void Initialize();
    QTextBrowser* Browser();
    void Display(const QString& Page);
    QString PageOfContext(int32_t Context) const;

    std::string helpFile_;
    bool initialized_ = false;
    std::map<int32_t, QString> contexts_;
    std::map<QString, QString> keywords_;  // keys in lower case
    QPointer<QTextBrowser> browser_;
};

}  // namespace orbenta
