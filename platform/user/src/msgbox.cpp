// Message boxes: a handler of the tests, the console, or a Qt message box.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app.h"
#include "handlers.h"
#include "queue.h"
#include "records.h"
#include "widgets.h"

namespace platform::user {
namespace {

// Answers a message box in one of three ways, tried in this order: a registered handler, the
// console in console mode, or a Qt box run by the layer's modal loop. Shared helpers turn the
// style into an ordered button list and a default index into it, so the ways agree on the choices.
// The console and Qt ways return the id of a listed button, while a handler's non-zero answer is
// passed on as it is.
struct BoxButton {
    int id;
    const char* name;
};

// DefaultIndex counts in this order. Unknown types get a lone OK, so the list is never empty and
// index 0 is valid.
std::vector<BoxButton> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "Yes"}, {IDNO, "No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

// MB_YESNO with MB_DEFBUTTON2 gives 0x100 >> 8 = 1, the No button. With MB_DEFBUTTON3 the index 2
// is past the two buttons and falls back to 0.
size_t DefaultIndex(UINT style, size_t count) {
    size_t index = (style & MB_DEFMASK) >> 8;
    return index < count ? index : 0;
}

// The answer that Escape (or the close box) gives, 0 when the box has none.
int EscapeAnswer(const std::vector<BoxButton>& buttons) {
    for (const BoxButton& button : buttons) {
        if (button.id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    // A lone button can only be agreed to, so Escape gives it. Yes/No and Abort/Retry/Ignore have
    // no such answer.
    return buttons.size() == 1 ? buttons[0].id : 0;
}

// A CR before LF is dropped and the LF is copied on the next round; a lone CR becomes LF.
// "a\r\nb\rc" becomes "a\nb\nc".
std::string ShownText(const char* text) {
    std::string shown;
    for (const char* p = text == nullptr ? "" : text; *p != '\0'; ++p) {
        if (*p == '\r') {
            if (p[1] != '\n') {
                shown += '\n';
            }
            continue;
        }
        shown += *p;
    }
    return shown;
}

// Asks until a line begins with the first letter of a button, in either case. Those letters differ
// within each list that ButtonsOf makes, so one letter is enough.
int AskOnTerminal(const char* caption, const std::vector<BoxButton>& buttons, size_t fallback) {
    std::string choices;
    for (const BoxButton& button : buttons) {
        if (!choices.empty()) {
            choices += '/';
        }
        choices += button.name;
    }
    for (;;) {
        std::fprintf(stderr, "%s [%s, Enter for %s]? ", caption, choices.c_str(),
                     buttons[fallback].name);
        std::fflush(stderr);
        char line[64];
        // End of input takes the default; asking again would loop forever.
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            std::fprintf(stderr, "\n");
            return buttons[fallback].id;
        }
        const char* p = line;
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        if (*p == '\n' || *p == '\0') {
            return buttons[fallback].id;
        }
        // The cast matters because tolower is undefined for negative char values.
        int letter = std::tolower(static_cast<unsigned char>(*p));
        for (const BoxButton& button : buttons) {
            if (std::tolower(static_cast<unsigned char>(button.name[0])) == letter) {
                return button.id;
            }
        }
    }
}

int ConsoleBox(const char* text, const char* caption, UINT style) {
    std::vector<BoxButton> buttons = ButtonsOf(style);
    size_t fallback = DefaultIndex(style, buttons.size());
    std::string shown = ShownText(text);
    std::fprintf(stderr, "%s: %s\n", caption, shown.c_str());
    // One button leaves nothing to choose, so the call returns without waiting for input.
    if (buttons.size() == 1) {
        return buttons[0].id;
    }
    // Without a terminal nothing is read from stdin, which may be carrying the program's data. The
    // default is taken and written out instead.
    if (isatty(STDIN_FILENO)) {
        return AskOnTerminal(caption, buttons, fallback);
    }
    std::fprintf(stderr, "%s: answered %s\n", caption, buttons[fallback].name);
    return buttons[fallback].id;
}

QMessageBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The role tells Qt where to place a button; the answer is found by the button's pointer, not by
// its role.
QMessageBox::ButtonRole RoleOf(int id) {
    switch (id) {
        case IDOK:
        case IDRETRY:
            return QMessageBox::AcceptRole;
        case IDYES:
            return QMessageBox::YesRole;
        case IDNO:
            return QMessageBox::NoRole;
        case IDCANCEL:
        case IDABORT:
            return QMessageBox::RejectRole;
        default:
            return QMessageBox::ActionRole;
    }
}

int QtBox(HWND owner, const char* text, const char* caption, UINT style) {
    EnsureApplication();
    std::vector<BoxButton> buttons = ButtonsOf(style);
    size_t fallback = DefaultIndex(style, buttons.size());
    // A box without an owner stands over the program's window, if it has one.
    QWidget* parent = TopLevelWidget(owner != nullptr ? owner : DefaultOwner());
    QMessageBox box(IconOf(style), ToQt(caption), ToQt(ShownText(text).c_str()),
                    QMessageBox::NoButton, parent);
    // Its size is its text's: nothing to minimise, maximise or stretch.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    box.setTextFormat(Qt::PlainText);
    // Runs parallel to `buttons`: the same index gives the widget and its id in the steps below.
    std::vector<QPushButton*> pushes;
    for (const BoxButton& button : buttons) {
        pushes.push_back(box.addButton(ToQt(button.name), RoleOf(button.id)));
    }
    box.setDefaultButton(pushes[fallback]);
    int escape = EscapeAnswer(buttons);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // No button has the id 0, so nothing is set here when the box has no Escape answer.
        if (buttons[i].id == escape) {
            box.setEscapeButton(pushes[i]);
        }
    }
    // Modal to the windows it stands over; the help window stays usable.
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    bool done = false;
    QObject::connect(&box, &QMessageBox::finished, &box, [&done](int) { done = true; });
    box.show();
    // Watching visibility as well ends the loop when the box is hidden without its finished
    // signal.
    RunModalLoop([&]() { return done || !box.isVisible(); });
    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < pushes.size(); ++i) {
        if (pushes[i] == clicked) {
            return buttons[i].id;
        }
    }
    // Reached when no listed button was clicked, for instance when the loop broke off early. The
    // caller still gets the id of a button in the box.
    return escape != 0 ? escape : buttons[fallback].id;
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    // Nulls are replaced before the three ways part, so the handler, the console and Qt all get
    // real strings.
    if (caption == nullptr) {
        caption = "Error";
    }
    if (text == nullptr) {
        text = "";
    }
    int answer = 0;
    if (AnswerMessageBoxByHandler(owner, text, caption, style, &answer)) {
        // A handler that takes the box but leaves 0 gets the default button's id.
        if (answer != 0) {
            return answer;
        }
        std::vector<BoxButton> buttons = ButtonsOf(style);
        return buttons[DefaultIndex(style, buttons.size())].id;
    }
    if (IsConsoleMode()) {
        return ConsoleBox(text, caption, style);
    }
    return QtBox(owner, text, caption, style);
}
