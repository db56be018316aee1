/*
 * Shows a verification session one field at a time and turns keys, clicks and buttons into calls
 * on that session. The session is either the window's own, for a results file, or that of the page
 * a station holds, and editableSession() picks between them. build() makes the widgets once; after
 * that act(), accept() and type() change the session, and refresh() redraws the window from it.
 * While a station holds no page there is no session, so hasSession() has to be asked before
 * editableSession(). With a store, a timer also runs keepAlive(), which may bring another page
 * into view.
 */
#include "gui/VerifyWindow.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstdint>

#include "common/WholeFile.h"
#include "extraction/DefinitionFormats.h"
#include "gui/BoxRowWidget.h"
#include "gui/GrayImage.h"
#include "image/Tiff.h"
#include "platform/Platform.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

// How often a station renews its hold on its page and saves what waits; its lease is longer by far.
constexpr int kKeepAliveMilliseconds = 10'000;

// The strip of the page is shown at most this wide.
constexpr int kStripWidth = 1200;
// How the strip frames the current box, and the uncertain ones.
const QColor kCurrentFrame(0, 90, 220);
const QColor kUncertainFrame(230, 140, 0);

// A field image, or a null image when it cannot be read.
QImage fieldImage(const std::string& file) {
    // A null image is no failure to refresh(): it cuts the box out of the page instead, so a box
    // without an image file needs no message.
    if (file.empty()) return {};
    Tiff tiff;
    tiff.SetInputName(file);
    if (!tiff.Read()) return {};
    // The Tiff ends with this function, so the returned image must hold its own copy of the rows.
    return grayImage(*tiff.GetRows());
}

// A tick or choice field's boxes as the box row shows them: a tick under each box in the answer,
// a dash under the others, green where the reviewer changed the reading's answer.
ReviewField tickBoxRow(const ReviewTick& tick) {
    // Only the name, the indexes and the two answers are filled in; showTick() hands the box row
    // the pictures and the shading separately.
    ReviewField row;
    row.name = tick.name;
    for (std::size_t i = 0; i < tick.boxes.size(); ++i) {
        ReviewBox box;
        box.index = static_cast<int>(i);
        const auto answer = [](bool chosen) { return chosen ? BoxValue::Character : BoxValue::Empty; };
        // The answer now and the answer read are kept side by side. A box the reading ticked and
        // the reviewer cleared gets the value Empty beside the readValue Character, and that
        // difference marks it as changed.
        box.value = answer(tick.chosen[i]);
        box.character = tick.chosen[i] ? "✓" : "";
        box.readValue = answer(tick.readChosen[i]);
        box.readCharacter = tick.readChosen[i] ? "✓" : "";
        row.boxes.push_back(box);
    }
    return row;
}

// Each option's key, label and what the reading saw in its box, a line each.
QString optionLines(const ReviewTick& tick) {
    QStringList lines;
    for (std::size_t i = 0; i < tick.boxes.size(); ++i) {
        const ReviewTickBox& box = tick.boxes[i];
        // A plain tick is answered by Y or N. The options of a choice take a digit or a letter
        // while single digits last: i = 0 gives "1 or A", i = 8 gives "9 or I". From the tenth
        // option on, only optionKey() names the key, since 0 already takes the answer back.
        const QString key = tick.kind == TickFieldKind::Tick ? QString("Y / N")
                            : i < 9                          ? QString("%1 or %2").arg(i + 1).arg(QChar('A' + static_cast<int>(i)))
                                                             : QString::fromStdString(optionKey(i));
        // A box without a label of its own goes by the field's name. The fill is a fraction shown
        // as a whole percentage: 0.237 becomes 23.7 and is rounded to 24.
        QString line = QString("%1   %2   %3, %4 % ink")
                           .arg(key, QString::fromStdString(box.label.empty() ? tick.name : box.label), QString::fromStdString(box.status))
                           .arg(qRound(box.fill * 100));
        if (box.blank > 0) line += QString(" (%1 % of it the empty box's)").arg(qRound(box.blank * 100));
        if (tick.chosen[i]) line += "   ← " + QString(tick.kind == TickFieldKind::Tick ? "ticked" : "chosen");
        lines << line;
    }
    // The last line tells how to take an answer back, which differs by kind: with a choice of
    // many, the same key both takes an option and gives it back.
    lines << (tick.kind == TickFieldKind::ChoiceOfMany ? "A key takes its option or gives it back; 0 or Space takes every one back."
                                                       : "0 or Space: no answer.");
    return lines.join('\n');
}

}  // namespace

