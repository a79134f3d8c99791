#pragma once
// What the tests take from third_party/: the official MDF-e schemas and the
// real 32-bit Firebird clients the Windows program is tested with. A client
// is handed out only once its bytes are the ones its README names, so a
// file replaced or damaged in a clone fails the test that wanted it, by
// name, instead of testing some other library.
#include <string>

namespace velmora::test {

// The folder of the MDF-e 3.00 schemas, with a trailing separator.
std::string MdfeSchemaFolder();

enum class WindowsClient { Firebird406, Firebird256 };

// The path of that client's fbclient.dll; throws std::runtime_error when it
// is missing or its SHA-256 is not the expected one.
std::string WindowsClientLibrary(WindowsClient client = WindowsClient::Firebird406);

// The reason that client cannot be used, or "" when it can.
std::string WhyNoWindowsClient(WindowsClient client = WindowsClient::Firebird406);

// The SHA-256 of a file's bytes in lower-case hexadecimal; "" when it
// cannot be read.
std::string Sha256OfFile(const std::string& path);

}   // namespace velmora::test
