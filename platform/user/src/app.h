// The Qt application, made on first need, and the texts that cross between
// the layer (UTF-8) and Qt.
#pragma once

#include <QString>

#include <string>

class QApplication;

namespace platform::user {

// The Qt application, made on first need.
QApplication* EnsureApplication();
// The Qt application if it was made, NULL otherwise.
QApplication* ExistingApplication();

QString ToQt(const char* text);
std::string FromQt(const QString& text);
// A text for showing: CR LF and lone CR become LF.
QString DisplayText(const char* text);

}  // namespace platform::user
