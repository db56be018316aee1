/*
 * Makes one Qt application without a screen on the first call and leaves any existing one alone.
 */
#include "GuiApplication.h"

#include <QGuiApplication>
#include <cstdio>
#include <string>

namespace quillon::cli {

void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    // Installed before the application is made, so that messages from its start are filtered too.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fputs((text.toStdString() + "\n").c_str(), stderr);
    });
    // Qt keeps referring to these arguments, so they must live as long as the application.
    static int argc = 3;
    static char program[] = "quillon", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {program, option, platform, nullptr};
    static QGuiApplication application(argc, argv);
}

}  // namespace quillon::cli
