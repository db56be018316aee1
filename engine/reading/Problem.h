#pragma once

#include <string>

namespace quillon {

// What kind of thing went wrong, or was said, while a page was read. The first six keep the
// page from being read at all.
enum class ProblemKind {
    UnreadablePage,      // the page file cannot be read
    NoPage,              // a photo on which no whole sheet of paper can be found
    NoMark,              // the registration mark is not on the page
    WrongFormType,       // no word of the type list names the form
    NotThisForm,         // the page does not carry the print of the form it is read as
    Definitions,         // a definition file or a network is missing or cannot be used
    FieldName,           // a field's name cannot name a field image: the field is skipped
    FieldImage,          // a field image cannot be written: the run stops there
    OutOfMemory,         // the page needed more memory than there was
    BoxNotJudged,        // a box lies partly off the page: what it holds is not known
    ThinInk,             // an ink box of a single row or column
    FieldNotRecognised,  // a field's model cannot be read: its boxes are saved but not read
    Information,         // what the form reader reports on the way ("Data Extracted", ...)
};

// The first six kinds, a field image that cannot be written, a lack of memory and a box that
// cannot be judged mean the page was not read (wholly).
bool isPageError(ProblemKind kind);
// "unreadable-page", "no-mark", ... as records spell it.
const char* problemKindName(ProblemKind kind);

// A problem in the operator's words (a message box of the form reader), with the developer's
// diagnostic line that goes out before it, if any.
struct Problem {
    ProblemKind kind = ProblemKind::Information;
    std::string message;
    std::string diagnostic;
};

}  // namespace quillon
