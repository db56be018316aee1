#pragma once

#include <memory>

#include "CommandLine.h"

namespace quillon::cli {

// quillon's commands, each declaring its own options.
std::unique_ptr<Command> inspectCommand();
std::unique_ptr<Command> extractCommand();
std::unique_ptr<Command> recognizeCommand();
std::unique_ptr<Command> readCommand();
std::unique_ptr<Command> exportCommand();
std::unique_ptr<Command> reportCommand();
std::unique_ptr<Command> importCommand();
std::unique_ptr<Command> statusCommand();
std::unique_ptr<Command> formLearnCommand();
// Drawn with Qt: only where the program is built with it.
std::unique_ptr<Command> overlayCommand();
std::unique_ptr<Command> formMakeCommand();

}  // namespace quillon::cli
