// Where the program's help requests go: the help viewer that the window layer installs in the
// application core. The core itself shows no windows.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// What help is asked for: a form's or control's help keyword and help context.
struct THelpSubject {
    std::string HelpKeyword;
    int32_t HelpContext = 0;
};

class IHelpViewer {
public:
    virtual ~IHelpViewer() = default;
    // The topic of a keyword; the index when the keyword is not found.
    virtual void ShowKeyword(const std::string& Keyword) = 0;
    // The topic of a help context; 0 is the help file's default topic.
    virtual void ShowContext(int32_t Context) = 0;
    // A context's topic as a small pop-up at the pointer ("What's this?"); nothing for 0.
    virtual void ShowContextPopup(int32_t Context) = 0;
};

}  // namespace orbenta
