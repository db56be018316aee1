// GUI: the form reader's window. Its data directory is the working directory it starts in.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/QuillonApp.h"

namespace {

// Answers a lone help or version request on standard output, stops with status 1 when no display
// is configured, and otherwise passes the arguments to the application object and runs Qt's event
// loop. The order matters: the first two answers must work on a machine without a display, so they
// come before QApplication is built.
constexpr const char* kUsage =
    "Usage: GUI [DOCUMENT | --verify RESULTS_FILE | --verify --db STORE [--station NAME]]\n"
    "The form reader's window. The form it reads is defined in the working directory, where its\n"
    "field images are saved too.\n"
    "  DOCUMENT                 a document to open (it must exist)\n"
    "  --verify RESULTS_FILE    the verification window on a results file of quillon read\n"
    "  --verify --db STORE      the verification window on a batch store that several stations\n"
    "                           share (an SQLite file, or a postgresql:// URL without a password:\n"
    "                           give it in PGPASSWORD or ~/.pgpass); it reviews a page at a time\n"
    "  --station NAME           the name this station's reviews go under (USER@host unless given)\n"
    "  -h, --help               print this and exit\n"
    "  --version                print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, which needs a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("GUI " QUILLON_VERSION);
        return 0;
    }
    // Qt would abort without a word of what to do.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        // The variables are tested for presence only. QT_QPA_PLATFORM counts because it can choose
        // a Qt platform that needs no display, such as offscreen.
        std::fputs(
            "GUI: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "quillon reads pages without one\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    quillon::CQuillonApp app;
    // Qt has already taken its own options out of these arguments. When InitInstance returns
    // false, the program ends with status 0 and the event loop never starts.
    if (!app.InitInstance(QApplication::arguments())) return 0;
    return QApplication::exec();
}
