// The console's ways with the terminal: one-line texts, the causes of system
// errors, questions asked on the terminal, and the progress bar.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace console {

// `text` on one line: its line breaks and tabs become blanks, runs of blanks
// one blank, and blanks at its ends go.
std::string OneLine(const char* text);

// What errno `error` says, as a report line says it: "no such file or
// directory", "permission denied", "no space left on device".
std::string CauseOf(int error);

// One answer of a question asked on the terminal: the key that gives it,
// the word shown for it, and the answer.
struct Choice {
    char key;
    const char* label;
    int answer;
};

// Asks on the terminal: `prompt` and the choices (with the default's key in
// capitals) on standard error, the answer from standard input, again until a
// line starts with a choice's key (either case). Enter or the end of input
// takes choices[fallback].
int AskOnTerminal(const std::string& prompt, const std::vector<Choice>& choices, size_t fallback);

// Asks for a line: `prompt` with `fallback` in brackets; Enter or the end of
// input takes `fallback`.
std::string AskLineOnTerminal(const std::string& prompt, const std::string& fallback);

// The bar's line for a job at `percent` that has done `bytes` in `seconds`:
// the name, a bar, the percentage, the speed in MB/s and the time left, in at
// most `width` - 1 columns.
std::string ProgressText(const std::string& name, int percent, double bytes, double seconds,
                         int width);

// A one-line bar on standard error while a job runs, when standard error is a
// terminal and the job has run longer than a second; erased when it ends.
class ProgressBar {
  public:
    // A job on `name`, `total` bytes of input, starts now.
    void Start(const std::string& name, long long total);
    void Show(int percent);
    // Takes the bar off its line (before anything else is written there).
    void Erase();
    // The job has ended: the bar goes.
    void Stop();

  private:
    bool enabled_ = false;
    bool drawn_ = false;
    std::string name_;
    long long total_ = 0;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace console
