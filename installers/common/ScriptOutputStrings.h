// The line collector that carries what outside tools print and the lines of an upgrade run.
#pragma once

#include <string>

#include "platform/rtl/StringList.h"

namespace orbenta {

class TScriptOutputStrings {
public:
    // Lines is the caller's and must outlive the collector.
    explicit TScriptOutputStrings(TStringList& Lines) : lines_(Lines) {}
    virtual ~TScriptOutputStrings() = default;

    // Writes Prefix + Text; with Wrap on, a longer line (when the prefix is shorter than Width)
    // goes out in pieces of Width characters, each later piece again led by the prefix.
    void AddLine(const std::string& Text);

    std::string Prefix;
    std::string Indent = "  ";
    bool Wrap = false;
    int Width = 80;

protected:
    // One finished line; a derived collector may send it elsewhere.
    virtual void WriteLine(const std::string& Line);
    TStringList& Lines() { return lines_; }

private:
    TStringList& lines_;
};

}  // namespace orbenta
