/*
 * Gives window tests a record of what their windows receive. Windows of the class registered here
 * put each message into one process-wide log before answering it, and tests read that log whole or
 * filtered by message. Pump empties the queue so that posted messages reach the procedure too. The
 * log and createAnswer outlive a single test, so tests reset them before relying on them.
 */
#include "support.h"

#include <unistd.h>

namespace usertest {

LRESULT createAnswer = 0;

std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

// Returns copies, so a result stays usable after Log().clear().
std::vector<Received> LogOf(UINT message) {
    std::vector<Received> found;
    for (const Received& entry : Log()) {
        if (entry.message == message) {
            found.push_back(entry);
        }
    }
    return found;
}

namespace {

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Received{window, message, wParam, lParam});
    if (message == WM_CREATE && createAnswer != 0) {
        return createAnswer;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

const char* RecordingClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 16;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "RecordingWindow";
        // A failed registration leaves the flag false, and the next call tries again.
        registered = RegisterClass(&wc) != 0;
    }
    return "RecordingWindow";
}

HWND MakeRecordingWindow(DWORD style) {
    HWND window = CreateWindow(RecordingClass(), "Recording", style, 10, 10, 300, 200, nullptr,
                               nullptr, GetProgramInstance(), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

void Pump(HACCEL accelerators, HWND main) {
    MSG msg;
    // PeekMessage lets Qt work every few milliseconds; three idle rounds with
    // a pause between them leave nothing behind.
    for (int idle = 0; idle < 3;) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ++idle;
            usleep(5000);
            continue;
        }
        idle = 0;
        if (msg.message == WM_QUIT) {
            // PM_REMOVE has taken the quit message off the queue; posting it again keeps it, with
            // its exit code, for the next loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (accelerators != nullptr && TranslateAccelerator(main, accelerators, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace usertest
