#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "OutputFormat.h"
#include "form/FormNetworks.h"
#include "reading/BoxJudgement.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon::cli {

// An option choosing one of `values` by the name `nameOf` gives it, in any case; by its name only,
// never by the number the value happens to be.
template <typename Value>
void addChoiceOption(CLI::App& command, const char* option, Value& choice, std::initializer_list<Value> values,
                     const char* (*nameOf)(Value), const std::string& help) {
    std::map<std::string, Value> byName;
    std::vector<std::string> names;
    for (const Value each : values) byName[nameOf(each)] = each, names.push_back(nameOf(each));
    command
        .add_option_function<std::string>(
            option, [&choice, byName](const std::string& name) { choice = byName.at(name); }, help)
        ->transform(CLI::IsMember(names, CLI::ignore_case))  // the name as listed, whatever its case
        ->type_name("NAME")
        ->default_str(nameOf(choice));
}

// The options several commands share, each worded once.
void addRecognizerOption(CLI::App& command, RecognizerChoice& choice);      // --recognizer cnn|wavelet
void addRuntimeOption(CLI::App& command, ModelRuntime& runtime);            // --runtime xnnpack|opencv
void addExtractionOption(CLI::App& command, ExtractionMode& mode);          // --extraction adaptive|classic
void addContextOption(CLI::App& command, bool& context, const char* what);  // --context on|off
void addPageNumberOption(CLI::App& command, int& page);                     // --page N, from 1
void addRowSeparatorOption(CLI::App& command, std::string& separator);      // --row-separator TEXT
void addFormatOption(CLI::App& command, std::string& format);               // --format jsonl|csv|xlsx
OutputFormat outputFormatNamed(const std::string& name);
// A confidence level from 0 to 1.
const CLI::Validator& confidenceLevel();

// The data directory named, or the working directory for want of one; absolute.
std::filesystem::path dataDirOrWorking(const std::string& named);

}  // namespace quillon::cli
