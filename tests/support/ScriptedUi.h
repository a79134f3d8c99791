#pragma once
// A user interface for tests: records every message, question, label, status
// line and timer change, answers questions from a script, and lets a test run code
// "from the message queue" at the next pump (a tick or a button press that
// arrives while a cycle runs).
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "monitor/UserInterface.h"

namespace velmora::test {

struct ShownMessage {
    std::string title;
    std::string text;
    Icon icon;
};

class ScriptedUi : public UserInterface {
public:
    void ShowMessage(const std::string& title, const std::string& text, Icon icon) override {
        messages.push_back({title, text, icon});
        RunNext(atMessage);
        RunQueued();
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        RunNext(atQuestion);
        RunQueued();
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Pump() override {
        ++pumps;
        RunQueued();
    }
    void Wait(std::chrono::milliseconds duration) override { slept += duration; }
    // A clock that stands still unless a wait or the test moves it.
    std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::time_point(slept + moved);
    }
    void MoveClock(std::chrono::milliseconds by) { moved += by; }
    void SetTimerEnabled(bool on) override {
        timer = on;
        timerChanges.push_back(on);
    }
    bool TimerEnabled() const override { return timer; }
    void MostraArquivo(const std::string& name) override {
        fileName = name;
        fileNames.push_back(name);
        if (!name.empty()) moved += perFile;
        if (!name.empty()) RunNext(atFileName);
    }
    void ShowCounters(const Contadores& c) override {
        counters = c;
        ++counterRedraws;
    }
    void ShowVersion(const std::string& text) override { version = text; }
    void ShowStatus(const std::string& line) override {
        status = line;
        statuses.push_back(line);
    }
    void ShowPending(const std::vector<PendingLine>& lines, int alarms) override {
        pending = lines;
        pendingAlarms = alarms;
        ++pendingRedraws;
    }
    void AnnounceAlarm(const std::string& text) override { balloons.push_back(text); }
    void MostraMensagem(const std::string& text, bool confirm, bool autoClose) override {
        notices.push_back(text);
        (void)confirm;
        (void)autoClose;
    }
    // The box open now returns as it would once closed (a question: No).
    void CloseBoxes() override { ++boxesClosed; }
    void ShowFileText(const std::string& title, const std::string& text) override { viewed.push_back({title, text}); }
    void CloseAndQuit() override { ++closed; }

    // Runs `action` at the next pump (as if its message were waiting).
    void Queue(std::function<void()> action) { queued.push_back(std::move(action)); }
    // Runs `action` while the next question waits for its answer.
    void AtQuestion(std::function<void()> action) { atQuestion.push_back(std::move(action)); }
    // Runs `action` while the next message box waits for its OK.
    void AtMessage(std::function<void()> action) { atMessage.push_back(std::move(action)); }
    // Runs `action` when the next file name is put on the window (the file
    // is in hand and not yet read).
    void AtFileName(std::function<void()> action) { atFileName.push_back(std::move(action)); }

    std::vector<ShownMessage> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::vector<std::string> notices;
    struct ViewedFile {
        std::string title;
        std::string text;
    };
    std::vector<ViewedFile> viewed;   // what the monitor's own viewer showed
    std::vector<std::string> fileNames;
    std::vector<bool> timerChanges;
    std::string fileName;
    std::string version;
    std::string status;
    std::vector<std::string> statuses;
    Contadores counters;
    int counterRedraws = 0;
    std::vector<PendingLine> pending;   // the "Pendências" list last shown
    int pendingAlarms = 0;
    int pendingRedraws = 0;
    std::vector<std::string> balloons;
    int pumps = 0;
    int closed = 0;
    int boxesClosed = 0;
    bool timer = false;
    std::chrono::milliseconds slept{0};
    std::chrono::milliseconds moved{0};   // the clock moved by the test, besides the waits
    // What each file taken up costs on the clock (a slow share): the clock
    // moves by it whenever a file's name is put on the window.
    std::chrono::milliseconds perFile{0};

private:
    void RunQueued() {
        std::deque<std::function<void()>> now;
        now.swap(queued);
        for (auto& action : now) action();
    }
    std::deque<std::function<void()>> queued;
    std::deque<std::function<void()>> atQuestion;
    std::deque<std::function<void()>> atMessage;
    std::deque<std::function<void()>> atFileName;
    static void RunNext(std::deque<std::function<void()>>& actions) {
        if (actions.empty()) return;
        auto action = std::move(actions.front());
        actions.pop_front();
        action();
    }
};

}   // namespace velmora::test