// Everything that can fail happens before the window is made, so a caller gets either a working
// window or null after a message.
std::unique_ptr<VerifyWindow> VerifyWindow::open(const fs::path& results, const fs::path& dataDir, Platform& platform, QWidget* owner) {
    ResultsCheck check;
    check.imagesMustExist = true;
    // A region list that cannot be read does not stop the opening: check.formFields then keeps its
    // initial value and the results are opened without the form's field names.
    if (const std::optional<std::string> regions = readWholeFile((dataDir / kRegionListFile).string(), kLargestDefinitionFile))
        check.formFields = boxFieldNames(*regions);
    std::string problem;
    std::optional<VerificationSession> session = VerificationSession::open(results, check, problem);
    if (!session) {
        platform.messageBox("The results cannot be verified: " + problem);
        return nullptr;
    }
    // The checks go in before the window is made, because its constructor already draws the first
    // field, with any rule it breaks in the title.
    session->checkFieldsBy(fieldChecksOf(dataDir));
    return std::make_unique<VerifyWindow>(std::move(*session), platform, owner);
}

// Works like open(), but the session belongs to the StationReview: the opened store moves into it,
// and it moves into the window, which owns it from then on.
std::unique_ptr<VerifyWindow> VerifyWindow::openStore(const std::string& store, const std::string& station, const fs::path& dataDir,
                                                      Platform& platform, QWidget* owner) {
    std::string problem;
    std::optional<BatchStore> opened = BatchStore::open(store, problem);
    if (!opened) {
        platform.messageBox("The batch store cannot be verified: " + problem);
        return nullptr;
    }
    StationReview::Settings settings;
    settings.station = station;
    // The records were checked as they came into the store; a field image missing on this
    // machine is cut from the page instead.
    settings.checks = fieldChecksOf(dataDir);
    return std::make_unique<VerifyWindow>(std::make_unique<StationReview>(std::move(*opened), std::move(settings)),
                                          QString::fromStdString(store), platform, owner);
}

// Sets only what both public constructors share. Each of them must then fill ownSession_ or
// station_ before it calls build(): without a station hasSession() is true, and build() would read
// an empty ownSession_.
VerifyWindow::VerifyWindow(Platform& platform, QWidget* owner) : QMainWindow(owner, Qt::Window), platform_(platform) {}

VerifyWindow::VerifyWindow(VerificationSession session, Platform& platform, QWidget* owner) : VerifyWindow(platform, owner) {
    ownSession_.emplace(std::move(session));
    setWindowTitle("Verify Results - " + QString::fromStdString(ownSession_->savedTo().filename().string()));
    build();
}

VerifyWindow::VerifyWindow(std::unique_ptr<StationReview> station, const QString& storeName, Platform& platform, QWidget* owner)
    : VerifyWindow(platform, owner) {
    // This comes before build(), which looks at station_ to choose the buttons, the height and the
    // source of the level.
    station_ = std::move(station);
    setWindowTitle("Verify Results - " + storeName + " (as " + QString::fromStdString(station_->station()) + ")");
    build();
    // The timer is started last, since keepAlive() writes to labels that build() makes.
    keepAlive_ = new QTimer(this);
    connect(keepAlive_, &QTimer::timeout, this, [this] { keepAlive(); });
    keepAlive_->start(kKeepAliveMilliseconds);
}

