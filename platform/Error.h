#pragma once
// Errors of the whole program: an exception carrying a message and a type name.
// The type name is what a user sees in front of the message where a message
// names the error's kind (the connection failure at start-up, for one).
#include <stdexcept>
#include <string>

namespace velmora {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual const char* TypeName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }
};

// A text that is not the number it should be. The message is worded as the
// ERP's users have always read it: "'<text>' is not a valid integer value".
class ConversionError : public Error {
public:
    explicit ConversionError(const std::string& message) : Error(message) {}
    const char* TypeName() const noexcept override { return "EConvertError"; }
};

// An error that abandons the current pass without any message of its own
// (the printing step raises it after telling the user what is missing).
class SilentAbort : public Error {
public:
    SilentAbort() : Error("Operation aborted") {}
    const char* TypeName() const noexcept override { return "EAbort"; }
};

}   // namespace velmora
