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

// The help window's own size, smaller on a small (or strongly scaled)
// screen: at most five eighths of its width and three quarters of its height.
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
// Beside, above or below a window that leaves less room than this, the help
// window does not get narrower or lower; it goes to the screen's edge.
constexpr int NARROWEST_WIDTH = 300;
constexpr int NARROWEST_HEIGHT = 200;

struct HelpWindowState {
    QPointer<QTextBrowser> browser;
    std::string file;
    std::string requested;
    std::string topic;
    bool found = false;
};

QSize OwnSize(const QRect& area) {
    return {std::min(WINDOW_WIDTH, area.width() * 5 / 8),
            std::min(WINDOW_HEIGHT, area.height() * 3 / 4)};
}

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
        browser->resize(OwnSize(platform::user::AvailableArea(nullptr)));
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
// cover that window: in its own size where a side has room for it, else as a
// column beside it or a band above or below it, whichever of them is the
// larger; at the screen's edge on the roomier side when none has room.
void PlaceBeside(QTextBrowser* browser, HWND asking) {
    QWidget* requester = platform::user::TopLevelWidget(asking);
    if (requester == nullptr || !requester->isVisible()) {
        return;
    }
    const QRect area = platform::user::AvailableArea(requester);
    const QRect taken = requester->frameGeometry();
    const QMargins decoration = platform::user::DecorationOf(browser);
    if (browser->isVisible() && !browser->frameGeometry().intersects(taken)) {
        return;
    }
    const QSize own = OwnSize(area);
    const int extraWidth = decoration.left() + decoration.right();
    const int extraHeight = decoration.top() + decoration.bottom();
    const int areaRight = area.x() + area.width();
    const int areaBottom = area.y() + area.height();
    // The room on each side of the window, for the help window's client area.
    const int right = areaRight - (taken.x() + taken.width()) - extraWidth;
    const int left = taken.x() - area.x() - extraWidth;
    const int below = areaBottom - (taken.y() + taken.height()) - extraHeight;
    const int above = taken.y() - area.y() - extraHeight;
    const int side = std::max(right, left);
    const int band = std::max(below, above);
    int width = own.width();
    int height = own.height();
    int x = 0;
    int y = 0;
    const int columnArea = side * (area.height() - extraHeight);
    const int bandArea = std::min(band, own.height()) * own.width();
    if (side >= own.width() ||
        (side >= NARROWEST_WIDTH && (band < NARROWEST_HEIGHT || columnArea >= bandArea))) {
        // Beside it: in its own size, or as a column as high as the screen.
        if (side < own.width()) {
            width = side;
            height = std::max(area.height() - extraHeight, own.height() / 2);
        }
        x = right >= left ? taken.x() + taken.width() : taken.x() - width - extraWidth;
        y = side >= own.width() ? taken.y() : area.y();
    } else if (band >= NARROWEST_HEIGHT) {
        // Above or below it, as wide as its own size.
        height = std::min(band, own.height());
        x = taken.x() + (taken.width() - width - extraWidth) / 2;
        y = below >= above ? taken.y() + taken.height() : taken.y() - height - extraHeight;
    } else {
        x = right >= left ? areaRight - width - extraWidth : area.x();
        y = area.y();
    }
    x = std::max(std::min(x, areaRight - width - extraWidth), area.x());
    y = std::max(std::min(y, areaBottom - height - extraHeight), area.y());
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