void VerifyWindow::keepAlive() {
    if (!station_) return;
    // What was held is noted first, because the station's keepAlive() may change it. The page
    // number is asked for only while a page is held; the 0 used otherwise is never compared. Going
    // from page 7 to page 8, or from no page to one, redraws the window, while staying on page 7
    // with nothing to report updates only the progress line.
    const bool held = station_->holdsPage();
    const long long page = held ? station_->page() : 0;
    station_->keepAlive();
    // The reviewer's place stays as it is unless the page itself changed.
    if (station_->holdsPage() != held || (held && station_->page() != page) || !station_->notice().empty())
        refresh();
    else
        showProgress();
}

void VerifyWindow::build() {
    // The window belongs to the unique_ptr that open() or openStore() returned. If Qt deleted it
    // on closing, that pointer would be left dangling.
    setAttribute(Qt::WA_DeleteOnClose, false);

    QToolBar* tools = addToolBar("Verification");
    tools->setMovable(false);
    tools->addWidget(new QLabel("Uncertain below confidence ", this));
    level_ = new QDoubleSpinBox(this);
    level_->setRange(0.0, 1.0);
    level_->setSingleStep(0.05);
    level_->setDecimals(2);
    // The value is set before the signal is connected. Otherwise it would run refresh() now, while
    // the labels it writes to are still null.
    level_->setValue(hasSession() ? editableSession().level() : 0.0);
    // Focus comes by clicking only, so that Tab stays free for moving between uncertain boxes.
    level_->setFocusPolicy(Qt::ClickFocus);
    // With a store the level goes to the station and not to its session, so it can be changed even
    // while no page is held.
    connect(level_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        station_ ? station_->setLevel(value) : editableSession().setLevel(value);
        refresh();
    });
    connect(level_, &QDoubleSpinBox::editingFinished, this, [this] { boxRow_->setFocus(); });  // back to the boxes
    tools->addWidget(level_);
    tools->addSeparator();
    // The buttons take no focus, which leaves the keyboard with the box row after a click. The
    // action is captured by value because it is run long after this call has returned.
    const auto button = [&](const char* text, std::function<void()> action) {
        auto* pushButton = new QPushButton(text, this);
        pushButton->setFocusPolicy(Qt::NoFocus);
        connect(pushButton, &QPushButton::clicked, this, [this, action] { act(action); });
        tools->addWidget(pushButton);
    };
    // A station holds one page at a time: it moves on to the next as the page is done.
    if (!station_) button("Previous Page", [this] { editableSession().previousPage(); });
    button("Previous Field", [this] { editableSession().previousField(); });
    button("Empty (Space)", [this] { editableSession().markEmpty(); });
    button("Unreadable (?)", [this] { editableSession().markUnreadable(); });
    button("Next Field", [this] { editableSession().nextField(); });
    if (!station_) button("Next Page", [this] { editableSession().nextPage(); });
    button("Next Unreviewed (Ctrl+Down)", [this] { editableSession().nextUnreviewedField(); });
    // This button is made apart from the others because accept() does its own clearing and
    // redrawing, and skips the redraw when a field waits. A click never insists; that takes
    // Ctrl+Enter.
    auto* acceptButton = new QPushButton("Accept Field (Enter)", this);
    acceptButton->setFocusPolicy(Qt::NoFocus);
    connect(acceptButton, &QPushButton::clicked, this, [this] { accept(); });
    tools->addWidget(acceptButton);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    notice_ = new QLabel(central);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setStyleSheet("color: #a03000; font-weight: bold");
    notice_->hide();
    layout->addWidget(notice_);
    title_ = new QLabel(central);
    title_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);
    strip_ = new QLabel(central);
    strip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    strip_->setMinimumHeight(160);
    layout->addWidget(strip_);
    boxRow_ = new BoxRowWidget(central);
    // The box row normally has the focus, so its keys are passed to the same handler that
    // keyPressEvent() uses.
    boxRow_->onKey = [this](QKeyEvent* event) { handleKey(event); };
    boxRow_->onClick = [this](int box) {
        act([this, box] {
            if (!editableSession().onTick()) return editableSession().selectBox(box);
            const ReviewTick& tick = editableSession().tick();  // a click on a tick's box turns it over
            // Only a plain tick that is already set needs "0" to clear it. Any other click types
            // the key of the box, so clicking the third option types optionKey(2), and the session
            // decides what that does to the answer.
            const bool untick = tick.kind == TickFieldKind::Tick && tick.chosen[0];
            editableSession().type(untick ? "0" : optionKey(static_cast<std::size_t>(box)));
        });
    };
    layout->addWidget(boxRow_);
    options_ = new QLabel(central);
    options_->setTextFormat(Qt::PlainText);  // the labels are the form designer's text
    layout->addWidget(options_);
    layout->addStretch();
    setCentralWidget(central);
    progress_ = new QLabel(this);
    statusBar()->addWidget(progress_);
    resize(kStripWidth + 40, station_ ? 480 : 440);  // room for what the store says
    // The first drawing waits until here because refresh() writes to the notice, title, strip, box
    // row, options, level and progress widgets, and all of them must exist.
    refresh();
    boxRow_->setFocus();
}

