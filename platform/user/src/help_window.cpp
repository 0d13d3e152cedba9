// The help window: a text browser over the help file, opened at its index or
// at a topic's anchor.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "app.h"
#include "platform/helpwindow.h"

namespace {

using platform::help::HelpView;
using platform::help::INDEX_TOPIC;

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;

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
        auto* browser = new QTextBrowser;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        browser->setOpenExternalLinks(false);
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

void Show(QTextBrowser* browser, const QString& anchor) {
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
    Show(browser, anchor);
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
