#pragma once

namespace quillon {

// The version of the layout of the records `quillon read` writes and verification and export
// read back; it changes whenever a field changes meaning or goes. One number for the writer and
// every reader, so that they cannot disagree about what they speak.
constexpr int kRecordSchema = 3;

// The keys of a page's record, in the order the writer writes them, for the writer and every reader;
// a box's keys are RecordedBox's, a tick field's TickRecord's.
namespace record_key {
inline constexpr char kSchema[] = "schema";
inline constexpr char kVersion[] = "version";        // of the program that read the page
inline constexpr char kExtraction[] = "extraction";  // how its boxes were cleaned and judged
inline constexpr char kFile[] = "file";
inline constexpr char kFileBytes[] = "fileBytes";  // a file name that is not UTF-8, byte by byte
inline constexpr char kPage[] = "page";
inline constexpr char kPageFile[] = "pageFile";  // with kept images only
inline constexpr char kWidth[] = "width";        // of the page as prepared
inline constexpr char kHeight[] = "height";
inline constexpr char kDpi[] = "dpi";                        // as the file states it
inline constexpr char kFormType[] = "formType";              // the form type the type list accepted, or null
inline constexpr char kPageCode[] = "pageCode";              // the form the page's QR code names
inline constexpr char kMark[] = "mark";                      // the registration mark found, or null
inline constexpr char kRegistration[] = "registration";      // how the page was registered
inline constexpr char kPhoto[] = "photo";                    // of a photo: where its sheet was found
inline constexpr char kStraightenedBy[] = "straightenedBy";  // in degrees
inline constexpr char kMinConfidence[] = "minConfidence";
inline constexpr char kFields[] = "fields";
inline constexpr char kText[] = "text";              // of a field
inline constexpr char kConfidence[] = "confidence";  // of a field: the probability that its text is right
inline constexpr char kBoxes[] = "boxes";            // of a field
inline constexpr char kBrokenRule[] = "brokenRule";  // of a field
inline constexpr char kFieldError[] = "error";       // of a field whose model cannot be read: why
inline constexpr char kVerified[] = "verified";      // of a field, once a reviewer accepted it
inline constexpr char kTicks[] = "ticks";            // the tick and choice fields, on a form that has them
inline constexpr char kLineRegions[] = "lineRegions";
inline constexpr char kMessages[] = "messages";  // what the form reader would have shown, in order
inline constexpr char kError[] = "error";        // of a page not read: its kind and message
inline constexpr char kErrorKind[] = "kind";
inline constexpr char kErrorMessage[] = "message";
inline constexpr char kSeconds[] = "seconds";  // the time the reading took
}  // namespace record_key

}  // namespace quillon
