// The help window: a text browser over the help file, opened at its index or
// at a topic's anchor.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

#include <algorithm>

#include "app.h"
#include "backend.h"
#include "platform/helpwindow.h"
#include "records.h"
#include "widgets.h"

// Qt's own test library feeds key presses through this entry point, so that
// they pass the shortcut map exactly as a keyboard's do.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString& text,
                                    bool autorepeat, ushort count);

namespace {

using platform::help::HelpView;
using platform::help::INDEX_TOPIC;

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
// Beside a window whose sides leave less room than this, the help window
// goes to the screen's edge on the roomier side instead of getting narrower.
constexpr int NARROWEST_WIDTH = 300;

struct HelpWindowState {
    QPointer<QTextBrowser> browser;
    std::string file;
    std::string requested;
    std::string topic;
    bool found = false;
};

HelpWindowState& TheHelpWindow() {
    static HelpWindowState state;
    return state;
}

struct Anchor {
    std::string name;
    QTextBlock block;  // the block that holds it
};

std::vector<Anchor> AnchorsOf(const QTextDocument& document) {
    std::vector<Anchor> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            for (const QString& name : fragment.charFormat().anchorNames()) {
                anchors.push_back({platform::user::FromQt(name), block});
            }
        }
    }
    return anchors;
}

// The anchor that stands for `key`, compared without regard to case; "" when
// the document has none.
QString FindAnchor(const QTextDocument& document, const QString& key) {
    for (const Anchor& anchor : AnchorsOf(document)) {
        QString name = platform::user::ToQt(anchor.name.c_str());
        if (name.compare(key, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return {};
}

// The browser showing `file`, made or reloaded as needed; NULL when the file
// cannot be read.
QTextBrowser* BrowserFor(const std::string& file) {
    HelpWindowState& state = TheHelpWindow();
    if (!QFileInfo(QString::fromStdString(file)).isReadable()) {
        return nullptr;
    }
    if (state.browser == nullptr) {
        // A window of its own, as a help viewer is: no owner, so that the
        // program's modal dialogs never block it.
        auto* browser = new QTextBrowser;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        browser->setOpenExternalLinks(false);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), browser);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, browser, &QWidget::close);
        QObject::connect(browser, &QTextBrowser::sourceChanged, browser, [](const QUrl& url) {
            HelpWindowState& s = TheHelpWindow();
            if (url.hasFragment()) {
                s.topic = platform::user::FromQt(url.fragment());
            }
        });
        state.browser = browser;
        state.file.clear();
    }
    if (state.file != file) {
        state.browser->setSource(QUrl::fromLocalFile(QString::fromStdString(file)),
                                 QTextDocument::HtmlResource);
        state.file = file;
        QString title = state.browser->documentTitle();
        state.browser->setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    }
    return state.browser;
}

// Puts the help window beside the window that asked for it when it would
// cover that window: on the side with room for it, narrower if it must be,
// or at the screen's edge on the roomier side.
void PlaceBeside(QTextBrowser* browser, HWND asking) {
    QWidget* requester = platform::user::TopLevelWidget(asking);
    if (requester == nullptr || !requester->isVisible()) {
        return;
    }
    const QRect area = platform::user::AvailableArea(requester);
    const QRect taken = requester->frameGeometry();
    const QMargins decoration = platform::user::DecorationOf(browser);
    QRect frame = browser->isVisible() ? browser->frameGeometry()
                                       : QRect(browser->pos(), browser->size().grownBy(decoration));
    if (browser->isVisible() && !frame.intersects(taken)) {
        return;
    }
    const int extraWidth = decoration.left() + decoration.right();
    const int extraHeight = decoration.top() + decoration.bottom();
    const int right = area.x() + area.width() - (taken.x() + taken.width());
    const int left = taken.x() - area.x();
    const bool toRight = right >= left;
    const int room = (toRight ? right : left) - extraWidth;
    int width = WINDOW_WIDTH;
    int height = WINDOW_HEIGHT;
    const bool beside = room >= NARROWEST_WIDTH;
    const bool column = beside && room < WINDOW_WIDTH;
    if (column) {
        // A narrow column beside the window, as high as the screen allows.
        width = room;
        height = std::max(area.height() - extraHeight, WINDOW_HEIGHT / 2);
    }
    const int frameWidth = width + extraWidth;
    const int frameHeight = height + extraHeight;
    int x = toRight ? taken.x() + taken.width() : taken.x() - frameWidth;
    x = std::max(std::min(x, area.x() + area.width() - frameWidth), area.x());
    // Level with the window when it stands beside it in its own size.
    int y = beside && !column ? taken.y() : area.y();
    y = std::max(std::min(y, area.y() + area.height() - frameHeight), area.y());
    browser->resize(width, height);
    browser->move(x, y);
}

