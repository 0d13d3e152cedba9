// The help window: a text browser over the help file, opened at its index or
// at a topic's anchor.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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

// What a resource that the markup names is given: nothing, but a value, so
// that Qt does not go and read the file itself (for an image, one of a
// single clear pixel: an empty one would send Qt to the file).
QVariant Nothing(int type) {
    if (type == QTextDocument::ImageResource) {
        QImage clear(1, 1, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        return clear;
    }
    return QByteArray();
}

// The help file's text, once it has been looked over: the browser shows it
// and reads nothing else, no image or style sheet that the markup names (a
// name such as /dev/zero would never end).
class HelpBrowser : public QTextBrowser {
  public:
    QByteArray text;
    QUrl source;

  protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::HtmlResource &&
            name.adjusted(QUrl::RemoveFragment) == source.adjusted(QUrl::RemoveFragment)) {
            return QString::fromUtf8(text);
        }
        return Nothing(type);
    }
};

// The same for a document that is only read for its anchors.
class HelpDocument : public QTextDocument {
  protected:
    QVariant loadResource(int type, const QUrl&) override { return Nothing(type); }
};

// Reads the help file whole into `bytes` when it is a readable file whose
// size and markup are within the bounds (HelpMarkupProblem); otherwise false,
// and `problem` says why ("" when it cannot be read at all).
bool ReadHelpFile(const std::string& file, QByteArray& bytes, std::string& problem) {
    problem.clear();
    const QString name = QString::fromStdString(file);
    const QFileInfo info(name);
    // A device or a FIFO is never read: it may never end.
    if (!info.isFile() || !info.isReadable()) {
        return false;
    }
    QFile source(name);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    bytes = source.read(static_cast<qint64>(platform::help::HELP_FILE_MOST) + 1);
    problem = platform::help::HelpMarkupProblem(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return problem.empty();
}

struct HelpWindowState {
    QPointer<HelpBrowser> browser;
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
// cannot be read or shown (`problem` then says why it is not shown, or is
// empty when it cannot be read).
QTextBrowser* BrowserFor(const std::string& file, std::string& problem) {
    HelpWindowState& state = TheHelpWindow();
    // The file is read (and looked over) whenever the browser is to show it
    // anew; one already shown is shown as it is while it can be read.
    const bool load = state.browser == nullptr || state.file != file;
    QByteArray text;
    if (load ? !ReadHelpFile(file, text, problem)
             : !QFileInfo(QString::fromStdString(file)).isReadable()) {
        return nullptr;
    }
    if (state.browser == nullptr) {
        // A window of its own, as a help viewer is: no owner, so that the
        // program's modal dialogs never block it.
        auto* browser = new HelpBrowser;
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
        state.browser->text = text;
        state.browser->source = QUrl::fromLocalFile(QString::fromStdString(file));
        state.browser->setSource(state.browser->source, QTextDocument::HtmlResource);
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
    std::string problem;
    QTextBrowser* browser = BrowserFor(file, problem);
    if (browser == nullptr) {
        const std::string text = problem.empty()
                                     ? "Cannot open the help file " + file + "."
                                     : "Cannot show the help file " + file + ": " + problem + ".";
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
    QByteArray text;
    std::string problem;
    if (!ReadHelpFile(helpFile != nullptr ? helpFile : "", text, problem)) {
        return {};
    }
    platform::user::EnsureApplication();
    HelpDocument document;
    document.setHtml(QString::fromUtf8(text));
    std::vector<std::string> names;
    for (const Anchor& anchor : AnchorsOf(document)) {
        names.push_back(anchor.name);
    }
    return names;
}

}  // namespace platform::help
