#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "form/FormNetworks.h"
#include "recognition/NetworkFiles.h"

namespace quillon::cli {

// Recognises the character of every image with the network (or convolutional model, all images
// as one batch) of `script` and `kind` in `networks`, read once: one line an image, tab-separated:
// the path, the result as the browser shows it, its confidence, the runner-up and its confidence
// (as the records round them), so a user can measure a model on images of their own. With `context`, the images are the boxes of one
// field's row in the order given, and its words are read as a whole (see chooseFieldText).
// Images that cannot be read or recognised are reported on `errors`; returns the exit status (2
// when the network or model cannot be read).
int runRecognize(const std::vector<std::string>& images, Script script, FieldKind kind, const std::filesystem::path& networks,
                 RecognizerChoice recognizer, bool context, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
