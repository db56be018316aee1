#pragma once

namespace quillon {

// The version of the layout of the records `quillon read` writes and verification and export
// read back; it changes whenever a field changes meaning or goes. One number for the writer and
// every reader, so that they cannot disagree about what they speak.
constexpr int kRecordSchema = 3;

}  // namespace quillon