// The actions passed in call editableSession() without a check of their own and rely on the one
// made here. The redraw comes even without a session, to show that no page is held.
void VerifyWindow::act(const std::function<void()>& action) {
    statusBar()->clearMessage();
    if (hasSession()) action();
    refresh();
}

void VerifyWindow::accept(bool insist) {
    statusBar()->clearMessage();
    if (!hasSession()) return;
    // A field that breaks its rule, or a choice without an answer, waits for a second, deliberate
    // key: Enter alone may be a slip.
    const bool waits = !editableSession().waitsForInsisting().empty() && !insist;
    // The question whether the field waits is settled before this call, because a field that is
    // accepted gives way to the next one and waitsForInsisting() would then speak of that one.
    const std::string problem = station_ ? station_->acceptField(insist) : editableSession().acceptField(insist);
    // A field that only waits for Ctrl+Enter gets a line in the status bar, not a box to dismiss.
    // With insist set, waits is false, so a problem that remains is shown as a message box below.
    if (!problem.empty() && waits) {
        statusBar()->showMessage(QString::fromStdString(problem + ": correct it, or press Ctrl+Enter to accept it as it stands"));
        return;
    }
    if (!problem.empty()) platform_.messageBox(problem);
    refresh();
}

// A refusal stays in the status bar until the next key or button clears it: refresh() writes its
// counts to the progress label, not to the bar's message.
void VerifyWindow::type(const std::string& character) {
    statusBar()->clearMessage();
    if (!hasSession()) return;
    const std::string refused = editableSession().type(character);
    refresh();
    if (!refused.empty()) statusBar()->showMessage(QString::fromStdString(refused));
}

// Takes the keys that reach the window itself, for instance when the box row lacks the focus.
void VerifyWindow::keyPressEvent(QKeyEvent* event) { handleKey(event); }

void VerifyWindow::handleKey(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return accept(control);
        case Qt::Key_Tab:
            // Shift+Tab can arrive as Tab with the Shift modifier or as Backtab, so both forms
            // lead to the previous uncertain box.
            return act([this, shift] { shift ? editableSession().previousUncertainBox() : editableSession().nextUncertainBox(); });
        case Qt::Key_Backtab:
            return act([this] { editableSession().previousUncertainBox(); });
        case Qt::Key_Left:
        case Qt::Key_Backspace:
            return act([this] { editableSession().previousBox(); });
        case Qt::Key_Right:
            return act([this] { editableSession().nextBox(); });
        case Qt::Key_Down:
            return act([this, control] { control ? editableSession().nextUnreviewedField() : editableSession().nextField(); });
        case Qt::Key_Up:
            return act([this] { editableSession().previousField(); });
        case Qt::Key_PageDown:
            return act([this] { editableSession().nextPage(); });
        case Qt::Key_PageUp:
            return act([this] { editableSession().previousPage(); });
        case Qt::Key_Space:
        case Qt::Key_Delete:
            return act([this] { editableSession().markEmpty(); });
        default:
            break;
    }
    const QString text = event->text();
    // This has to come before the test for printable characters, which "?" would pass and so be
    // typed into the box.
    if (text == "?") return act([this] { editableSession().markUnreadable(); });
    // A character is typed as one key: capitals without Shift, since the forms are printed in them.
    if (text.size() == 1 && text[0].isPrint() && !text[0].isSpace() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return type(text.toUpper().toStdString());
    // Keys with no meaning here go to the base class. Calling this class's own keyPressEvent()
    // would lead straight back to this function.
    QMainWindow::keyPressEvent(event);
}

