// One-line texts, error causes, questions on the terminal and the bar.
#include "console/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace console {
namespace {

// The bar waits this long before it shows, so that short jobs leave no trace.
constexpr double BAR_DELAY_SECONDS = 1.0;
// Stands in when stderr is no terminal or reports a width of zero.
constexpr int DEFAULT_COLUMNS = 80;
constexpr int BAR_CELLS_MIN = 10;

// Asks about stderr, since that is where the bar is drawn; stdout may be redirected while the bar
// still shows.
int TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return DEFAULT_COLUMNS;
}

// Rounds to the nearest second before splitting, so 59.6 becomes 60 and shows as "1:00", not
// "0:60". 3725 shows as "1:02:05"; a negative time counts as zero.
std::string Duration(double seconds) {
    long total = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// A typed line without its line end and the blanks around it.
std::string Trimmed(const char* line) {
    std::string text = line;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    return text.substr(first);
}

}  // namespace

// Blanks are only remembered, and one is written when the next visible character arrives. Leading
// and trailing blanks therefore vanish: "  a\r\n b " becomes "a b". Null gives an empty line.
std::string OneLine(const char* text) {
    std::string line;
    bool blank = false;
    for (const char* p = text == nullptr ? "" : text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += ' ';
            blank = false;
        }
        line += c;
    }
    return line;
}

// Lowers the first letter so that the text can follow a colon, as in "no such file or directory".
// Two capitals at the start are taken for an abbreviation and kept.
std::string CauseOf(int error) {
    std::string cause = std::strerror(error);
    if (!cause.empty() && std::isupper(static_cast<unsigned char>(cause[0])) &&
        !(cause.size() > 1 && std::isupper(static_cast<unsigned char>(cause[1])))) {
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    }
    return cause;
}

// fallback must be a valid index into choices: its key is shown as a capital, and its answer is
// returned for an empty line or at the end of input.
int AskOnTerminal(const std::string& prompt, const std::vector<Choice>& choices, size_t fallback) {
    std::string keys;
    for (size_t i = 0; i < choices.size(); ++i) {
        keys += i == 0 ? "" : ", ";
        const char key =
            i == fallback
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(choices[i].key)))
                : choices[i].key;
        keys += std::string(1, key) + " " + choices[i].label;
    }
    for (;;) {
        std::fprintf(stderr, "%s [%s; Enter: %s] ", prompt.c_str(), keys.c_str(),
                     choices[fallback].label);
        std::fflush(stderr);
        char line[256];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fputc('\n', stderr);
            return choices[fallback].answer;
        }
        const std::string typed = Trimmed(line);
        if (typed.empty()) {
            return choices[fallback].answer;
        }
        // Only the first character counts, so "Yes" picks the choice with key 'y'. A character
        // that fits no choice asks again.
        const int key = std::tolower(static_cast<unsigned char>(typed[0]));
        for (const Choice& choice : choices) {
            if (std::tolower(static_cast<unsigned char>(choice.key)) == key) {
                return choice.answer;
            }
        }
    }
}

std::string AskLineOnTerminal(const std::string& prompt, const std::string& fallback) {
    std::fprintf(stderr, "%s [%s] ", prompt.c_str(), fallback.c_str());
    std::fflush(stderr);
    char line[4096];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        // No Enter was typed at the end of input, so the cursor is moved off the prompt here.
        std::fputc('\n', stderr);
        return fallback;
    }
    const std::string typed = Trimmed(line);
    return typed.empty() ? fallback : typed;
}

// Fills width - 1 columns. With width 80, 50 percent, 10 MB and 5 seconds, the tail takes 26
// columns and leaves a room of 53; a name of 7 characters uses 10 with its blank and the brackets,
// so the bar has 43 cells, 21 of them filled.
std::string ProgressText(const std::string& name, int percent, double bytes, double seconds,
                         int width) {
    if (percent < 0) {
        percent = 0;
    }
    if (percent > 100) {
        percent = 100;
    }
    char tail[96];
    const double rate = seconds > 0 ? bytes / seconds / 1e6 : 0;
    if (percent > 0) {
        // Assumes the pace so far holds: 25 percent after 10 seconds leaves 10 * 75 / 25 = 30
        // seconds. Percent 0 would divide by zero, so it shows no time left.
        const double left = seconds * (100 - percent) / percent;
        std::snprintf(tail, sizeof tail, " %3d%%  %.1f MB/s  %s left", percent, rate,
                      Duration(left).c_str());
    } else {
        std::snprintf(tail, sizeof tail, " %3d%%  %.1f MB/s", percent, rate);
    }
    const int room = width - 1 - static_cast<int>(std::strlen(tail));
    // The name and a blank, the bar in brackets: the name gives way first,
    // from its start, so that the bar keeps its smallest width.
    std::string shown = name;
    // The 3 is the blank after the name and the two brackets.
    const int nameRoom = room - BAR_CELLS_MIN - 3;
    if (static_cast<int>(shown.size()) > nameRoom) {
        shown = nameRoom > 3
                    ? "..." + shown.substr(shown.size() - static_cast<size_t>(nameRoom - 3))
                    : std::string();
    }
    const int used = shown.empty() ? 2 : static_cast<int>(shown.size()) + 3;
    // On a very narrow terminal the difference goes negative; as a size_t it would ask for a huge
    // string.
    const int cells = std::max(room - used, 0);
    const int filled = cells * percent / 100;
    std::string line = shown.empty() ? "" : shown + " ";
    line += "[" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(cells - filled), ' ') + "]";
    return line + tail;
}

void ProgressBar::Start(const std::string& name, long long total) {
    enabled_ = isatty(STDERR_FILENO) != 0;
    drawn_ = false;
    name_ = name;
    total_ = total;
    // No real percent equals -1, so the first one is never taken for a repeat.
    lastPercent_ = -1;
    start_ = std::chrono::steady_clock::now();
}

void ProgressBar::Show(int percent) {
    if (!enabled_ || percent == lastPercent_) {
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Returns before lastPercent_ is set, so a percent that came too early can still be drawn when
    // it is shown again.
    if (seconds < BAR_DELAY_SECONDS) {
        return;
    }
    lastPercent_ = percent;
    const double bytes = static_cast<double>(total_) * percent / 100.0;
    const std::string text = ProgressText(name_, percent, bytes, seconds, TerminalColumns());
    // The carriage return goes back over the old bar, and the escape sequence clears what a longer
    // old line left behind.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

// Forgetting the last percent lets Show draw the same value again after other text has been
// printed in between. Nothing is written if no bar is on the screen.
void ProgressBar::Erase() {
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
        lastPercent_ = -1;
    }
}

void ProgressBar::Stop() {
    Erase();
    enabled_ = false;
}

}  // namespace console
