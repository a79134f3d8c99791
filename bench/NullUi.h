#pragma once
// The window of a benchmark: it shows nothing and keeps nothing, so that what
// is measured is the engine, not a recording test double. Shared by the
// Linux bench and the Windows program's count (bench/windows/).
#include <chrono>
#include <string>
#include <thread>

#include "monitor/UserInterface.h"

namespace velmora::bench {

class NullUi : public UserInterface {
public:
    void ShowMessage(const std::string&, const std::string&, Icon) override {}
    bool AskYesNo(const std::string&) override { return false; }
    void Pump() override {}
    // A wait takes its time, as the real window's does (it answers messages
    // meanwhile, but the pass stands still).
    void Wait(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    // The engine's own clock stands still unless a benchmark moves it: a
    // drain is measured whole, not cut into ticks by the pass's time budget.
    // With realClock it is the system's, as the window's is: the budget
    // cuts a drain into slices as it does in the program.
    std::chrono::steady_clock::time_point Now() const override {
        return realClock ? std::chrono::steady_clock::now() : now_;
    }
    bool realClock = false;
    void MoveClock(std::chrono::steady_clock::duration by) { now_ += by; }
    void SetTimerEnabled(bool on) override { timer_ = on; }
    bool TimerEnabled() const override { return timer_; }
    void MostraArquivo(const std::string&) override {}
    void ShowCounters(const Contadores&) override {}
    void ShowVersion(const std::string&) override {}
    void ShowStatus(const std::string&) override {}
    void ShowPending(const std::vector<PendingLine>&, int) override {}
    void AnnounceAlarm(const std::string&) override {}
    void MostraMensagem(const std::string&, bool, bool) override {}
    void CloseBoxes() override {}
    void ShowFileText(const std::string&, const std::string&) override {}
    void CloseAndQuit() override { closed = true; }
    bool closed = false;   // the engine ended the program

private:
    bool timer_ = false;
    std::chrono::steady_clock::time_point now_{};
};

// The timer's interval: the engine's clock moves by it between two idle ticks.
inline constexpr std::chrono::seconds kTick{5};
// Idle ticks before the measured ones: the first makes the trees, the next
// two list the empty return folders until their stamps are trusted.
inline constexpr int kSettlingTicks = 3;

}   // namespace velmora::bench
