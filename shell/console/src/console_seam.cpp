// The job seam over the terminal.
#include "console/console_seam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/file_formats.h"
#include "jobcore/job_notes.h"
#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "platform/message_box_styles.h"

namespace console {
namespace {

// Answers the questions and messages of a running job on the terminal. A job calls through the
// function table CONSOLE_SEAM, which InstallConsoleSeam hands over, and the functions behind it
// write to standard error or ask the person. They share the one theConsole state: its subject,
// report level, start directory, bar and askOnTerminal flag steer what is worded, shown and asked.
// Where asking is not allowed, each question gives a fixed answer, so the job goes on without a
// person. Lines of the report go through Say, which filters them by weight and erases the bar
// before it writes.
ConsoleState theConsole;

// The messages about a failed call, which say its cause.
bool IsAboutFailedCall(const std::string& text) {
    // The marks are matched with their case, anywhere in the text. A message worded otherwise gets
    // no cause added in ReportedMessage.
    static const char* const MARKS[] = {"Can't ", "Read Failure", "Write Error", "Read Error",
                                        "actually wrote"};
    for (const char* mark : MARKS) {
        if (text.find(mark) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    // An empty `from` is found at every position, so the loop below would insert `to` without end.
    if (from.empty()) {
        return;
    }
    // The search goes on behind the inserted text, so a `to` that itself contains `from` is not
    // replaced again.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// "Total Parts Required: 7. Missing Parts: 2, 4" in the report's words.
bool MissingPartsText(std::string& text) {
    constexpr char REQUIRED[] = "Total Parts Required: ";
    constexpr char MISSING[] = ". Missing Parts: ";
    // Both marks must be there, else the text stays as it was and the caller goes on with it.
    if (!text.starts_with(REQUIRED)) {
        return false;
    }
    const size_t missing = text.find(MISSING);
    if (missing == std::string::npos) {
        return false;
    }
    const std::string total = text.substr(std::strlen(REQUIRED), missing - std::strlen(REQUIRED));
    const std::string parts = text.substr(missing + std::strlen(MISSING));
    // The comma decides between singular and plural: total "7" and parts "2, 4" give "missing
    // parts 2, 4 of 7; nothing written", parts "2" gives "missing part 2 of 7; nothing written".
    text = (parts.find(',') != std::string::npos ? "missing parts " : "missing part ") + parts +
           " of " + total + "; nothing written";
    return true;
}

// Built anew at each call, so it follows a change of subject: "a.uue" gives "tressil: a.uue: ", an
// empty subject just "tressil: ".
std::string Prefix() {
    const ConsoleState& console = TheConsole();
    return console.subject.empty() ? "tressil: " : "tressil: " + console.subject + ": ";
}

const char* ButtonName(int answer) {
    switch (answer) {
        case IDYES:
            return "Yes";
        case IDNO:
            return "No";
        case IDCANCEL:
            return "Cancel";
        case IDRETRY:
            return "Retry";
        case IDABORT:
            return "Abort";
        case IDIGNORE:
            return "Ignore";
        default:
            return "OK";
    }
}

// The mask takes off the icon and default-button bits before the button set is compared. A set not
// listed here becomes a lone OK, which Message treats as a statement and not as a question.
std::vector<Choice> ButtonChoices(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{'o', "OK", IDOK}, {'c', "Cancel", IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{'a', "Abort", IDABORT}, {'r', "Retry", IDRETRY}, {'i', "Ignore", IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{'y', "Yes", IDYES}, {'n', "No", IDNO}, {'c', "Cancel", IDCANCEL}};
        case MB_YESNO:
            return {{'y', "Yes", IDYES}, {'n', "No", IDNO}};
        case MB_RETRYCANCEL:
            return {{'r', "Retry", IDRETRY}, {'c', "Cancel", IDCANCEL}};
        default:
            return {{'o', "OK", IDOK}};
    }
}

// A question's text, shown line by line before it is asked.
void ShowLines(const char* text) {
    std::string line;
    for (const char* p = text;; ++p) {
        // The closing zero ends a line too, so a last line without a line break is still printed.
        // The CR and LF of one line end give an empty line between them, which is dropped like any
        // blank line.
        if (*p == '\0' || *p == '\r' || *p == '\n') {
            std::string shown = OneLine(line.c_str());
            if (!shown.empty()) {
                std::fprintf(stderr, "%s%s\n", Prefix().c_str(), shown.c_str());
            }
            line.clear();
            if (*p == '\0') {
                break;
            }
            continue;
        }
        line += *p;
    }
}

// The person may be asked: the bar makes room first.
bool MayAsk() {
    // Callers test this before they print anything of a question. The bar is erased only when the
    // question will really be shown.
    if (!TheConsole().askOnTerminal) {
        return false;
    }
    TheConsole().bar.Erase();
    return true;
}

// The weight is Info, so a quiet run takes the default without a word.
void SayDefault(const std::string& question, const char* answer) {
    Say(Weight::Info, question + " " + answer + " (the default; no terminal to ask)");
}

int Message(HWND /*owner*/, UINT style, const char* text) {
    const std::vector<Choice> choices = ButtonChoices(style);
    // A single button leaves nothing to choose: the text is reported and OK returned at once, with
    // or without a terminal.
    if (choices.size() == 1) {
        const UINT icon = style & MB_ICONMASK;
        // The icon sets the weight: stop and exclamation are shown even by a quiet run, a box
        // without an icon only by a verbose one, the other icons in between.
        const Weight weight = icon == MB_ICONHAND || icon == MB_ICONEXCLAMATION ? Weight::Problem
                              : icon == 0                                       ? Weight::Detail
                                                                                : Weight::Info;
        Say(weight, ReportedMessage(text, MessageError()));
        return IDOK;
    }
    // The default answer is turned into its place in the list, for AskOnTerminal: IDNO among Yes,
    // No, Cancel gives 1. The index stays 0 if the answer is not in the list.
    const int fallback = DefaultMessageBoxAnswer(style);
    size_t index = 0;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].answer == fallback) {
            index = i;
        }
    }
    const std::string question = ReportedMessage(text, 0) + "?";
    if (MayAsk()) {
        return AskOnTerminal(Prefix() + question, choices, index);
    }
    SayDefault(question, ButtonName(fallback));
    return fallback;
}

void Status(const char* /*text*/) {}

LRESULT Progress(int percent) {
    TheConsole().bar.Show(percent);
    return 1;
}

void Pump(int /*n*/) {}
HCURSOR WaitCursor() {
    return nullptr;
}
void RestoreCursor(HCURSOR /*cursor*/) {}
void CancelButton() {}

// `name` comes in holding the proposed name and goes out holding the chosen one. When nobody can
// be asked, the proposal stays untouched and counts as chosen.
NameChoice OutputName(HWND /*owner*/, char (&name)[PATH_TEXT_SIZE], codec::Operation operation) {
    if (!MayAsk()) {
        return NameChoice::Chosen;
    }
    const std::string prompt = Prefix() + "name of the " +
                               (operation == codec::Operation::Encode ? "encoded" : "decoded") +
                               " output";
    for (;;) {
        std::string typed = AskLineOnTerminal(prompt, name);
        // An accepted proposal returns before the start directory is put in front, so a relative
        // proposal keeps its meaning for the job.
        if (typed == name) {
            return NameChoice::Chosen;
        }
        // What the person types is seen from where they are, not from the
        // directory the job runs in.
        if (!typed.starts_with("/")) {
            typed = TheConsole().startDirectory + "/" + typed;
        }
        // Strictly less leaves room for the closing zero. A longer name is refused and asked for
        // again, never cut short.
        if (typed.size() < static_cast<size_t>(PATH_TEXT_SIZE)) {
            SetText(name, typed.c_str());
            return NameChoice::Chosen;
        }
        std::fprintf(stderr, "%sthe name %s is longer than %d characters\n", Prefix().c_str(),
                     typed.c_str(), PATH_TEXT_SIZE - 1);
    }
}

// Unasked, the answer covers this one line only. It is also the first choice below, whose index 0
// is passed as the default.
int AboutLine(HWND /*owner*/, const char* problem) {
    if (!MayAsk()) {
        return IDC_SKIPLINE;
    }
    ShowLines(problem);
    return AskOnTerminal(Prefix() + "Decode Error",
                         {{'s', "skip this line", IDC_SKIPLINE},
                          {'l', "decode this line", IDC_DECODELINE},
                          {'d', "decode all invalid lines", IDC_DECODEALLLINES},
                          {'i', "skip all invalid lines", IDC_SKIPALLLINES},
                          {'a', "abort decode", IDC_ABORTDECODE}},
                         0);
}

int RetryFormat(HWND /*owner*/, const char* reason) {
    if (!MayAsk()) {
        return RETRY_ABORT;
    }
    // Tells ReportDecode that the reason has been shown, so it isn't printed twice. It is set
    // behind MayAsk, because without a question nothing has been shown yet.
    TheConsole().reasonShown = true;
    ShowLines(reason);
    const codec::FormatList list = codec::DecodeFormatList();
    std::string styles;
    for (int i = 0; i < list.count; ++i) {
        styles += (i == 0 ? "" : ", ") + std::to_string(list.ids[i]) + " " +
                  codec::FormatName(list.ids[i]);
    }
    std::fprintf(stderr, "%sthe styles: %s\n", Prefix().c_str(), styles.c_str());
    for (;;) {
        std::fprintf(stderr,
                     "%sRetry Decoding [A abort decode, t try all formats, or a style's number; "
                     "Enter: abort decode] ",
                     Prefix().c_str());
        std::fflush(stderr);
        char line[64];
        // End of input counts as abort, else the loop would ask forever. The line feed closes the
        // open prompt line.
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fputc('\n', stderr);
            return RETRY_ABORT;
        }
        const std::string typed = OneLine(line);
        // Only the first letter counts, so "abort" does the same as "a", and below "try" the same
        // as "t".
        if (typed.empty() || typed[0] == 'a' || typed[0] == 'A') {
            return RETRY_ABORT;
        }
        if (typed[0] == 't' || typed[0] == 'T') {
            return RETRY_TRY_ALL;
        }
        char* end = nullptr;
        const long id = std::strtol(typed.c_str(), &end, 10);
        // At least one digit must be read, nothing may follow it, and the style must be in the
        // decode list: "3x" is asked for again.
        if (end != typed.c_str() && *end == '\0' && codec::InDecodeList(static_cast<int>(id))) {
            return static_cast<int>(id);
        }
    }
}

int EncodeOrDecode(HWND /*owner*/, const char* inputName) {
    if (!MayAsk()) {
        SayDefault(std::string(inputName) + " does not look encoded: Encode or Decode?", "Encode");
        return WHICHCODE_ENCODE;
    }
    return AskOnTerminal(Prefix() + inputName + " does not look encoded: Encode or Decode?",
                         {{'e', "encode", WHICHCODE_ENCODE},
                          {'d', "decode", WHICHCODE_DECODE},
                          {'c', "cancel", WHICHCODE_CANCEL}},
                         0);
}

// The entries are matched to the members of JobSeam by position, so their order must follow its
// declaration.
constexpr JobSeam CONSOLE_SEAM = {
    Message,      Status,     Progress,  Pump,        WaitCursor,     RestoreCursor,
    CancelButton, OutputName, AboutLine, RetryFormat, EncodeOrDecode,
};

}  // namespace

