/*
 * Decides which problem kinds fail a page and gives each kind its spelling in records. Both
 * functions are stateless switches; PageReading::error() picks the first problem isPageError
 * accepts, passing over a NoMark once the reading holds a mark.
 */
#include "reading/Problem.h"

namespace quillon {

bool isPageError(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::UnreadablePage:
        case ProblemKind::NoPage:
        case ProblemKind::NoMark:
        case ProblemKind::WrongFormType:
        case ProblemKind::NotThisForm:
        case ProblemKind::Definitions:
        case ProblemKind::FieldImage:
        case ProblemKind::OutOfMemory:
        case ProblemKind::BoxNotJudged:
            return true;
        // FieldName, ThinInk, FieldNotRecognised and Information land here, as would a new kind
        // given no case above: the page would still count as read.
        default:
            return false;
    }
}

const char* problemKindName(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::UnreadablePage:
            return "unreadable-page";
        case ProblemKind::NoPage:
            return "no-page";
        case ProblemKind::NoMark:
            return "no-mark";
        case ProblemKind::WrongFormType:
            return "wrong-form-type";
        case ProblemKind::NotThisForm:
            return "not-this-form";
        case ProblemKind::Definitions:
            return "definitions";
        case ProblemKind::FieldName:
            return "field-name";
        case ProblemKind::FieldImage:
            return "field-image";
        case ProblemKind::OutOfMemory:
            return "out-of-memory";
        case ProblemKind::BoxNotJudged:
            return "box-not-judged";
        case ProblemKind::ThinInk:
            return "thin-ink";
        case ProblemKind::FieldNotRecognised:
            return "field-not-recognised";
        case ProblemKind::Information:
            return "information";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers that
    // check enum switches can report a kind left unnamed.
    return "information";
}

}  // namespace quillon
