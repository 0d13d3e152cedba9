// The lazily made Qt application and the choice between a desktop and the
// console behaviour once Qt is there.
#include "app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/program.h"
#include "platform/automation.h"

namespace platform::user {
namespace {

struct ApplicationState {
    char* qtArgv[2] = {nullptr, nullptr};
    int qtArgc = 1;
    QApplication* app = nullptr;
    int consoleMode = -1;  // unknown until asked
};

ApplicationState& TheApplication() {
    static ApplicationState state;
    return state;
}

// The offscreen platform says so whenever a window asks for something it
// cannot do (size hints, activation); in the console that is noise.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        return;
    }
    if (type == QtWarningMsg &&
        ((context.category != nullptr && std::strncmp(context.category, "qt.", 3) == 0) ||
         message.startsWith(QLatin1String("This plugin does not support")) ||
         message.startsWith(QLatin1String("QStandardPaths:")))) {
        return;
    }
    std::string text = message.toStdString();
    std::fprintf(stderr, "%s\n", text.c_str());
    if (type == QtFatalMsg) {
        std::abort();
    }
}

}  // namespace

QApplication* ExistingApplication() {
    return TheApplication().app;
}

QApplication* EnsureApplication() {
    ApplicationState& state = TheApplication();
    if (state.app != nullptr) {
        return state.app;
    }
    if (QApplication* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.app = existing;
        return existing;
    }
    std::string platform = RequestedPlatform();
    if (!HasDisplay() && (platform.empty() || platform == "xcb" || platform == "wayland")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (IsConsoleMode()) {
        qInstallMessageHandler(QuietMessages);
    }
    // Qt gets the program's name only, so that no program option is taken
    // for one of Qt's.
    state.qtArgv[0] = ProgramNameForQt();
    state.app = new QApplication(state.qtArgc, state.qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The session manager's question is put to the windows as the automation
    // interface puts it.
    QObject::connect(state.app, &QGuiApplication::commitDataRequest, state.app,
                     [](QSessionManager& manager) {
                         if (!platform::automation::QueryEndSession()) {
                             manager.cancel();
                         }
                     });
    state.consoleMode = IsHeadlessPlatform(QGuiApplication::platformName().toStdString()) ? 1 : 0;
    return state.app;
}

QString ToQt(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

QString DisplayText(const char* text) {
    QString shown = ToQt(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace platform::user

using namespace platform::user;

BOOL IsConsoleMode() {
    ApplicationState& state = TheApplication();
    if (state.consoleMode >= 0) {
        return state.consoleMode == 1 ? TRUE : FALSE;
    }
    if (state.app != nullptr) {
        return IsHeadlessPlatform(QGuiApplication::platformName().toStdString()) ? TRUE : FALSE;
    }
    return ConsoleModeByEnvironment() ? TRUE : FALSE;
}
