#pragma once

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "station/StationReview.h"
#include "verification/ReviewPageImages.h"
#include "verification/VerificationSession.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;

namespace quillon {

class BoxRowWidget;
class Platform;

// The verification window: one field at a time, the strip of the page around it, its boxes in a
// row under it, the uncertain characters shaded and visited first, least confident first.
// Keyboard first: a character replaces the current box's and moves on to the next uncertain one;
// Space or Delete marks the box empty, ? unreadable; Tab and Shift+Tab move to the next and
// previous uncertain box (else box), the arrows box by box and field by field, Page Down and Page
// Up by page; Enter accepts the field, saves, and goes to the next field that needs review (once
// none does, the next that no one has accepted; Ctrl+Down goes there at any time). A character the
// field's kind does not take is refused in the status bar; a field that still breaks its rule is
// accepted only with Ctrl+Enter.
// A tick or choice field shows its boxes and their options; the option's number or letter gives
// the answer (a tick: Y or N), 0 or Space takes it back, a click on a box takes its option.
// On a batch store that several stations share, the window reviews one page at a time, the next
// one nobody holds, and takes the next when it is done; it says what the store tells it (a page
// changed elsewhere, the store out of reach) and the batch's progress.
class VerifyWindow : public QMainWindow {
public:
    static constexpr const char* kResultsFilter = "Results (*.jsonl)";

    // Opens `results` (or its reviewed copy, to resume) for a form whose definition files are in
    // `dataDir`. Nothing, after a message naming the file and line, when the results cannot be
    // reviewed: the window then opens nothing rather than guess.
    static std::unique_ptr<VerifyWindow> open(const std::filesystem::path& results, const std::filesystem::path& dataDir,
                                              Platform& platform, QWidget* owner = nullptr);

    // Opens the review of the batch store `store` (as storeAddressOf reads it) as `station`.
    // Nothing, after a message, when the store cannot be opened.
    static std::unique_ptr<VerifyWindow> openStore(const std::string& store, const std::string& station,
                                                   const std::filesystem::path& dataDir, Platform& platform, QWidget* owner = nullptr);

    VerifyWindow(VerificationSession session, Platform& platform, QWidget* owner);
    VerifyWindow(std::unique_ptr<StationReview> station, const QString& storeName, Platform& platform, QWidget* owner);

    // The page's session on a store; there is none while the station holds no page.
    bool hasSession() const { return station_ ? station_->holdsPage() : true; }
    const VerificationSession& session() const { return station_ ? station_->session() : *ownSession_; }
    StationReview* station() const { return station_.get(); }
    // What the store says; hidden without one, or while it says nothing.
    QLabel* notice() const { return notice_; }
    // Renews the station's hold, saves what waits, takes a page come free; every few seconds.
    void keepAlive();
    BoxRowWidget* boxRow() const { return boxRow_; }
    QDoubleSpinBox* levelBox() const { return level_; }
    QLabel* progress() const { return progress_; }
    QLabel* fieldTitle() const { return title_; }
    QLabel* strip() const { return strip_; }
    QLabel* options() const { return options_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    VerifyWindow(Platform& platform, QWidget* owner);
    void build();
    VerificationSession& editableSession() { return station_ ? station_->session() : *ownSession_; }
    void handleKey(QKeyEvent* event);
    void act(const std::function<void()>& action);
    void accept(bool insist = false);
    void type(const std::string& character);
    void refresh();
    void showProgress();
    void showStoreProgress(QString& status) const;
    void showTick(const ReviewPage& page, const SharedRows& rows, const std::string& problem);
    // A box framed on the strip: where, in what colour, and round for a bubble.
    struct StripFrame {
        PageArea area;
        QColor colour;
        bool round = false;
    };
    void showStrip(const SharedRows& rows, const std::string& problem, const PageArea& area, const std::vector<StripFrame>& frames);
    QImage pagePart(const SharedRows& page, int x, int y, int width, int height) const;

    std::optional<VerificationSession> ownSession_;  // a results file's
    std::unique_ptr<StationReview> station_;         // or a store's
    bool warnedOfUnsaved_ = false;                   // closing while the store keeps fields waiting
    Platform& platform_;
    ReviewPageImages pages_;
    QLabel* notice_ = nullptr;
    QTimer* keepAlive_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* strip_ = nullptr;
    BoxRowWidget* boxRow_ = nullptr;
    QLabel* options_ = nullptr;  // a tick or choice field's options, with what the reading saw in each box
    QDoubleSpinBox* level_ = nullptr;
    QLabel* progress_ = nullptr;
};

}  // namespace quillon