void VerifyWindow::closeEvent(QCloseEvent* event) {
    if (station_) {
        // The field in progress is saved unaccepted and the page let go for another station.
        station_->close();
        // The count is taken after close(), which may itself save fields. With 2 still waiting,
        // the first attempt warns and is ignored, so the window stays open and the timer goes on
        // saving; warnedOfUnsaved_ then lets the second attempt through whatever still waits.
        if (const int waiting = station_->unsavedFields(); waiting > 0 && !warnedOfUnsaved_) {
            warnedOfUnsaved_ = true;
            platform_.messageBox(std::to_string(waiting) + (waiting == 1 ? " accepted field is" : " accepted fields are") +
                                 " not in the store yet: " + station_->notice() +
                                 ". The window stays open to save them; close it again to give them up.");
            refresh();
            return event->ignore();
        }
        return event->accept();
    }
    // Characters corrected in a field not yet accepted are kept, unverified.
    if (editableSession().unsaved())
        if (const std::string problem = editableSession().save(); !problem.empty()) platform_.messageBox(problem);
    // This comes after the save, since from here on the results may belong to another window.
    editableSession().endReview();  // another window may take the results up now
    event->accept();
}

// Gives a null image when there is no page or the area does not lie wholly on it. The sums are
// made in 64 bits, as x + width could overflow an int. On a page 1700 wide, x = 1600 with a width
// of 100 just fits, and a width of 101 is refused.
QImage VerifyWindow::pagePart(const SharedRows& page, int x, int y, int width, int height) const {
    if (!page || width <= 0 || height <= 0 || x < 0 || y < 0 || std::int64_t{x} + width > page->width() ||
        std::int64_t{y} + height > page->height())
        return {};
    return grayImage(*page, x, y, width, height);
}

void VerifyWindow::showStrip(const SharedRows& rows, const std::string& problem, const PageArea& area,
                             const std::vector<StripFrame>& frames) {
    // Without a page the old picture is removed and the reason takes its place; the area and the
    // frames are not looked at, so callers may pass an empty area.
    if (!rows) {
        strip_->setPixmap({});
        strip_->setText("The page cannot be shown: " + QString::fromStdString(problem));
        return;
    }
    // The page is gray and the frames are coloured, so the cut-out is converted before anything is
    // painted on it.
    QImage strip = pagePart(rows, area.x, area.y, area.width, area.height).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&strip);
    for (const StripFrame& frame : frames) {
        // The colour also decides the thickness: 4 pixels for the current colour, 2 for the
        // others. Frames come in page coordinates and are shifted to the strip's origin, so a box
        // at x = 500 in an area that starts at 300 is drawn at 200.
        painter.setPen(QPen(frame.colour, frame.colour == kCurrentFrame ? 4 : 2));
        const QRect place(frame.area.x - area.x, frame.area.y - area.y, frame.area.width, frame.area.height);
        if (frame.round)
            painter.drawEllipse(place);
        else
            painter.drawRect(place);
    }
    // The painter must let go of the image before the next line may replace it.
    painter.end();
    // Scaling comes after the frames are drawn, so they shrink with the page: a strip 2400 wide is
    // halved, and its 4-pixel frame ends up 2 wide. A narrower strip keeps its size.
    if (strip.width() > kStripWidth) strip = strip.scaledToWidth(kStripWidth, Qt::SmoothTransformation);
    strip_->setPixmap(QPixmap::fromImage(strip));
}

