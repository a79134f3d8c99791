#pragma once
// What the journal's tests read back: the lines and files of a journal
// folder, the minute a line should show.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/Journal.h"
#include "tests/platform/Helpers.h"

namespace velmora::platform {

namespace fs = std::filesystem;

inline std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

inline std::string LocalMinute(std::time_t when) {
    const std::tm local = test::LocalTm(when);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The journal is one per process: every test leaves it closed.
class JournalFixture : public ::testing::Test {
protected:
    void TearDown() override { journal::Close(); }
};

}   // namespace velmora::platform
