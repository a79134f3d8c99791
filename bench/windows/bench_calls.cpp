// What the Windows program's cycle asks of the share, in calls on the
// exchange tree (platform/CallCount.h), the Linux bench's row 3b and 3c for
// the 32-bit program: bench_monitor runs it under Wine against the loopback
// server, with a database it prepared (its emitting companies, the records
// of the first one's results) and a busy folder of results waiting outside
// the tree.
//
//   bench_calls.exe <database> <root> <ticks> <busy folder>
//
// Prints "key=value" lines: the calls per company and idle tick over `ticks`
// ticks five seconds apart on the engine's clock once the folders settled;
// the floor, one look at each return folder; the calls of one busy tick, in
// which the busy folder's results have arrived for the first company.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/NullUi.h"
#include "monitor/Monitor.h"
#include "platform/CallCount.h"
#include "platform/FileSystem.h"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

// The company whose results the busy folder holds, the first of the
// database (bench_monitor's kCnpj).
const std::string kBusyCompany = "12345678000199";

// A message box of the engine (the database that cannot be opened, say) is
// told on the standard error: nobody is there to read it.
class TellingUi : public NullUi {
public:
    void ShowMessage(const std::string& title, const std::string& text, Icon) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
};

size_t FilesIn(const fs::path& folder) {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) ++files;
    return files;
}

int Run(const std::string& database, const std::string& root, int ticks, const std::string& busy) {
    TellingUi ui;
    Monitor monitor(ui);
    monitor.ConectaBanco(database);
    auto tick = [&] {
        ui.MoveClock(kTick);
        monitor.ProcessaEmpresas();
    };
    for (int k = 0; k < kSettlingTicks; ++k) tick();
    std::vector<std::string> companies;
    for (const auto& entry : fs::directory_iterator(fs::path(root)))
        if (entry.is_directory()) companies.push_back(entry.path().filename().string());
    const double count = static_cast<double>(companies.size());

    uint64_t start = platform::CountedCalls().fileSystem;
    for (int k = 0; k < ticks; ++k) tick();
    const double idle = static_cast<double>(platform::CountedCalls().fileSystem - start) / (count * ticks);
    start = platform::CountedCalls().fileSystem;
    size_t listed = 0;
    for (const std::string& cnpj : companies) listed += platform::ListFiles(root + cnpj + "\\Retorno\\", "*").size();
    const double floor = static_cast<double>(platform::CountedCalls().fileSystem - start) / count;
    if (listed != 0) throw std::runtime_error("the return folders are not empty");

    // The results arrive, put in place by a rename, as the transmitter does.
    const fs::path retorno = fs::path(root) / kBusyCompany / "Retorno";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(busy))) {
        fs::rename(entry.path(), retorno / entry.path().filename());
        ++files;
    }
    start = platform::CountedCalls().fileSystem;
    tick();
    const uint64_t busyTick = platform::CountedCalls().fileSystem - start;
    if (FilesIn(retorno) != 0 || FilesIn(retorno / "OK") != static_cast<size_t>(files))
        throw std::runtime_error("the busy tick did not file every result");
    std::printf("companies=%zu\nidle_calls=%.3f\nfloor_calls=%.3f\nbusy_files=%d\nbusy_calls=%llu\n", companies.size(),
                idle, floor, files, static_cast<unsigned long long>(busyTick));
    return 0;
}

}   // namespace
}   // namespace velmora::bench

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_calls <database> <root> <ticks> <busy folder>\n");
        return 2;
    }
    try {
        return velmora::bench::Run(argv[1], argv[2], std::stoi(argv[3]), argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calls: %s\n", e.what());
        return 1;
    } catch (const velmora::ProgramEnd&) {
        std::fprintf(stderr, "bench_calls: the engine ended the program\n");
        return 1;
    }
}
