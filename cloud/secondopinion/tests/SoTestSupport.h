// Shared by the analysis cache and overlay tests: a text measurer whose extents do not depend on
// the machine's fonts, the program log's image lines, and query replies in the service's JSON.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cloud/secondopinion/SoTextMeasurer.h"
#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/util/LogCategories.h"

namespace orbenta::so_test {

// 7 pixels per character, 14 high, in any font.
class TFixedMeasurer : public ISoTextMeasurer {
public:
    QSize Extent(const QFont&, const QString& Text) const override { return {7 * int(Text.size()), 14}; }
};

// Installs the fixed measurer while it lives.
class TFixedMeasurerScope {
public:
    TFixedMeasurerScope() : previous_(SetSoTextMeasurer(std::make_unique<TFixedMeasurer>())) {}
    ~TFixedMeasurerScope() { SetSoTextMeasurer(std::move(previous_)); }

private:
    std::unique_ptr<ISoTextMeasurer> previous_;
};

class TImageLog final : public THvxInterfacedObject, public IApplicationLog {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override {
        return QueryInterfaceOf<IApplicationLog>(this, iid, obj);
    }
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool) override {
        if (Category == lcImage) Lines.push_back(std::to_string(Level) + " " + Text);
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}
    std::vector<std::string> Lines;
};

// Makes the log the program's log while it lives.
class TImageLogScope {
public:
    TImageLogScope() : log_(MakeIntf<TImageLog>()), previous_(ApplicationBaseCore) {
        core_.ApplicationLog = log_;
        ApplicationBaseCore = &core_;
    }
    ~TImageLogScope() { ApplicationBaseCore = previous_; }
    std::vector<std::string>& Lines() { return log_->Lines; }

private:
    IntfPtr<TImageLog> log_;
    TApplicationBaseCore core_;
    TApplicationBaseCore* previous_;
};

// A query reply of an image of Width x Height pixels with the findings and tooth parts given as
// JSON texts.
inline std::string QueryReply(int Width, int Height, const std::vector<std::string>& Findings,
                              const std::string& ToothParts = "[]") {
    std::string List;
    for (const std::string& F : Findings) List += (List.empty() ? "" : ", ") + F;
    return R"({"result": {"request_id": "r-1", "is_completed": true, "width": )" + std::to_string(Width) +
           R"(, "height": )" + std::to_string(Height) + R"(, "annotations": [)" + List +
           R"(], "toothparts": )" + ToothParts + "}}";
}

}  // namespace orbenta::so_test
