/*
 * Declares the recognize subcommand and passes the field images, with the script, kind and
 * recognizer to read them by, to runRecognize. Kind and script are parsed as words and turned into
 * enum values in run, after CLI11 has limited them to the listed names.
 */
#include <CLI/CLI.hpp>

#include "CommandOptions.h"
#include "ReadCommand.h"
#include "RecognizeCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class Recognize final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("recognize", "Recognise the character of field images");
        command->add_option("--kind", kind_, "numeral, letter or alphanumeric")
            ->check(CLI::IsMember({"numeral", "letter", "alphanumeric"}))
            ->required();
        command->add_option("--script", script_, "english, bangla or devanagari")
            ->check(CLI::IsMember({"english", "bangla", "devanagari"}));
        command->add_option("--networks", networks_, "Folder of the network files (default: the working directory)")
            ->check(CLI::ExistingDirectory);
        command->add_option("IMAGE", images_, "Field images (TIFF)")->required();
        addRecognizerOption(*command, recognizer_);
        addRuntimeOption(*command, runtime_);
        addContextOption(*command, context_,
                         "the images are one row of a field in the order given, and each word of an alphanumeric field is "
                         "read as all letters or all digits unless each of its boxes is sure");
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override {
        // The runtime is chosen before runRecognize is called, so that it is settled when the
        // networks are needed.
        chooseModelRuntime(runtime_);
        // The last branch stands for the one name left, because IsMember has refused all others; a
        // kind added to that list needs a branch here too, or it would be read as alphanumeric.
        const FieldKind kind = kind_ == "numeral" ? FieldKind::Numerals : kind_ == "letter" ? FieldKind::Letters : FieldKind::Alphanumeric;
        // English is the fallback as well as the default: "bangla" and "devanagari" are matched,
        // and the rest is English.
        const Script script = script_ == "bangla" ? Script::Bangla : script_ == "devanagari" ? Script::Devanagari : Script::English;
        const std::filesystem::path networks = networks_.empty() ? std::filesystem::current_path() : std::filesystem::path(networks_);
        return runRecognize(images_, script, kind, networks, recognizer_, context_, out, errors);
    }

private:
    std::vector<std::string> images_;
    std::string kind_ = "numeral", script_ = "english", networks_;
    RecognizerChoice recognizer_ = kDefaultRecognizer;
    ModelRuntime runtime_ = chosenModelRuntime();
    bool context_ = true;
};

}  // namespace

std::unique_ptr<Command> recognizeCommand() { return std::make_unique<Recognize>(); }

}  // namespace quillon::cli