void VerifyWindow::showTick(const ReviewPage& page, const SharedRows& rows, const std::string& problem) {
    const ReviewTick& tick = editableSession().tick();
    const char* kind = tick.kind == TickFieldKind::Tick          ? "tick"
                       : tick.kind == TickFieldKind::ChoiceOfOne ? "choice of one"
                                                                 : "choice of many";
    QString title = QString("%1, page %2: %3 (%4)")
                        .arg(QString::fromStdString(page.file))
                        .arg(page.pageOfFile)
                        .arg(QString::fromStdString(tick.name), kind);
    // Once the field is verified its doubt is no longer shown, as the reviewer has settled it.
    if (tick.verified)
        title += "  (verified)";
    else if (!tick.doubt().empty())
        title += "  - " + QString::fromStdString(tick.doubt());
    title_->setText(title);
    std::vector<QImage> pictures;
    std::vector<bool> doubtful;
    std::vector<StripFrame> frames;
    for (const ReviewTickBox& box : tick.boxes) {
        pictures.push_back(pagePart(rows, box.x, box.y, box.width, box.height));
        // Boxes are shaded only if the field as a whole is uncertain. In a choice of one, marked
        // boxes count too: if two options are marked and the field is uncertain, both are pointed
        // out, since either may be the answer.
        const bool unsure = tick.uncertain && (box.status == "unsure" || box.status == "not-judged" ||
                                               (tick.kind == TickFieldKind::ChoiceOfOne && box.status == "marked"));
        doubtful.push_back(unsure);
        // A box of zero width has no place on the page, so it gets no frame, and pagePart() has
        // given it a null picture.
        if (box.width > 0)
            frames.push_back({PageArea{box.x, box.y, box.width, box.height}, unsure ? kUncertainFrame : kCurrentFrame, box.round});
    }
    // The -1 means no current box: a tick or choice is answered as a whole, not box by box.
    boxRow_->show(tickBoxRow(tick), std::move(pictures), doubtful, -1);
    options_->setText(optionLines(tick));
    options_->show();
    showStrip(rows, problem, rows ? tickSurroundings(tick, rows->width(), rows->height()) : PageArea{}, frames);
}