ConsoleState& TheConsole() {
    return theConsole;
}

void Say(Weight weight, const std::string& text) {
    const ReportLevel level = theConsole.level;
    // Quiet lets only problems through, Verbose everything, and the level between them all but
    // details. A line held back returns before the bar is touched.
    if ((level == ReportLevel::Quiet && weight != Weight::Problem) ||
        (level != ReportLevel::Verbose && weight == Weight::Detail)) {
        return;
    }
    theConsole.bar.Erase();
    std::fprintf(stderr, "%s%s\n", Prefix().c_str(), text.c_str());
    std::fflush(stderr);
}

std::string ShownName(const std::string& path) {
    for (const OutputNote& note : TheJobNotes().outputs) {
        if (note.standardOutput && note.path == path) {
            return "standard output";
        }
    }
    const std::string& start = theConsole.startDirectory;
    // The slash behind the start directory is tested as well: from "/home/u", "/home/u/a.uue" is
    // shown as "a.uue", but "/home/u2/a.uue" stays whole.
    if (!start.empty() && path.size() > start.size() + 1 && path.starts_with(start) &&
        path[start.size()] == '/') {
        return path.substr(start.size() + 1);
    }
    // The root already ends in its slash, so the test above doesn't fit it: here "/a.uue" becomes
    // "a.uue".
    if (start == "/" && path.size() > 1 && path[0] == '/') {
        return path.substr(1);
    }
    return path;
}

std::string ReportedMessage(const char* text, int error) {
    std::string line = OneLine(text);
    for (const OutputNote& note : TheJobNotes().outputs) {
        if (note.standardOutput) {
            Replace(line, note.path, "standard output");
        }
    }
    if (MissingPartsText(line)) {
        return line;
    }
    if (error != 0 && IsAboutFailedCall(line)) {
        // The closing dot or exclamation mark goes, so that the colon and the cause follow the
        // last word directly.
        while (!line.empty() && (line.back() == '.' || line.back() == '!')) {
            line.pop_back();
        }
        line += ": " + CauseOf(error);
    }
    return line;
}

const JobSeam& ConsoleJobSeam() {
    return CONSOLE_SEAM;
}

void InstallConsoleSeam() {
    InstallJobSeam(CONSOLE_SEAM);
}

}  // namespace console
