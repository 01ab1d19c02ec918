// The runtime's standard exception classes, with the standard messages callers and tests rely on.
#pragma once

#include <exception>
#include <string>

namespace orbenta {

// Root of every exception the system raises on purpose. `Message` is the user-facing text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    // The bare class name ("EReadError"), as messages and logs show it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

    std::string Message;
};

// Declares an exception class that inherits its base's constructors and reports its own name.
#define OB_DECLARE_EXCEPTION(Name, Base)                                          \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        const char* ClassName() const noexcept override { return #Name; }         \
    }

OB_DECLARE_EXCEPTION(EConvertError, Exception);
OB_DECLARE_EXCEPTION(EStreamError, Exception);
OB_DECLARE_EXCEPTION(EFilerError, EStreamError);
OB_DECLARE_EXCEPTION(ENotSupported, Exception);
// An object is not of the class an operation needs.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception("Invalid class typecast") {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EInvalidCast"; }
};

class EReadError : public EFilerError {
public:
    EReadError() : EFilerError("Stream read error") {}
    using EFilerError::EFilerError;
    const char* ClassName() const noexcept override { return "EReadError"; }
};

class EWriteError : public EFilerError {
public:
    EWriteError() : EFilerError("Stream write error") {}
    using EFilerError::EFilerError;
    const char* ClassName() const noexcept override { return "EWriteError"; }
};

// "Cannot open file "<name>". <system error>"
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
    static EFOpenError ForFile(const std::string& fileName, const std::string& systemError);
    const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// "Cannot create file "<name>". <system error>"
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
    static EFCreateError ForFile(const std::string& fileName, const std::string& systemError);
    const char* ClassName() const noexcept override { return "EFCreateError"; }
};

// The silent exception: it ends an operation, and no handler shows it to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EAbort"; }
};

class EInvalidPointer : public Exception {
public:
    EInvalidPointer() : Exception("Invalid pointer operation") {}
    const char* ClassName() const noexcept override { return "EInvalidPointer"; }
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EOutOfMemory"; }
};

// "List index out of bounds (<index>)"
class EListError : public Exception {
public:
    using Exception::Exception;
    static EListError IndexOutOfBounds(long long index);
    const char* ClassName() const noexcept override { return "EListError"; }
};

// Text of the last system error (errno), as the runtime appends it to file errors.
std::string SysErrorMessage(int errorCode);

// The message of a caught exception: what() of a std::exception, else "unknown exception". Used
// where code of another library (a plug-in) may throw anything.
std::string ExceptionText(std::exception_ptr Thrown);

}  // namespace orbenta
