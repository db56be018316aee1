#pragma once

namespace quillon {

// The version of the layout of the records `quillon read` writes and verification and export
// read back; it changes whenever a field changes meaning or goes. One number for the writer and
// every reader, so that they cannot disagree about what they speak.
constexpr int kRecordSchema = 3;

// The keys of a page's record that the writer writes and a reader reads back; a box's keys are
// RecordedBox's.
namespace record_key {
inline constexpr char kSchema[] = "schema";
inline constexpr char kFile[] = "file";
inline constexpr char kPage[] = "page";
inline constexpr char kPageFile[] = "pageFile";              // with kept images only
inline constexpr char kPhoto[] = "photo";                    // of a photo: where its sheet was found
inline constexpr char kStraightenedBy[] = "straightenedBy";  // in degrees
inline constexpr char kMinConfidence[] = "minConfidence";
inline constexpr char kFields[] = "fields";
inline constexpr char kText[] = "text";              // of a field
inline constexpr char kBoxes[] = "boxes";            // of a field
inline constexpr char kBrokenRule[] = "brokenRule";  // of a field
inline constexpr char kVerified[] = "verified";      // of a field, once a reviewer accepted it
inline constexpr char kError[] = "error";            // of a page not read: its kind and message
inline constexpr char kTicks[] = "ticks";            // the tick and choice fields, on a form that has them
}  // namespace record_key

}  // namespace quillon