void Show(QTextBrowser* browser, HWND asking, const QString& anchor) {
    PlaceBeside(browser, asking);
    browser->show();
    browser->raise();
    browser->activateWindow();
    if (anchor.isEmpty() || anchor == QLatin1String(INDEX_TOPIC)) {
        browser->verticalScrollBar()->setValue(0);
    }
    if (!anchor.isEmpty()) {
        browser->scrollToAnchor(anchor);
    }
}

}  // namespace

void InstallHelpWindow() {
    SetHelpProvider(HelpWindowProvider);
}

BOOL HelpWindowProvider(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    HelpWindowState& state = TheHelpWindow();
    if (command == HELP_QUIT) {
        if (state.browser != nullptr) {
            state.browser->close();
        }
        return TRUE;
    }
    platform::user::EnsureApplication();
    const std::string file = helpFile != nullptr ? helpFile : "";
    QTextBrowser* browser = BrowserFor(file);
    if (browser == nullptr) {
        std::string text = "Cannot open the help file " + file + ".";
        MessageBox(window, text.c_str(), "Help", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    QString anchor;
    state.requested.clear();
    state.found = true;
    if (command == HELP_KEY && data != 0) {
        state.requested = reinterpret_cast<const char*>(data);
        anchor = FindAnchor(*browser->document(), platform::user::ToQt(state.requested.c_str()));
        state.found = !anchor.isEmpty();
    }
    if (anchor.isEmpty()) {
        anchor = FindAnchor(*browser->document(), QLatin1String(INDEX_TOPIC));
    }
    state.topic = anchor.isEmpty() ? std::string(INDEX_TOPIC) : platform::user::FromQt(anchor);
    Show(browser, window, anchor);
    return TRUE;
}

namespace platform::help {

HelpView CurrentHelpView() {
    HelpWindowState& state = TheHelpWindow();
    HelpView view;
    if (state.browser == nullptr || !state.browser->isVisible()) {
        return view;
    }
    view.open = true;
    view.active = state.browser->isActiveWindow();
    view.file = state.file;
    view.requested = state.requested;
    view.topic = state.topic;
    view.found = state.found;
    view.title = platform::user::FromQt(state.browser->windowTitle());
    QTextCursor top = state.browser->cursorForPosition(QPoint(2, 2));
    view.topText = platform::user::FromQt(top.block().text().trimmed());
    QTextDocument* document = state.browser->document();
    for (const Anchor& anchor : AnchorsOf(*document)) {
        if (anchor.name != state.topic) {
            continue;
        }
        view.topicText = platform::user::FromQt(anchor.block.text().trimmed());
        const qreal y = document->documentLayout()->blockBoundingRect(anchor.block).top() -
                        state.browser->verticalScrollBar()->value();
        // The layout places blocks at fractions of a pixel.
        const int shownAt = qRound(y);
        view.topicVisible = shownAt >= 0 && shownAt < state.browser->viewport()->height();
        break;
    }
    return view;
}

bool PressHelpKey(UINT vk, UINT modifiers) {
    HelpWindowState& state = TheHelpWindow();
    if (state.browser == nullptr || !state.browser->isVisible()) {
        return false;
    }
    QWindow* window = state.browser->windowHandle();
    const int key = platform::user::QtKeyFromVirtual(vk);
    if (window == nullptr || key == 0) {
        return false;
    }
    Qt::KeyboardModifiers qtModifiers;
    if ((modifiers & FSHIFT) != 0) {
        qtModifiers |= Qt::ShiftModifier;
    }
    if ((modifiers & FCONTROL) != 0) {
        qtModifiers |= Qt::ControlModifier;
    }
    if ((modifiers & FALT) != 0) {
        qtModifiers |= Qt::AltModifier;
    }
    qt_handleKeyEvent(window, QEvent::KeyPress, key, qtModifiers, QString(), false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, qtModifiers, QString(), false, 1);
    QCoreApplication::processEvents();
    return true;
}

std::vector<std::string> HelpTopics(const char* helpFile) {
    QFile file(QString::fromUtf8(helpFile != nullptr ? helpFile : ""));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    platform::user::EnsureApplication();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    std::vector<std::string> names;
    for (const Anchor& anchor : AnchorsOf(document)) {
        names.push_back(anchor.name);
    }
    return names;
}

}  // namespace platform::help
