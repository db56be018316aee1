#pragma once

#include <string>
#include <vector>

namespace quillon {

// Something a step has to tell the operator: the text of a message box, and a line for the
// developer's diagnostics that goes out just before it (empty when there is none). Steps return
// their notices and the view, the browser or the command line decides how to show them.
struct Notice {
    std::string message;
    std::string diagnostic;
};
using Notices = std::vector<Notice>;

}  // namespace quillon
