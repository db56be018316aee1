#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// What must hold for any input of each fuzz target. Each returns an empty text when all holds,
// otherwise what broke; the fuzzers abort on it and the tests replay every finding through it.

// If the TIFF reader accepts the bytes, its image has the size it reports, and writing that image
// with our writer and reading it back gives the same pixels.
std::string checkTiffRoundTrip(std::span<const std::uint8_t> bytes);

// The definition-file readers end, stay in bounds and hand out only what they read.
std::string checkTypeList(std::string_view bytes);
std::string checkRegionList(std::string_view bytes);
std::string checkBoxFile(std::string_view bytes);
std::string checkImageNames(std::string_view bytes);
std::string checkLineRegions(std::string_view bytes);

// The network readers: a description is either refused with a reason or lays out a network within
// the limits; weights fill a fixed network whose decision is one of its outputs.
std::string checkNetworkDescription(std::string_view bytes);
std::string checkNetworkWeights(std::string_view bytes);

// Extract Data with fixed definitions on a small page drawn from the bytes writes field images
// only into the data directory.
std::string checkExtractData(std::span<const std::uint8_t> bytes);

// A whole definition set and a small page from the bytes, read as a batch reads a page: nothing
// is written outside the image folder, and every box read belongs to a field the region list
// names.
std::string checkDefinitionSet(std::string_view bytes);

// A convolutional model file: refused with a message naming it, or giving each picture one of its
// classes with a probability.
std::string checkModelFile(std::span<const std::uint8_t> bytes);

// A scanned page file of each kind, through the library that decodes it: every page either
// decodes to a page within the size limits or is refused with a reason.
std::string checkScannedTiff(std::span<const std::uint8_t> bytes);
std::string checkScannedPng(std::span<const std::uint8_t> bytes);
std::string checkScannedJpeg(std::span<const std::uint8_t> bytes);
std::string checkScannedHeif(std::span<const std::uint8_t> bytes);
std::string checkScannedPdf(std::span<const std::uint8_t> bytes);

// A results file as the verification window and quillon export read it: refused with a reason
// naming the file, or read into fields that a reviewer's pass saves into a copy that reads again
// with the same pages and texts.
std::string checkResultsFile(std::string_view bytes);

// A page's CSV row of any texts: RFC 4180 with one cell a column, no cell a spreadsheet would take
// for a formula, and each text recovered whole from its cell.
std::string checkCsvRecord(std::string_view bytes);

// A blank form's scan drawn from the bytes: learning it refuses it with a reason, or gives a
// template form make takes, its fields on the page.
std::string checkFormLearn(std::span<const std::uint8_t> bytes);

// A field-rules file: each line taken or refused naming its line, and every rule taken judges any
// text in time linear in it.
std::string checkFieldRules(std::string_view bytes);

// Two verification windows on one batch, their steps drawn from the bytes: every field either
// accepted is verified in the reviewed copy at the end.
std::string checkReviewedCopy(std::string_view bytes);

// A form template: refused with its problems, or made into definition files that load as a form
// with no problem and the template's code and mark.
std::string checkFormTemplate(std::string_view bytes);

}  // namespace quillon
