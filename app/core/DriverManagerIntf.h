// What the application core needs of the X-ray driver manager: the package folder and opening
// and closing it with the stages. The driver manager itself belongs to the acquisition host.
#pragma once

#include <string>

namespace orbenta {

class IDriverManager {
public:
    virtual ~IDriverManager() = default;
    virtual void SetPackageFolder(const std::string& Folder) = 0;
    virtual void SetActive(bool Active) = 0;
};

}  // namespace orbenta