// The order of the tests matters. The station's notice is shown whether or not a page is held; the
// session may be touched only once hasSession() is known to be true, and its page and field only
// once hasFields() is.
void VerifyWindow::refresh() {
    if (station_) {
        notice_->setText(QString::fromStdString(station_->notice()));
        notice_->setVisible(!station_->notice().empty());
    }
    strip_->setVisible(hasSession());
    boxRow_->setVisible(hasSession());
    if (!hasSession()) {
        title_->setText(
            "No page of the batch is left for this station: every page that needs review is reviewed or held by another station. "
            "A page another station lets go is taken as it comes free.");
        options_->hide();
        showProgress();
        return;
    }
    // Without the blocker, setting the value would run the valueChanged handler, which would hand
    // the page's own level to the station as if the reviewer had chosen it, and call refresh()
    // again from within itself.
    if (station_ && level_->value() != editableSession().level()) {
        const QSignalBlocker quiet(level_);  // a new page's level, unless the reviewer set one
        level_->setValue(editableSession().level());
    }
    if (!editableSession().hasFields()) {
        title_->setText("No page of these results was read: there is nothing to verify.");
        // The text is written here because showProgress() asks for a current page, and there is
        // none.
        progress_->setText(QString("Page 0 of %1").arg(editableSession().results().pages().size()));
        return;
    }
    const ReviewPage& page = editableSession().page();
    std::string problem;
    // If the page cannot be read, rows is empty and problem says why. The field is still shown,
    // with the pictures that come from image files of its boxes.
    const SharedRows rows = pages_.page(page, problem);
    if (editableSession().onTick()) {
        showTick(page, rows, problem);
        showProgress();
        return;
    }
    // The options of a tick field shown before would otherwise stay under this one.
    options_->hide();
    const ReviewField& field = editableSession().field();
    QString title =
        QString("%1, page %2: %3").arg(QString::fromStdString(page.file)).arg(page.pageOfFile).arg(QString::fromStdString(field.name));
    if (field.verified) title += "  (verified)";
    if (field.brokenRule) title += "  - breaks its rule: " + QString::fromStdString(field.brokenRule->description());
    title_->setText(title);

    std::vector<QImage> pictures;
    std::vector<bool> uncertainBoxes;
    for (const ReviewBox& box : field.boxes) {
        // The box's own image file comes first; the cut from the page stands in if there is none
        // or it cannot be read.
        QImage picture = fieldImage(box.imageFile);
        pictures.push_back(picture.isNull() ? pagePart(rows, box.x, box.y, box.width, box.height) : picture);
        // The same flags shade the box row and choose the frames below, so the two agree on which
        // boxes are uncertain at the present level.
        uncertainBoxes.push_back(field.isUncertain(box, editableSession().level()));
    }
    boxRow_->show(field, std::move(pictures), uncertainBoxes, editableSession().box());

    std::vector<StripFrame> frames;
    for (std::size_t i = 0; i < field.boxes.size(); ++i) {
        const ReviewBox& box = field.boxes[i];
        // A box that is both current and uncertain gets the current frame, so the reviewer's place
        // can be found on the strip.
        const bool current = static_cast<int>(i) == editableSession().box();
        if (box.width > 0 && (current || uncertainBoxes[i]))
            frames.push_back({PageArea{box.x, box.y, box.width, box.height}, current ? kCurrentFrame : kUncertainFrame});
    }
    showStrip(rows, problem, rows ? fieldSurroundings(field, rows->width(), rows->height()) : PageArea{}, frames);
    showProgress();
}

// Pages that are held do not count as left: 20 to review with 5 held gives 15.
void VerifyWindow::showStoreProgress(QString& status) const {
    const StoreProgress& progress = station_->progress();
    status += QString("Batch pages: %1 reviewed, %2 held by other stations, %3 left")
                  .arg(progress.done)
                  .arg(station_->heldByOthers())
                  .arg(progress.toReview - progress.held);
}

void VerifyWindow::showProgress() {
    QString status;
    if (station_) {
        showStoreProgress(status);
        // Everything after this is read from the session, so without a page the batch counts are
        // the whole line.
        if (!hasSession()) return progress_->setText(status);
        status += QString("  |  Store page %1").arg(station_->page());
    } else {
        // The index counts from 0 and the display from 1, so index 0 of 12 pages reads "Page 1 of
        // 12".
        status = QString("Page %1 of %2").arg(editableSession().pageIndex() + 1).arg(editableSession().results().pages().size());
    }
    // With 5 uncertain characters in 2 fields the line reads "5 uncertain characters left in 2
    // fields". The closing words depend on the fields and not on the characters, so they appear
    // only when no field is left.
    const int uncertain = editableSession().uncertainLeft();
    const int fields = editableSession().fieldsLeft();
    status += QString("  |  %1 uncertain characters left").arg(uncertain);
    if (fields > 0)
        status += fields == 1 ? QString(" in 1 field") : QString(" in %1 fields").arg(fields);
    else
        status += "  |  every field that needed review is verified";
    // Fields that no flag points at are counted apart, so the line can say that every field
    // needing review is verified and still name others that nobody has accepted.
    if (const int unflagged = editableSession().unflaggedLeft(); unflagged > 0)
        status += QString("  |  %1 fields no flag points at not accepted, %2 never looked at (Ctrl+Down)")
                      .arg(unflagged)
                      .arg(editableSession().neverLookedAt());
    progress_->setText(status);
}

}  // namespace quillon
