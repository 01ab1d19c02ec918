#include "platform/rtl/Exceptions.h"

#include <cstring>

namespace orbenta {

EFOpenError EFOpenError::ForFile(const std::string& fileName, const std::string& systemError)
{
    return EFOpenError("Cannot open file \"" + fileName + "\". " + systemError);
}

EFCreateError EFCreateError::ForFile(const std::string& fileName, const std::string& systemError)
{
    return EFCreateError("Cannot create file \"" + fileName + "\". " + systemError);
}

EListError EListError::IndexOutOfBounds(long long index)
{
    return EListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string SysErrorMessage(int errorCode)
{
    char buffer[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("System error ") + std::to_string(errorCode);
}

std::string ExceptionText(std::exception_ptr Thrown)
{
    try {
        std::rethrow_exception(Thrown);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace orbenta
